// The sync manager against a gwserver on 127.0.0.1, with its window on the offscreen platform.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uIMAPLibrary.h"
#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uIMAPPluginUpdate.h"
#include "fernlink/imap/uIMAPSession.h"
#include "fernlink/imap/uIMAPSettings.h"
#include "fernlink/imap/uIMAPUpdateCheck.h"
#include "fernlink/imap/uObjectsSilentProgress.h"
#include "fernlink/scheduler/fSyncManager.h"
#include "fernlink/scheduler/uSyncManager.h"
#include "fernlink/scheduler/uSynchronize.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncHierarchyAddressBook.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "fernlink/sync/uSyncStore.h"
#include "fernlink/sync/uSyncTimedList.h"
#include "fernlink/sync/uSyncWhen.h"
#include "platform/mapi/filetime.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/outlook/host/host.h"
#include "platform/win/gui/qt_message_boxes.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/registry.h"
#include "tests/fernlink/scheduler/scheduler_support.h"
#include "tests/fernlink/ui/qt_test_support.h"
#include "tests/gwserver/gwserver_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace fernlink::test {
namespace {

using namespace mapi;
using Names = std::vector<std::string>;

// A port on 127.0.0.1 that nobody listens on.
std::uint16_t ClosedPort() {
    // Binding to port 0 lets the kernel pick a free loopback port. getsockname reads it back, and
    // closing the socket leaves nobody listening there.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The fixture sets up a gwserver with one user and a host profile with store Box A, whose root
// holds an account pointing at that server. The tray and message-box providers are swapped for
// recording ones. manager_ is made per test by Make, after any engine setup.
class SyncManagerTest : public ::testing::Test {
protected:
    struct TFolder {
        com::Ptr<IMsgStore> Store;
        com::Ptr<IMAPIFolder> Folder;
    };

    void SetUp() override {
        server_.AddUser("alice", "secret", "Alice Example", "example.com");
        server_.Start();
        host_ = std::make_unique<outlook::Host>(dir_ / "desktop");
        ASSERT_TRUE(host_->OpenProfile("Outlook").ok());
        ASSERT_TRUE(host_->AddStore("Box A").ok());
        WriteAccount(Account());
        StartLog();
        InitializeIMAP(fl::test::BuiltLibrary(kIMAPLibraryFileName).parent_path());
        SetApplicationSource([app = host_->App()] { return com::Ptr<com::IDispatch>(app.get()); });
        // The previous providers are kept so TearDown can put them back.
        previousTray_ = win::SetNotifyIconProvider(tray_);
        previousBoxes_ = win::SetMessageBoxProvider(boxes_);
    }

    void TearDown() override {
        // The manager goes first, while the recording providers, the IMAP library and the host it
        // uses are still in place.
        manager_.reset();
        // Clears a flag an update test may have set, so it does not carry into the next test.
        SetUpdateInstalling(false);
        win::SetMessageBoxProvider(previousBoxes_);
        win::SetNotifyIconProvider(previousTray_);
        SetApplicationSource({});
        FinalizeIMAP();
        EndLog();
        host_.reset();
        // On failure the server's own log is printed to help trace the exchange.
        if (HasFailure()) std::cerr << "gwserver log:\n" << server_.Log();
    }

    TStoreAccount Account() const {
        TStoreAccount account;
        // Points the store at the local server with a remembered password, so no prompt appears
        // unless a test changes it.
        account.Mapped = true;
        account.Host = "127.0.0.1";
        account.Login = "alice";
        account.Password = "secret";
        account.RememberPassword = true;
        account.Port = server_.Port();
        return account;
    }

    void WriteAccount(const TStoreAccount& account) {
        com::Ptr<IMAPIFolder> root;
        // The account lives on the root folder of Box A; tests rewrite it to change port or
        // password before Make.
        ASSERT_EQ(OpenRootFolder(Open("Box A").Store.get(), MAPI_BEST_ACCESS, root), S_OK);
        ASSERT_EQ(WriteStoreAccount(root.get(), account), S_OK);
    }

    TFolder Open(const std::string& path) {
        TFolder folder;
        // A failed open is noted but the function still returns, with empty pointers.
        EXPECT_TRUE(host_->OpenFolder(path, folder.Store, folder.Folder).ok()) << path;
        return folder;
    }

    void Make(TRecordingEngine& engine) {
        // Assigning over manager_ destroys any earlier manager once the new one exists.
        manager_ = std::make_unique<TSyncManager>(host_->Session(), engine.Engine());
    }
    void Make() { Make(engine_); }

    void Queue(const std::string& name, bool urgent = false) {
        const TFolder folder = Open("Box A/" + name);
        // Each call opens the folder again by path, so the manager gets fresh objects for the same
        // folder.
        manager_->QueueFolderSync(folder.Store.get(), folder.Folder.get(), urgent);
    }

    bool Idle() {
        // Done when the manager's queue is empty, or false after the minute allowed by RunUntil.
        return RunUntil([this] { return manager_->Queue().empty(); });
    }

    // The folder names of the window's rows and their status lines.
    Names Rows() const {
        Names rows;
        const TwndSyncManager& window = manager_->Window();
        for (int row = 0; row < window.lvList->topLevelItemCount(); ++row)
            rows.push_back(window.RowCaption(row).toStdString());
        return rows;
    }
    Names Statuses() const {
        Names statuses;
        for (TSyncThread* thread : manager_->Queue())
            statuses.push_back(thread->StatusText);
        return statuses;
    }

    void SelectRows(const std::vector<int>& rows) {
        QTreeWidget* list = manager_->Window().lvList;
        list->clearSelection();
        for (int row : rows) {
            // NoUpdate moves the current item without changing the selection, which setSelected
            // then extends row by row.
            list->setCurrentItem(list->topLevelItem(row), 0, QItemSelectionModel::NoUpdate);
            list->topLevelItem(row)->setSelected(true);
        }
    }

    fl::test::TempDir dir_;
    gw::test::GwServerProcess server_;
    std::unique_ptr<outlook::Host> host_;
    std::shared_ptr<TRecordedTray> tray_ = std::make_shared<TRecordedTray>();
    std::shared_ptr<win::ScriptedMessageBoxes> boxes_ =
        std::make_shared<win::ScriptedMessageBoxes>();
    std::shared_ptr<win::NotifyIconProvider> previousTray_;
    std::shared_ptr<win::MessageBoxProvider> previousBoxes_;
    TRecordingEngine engine_;
    std::unique_ptr<TSyncManager> manager_;
};

TEST_F(SyncManagerTest, UrgentRequestGoesRightBehindTheRunningOne) {
    // Calendar is held at its gate so it stays the running request while the others are queued.
    TGate gate;
    engine_.HoldBefore("Calendar", gate);
    Make();
    Queue("Calendar");
    // Waits until the sync thread has entered the engine for Calendar, so it is running and not
    // merely queued.
    ASSERT_TRUE(RunUntil([&] { return engine_.Started().size() == 1; }));
    for (const char* name : {"Contacts", "Tasks", "Notes"})
        Queue(name);
    // Urgent: expected to be placed right behind the running Calendar, ahead of the three queued
    // earlier.
    Queue("Journal", true);

    EXPECT_EQ(Rows(), (Names{"Calendar", "Journal", "Contacts", "Tasks", "Notes"}));
    const Names statuses = Statuses();
    // Row 0 is running; the four after it all still show Queued.
    EXPECT_EQ(Names(statuses.begin() + 1, statuses.end()), Names(4, "Queued"));
    EXPECT_TRUE(manager_->IsFolderQueued(Open("Box A/Tasks").Store.get(),
                                         Open("Box A/Tasks").Folder.get()));
    EXPECT_FALSE(manager_->IsFolderQueued(Open("Box A/Inbox").Store.get(),
                                          Open("Box A/Inbox").Folder.get()));
    // Nothing but the first request has started.
    EXPECT_EQ(engine_.Started(), (Names{"Calendar"}));

    gate.Open();
    ASSERT_TRUE(Idle());
    // Once released, the run order equals the row order seen above.
    EXPECT_EQ(engine_.Finished(), (Names{"Calendar", "Journal", "Contacts", "Tasks", "Notes"}));
    EXPECT_TRUE(tray_->Balloons.empty()) << tray_->Balloons.front().Text.toStdString();
    // Finished requests leave the window's list.
    EXPECT_EQ(manager_->Window().lvList->topLevelItemCount(), 0);
}

TEST_F(SyncManagerTest, CancellingWaitingRequestsDropsThemAndTheRunningOneSeesTheFlag) {
    TGate gate;
    engine_.HoldBefore("Calendar", gate);
    Make();
    for (const char* name : {"Calendar", "Contacts", "Tasks"})
        Queue(name);
    ASSERT_TRUE(RunUntil([&] { return engine_.Started().size() == 1; }));

    // Two waiting rows: both go without ever running.
    SelectRows({1, 2});
    ASSERT_TRUE(manager_->Window().btnCancel->isEnabled());
    manager_->Window().btnCancel->click();
    // Cancelled waiting requests leave the queue without the engine being called.
    ASSERT_TRUE(RunUntil([&] { return manager_->Queue().size() == 1; }));
    EXPECT_EQ(Rows(), (Names{"Calendar"}));

    // The running one: its flag is set, and it ends by itself.
    SelectRows({0});
    manager_->Window().btnCancel->click();
    // The running request is only flagged; it stays in the queue until the engine returns.
    EXPECT_TRUE(manager_->Queue().front()->Cancelled);
    gate.Open();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(engine_.Started(), (Names{"Calendar"}));
    // The flag was set before the gate opened, so the engine saw it once past the gate.
    EXPECT_EQ(engine_.SawCancelled(), (std::vector<bool>{true}));
    // With the queue empty, the cancel button is off again.
    EXPECT_FALSE(manager_->Window().btnCancel->isEnabled());
    EXPECT_TRUE(tray_->Balloons.empty());
}

TEST_F(SyncManagerTest, TimedEntryRunsAtMostOncePerIntervalFromTheEndOfTheLastRun) {
    // Times are days held as doubles, so a minute is 1/1440 of a day; 45000.0 is a fixed starting
    // point.
    constexpr double kMinute = 1.0 / 24 / 60;
    double now = 45000.0;
    Make();
    manager_->Now = [&] { return now; };
    const TFolder calendar = Open("Box A/Calendar");
    manager_->SetTimedSync(calendar.Store.get(), calendar.Folder.get(), 60, true);
    auto entry = manager_->FindTimedSync(calendar.Store.get(), calendar.Folder.get());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Minutes, 60);
    // The first run is due one interval after the entry is set.
    EXPECT_DOUBLE_EQ(entry->NextRun, now + 60 * kMinute);
    // The entry is also written to the store's timed list.
    ASSERT_EQ(ReadTimedSyncList(calendar.Store.get(), nullptr).size(), 1u);

    now += 59 * kMinute;
    // At 59 minutes the entry is not yet due.
    manager_->TimedSyncTick();
    EXPECT_TRUE(manager_->Queue().empty());

    TGate gate;
    engine_.HoldBefore("Calendar", gate);
    now += 2 * kMinute;
    // At 61 minutes it is due, and Calendar, held at the gate, is queued.
    manager_->TimedSyncTick();
    manager_->TimedSyncTick();  // queued already: not again
    EXPECT_EQ(Rows(), (Names{"Calendar"}));

    now += 30 * kMinute;  // the run ends half an hour later
    gate.Open();
    ASSERT_TRUE(Idle());
    entry = manager_->FindTimedSync(calendar.Store.get(), calendar.Folder.get());
    // NextRun counts from the end of the run: the run starts at 61 minutes, ends at 91 and is next
    // due at 151, so the tick at 150 queues nothing.
    EXPECT_DOUBLE_EQ(entry->NextRun, now + 60 * kMinute);
    now += 59 * kMinute;
    manager_->TimedSyncTick();
    EXPECT_TRUE(manager_->Queue().empty());
    EXPECT_EQ(engine_.Finished().size(), 1u);

    // A changed interval counts from now; switching the entry off removes it from the store too.
    manager_->SetTimedSync(calendar.Store.get(), calendar.Folder.get(), 5, true);
    EXPECT_DOUBLE_EQ(manager_->FindTimedSync(calendar.Store.get(), calendar.Folder.get())->NextRun,
                     now + 5 * kMinute);
    // The new interval reaches the stored list too.
    EXPECT_EQ(ReadTimedSyncList(calendar.Store.get(), nullptr).front().Minutes, 5);
    manager_->SetTimedSync(calendar.Store.get(), calendar.Folder.get(), 5, false);
    EXPECT_FALSE(manager_->FindTimedSync(calendar.Store.get(), calendar.Folder.get()));
    EXPECT_TRUE(ReadTimedSyncList(calendar.Store.get(), nullptr).empty());
}

TEST_F(SyncManagerTest, TimedEntriesOfTheStoreAreLoadedAtStartUp) {
    const TFolder contacts = Open("Box A/Contacts");
    PropValue id;
    ASSERT_EQ(HrGetOneProp(contacts.Folder.get(), PR_ENTRYID, id), S_OK);
    // The bytes of the folder's entry identifier, kept as a string, key the stored timed list.
    const std::string folderID(id.As<Binary>()->begin(), id.As<Binary>()->end());
    // Written before Make, so only the manager's start-up load can find it.
    ASSERT_TRUE(WriteTimedSyncList(contacts.Store.get(), {{folderID, 15}}, nullptr));
    Make();
    auto entry = manager_->FindTimedSync(contacts.Store.get(), contacts.Folder.get());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Minutes, 15);
}

