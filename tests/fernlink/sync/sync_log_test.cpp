/*
 * Checks how a folder's sync log is stored as an attachment stream on its sync log message and
 * read back. WriteSyncLog writes the whole list, ReadSyncLog appends what it can trust from a
 * stream, and TSyncLogWriter keeps the entries in memory and updates the stream step by step to
 * the same bytes. The fixture reopens the store so that reads reflect what was committed.
 * Hand-built little-endian streams cover damaged and short-form input, and a fault-injecting
 * wrapper fails writes or commits to show that a failed save leaves the previous log in place and
 * that the next save writes the whole log.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>

#include "fernlink/diag/uDebugDataFolder.h"
#include "fernlink/diag/uDebugLog.h"
#include "fernlink/sync/uSyncHiddenMessage.h"
#include "fernlink/sync/uSyncLog.h"
#include "fernlink/sync/uSyncLogWriter.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "tests/fernlink/sync/failing_stream.h"
#include "tests/fernlink/sync/sync_state_fixture.h"

namespace fernlink::test {
namespace {

using namespace mapi;

// Builds an entry from raw ticks, so cases can give exact modification times such as 0 or all
// ones.
TSyncEntry Entry(std::string id, std::uint32_t uid, std::uint64_t ticks, std::uint8_t flags) {
    return {std::move(id), uid, FILETIME::FromTicks(ticks), flags};
}

// Little-endian stream pieces for hand-made streams.
Bytes I32(std::int32_t v) {
    // I32(5) gives 05 00 00 00, and I32(-1) gives FF FF FF FF.
    auto u = static_cast<std::uint32_t>(v);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
            static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
// The bytes of the text with no terminator: "ab" gives two bytes.
Bytes Text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// Each test gets one contacts folder with its sync log message open; folderId_ lets StoredLog find
// the folder again after a reopen.
class SyncLogTest : public SyncStateTest {
protected:
    void SetUp() override {
        SyncStateTest::SetUp();
        folder_ = MakeFolder("Shared Contacts", "IPF.Contact");
        ASSERT_TRUE(folder_);
        folderId_ = EntryIdOf(folder_.get());
        message_ = GetSyncLogMessage(folder_.get(), nullptr);
        ASSERT_TRUE(message_);
    }

    // The log as the store file holds it, read through a freshly opened store.
    TSyncEntries StoredLog() {
        // Both handles are dropped before Reopen, and the folder is found again by its saved
        // identifier. The read starts from an empty list because ReadSyncLog adds to whatever the
        // list holds, and message_ afterwards points at the reopened message.
        message_.reset();
        folder_.reset();
        Reopen();
        folder_ = OpenFolder(folderId_);
        message_ = GetSyncLogMessage(folder_.get(), nullptr);
        TSyncEntries list;
        ReadSyncLog(message_.get(), list);
        return list;
    }

    // Five entries at the edges of the format: a non-text identifier, the flag values used here,
    // an empty identifier with no time, and a 46-byte identifier with the largest UID and an
    // all-ones time.
    const TSyncEntries five_ = {
        Entry("\x01\x02\x03", 10, 0x01D2000000000001, 0),
        Entry("item-2", 11, 0x01D2000000000002, SYNC_PRIVATE), Entry("", 12, 0, SYNC_PRIVATE),
        Entry("item-4", 13, 0x01D2000000000004, SYNC_PRIVATE | SYNC_PRIVATE_FULL),
        Entry(std::string(46, '\xAB'), 0xFFFFFFFF, ~0ull, 0)};

    com::Ptr<IMAPIFolder> folder_;
    std::string folderId_;
    com::Ptr<IMessage> message_;
};

// Reading through a reopened store shows the write was committed. The stream then starts with the
// count 5 and equals EncodeSyncLog's bytes.
TEST_F(SyncLogTest, WrittenLogReadsBackWithItsFlagsFromTheStoreFile) {
    ASSERT_TRUE(WriteSyncLog(message_.get(), five_));

    EXPECT_EQ(StoredLog(), five_);
    auto bytes = StreamBytes(message_.get());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(Bytes(bytes->begin(), bytes->begin() + 4), I32(5));
    EXPECT_EQ(*bytes, EncodeSyncLog(five_));

    // The attachment was made once, with the log's properties.
    com::Ptr<IMAPITable> table;
    ASSERT_EQ(message_->GetAttachmentTable(0, table), S_OK);
    const PropTagArray columns{PR_ATTACH_METHOD, PR_DISPLAY_NAME, PR_ATTACH_FILENAME,
                               PR_RENDERING_POSITION};
    RowSet rows;
    ASSERT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(
        rows[0],
        (Row{LongProp(PR_ATTACH_METHOD, 1), String8Prop(PR_DISPLAY_NAME, "Vesk Sync Log"),
             String8Prop(PR_ATTACH_FILENAME, "Log.bin"), LongProp(PR_RENDERING_POSITION, -1)}));

    // Writing a shorter log reuses the one attachment: the table still has a single row, and the
    // read gives just the new entry.
    ASSERT_TRUE(WriteSyncLog(message_.get(), {five_[0]}));
    EXPECT_EQ(StoredLog(), TSyncEntries{five_[0]});
    ASSERT_EQ(message_->GetAttachmentTable(0, table), S_OK);
    ASSERT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
    EXPECT_EQ(rows.size(), 1u);
}

// An empty identifier is stored as a zero length followed directly by the UID and the flags byte,
// 4 + 4 + 1 = 9 bytes. Its time 0x1234 is not written, so it reads back as 0.
TEST_F(SyncLogTest, EmptyEntryIdentifierTakesNineBytesAndReadsBackWithoutModTime) {
    ASSERT_TRUE(WriteSyncLog(message_.get(), {Entry("", 77, 0x1234, SYNC_PRIVATE)}));

    EXPECT_EQ(StreamBytes(message_.get()), Cat({I32(1), I32(0), I32(77), {0x40}}));
    EXPECT_EQ(StoredLog(), TSyncEntries{Entry("", 77, 0, SYNC_PRIVATE)});
}

// Streams as other writers or damage may leave them, put into the store as they are.
struct StoredStreamCase {
    const char* name;
    Bytes stream;
    TSyncEntries expected;
};

// A long-form entry with the identifier ab is 4 + 2 + 8 + 4 + 1 = 19 bytes: length, identifier,
// two four-byte time halves, UID and flags. A negative count means that many short-form entries,
// with no flags byte. Reading stops at the first count or length that is cut, negative or past the
// end, keeping the whole entries read before it.
TEST_F(SyncLogTest, StoredStreamsReadAsFarAsTheyCanBeTrusted) {
    const Bytes id = Text("ab");
    const Bytes modTime = Cat({I32(5), I32(6)});
    const Bytes longEntry = Cat({I32(2), id, modTime, I32(9), {0x60}});
    const TSyncEntry read{"ab", 9, {5, 6}, 0x60};
    const StoredStreamCase cases[] = {
        {"size 0", {}, {}},
        {"count 0", I32(0), {}},
        {"count -2 in the short form has no flags byte",
         Cat({I32(-2), I32(2), id, modTime, I32(9), I32(0), I32(4)}),
         {{"ab", 9, {5, 6}, 0}, {"", 4, {}, 0}}},
        {"count cut short", {0x05, 0x00}, {}},
        {"huge count with one entry", Cat({I32(0x7FFFFFFF), longEntry}), {read}},
        {"most negative count", Cat({I32(INT32_MIN), I32(0), I32(3)}), {{"", 3, {}, 0}}},
        {"negative length", Cat({I32(2), longEntry, I32(-1), I32(1), {0}}), {read}},
        {"length past the end", Cat({I32(2), longEntry, I32(0x7FFFFFF0), id}), {read}},
        {"cut in the modification time", Cat({I32(2), longEntry, I32(2), id, I32(5)}), {read}},
        {"cut before the flags byte", Cat({I32(2), longEntry, I32(0), I32(8)}), {read}},
        {"fewer entries than counted", Cat({I32(3), longEntry, longEntry}), {read, read}},
        // Bytes after the counted entries are not read, even when they would make an entry.
        {"junk after the last entry", Cat({I32(1), longEntry, Text("junk")}), {read}},
        {"an entry's worth after the last", Cat({I32(1), longEntry, longEntry}), {read}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = MakeFolder(c.name, "IPF.Task");
        auto message = GetSyncLogMessage(folder.get(), nullptr);
        ASSERT_TRUE(message);
        PutStreamBytes(message.get(), c.stream);
        // Each case has its own task folder, and the list starts with a kept entry, which shows
        // that ReadSyncLog appends rather than replaces.
        TSyncEntries list{Entry("kept", 1, 1, 0)};
        ReadSyncLog(message.get(), list);
        TSyncEntries expected{Entry("kept", 1, 1, 0)};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(list, expected);
    }
}

// Neither a message with no log attachment nor a null message adds anything to the list.
TEST_F(SyncLogTest, MessageWithoutAttachmentReadsAsEmpty) {
    TSyncEntries list;
    ReadSyncLog(message_.get(), list);
    EXPECT_TRUE(list.empty());
    ReadSyncLog(nullptr, list);
    EXPECT_TRUE(list.empty());
}

// A write that fails part way: disk full after some bytes, or an exception from the stream.
struct FaultCase {
    const char* name;
    WriteFault::Kind kind;
    // How many bytes get written before the fault strikes, as FirstByte with 0 and MidEntry with
    // 10 show.
    std::uint64_t budget;
};

// Lets gtest show a failing case by its name rather than its raw bytes.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

// Runs each test once per fault in the instantiation below. Fault gives each test a fresh fault
// object shared with the wrapper, so a test can reset its budget or disarm it.
class SyncLogWriteFaultTest : public SyncLogTest, public ::testing::WithParamInterface<FaultCase> {
protected:
    // The debug log file read whole, so it can be checked after EndLog for the failure line.
    std::string LogText() {
        std::ifstream in(LogFilePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::shared_ptr<WriteFault> Fault() {
        auto fault = std::make_shared<WriteFault>();
        fault->kind = GetParam().kind;
        fault->budget = GetParam().budget;
        return fault;
    }
};

// The two-entry previous log is written before the wrapper exists, so it is not affected by the
// fault. The later SaveChanges must not commit any part of the failed rewrite.
TEST_P(SyncLogWriteFaultTest, WriteSyncLogKeepsThePreviousLogAndSavesNothing) {
    const TSyncEntries previous(five_.begin(), five_.begin() + 2);
    ASSERT_TRUE(WriteSyncLog(message_.get(), previous));
    auto wrapped = WrapWithWriteFault(message_, Fault());

    StartLog();
    EXPECT_FALSE(WriteSyncLog(wrapped.get(), five_));
    EndLog();
    EXPECT_NE(LogText().find("Could not write the sync log ("), std::string::npos);

    // The run ends by saving the sync log message; the failed write must not ride along.
    ASSERT_EQ(wrapped->SaveChanges(0), S_OK);
    wrapped.reset();
    EXPECT_EQ(StoredLog(), previous);
}

// The budget is restored before Write so the second step meets the same fault as the first. Once
// the fault is disarmed, an Append on the same writer succeeds, so a failure leaves the writer
// usable.
TEST_P(SyncLogWriteFaultTest, WriterKeepsThePreviousLogAndCarriesOnAfterwards) {
    const TSyncEntries previous(five_.begin(), five_.begin() + 2);
    ASSERT_TRUE(WriteSyncLog(message_.get(), previous));
    auto fault = Fault();
    auto wrapped = WrapWithWriteFault(message_, fault);
    auto writer = TSyncLogWriter::Open(wrapped.get());
    ASSERT_TRUE(writer);

    StartLog();
    EXPECT_FALSE(writer->Append(five_[2]));
    EXPECT_EQ(writer->Entries(), previous);
    fault->budget = GetParam().budget;
    EXPECT_FALSE(writer->Write({five_[3]}));
    EXPECT_EQ(writer->Entries(), previous);
    EndLog();
    EXPECT_NE(LogText().find("Could not write the sync log ("), std::string::npos);
    // Neither failed step left bytes behind: the stream still encodes the previous log.
    EXPECT_EQ(StreamBytes(wrapped.get()), EncodeSyncLog(previous));

    fault->armed = false;
    ASSERT_TRUE(writer->Append(five_[2]));
    TSyncEntries expected = previous;
    expected.push_back(five_[2]);
    EXPECT_EQ(StreamBytes(wrapped.get()), EncodeSyncLog(expected));
    writer.reset();
    wrapped.reset();
    EXPECT_EQ(StoredLog(), expected);
}

// Three faults: an error before any byte, an error after 10 bytes, and an exception after 6. The
// names become the test names.
INSTANTIATE_TEST_SUITE_P(Faults, SyncLogWriteFaultTest,
                         ::testing::Values(FaultCase{"FirstByte", WriteFault::Kind::Error, 0},
                                           FaultCase{"MidEntry", WriteFault::Kind::Error, 10},
                                           FaultCase{"Throws", WriteFault::Kind::Throw, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// A commit that fails leaves the stream holding bytes nobody knows; the next save must write the
// whole log, whatever the failed step had written.
TEST_F(SyncLogTest, WriterRewritesEverythingAfterAFailedCommit) {
    const TSyncEntries previous(five_.begin(), five_.begin() + 2);
    struct Case {
        const char* name;
        std::function<bool(TSyncLogWriter&)> failing;
    };
    const Case cases[] = {
        {"append", [&](TSyncLogWriter& w) { return w.Append(five_[4]); }},
        {"grown list", [&](TSyncLogWriter& w) { return w.Write(five_); }},
        {"first entry grows",
         [&](TSyncLogWriter& w) {
             TSyncEntries list = previous;
             list[0].EntryID += "longer identifier";
             return w.Write(list);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteSyncLog(message_.get(), previous));
        // With the fault disarmed every write succeeds, and failingCommits = 1 makes only the
        // first commit fail. The cases fail by appending, by growing the list, and by lengthening
        // the first entry so that every later byte shifts. Afterwards the writer and the stream
        // still show the previous log, and the next Append must produce the exact full encoding.
        auto fault = std::make_shared<WriteFault>();
        fault->armed = false;
        fault->failingCommits = 1;
        auto wrapped = WrapWithWriteFault(message_, fault);
        auto writer = TSyncLogWriter::Open(wrapped.get());
        ASSERT_TRUE(writer);

        EXPECT_FALSE(c.failing(*writer));
        EXPECT_EQ(writer->Entries(), previous);
        EXPECT_EQ(StreamBytes(wrapped.get()), EncodeSyncLog(previous));

        ASSERT_TRUE(writer->Append(five_[2]));
        TSyncEntries expected = previous;
        expected.push_back(five_[2]);
        EXPECT_EQ(writer->Entries(), expected);
        EXPECT_EQ(StreamBytes(wrapped.get()), EncodeSyncLog(expected));
        writer.reset();
        wrapped.reset();
        EXPECT_EQ(StoredLog(), expected);
    }
}

// A stream with bytes after its last entry is made canonical by the first save.
TEST_F(SyncLogTest, WriterDropsJunkAfterTheLastEntry) {
    // One encoded entry followed by 64 filler bytes. The writer reads only the counted entry, and
    // its first Append writes a stream with no filler left.
    Bytes stored = EncodeSyncLog({five_[0]});
    const Bytes junk(64, 0x5A);
    stored.insert(stored.end(), junk.begin(), junk.end());
    PutStreamBytes(message_.get(), stored);
    auto writer = TSyncLogWriter::Open(message_.get());
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->Entries(), TSyncEntries{five_[0]});
    ASSERT_TRUE(writer->Append(five_[2]));
    EXPECT_EQ(StreamBytes(message_.get()), EncodeSyncLog({five_[0], five_[2]}));
}

// The writer's stream after each step equals what a full rewrite of the same list gives.
TEST_F(SyncLogTest, WriterStepsGiveTheBytesOfAFullRewrite) {
    // A second folder receives full rewrites of the same list, so each step's bytes can be
    // compared with the writer's.
    auto fullFolder = MakeFolder("Full Rewrite", "IPF.Contact");
    auto fullMessage = GetSyncLogMessage(fullFolder.get(), nullptr);
    ASSERT_TRUE(fullMessage);
    // Start from a short-form log, which the writer must turn into the long form.
    PutStreamBytes(message_.get(), Cat({I32(-1), I32(0), I32(3)}));
    auto writer = TSyncLogWriter::Open(message_.get());
    ASSERT_TRUE(writer);
    // The short-form entry reads with UID 3, an empty identifier and flags 0.
    EXPECT_EQ(writer->Entries(), (TSyncEntries{Entry("", 3, 0, 0)}));

    TSyncEntries list = writer->Entries();
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(WriteSyncLog(fullMessage.get(), list));
        EXPECT_EQ(writer->Entries(), list);
        EXPECT_EQ(StreamBytes(message_.get()), StreamBytes(fullMessage.get()));
    };

    list = five_;
    ASSERT_TRUE(writer->Write(list));
    check("first write replaces the short form");
    list.push_back(Entry("appended", 20, 0x01D2000000000020, 0));
    ASSERT_TRUE(writer->Append(list.back()));
    check("append");
    list.push_back(Entry("", 21, 0, SYNC_PRIVATE));
    ASSERT_TRUE(writer->Write(list));
    check("grown list");
    // Flags and UID are fixed-size fields, so these two changes leave every entry's length as it
    // was.
    list[1].Flags = SYNC_PRIVATE | SYNC_PRIVATE_FULL;
    list[3].UID = 99;
    ASSERT_TRUE(writer->Write(list));
    check("two entries patched in place");
    // The time is cleared together with the identifier because an entry with an empty identifier
    // stores no time, as the nine-byte test shows. This keeps the list equal to what the bytes
    // hold.
    list[0].EntryID.clear();
    list[0].ModTime = {};
    ASSERT_TRUE(writer->Write(list));
    check("identifier cleared: everything after it moves");
    list.erase(list.begin() + 2);
    ASSERT_TRUE(writer->Write(list));
    check("entry removed");
    list.pop_back();
    list.back().ModTime = FILETIME::FromTicks(42);
    ASSERT_TRUE(writer->Write(list));
    check("shrunk and last entry changed");
    // Writing an unchanged list must still leave the bytes of a full rewrite.
    ASSERT_TRUE(writer->Write(list));
    check("unchanged");
    list.clear();
    ASSERT_TRUE(writer->Write(list));
    check("emptied");
    list.push_back(five_[4]);
    ASSERT_TRUE(writer->Append(five_[4]));
    check("grown from empty");

    // After the writer is released, a fresh read of the reopened store and a new writer opened on
    // the reopened message both see the final list.
    writer.reset();
    EXPECT_EQ(StoredLog(), list);
    auto reopened = TSyncLogWriter::Open(message_.get());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->Entries(), list);
}

// A message with no attachment opens as an empty writer; the first Append makes the attachment and
// writes the full stream.
TEST_F(SyncLogTest, WriterCreatesTheAttachmentOnFirstWrite) {
    auto writer = TSyncLogWriter::Open(message_.get());
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writer->Entries().empty());
    ASSERT_TRUE(writer->Append(five_[0]));
    writer.reset();
    EXPECT_EQ(StoredLog(), TSyncEntries{five_[0]});
    EXPECT_EQ(StreamBytes(message_.get()), EncodeSyncLog({five_[0]}));
}

}  // namespace
}  // namespace fernlink::test
