// The recovery log: its lines, its replay into a folder's sync log, damaged files.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fernlink/store/uUtilsHex.h"
#include "fernlink/sync/uRecoveryLog.h"
#include "fernlink/sync/uRecoveryLogFormat.h"
#include "fernlink/sync/uSyncHiddenMessage.h"
#include "fernlink/sync/uSyncLog.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "tests/fernlink/sync/sync_state_fixture.h"

namespace fernlink {
namespace {

using com::codes::S_OK;
using mapi::FILETIME;
using mapi::ULONG;
using namespace std::string_literals;

// An empty record means the parser must reject the line.
struct LineCase {
    const char* line;
    std::optional<TRecoveryRecord> record;
};

TEST(RecoveryLogLines, ParsesWhatTheSynchronisationWritesAndNothingDamaged) {
    // Fields may come in either order, hex digits may be either case, and trailing words are
    // ignored. The UID must lie between 1 and 4294967295, since 4294967296 is one past the largest
    // 32-bit value. The hex must have an even number of digits, and the action word is
    // case-sensitive.
    const LineCase cases[] = {
        {"Upload EID 00A1FF UID 42", TRecoveryRecord{TRecoveryAction::Upload, "\x00\xA1\xFF"s, 42}},
        {"Delete EID 00a1ff UID 4294967295",
         TRecoveryRecord{TRecoveryAction::Delete, "\x00\xA1\xFF"s, 4294967295u}},
        {"Upload UID 7 EID 0102", TRecoveryRecord{TRecoveryAction::Upload, "\x01\x02"s, 7}},
        {"Upload EID 0102 UID 7 trailing",
         TRecoveryRecord{TRecoveryAction::Upload, "\x01\x02"s, 7}},
        {"Upload EID 0102", std::nullopt},           // cut before the UID
        {"Upload EID 0102 UID ", std::nullopt},      // cut inside it
        {"Upload EID 010 UID 7", std::nullopt},      // odd digit count: a cut identifier
        {"Upload EID 01XZ UID 7", std::nullopt},     // not hex
        {"Upload EID  UID 7", std::nullopt},         // no identifier
        {"Delete EID 0102 UID 12ab", std::nullopt},  // not a number
        {"Delete EID 0102 UID 4294967296", std::nullopt},
        {"Delete EID 0102 UID 0", std::nullopt},
        {"Move EID 0102 UID 7", std::nullopt},
        {"upload EID 0102 UID 7", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ParseRecoveryLine(c.line), c.record);
    }
    // Formatting writes upper-case hex, and an upload line survives a round trip through the
    // parser.
    EXPECT_EQ(ParseRecoveryLine(FormatUploadLine("\x01\xAB"s, 9)),
              (TRecoveryRecord{TRecoveryAction::Upload, "\x01\xAB"s, 9}));
    EXPECT_EQ(FormatDeleteLine("\x01\xAB"s, 9), "Delete EID 01AB UID 9");
}

TEST(RecoveryLogLines, HeaderNeedsBothPrefixesExactly) {
    // The store and folder IDs must follow "Store " and "Folder " exactly, and each must have an
    // even number of hex digits.
    EXPECT_EQ(ParseRecoveryHeader("Store 0A0B", "Folder 0C"),
              (TRecoveryHeader{"\x0A\x0B", "\x0C"}));
    EXPECT_FALSE(ParseRecoveryHeader("store 0A0B", "Folder 0C"));
    EXPECT_FALSE(ParseRecoveryHeader("Store 0A0B", "Folder"));
    EXPECT_FALSE(ParseRecoveryHeader("Store 0A0", "Folder 0C"));
}

TEST(RecoveryLogLines, ALastLineWithoutLineEndWasCutOff) {
    // A final fragment without a line end counts as cut off and is dropped. CRLF and LF both end a
    // line, and empty lines are kept.
    EXPECT_EQ(SplitRecoveryLines("a\r\nb\r\nUpload EID 01"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitRecoveryLines("a\r\n\r\nb\n"), (std::vector<std::string>{"a", "", "b"}));
}

constexpr FILETIME T(std::uint64_t ticks) {
    return FILETIME::FromTicks(ticks);
}

TEST(RecoveryLogApply, UploadAndDeleteRecords) {
    // Returns no time for "gone", standing for an item that no longer exists, and 500 for any
    // other ID.
    const auto modTime = [](const std::string& id) -> std::optional<FILETIME> {
        if (id == "gone") return std::nullopt;
        return T(500);
    };
    struct Case {
        const char* name;
        TRecoveryRecord record;
        TSyncEntries before, after;
    };
    // Summary of the cases: an upload of a pair already present is ignored; a new one is appended
    // with the item's time; an upload with a new UID clears the older pair's EntryID but keeps its
    // flags; an upload of a vanished item adds nothing; a delete clears only the exact matching
    // pair.
    const Case cases[] = {
        {"upload already known",
         {TRecoveryAction::Upload, "A", 5},
         {{"A", 5, T(1), 0}},
         {{"A", 5, T(1), 0}}},
        {"upload of a new item",
         {TRecoveryAction::Upload, "A", 5},
         {{"B", 4, T(1), 0}},
         {{"B", 4, T(1), 0}, {"A", 5, T(500), 0}}},
        {"upload voids an older pairing",
         {TRecoveryAction::Upload, "A", 6},
         {{"A", 5, T(1), 0x60}},
         {{"", 5, T(1), 0x60}, {"A", 6, T(500), 0}}},
        {"upload of an item that went", {TRecoveryAction::Upload, "gone", 6}, {}, {}},
        {"delete clears the pair",
         {TRecoveryAction::Delete, "A", 5},
         {{"A", 5, T(1), 0}, {"A", 6, T(1), 0}},
         {{"", 5, T(1), 0}, {"A", 6, T(1), 0}}},
        {"delete of an unknown pair",
         {TRecoveryAction::Delete, "A", 9},
         {{"A", 5, T(1), 0}},
         {{"A", 5, T(1), 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSyncEntries log = c.before;
        // The third argument limits the search to the first n entries, here all of them.
        ApplyRecoveryRecord(c.record, log, log.size(), modTime);
        EXPECT_EQ(log, c.after);
    }
}

TEST(RecoveryLogApply, OnlyTheEntriesReadFromTheLogAreSearched) {
    TSyncEntries log;
    const auto modTime = [](const std::string&) -> std::optional<FILETIME> { return T(9); };
    // With a limit of 0 no entry is searched, so the pair appended by the first call is not found
    // and the identical second upload appends again.
    ApplyRecoveryRecord({TRecoveryAction::Upload, "A", 5}, log, 0, modTime);
    ApplyRecoveryRecord({TRecoveryAction::Upload, "A", 5}, log, 0, modTime);
    EXPECT_EQ(log.size(), 2u);
}

// Replay against a real store: a folder with items and a sync log.
class RecoveryLogReplay : public test::SyncStateTest {
protected:
    void SetUp() override {
        SyncStateTest::SetUp();
        // Each replay test works on a fresh contacts folder.
        folder_ = MakeFolder("Contacts2", "IPF.Contact");
        ASSERT_TRUE(folder_);
    }

    std::string NewItem() {
        com::Ptr<mapi::IMessage> item;
        EXPECT_EQ(folder_->CreateMessage(nullptr, 0, item), S_OK);
        EXPECT_EQ(mapi::HrSetOneProp(item.get(),
                                     mapi::String8Prop(mapi::PR_MESSAGE_CLASS, "IPM.Contact")),
                  S_OK);
        EXPECT_EQ(item->SaveChanges(0), S_OK);
        // Returns the saved item's entry ID, for building log entries and recovery lines.
        return EntryIdOf(item.get());
    }

    FILETIME ModTimeOf(const std::string& id) {
        ULONG type = 0;
        com::Ptr<com::IUnknown> object;
        EXPECT_EQ(folder_->OpenEntry(mapi::Binary(id.begin(), id.end()), nullptr, 0, type, object),
                  S_OK);
        mapi::PropValue time;
        EXPECT_EQ(mapi::HrGetOneProp(object.As<mapi::IMAPIProp>().get(),
                                     mapi::PR_LAST_MODIFICATION_TIME, time),
                  S_OK);
        return *time.As<FILETIME>();
    }

    void StoreLog(const TSyncEntries& log) {
        auto message = GetSyncLogMessage(folder_.get(), nullptr);
        ASSERT_TRUE(message);
        ASSERT_TRUE(WriteSyncLog(message.get(), log));
    }

    TSyncEntries StoredLog() {
        auto message = GetSyncLogMessage(folder_.get(), nullptr);
        TSyncEntries log;
        ReadSyncLog(message.get(), log);
        return log;
    }

    com::Ptr<mapi::IMAPIFolder> folder_;
};

TEST_F(RecoveryLogReplay, DamagedLinesAreSkippedAndTheRestApplied) {
    const std::string a = NewItem();
    const std::string b = NewItem();
    StoreLog({{a, 3, T(1), 0}});
    // Delete a/3 clears the first entry. The ZZ line, the shortened line and "garbage" are
    // skipped. Upload a/8 and upload b/10 are appended with the items' modification times.
    const std::vector<std::string> lines{
        FormatDeleteLine(a, 3),
        "Upload EID ZZ UID 4",
        FormatUploadLine(a, 8),
        "Upload EID " + BinToHex(b).substr(1) + " UID 9",  // a digit lost
        "garbage",
        FormatUploadLine(b, 10),
    };
    ReplayRecoveryLog(folder_.get(), lines);
    EXPECT_EQ(StoredLog(), (TSyncEntries{{"", 3, T(0), 0},  // stored without ModTime once cleared
                                         {a, 8, ModTimeOf(a), 0},
                                         {b, 10, ModTimeOf(b), 0}}));
}

TEST_F(RecoveryLogReplay, NoRecordsRewritesTheLogUnchanged) {
    const std::string a = NewItem();
    const TSyncEntries log{{a, 3, T(77), 0x60}, {"", 4, T(0), 0x40}};
    StoreLog(log);
    // Replaying no lines still rewrites the log, and entries with their flags and times come back
    // unchanged.
    ReplayRecoveryLog(folder_.get(), {});
    EXPECT_EQ(StoredLog(), log);
}

}  // namespace
}  // namespace fernlink