TEST_F(SyncManagerTest, UnreachableServerShowsOneBalloonAndTheErrorIconsUntilASuccess) {
    TStoreAccount account = Account();
    // Nothing listens on this port, so every connection attempt fails.
    account.Port = ClosedPort();
    WriteAccount(account);
    Make();
    TwndSyncManager& window = manager_->Window();

    Queue("Calendar");
    ASSERT_TRUE(Idle());
    ASSERT_EQ(tray_->Balloons.size(), 1u);
    const TRecordedTray::TBalloon& balloon = tray_->Balloons.front();
    EXPECT_EQ(balloon.Title.toStdString(), "Corvane GroupWare Sync Manager");
    EXPECT_TRUE(balloon.Text.startsWith(
        "Errors were returned while synchronizing folder \"Calendar\":\r\n"))
        << balloon.Text.toStdString();
    EXPECT_TRUE(balloon.Text.endsWith("\r\n"));
    EXPECT_EQ(balloon.Icon, win::BalloonIcon::Error);
    EXPECT_EQ(balloon.TimeoutMs, 10'000);
    // The failure marks the manager unreachable, and the tray switches to the second icon list.
    EXPECT_TRUE(manager_->Unreachable());
    EXPECT_EQ(window.TrayIcon().IconList(), &window.imglTrayIcons2);

    Queue("Contacts");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(tray_->Balloons.size(), 1u) << "the same failure is not told twice";
    EXPECT_EQ(window.TrayIcon().IconList(), &window.imglTrayIcons2);

    // Restoring the working account lets the next request succeed.
    WriteAccount(Account());
    Queue("Tasks");
    ASSERT_TRUE(Idle());
    // The success adds no balloon but clears the unreachable state and brings back the first icon
    // list.
    EXPECT_EQ(tray_->Balloons.size(), 1u);
    EXPECT_FALSE(manager_->Unreachable());
    EXPECT_EQ(window.TrayIcon().IconList(), &window.imglTrayIcons1);
}

TEST_F(SyncManagerTest, ExitPassDropsWaitingRequestsFinishesTheRunningOneAndSyncsStartupFolders) {
    // Runs once without and once with an update installing, each time with a fresh engine and
    // manager.
    for (const bool updating : {false, true}) {
        SCOPED_TRACE(updating ? "update installing" : "no update");
        // The engine is local, so the manager is reset inside the iteration, before the engine it
        // captured goes out of scope.
        TRecordingEngine engine;
        // Contacts is flagged for syncing on start-up and exit.
        ASSERT_TRUE(SetFolderSyncFlags(Open("Box A/Contacts").Folder.get(), SYNC_ON_STARTUP_EXIT));
        TGate gate;
        engine.HoldBefore("Calendar", gate);
        Make(engine);
        // The start-up pass queued the folder.
        EXPECT_EQ(Rows(), (Names{"Contacts"}));
        // Lets the start-up pass finish before more requests are queued.
        ASSERT_TRUE(Idle());
        Queue("Calendar");
        Queue("Tasks");
        // Contacts has finished and Calendar has entered the engine; Calendar is held and Tasks
        // waits.
        ASSERT_TRUE(RunUntil([&] { return engine.Started().size() == 2; }));

        // Opened before the reset, because destroying the manager lets the running Calendar
        // finish, and a held request could not.
        gate.Open();
        SetUpdateInstalling(updating);
        // Destruction runs the exit pass: Tasks is dropped unstarted, Calendar completes, and
        // Contacts is synced again unless an update is installing.
        manager_.reset();
        // Cleared so the next iteration sees no update.
        SetUpdateInstalling(false);
        const Names expected =
            updating ? Names{"Contacts", "Calendar"} : Names{"Contacts", "Calendar", "Contacts"};
        EXPECT_EQ(engine.Finished(), expected);
        // Puts Contacts back to sync-on-open before the next iteration sets the start-up flag
        // afresh.
        ASSERT_TRUE(SetFolderSyncFlags(Open("Box A/Contacts").Folder.get(), SYNC_ON_OPEN));
    }
}

TEST_F(SyncManagerTest, EngineExceptionGivesAnErrorBoxOwnedByTheWindowAndTheNextRequestStarts) {
    // The exception leaves the engine before Calendar is recorded as finished.
    engine_.Before("Calendar",
                   [](TProgress*) { throw std::runtime_error("The store is damaged"); });
    Make();
    Queue("Calendar");
    Queue("Contacts");
    ASSERT_TRUE(Idle());
    const auto shown = boxes_->Boxes();
    ASSERT_EQ(shown.size(), 1u);
    // The box is owned by the window's handle, carries the exception text and has an OK button.
    EXPECT_EQ(shown[0].request,
              (win::MessageBoxRequest{manager_->GetWindowHandle(), "The store is damaged", "Error",
                                      win::MB_OK}));
    EXPECT_TRUE(manager_->Window().isVisible()) << "the window comes up before the box";
    // Calendar threw, yet Contacts, queued behind it, still ran.
    EXPECT_EQ(engine_.Finished(), (Names{"Contacts"}));
}

TEST_F(SyncManagerTest, PasswordPromptIsOwnedByTheWindowAndTheSyncThreadWaitsForIt) {
    TStoreAccount account = Account();
    // No stored password and none remembered, so connecting must ask for one.
    account.Password.clear();
    account.RememberPassword = false;
    WriteAccount(account);
    Make();
    int prompts = 0;
    QWidget* owner = nullptr;
    bool threadWaiting = false;
    QTimer watcher;
    // Polls every 5 ms from the main loop, and any visible modal dialog counts as the prompt. Its
    // parent is noted. An engine that has finished nothing yet shows the sync thread is still
    // waiting for the answer.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        ++prompts;
        owner = dialog->parentWidget();
        threadWaiting = engine_.Finished().empty();
        // Typing the server's password and accepting lets the connection go on.
        dialog->findChild<QLineEdit*>()->setText("secret");
        dialog->accept();
    });
    watcher.start(5);
    Queue("Calendar");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(owner, &manager_->Window());
    EXPECT_TRUE(threadWaiting);
    // No balloon means the sync succeeded with the typed password.
    EXPECT_TRUE(tray_->Balloons.empty()) << tray_->Balloons.front().Text.toStdString();
}

