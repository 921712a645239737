// A folder run stopped between its durable steps, or whose store refuses a write: the next run
// repeats work at worst; it never deletes what the user did not delete and never doubles an item.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "fernlink/imap/uObjectsSilentProgress.h"
#include "fernlink/store/uUtilsPaths.h"
#include "fernlink/sync/uSyncHook.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/win/known_folders.h"
#include "tests/fernlink/sync/folder_sync_fixture.h"

namespace fernlink::test {
namespace {

using namespace mapi;

// Ends the run with an exception at the Nth time a point is reached (what a crash there leaves,
// but for the connection's close), or refuses the Nth write asked about at a point.
class StopHook : public TSyncHook {
public:
    enum class Kind { Throw, Refuse };
    StopHook(Kind kind, TSyncHookPoint point, int nth = 1) : kind_(kind), point_(point), nth_(nth) {
        SetSyncHook(this);
    }
    ~StopHook() override { SetSyncHook(nullptr); }
    void Reached(TSyncHookPoint point) override {
        if (kind_ == Kind::Throw && point == point_ && ++seen_ == nth_)
            throw std::runtime_error("stopped at " + std::string(SyncHookPointName(point)));
    }
    bool RefuseWrite(TSyncHookPoint point) override {
        return kind_ == Kind::Refuse && point == point_ && ++seen_ == nth_;
    }

private:
    Kind kind_;
    TSyncHookPoint point_;
    int nth_;
    int seen_ = 0;
};

constexpr const char* kStateNotSaved =
    "The synchronization state of folder Contacts could not be saved; its synchronization "
    "stopped and is completed in the next run.";

class CrashWindow : public FolderSyncTest {
protected:
    std::uint32_t StoredValidity(const std::string& path) {
        PropValue stored;
        if (HrGetOneProp(Folder(path).get(), PR_SYNC_UIDVALIDITY, stored) != S_OK) return 0;
        return static_cast<std::uint32_t>(*stored.As<std::int32_t>());
    }
    void SetValidity(const std::string& path, std::uint32_t validity) {
        ASSERT_EQ(HrSetOneProp(Folder(path).get(),
                               LongProp(PR_SYNC_UIDVALIDITY, static_cast<std::int32_t>(validity))),
                  S_OK);
    }
};

// Items leave Outlook after the log that still knows them is stored: a run stopped around the
// removal takes them out again instead of deleting the shared original on the server.
TEST_F(CrashWindow, AnInterruptedLocalRemovalNeverDeletesTheServerMessage) {
    struct Case {
        const char* name;
        TSyncHookPoint stop;
    };
    const Case cases[] = {
        {"before the removal", TSyncHookPoint::BeforeLocalDelete},
        {"after the removal, before the log save", TSyncHookPoint::LocalDeleted},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string change = "Change" + std::to_string(++round);
        const std::string secret = "Secret" + std::to_string(round);
        // A change bob may not make (no insert right) ...
        CreateItem("Alice/Contacts", "contact", {{"subject", change}});
        ASSERT_EQ(SyncAlice("Contacts"), Strings{});
        // ... and a private note of alice's bob took in full and may no longer hold.
        CreateItem("Alice/Notes", "note", {{"subject", secret}, {"sensitivity", "private"}});
        ASSERT_EQ(SyncAlice("Notes"), Strings{});
        Grant("Contacts", "bob", "lrswd");
        Grant("Notes", "bob", "lrswida");
        ASSERT_EQ(SyncBob("Contacts").size(), 0u);
        ASSERT_EQ(SyncBob("Notes"), Strings{});
        ASSERT_TRUE(host_->ChangeItem("Bob/Contacts", change, {{"body", "bob's"}}).ok());
        Grant("Notes", "bob", "lrswid");
        const UIDs contacts = ServerUIDs("Contacts");
        const UIDs notes = ServerUIDs("Notes");

        {
            StopHook stop(StopHook::Kind::Throw, c.stop);
            EXPECT_THROW(SyncBob("Contacts"), std::runtime_error);
            StopHook again(StopHook::Kind::Throw, c.stop);
            EXPECT_THROW(SyncBob("Notes"), std::runtime_error);
        }
        (void)SyncBob("Contacts");
        (void)SyncBob("Notes");

        EXPECT_EQ(ServerUIDs("Contacts"), contacts);
        EXPECT_EQ(ServerUIDs("Notes"), notes);
        const Strings bobContacts = Subjects("Bob/Contacts");
        EXPECT_EQ(std::count(bobContacts.begin(), bobContacts.end(), change), 1);
        const Strings wastebasket = Subjects("Bob/Deleted Items");
        EXPECT_EQ(std::count(wastebasket.begin(), wastebasket.end(), change), 1)
            << "bob's change is kept";
        for (const auto& entry : LogOf("Bob/Contacts"))
            EXPECT_NE(entry.UID, 0u);
    }
}

// The UIDVALIDITY goes with the pairs of the log: it is stored only when the pass went over all
// of them and the log they leave is stored.
TEST_F(CrashWindow, AChangedValidityIsStoredOnlyWithTheLogOfACompletePass) {
    struct Case {
        const char* name;
        bool cancel;                           // the run is cancelled before its pass
        std::optional<TSyncHookPoint> refuse;  // this write is refused
    };
    const Case cases[] = {
        {"pass cancelled", true, std::nullopt},
        {"log save refused", false, TSyncHookPoint::BeforeLogSave},
        {"validity save refused", false, TSyncHookPoint::BeforeStoreSave},
    };
    CreateItem("Alice/Contacts", "contact", {{"subject", "Ann"}});
    ASSERT_EQ(SyncAlice("Contacts"), Strings{});
    const std::uint32_t validity = ServerUIDValidity("Contacts");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetValidity("Alice/Contacts", validity + 1);  // as after a recreated mailbox
        const std::string oldId = ItemId("Alice/Contacts", "Ann");
        {
            TSilentProgress progress;
            progress.SetCancelled(c.cancel);
            std::optional<StopHook> refuse;
            if (c.refuse) refuse.emplace(StopHook::Kind::Refuse, *c.refuse);
            const Strings errors = SyncAlice("Contacts", &progress);
            EXPECT_EQ(errors, c.refuse ? Strings{kStateNotSaved} : Strings{});
        }
        EXPECT_EQ(StoredValidity("Alice/Contacts"), validity + 1);

        EXPECT_EQ(SyncAlice("Contacts"), Strings{});
        EXPECT_EQ(StoredValidity("Alice/Contacts"), validity);
        EXPECT_EQ(Subjects("Alice/Contacts"), Strings{"Ann"});
        EXPECT_NE(ItemId("Alice/Contacts", "Ann"), oldId) << "the folder was reset";
        EXPECT_EQ(ServerUIDs("Contacts").size(), 1u);
        EXPECT_EQ(LogOf("Alice/Contacts").size(), 1u);
    }
}

// A log save that fails stops the folder's transfers at once and keeps the recovery log, from
// which the next run repairs the log before it transfers anything.
TEST_F(CrashWindow, AFailedLogSaveStopsTheFolderAndTheNextRunRepairs) {
    const Strings items{"Ann", "Ben", "Cid", "Dan", "Eve"};
    for (const auto& subject : items)
        CreateItem("Alice/Contacts", "contact", {{"subject", subject}});
    {
        // The first save follows the decision pass, each further one an upload: the third save
        // is the one after the second upload.
        StopHook refuse(StopHook::Kind::Refuse, TSyncHookPoint::BeforeLogSave, 3);
        EXPECT_EQ(SyncAlice("Contacts"), Strings{kStateNotSaved});
    }
    EXPECT_EQ(ServerUIDs("Contacts").size(), 2u) << "no upload after the failed save";
    EXPECT_EQ(LogOf("Alice/Contacts").size(), 1u);
    std::ifstream in(RecoveryLogPath(), std::ios::binary);
    const std::string kept{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 4) << kept;  // header and 2 uploads

    EXPECT_EQ(SyncAlice("Contacts"), Strings{});
    EXPECT_FALSE(std::filesystem::exists(RecoveryLogPath()));
    EXPECT_EQ(Subjects("Alice/Contacts"), items);
    EXPECT_EQ(ServerUIDs("Contacts").size(), items.size());
    EXPECT_EQ(LogOf("Alice/Contacts").size(), items.size());
}

// A changed item that cannot be read any more is an upload error that names it, and its last good
// copy stays on the server until a new one has been sent.
TEST_F(CrashWindow, AnUnreadableChangeKeepsTheServerCopy) {
    CreateItem("Alice/Contacts", "contact", {{"subject", "Ann"}});
    ASSERT_EQ(SyncAlice("Contacts"), Strings{});
    const UIDs before = ServerUIDs("Contacts");
    const TSyncEntries log = LogOf("Alice/Contacts");
    ASSERT_TRUE(host_->ChangeItem("Alice/Contacts", "Ann", {{"body", "new phone"}}).ok());
    // Without a temporary directory no item can be turned into a message.
    const auto temp = win::GetKnownFolder(win::KnownFolder::Temp);
    std::filesystem::remove_all(temp);
    { std::ofstream(temp) << "not a directory"; }

    const Strings errors = SyncAlice("Contacts");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "There was an error uploading messages.");
    EXPECT_EQ(errors[1].rfind("Upload error: the item \"Ann\" cannot be read (", 0), 0u)
        << errors[1];
    EXPECT_EQ(ServerUIDs("Contacts"), before);
    EXPECT_EQ(LogOf("Alice/Contacts"), log);

    std::filesystem::remove(temp);
    std::filesystem::create_directories(temp);
    EXPECT_EQ(SyncAlice("Contacts"), Strings{});
    const UIDs after = ServerUIDs("Contacts");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_GT(after[0], before[0]);
}

}  // namespace
}  // namespace fernlink::test