TEST_F(SyncManagerTest, AFreshRequestRunsEvenRightAfterASynchronisationFromElsewhere) {
    // Another process (a previous run) synchronised the folder a moment ago; the manager has run
    // no request for it, so this one is not a duplicate queued together with another.
    const auto lastSync = [&] {
        PropValue value;
        EXPECT_EQ(HrGetOneProp(Open("Box A/Calendar").Folder.get(), PR_SYNC_LAST_SYNC_TIME, value),
                  S_OK);
        // Zero when the property holds no FILETIME.
        return value.As<FILETIME>() ? value.As<FILETIME>()->Ticks() : 0;
    };
    {
        const TFolder calendar = Open("Box A/Calendar");
        TSilentProgress silent;
        std::int32_t status = 0;
        std::vector<std::string> errors;
        // A direct sync outside the manager stamps the folder's last sync time.
        SyncStore(calendar.Store.get(), calendar.Folder.get(), &silent, status, errors);
        ASSERT_TRUE(errors.empty());
    }
    const auto before = lastSync();
    Make();
    Queue("Calendar");
    ASSERT_TRUE(Idle());
    EXPECT_GT(lastSync(), before) << "the request was skipped as a duplicate";
}

// Message boxes that also note whether they were shown on the main thread.
class TThreadNotingBoxes : public win::ScriptedMessageBoxes {
public:
    int Show(const win::MessageBoxRequest& request) override {
        // Records for each box whether Show was called on the main thread, then lets the scripted
        // answer reply.
        OnMainThread.push_back(IsMainThread());
        return ScriptedMessageBoxes::Show(request);
    }
    std::vector<bool> OnMainThread;
};

// The update check runs inside the sync thread's connect: its boxes come up on the main thread
// while the sync thread waits, the synchronisation stops once the updater runs, and the host is
// asked to quit.
// The server offers 1.0.8: an installer signed with `signer` ("private" or "other"); the key of
// "private" is the plug-in's update key. The update is installed with an updater that is only
// noted in `started`.
class PluginUpdateTest : public SyncManagerTest {
protected:
    void SetUp() override {
        SyncManagerTest::SetUp();
        TPluginUpdateEnvironment environment;
        environment.OfferDelay = std::chrono::milliseconds(0);
        environment.UpdaterDirectory = "/opt/plugin";
        // No updater is run: its program path is recorded and success is reported.
        environment.StartUpdater = [this](const std::vector<std::string>& argv) {
            started_.push_back(argv[0]);
            return true;
        };
        InstallPluginUpdate(environment);
    }
    void TearDown() override {
        // Removed before the base tear-down finalises IMAP and the host.
        RemovePluginUpdate();
        SyncManagerTest::TearDown();
    }

    void Offer(const std::string& signer) {
        const std::string keys = dir_.path().string();
        // Two key pairs are made each time; only the signer of the installer varies between cases.
        for (const std::string name : {"private", "other"}) {
            ASSERT_EQ(server_.Admin({"keygen", "--private", keys + "/" + name + ".pem", "--public",
                                     keys + "/" + name + ".pub"}),
                      0);
        }
        { std::ofstream(keys + "/installer") << "#!/bin/sh\n"; }
        ASSERT_EQ(server_.Admin({"sign", "--key", keys + "/" + signer + ".pem", "--out",
                                 keys + "/sig", keys + "/installer"}),
                  0);
        // The server then offers this installer and signature as version 1.0.8.
        ASSERT_EQ(server_.Admin({"set-installer", keys + "/installer", keys + "/sig"}), 0);
        ASSERT_EQ(server_.Admin({"set-version", "1.0.8"}), 0);
        std::ifstream in(keys + "/private.pub");
        const std::string pem((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        auto key =
            win::RegKey::Create(win::HKEY_LOCAL_MACHINE, kPluginRegistryKey, win::KEY_ALL_ACCESS);
        ASSERT_TRUE(key.ok());
        // The update key in the registry is always the public key of the private pair, so an
        // installer signed with the other key does not match it.
        ASSERT_EQ(key.value().SetString(kUpdatePublicKeyValue, pem), win::ERROR_SUCCESS);
    }

    std::vector<std::string> started_;
};

TEST_F(PluginUpdateTest, BoxesComeUpOnTheMainThreadTheSyncStopsAndTheHostIsAskedToQuit) {
    Offer("private");
    auto boxes = std::make_shared<TThreadNotingBoxes>();
    // Yes accepts the offer, and OK closes the second box.
    boxes->QueueAnswer(win::IDYES);
    boxes->QueueAnswer(win::IDOK);
    win::SetMessageBoxProvider(boxes);

    Make();
    Queue("Contacts");
    ASSERT_TRUE(Idle());
    // The host's quit request can come after the queue empties, so it is awaited separately.
    ASSERT_TRUE(RunUntil([&] { return host_->QuitRequested(); }));

    ASSERT_EQ(boxes->Boxes().size(), 2u);
    EXPECT_EQ(boxes->Boxes()[0].request.caption, "GroupWare Plugin Update");
    // Unlike the engine-error box, the update offer has no owner window.
    EXPECT_EQ(boxes->Boxes()[0].request.owner, nullptr);
    EXPECT_EQ(boxes->OnMainThread, (std::vector<bool>{true, true}));
    // The updater's path is UpdaterDirectory joined with its program name.
    EXPECT_EQ(started_, Names{"/opt/plugin/swaplet"});
    EXPECT_TRUE(UpdateInstalling());
    // Nothing was synchronised after the hand-over: the store's folders never reached the server.
    TIMAPMailbox probe("127.0.0.1", server_.Port(), "alice", "secret", false, "");
    ASSERT_TRUE(probe.Connect(false));
    ASSERT_TRUE(probe.ListFolders());
    // Only INBOX exists on the server, so no folder of Box A was uploaded after the update
    // started.
    ASSERT_EQ(probe.Folders.size(), 1u);
    EXPECT_EQ(probe.Folders[0].Name, "INBOX");
    // A new request is not even queued while the update installs.
    Queue("Calendar");
    EXPECT_TRUE(manager_->Queue().empty());
}

// Real dialogs, as the user meets them: each is photographed and answered with its button.
class TAnsweringBoxes : public win::gui::QtMessageBoxes {
public:
    // Each plan step names a screenshot and the button text to click on the next box.
    explicit TAnsweringBoxes(std::vector<std::pair<std::string, QString>> plan)
        : plan_(std::move(plan)) {}

    int Show(const win::MessageBoxRequest& request) override {
        if (next_ < plan_.size()) {
            // Each box consumes one step; boxes beyond the plan are shown with no scripted answer.
            const auto [name, button] = plan_[next_++];
            WhenModal([name, button](QWidget* dialog) {
                SaveScreenshot(dialog, name);
                for (auto* pushButton : dialog->findChildren<QPushButton*>()) {
                    // Button text is compared without its '&' mnemonic marker.
                    if (pushButton->text().remove('&') == button) return pushButton->click();
                }
                // A missing button fails the test.
                ADD_FAILURE() << "no button " << button.toStdString();
            });
        }
        // The real dialog's answer, as produced by the clicked button, is recorded and returned.
        Answers.push_back(QtMessageBoxes::Show(request));
        return Answers.back();
    }

    std::vector<int> Answers;

private:
    std::vector<std::pair<std::string, QString>> plan_;
    std::size_t next_ = 0;
};

TEST_F(PluginUpdateTest, TheThreeBoxesAsTheUserSeesThem) {
    struct Case {
        std::string signer;
        std::vector<std::pair<std::string, QString>> plan;
        std::vector<int> answers;
        bool installing;
    };
    // The update key matches only the private signer. Accepted, that offer ends in the ready box
    // with the update installing; the other signer leads to the download-failed box and no
    // install.
    const Case cases[] = {
        {"private",
         {{"update_offer", QStringLiteral("Yes")}, {"update_ready", QStringLiteral("OK")}},
         {win::IDYES, win::IDOK},
         true},
        {"other",
         {{"update_offer", QStringLiteral("Yes")},
          {"update_download_failed", QStringLiteral("OK")}},
         {win::IDYES, win::IDOK},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signer);
        Offer(c.signer);
        // Clears update flags left from the earlier case before the next offer.
        ResetUpdateFlags();
        auto boxes = std::make_shared<TAnsweringBoxes>(c.plan);
        win::SetMessageBoxProvider(boxes);
        Make();
        Queue("Contacts");
        ASSERT_TRUE(Idle());
        EXPECT_EQ(boxes->Answers, c.answers);
        EXPECT_EQ(UpdateInstalling(), c.installing);
        // Reset and cleared at the end of each case so the next Make starts clean.
        manager_.reset();
        SetUpdateInstalling(false);
    }
}

}  // namespace
}  // namespace fernlink::test
