// The extension's life cycle as the host drives it: libfernlink.so registered, loaded and installed
// by the host; folder switches, the explorer's close and the contexts it is offered. The sync
// requests are read where a user sees them, in the sync manager window, and in the plug-in log.
//
// The GroupWare store's server is a socket that listens and never answers: the first request
// waits for a greeting that does not come, so the requests behind it stay in the window's list
// until the test closes the socket.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QToolButton>
#include <QTreeWidget>
#include <chrono>
#include <fstream>
#include <sstream>

#include "fernlink/diag/uDebugDataFolder.h"
#include "fernlink/imap/uIMAPSettings.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncWhen.h"
#include "platform/mapi/flags.h"
#include "platform/outlook/extensions/ee_values.h"
#include "platform/outlook/gui/explorer_main_window.h"
#include "platform/outlook/gui/gui_host.h"
#include "platform/outlook/host/host.h"
#include "platform/outlook/host/host_extensions.h"
#include "platform/outlook/host/script.h"
#include "platform/outlook/object_model/application.h"
#include "platform/outlook/object_model/command_bar.h"
#include "platform/outlook/object_model/explorer.h"
#include "platform/win/message_queue.h"
#include "platform/win/registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace {

using fernlink::SYNC_ON_LEAVE;
using fernlink::SYNC_ON_OPEN;
using fernlink::SYNC_ON_STARTUP_EXIT;
using fernlink::TSyncFlags;
using Lines = std::vector<std::string>;

constexpr const char* kAllContexts = "11111111111111";
constexpr const char* kOwnContexts = "11000000000101";

// A server that accepts connections into its backlog and never says a word. Closing it resets
// the connections waiting there.
class SilentServer {
public:
    SilentServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(fd_, 16) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no listening socket on 127.0.0.1");
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { Close(); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int Port() const { return port_; }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of the plug-in log at `path` after the first `skip` that contain `part`, from there
// on, in order.
Lines LogLines(const std::filesystem::path& path, std::size_t skip, std::string_view part) {
    Lines found;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) {
        if (skip > 0) {
            --skip;
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto at = line.find(part);
        if (at != std::string::npos) found.push_back(line.substr(at));
    }
    return found;
}

std::vector<QWidget*> SyncManagerWindows() {
    std::vector<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowTitle() == "Corvane GroupWare Sync Manager") windows.push_back(widget);
    return windows;
}

// The folder column of the sync manager window, in queue order.
Lines QueuedFolders() {
    const auto windows = SyncManagerWindows();
    if (windows.size() != 1) return {"<" + std::to_string(windows.size()) + " windows>"};
    auto* list = windows.front()->findChild<QTreeWidget*>();
    if (list == nullptr) return {"<no list>"};
    Lines rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.push_back(list->topLevelItem(i)->text(0).toStdString());
    return rows;
}

// Saves a picture of `widget` as <build>/screenshots/<name>.png for people to review.
void SaveScreenshot(QWidget* widget, const std::string& name) {
    const auto folder =
        fl::test::BuiltBinary("outlook-host").parent_path().parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    widget->grab().save(QString::fromStdString((folder / (name + ".png")).string()), "PNG");
}

// Runs the client's loops until the sync manager window lists no request (or is gone); false
// when some are still listed after a minute (a hang, reported rather than waited for forever).
bool WaitForEmptyQueue() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!SyncManagerWindows().empty() && !QueuedFolders().empty()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        win::MSG msg;
        if (win::GetMessage(msg, std::chrono::milliseconds(50))) win::DispatchMessage(msg);
        QApplication::processEvents();
    }
    return true;
}

// A desktop with the GroupWare store "Mailbox" (its server `port` on 127.0.0.1) and the plain
// store "Local", the plug-in registered for `contextMap`, and a host over it.
class LifeCycleTest : public ::testing::Test {
protected:
    void MakeDesktop(int port, const std::map<std::string, TSyncFlags>& flags,
                     const char* contextMap = kOwnContexts) {
        desktop_ = root_.path() / ("desktop" + std::to_string(++desktops_));
        std::filesystem::create_directories(desktop_);
        host_ = std::make_unique<outlook::Host>(desktop_);
        // The library stays loaded once loaded, and its log where it was opened first.
        if (logPath_.empty()) logPath_ = fernlink::LogFilePath();
        logStart_ = LogLines(logPath_, 0, "").size();
        ASSERT_TRUE(host_->OpenProfile("Outlook").ok());
        ASSERT_TRUE(host_->AddStore("Mailbox").ok());
        ASSERT_TRUE(host_->AddStore("Local").ok());
        com::Ptr<mapi::IMsgStore> store;
        com::Ptr<mapi::IMAPIFolder> folder;
        ASSERT_TRUE(host_->OpenFolder("Mailbox", store, folder).ok());
        com::Ptr<mapi::IMAPIFolder> root;
        ASSERT_EQ(fernlink::OpenRootFolder(store.get(), mapi::MAPI_BEST_ACCESS, root), com::S_OK);
        fernlink::TStoreAccount account;
        account.Mapped = true;
        account.Host = "127.0.0.1";
        account.Port = port;
        account.Login = "alice";
        account.Password = "secret";
        account.RememberPassword = true;
        ASSERT_EQ(fernlink::WriteStoreAccount(root.get(), account), com::S_OK);
        for (const auto& [path, value] : flags) {
            ASSERT_TRUE(host_->OpenFolder(path, store, folder).ok()) << path;
            ASSERT_TRUE(fernlink::SetFolderSyncFlags(folder.get(), value)) << path;
        }
        if (contextMap == nullptr) return;  // the script registers the plug-in itself
        auto key = win::RegKey::Create(win::HKEY_LOCAL_MACHINE, outlook::kExtensionsKey,
                                       win::KEY_ALL_ACCESS);
        ASSERT_TRUE(key.ok());
        const std::string library = fl::test::BuiltLibrary("libfernlink.so").string();
        ASSERT_EQ(key.value().SetString("Corvane GroupWare",
                                        "4.0;" + library + ";1;" + contextMap + ";1100010"),
                  win::ERROR_SUCCESS);
    }

    void Load(
        const std::vector<com::ULONG>& order = outlook::HostExtensions::DefaultContextOrder()) {
        ASSERT_TRUE(host_->Extensions().Load(order).ok());
        ASSERT_EQ(host_->Extensions().Extensions()->LoadedNames(), Lines{"Corvane GroupWare"});
    }

    // What a user's click on a folder, or on a message in it, does.
    void Show(const std::string& path) { ASSERT_TRUE(host_->ShowFolder(path).ok()) << path; }
    void SelectMessage(const std::string& folderPath) {
        com::Ptr<mapi::IMsgStore> store;
        com::Ptr<mapi::IMAPIFolder> folder;
        ASSERT_TRUE(host_->OpenFolder(folderPath, store, folder).ok());
        mapi::Binary id;
        ASSERT_TRUE(host_->FindItem(folderPath, "Picked", id).ok());
        com::Ptr<mapi::IMessage> message;
        com::ULONG type = 0;
        com::Ptr<com::IUnknown> object;
        ASSERT_EQ(store->OpenEntry({id.data(), id.size()}, nullptr, 0, type, object), com::S_OK);
        host_->Extensions().Window()->ShowObject(store, object.As<mapi::IMAPIProp>());
        win::ProcessPendingMessages();
    }

    // The plug-in's command bar (made here when the plug-in has made none yet), shown or hidden
    // by the user.
    void AddToolbar(bool visible) {
        const auto& bars = host_->App()->ActiveExplorer()->Bars();
        com::Ptr<outlook::CommandBar> bar = bars->Find("Corvane GroupWare");
        if (!bar) {
            ASSERT_EQ(bars->Add("Corvane GroupWare", 1, true, bar), com::S_OK);
        }
        bar->SetVisible(visible);
    }

    std::optional<std::string> ShowToolbar() const {
        auto key =
            win::RegKey::Open(win::HKEY_CURRENT_USER, fernlink::kPluginRegistryKey, win::KEY_READ);
        if (!key.ok()) return std::nullopt;
        auto value = key.value().QueryString("ShowToolbar");
        if (!value.ok()) return std::nullopt;
        return value.value();
    }

    fl::test::TempDir root_;
    int desktops_ = 0;
    std::filesystem::path desktop_;
    // The plug-in log, and its lines before the desktop made last.
    std::filesystem::path logPath_;
    std::size_t logStart_ = 0;
    std::unique_ptr<outlook::Host> host_;
};

TEST_F(LifeCycleTest, FolderSwitchesQueueTheFolderEnteredBeforeTheFolderLeft) {
    // Journal is synchronised at start-up: its request runs first and waits for the server.
    const std::map<std::string, TSyncFlags> flags{
        {"Mailbox/Journal", SYNC_ON_STARTUP_EXIT},
        {"Mailbox/Contacts", SYNC_ON_LEAVE},
        {"Mailbox/Calendar", SYNC_ON_OPEN},
        {"Mailbox/Tasks", 0},
        {"Local/Contacts", SYNC_ON_OPEN | SYNC_ON_LEAVE},
        {"Local/Calendar", SYNC_ON_OPEN | SYNC_ON_LEAVE},
    };
    struct Case {
        const char* what;
        Lines clicks;  // "message in X" selects a message of folder X
        Lines queued;
    };
    const Case cases[] = {
        {"opening is queued before leaving",
         {"Mailbox/Contacts", "Mailbox/Calendar"},
         {"Journal", "Calendar", "Contacts"}},
        {"the folder already shown queues nothing",
         {"Mailbox/Contacts", "Mailbox/Contacts"},
         {"Journal"}},
        {"a folder in the queue is not queued and stays not current",
         {"Mailbox/Contacts", "Mailbox/Journal", "Mailbox/Calendar"},
         {"Journal", "Calendar", "Contacts"}},
        {"a store that is no GroupWare store queues nothing for its side",
         {"Local/Contacts", "Mailbox/Contacts", "Local/Calendar"},
         {"Journal", "Contacts"}},
        {"a selected message is no folder change",
         {"Mailbox/Contacts", "message in Mailbox/Calendar", "Mailbox/Calendar"},
         {"Journal", "Calendar", "Contacts"}},
        {"a folder without options queues nothing",
         {"Mailbox/Tasks", "Mailbox/Contacts", "Mailbox/Tasks"},
         {"Journal", "Contacts"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SilentServer server;
        ASSERT_NO_FATAL_FAILURE(MakeDesktop(server.Port(), flags));
        ASSERT_TRUE(host_
                        ->CreateItem("Mailbox/Calendar", "appointment",
                                     {{"subject", "Picked"},
                                      {"start", "2026-12-14 09:00"},
                                      {"end", "2026-12-14 10:00"}})
                        .ok());
        ASSERT_NO_FATAL_FAILURE(Load());
        EXPECT_EQ(QueuedFolders(), Lines{"Journal"});
        for (const auto& click : c.clicks) {
            if (click.starts_with("message in "))
                SelectMessage(click.substr(11));
            else
                Show(click);
        }
        EXPECT_EQ(QueuedFolders(), c.queued);
        // Every request the extension queued was a plain one, in the order of the window.
        Lines expected;
        for (const auto& folder : c.queued)
            expected.push_back("Queued sync of folder " + folder);
        EXPECT_EQ(LogLines(logPath_, logStart_, "Queued sync of folder"), expected);
        server.Close();  // the waiting request fails, the others are dropped at exit
        host_.reset();
    }
}

TEST_F(LifeCycleTest, ClosingTheExplorerQueuesTheLeaveSyncOnceAndRemembersTheToolbar) {
    struct Case {
        const char* what;
        TSyncFlags contacts;
        bool toolbarShown;
        Lines queuedAtClose;  // before the sync manager goes
        const char* showToolbar;
    };
    const Case cases[] = {
        {"leave: queued at close", SYNC_ON_LEAVE, true, {"Queued sync of folder Contacts"}, "1"},
        {"leave and exit: left to the exit pass",
         SYNC_ON_LEAVE | SYNC_ON_STARTUP_EXIT,
         false,
         {},
         "0"},
        {"open only: nothing at close", SYNC_ON_OPEN, true, {}, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SilentServer server;
        server.Close();  // every request fails at once: nothing waits
        ASSERT_NO_FATAL_FAILURE(MakeDesktop(server.Port(), {{"Mailbox/Contacts", c.contacts}}));
        ASSERT_NO_FATAL_FAILURE(Load());
        AddToolbar(c.toolbarShown);
        // With the start-up requests over, Contacts becomes the current folder; with its opening
        // request over too, what is queued from now on comes from the close.
        ASSERT_TRUE(WaitForEmptyQueue());
        Show("Mailbox/Contacts");
        ASSERT_TRUE(WaitForEmptyQueue());
        const auto before = LogLines(logPath_, logStart_, "").size();
        ASSERT_TRUE(host_->CloseExplorer().ok());
        EXPECT_EQ(SyncManagerWindows().size(), 0u);  // freed with the explorer window
        EXPECT_EQ(ShowToolbar(), c.showToolbar);
        host_.reset();  // the extension goes too: a second shut-down adds nothing

        Lines atClose;
        const Lines all = LogLines(logPath_, logStart_, "");
        for (std::size_t i = before; i < all.size(); ++i) {
            if (all[i].find("TSyncManager Destroy") != std::string::npos) break;
            if (all[i].find("Queued sync of folder") != std::string::npos)
                atClose.push_back(all[i].substr(all[i].find("Queued")));
        }
        EXPECT_EQ(atClose, c.queuedAtClose);
        EXPECT_EQ(LogLines(logPath_, logStart_, "GroupWare Plugin shutting down.").size(), 1u);
    }
}

// The script language's road: the library's own registration, the clicks, the close; the requests
// in the order the plug-in log has them.
TEST_F(LifeCycleTest, AScriptRegistersTheLibraryAndDrivesTheSwitchesAndTheClose) {
    SilentServer server;
    server.Close();  // every request fails at once
    ASSERT_NO_FATAL_FAILURE(MakeDesktop(server.Port(),
                                        {{"Mailbox/Contacts", SYNC_ON_LEAVE | SYNC_ON_OPEN},
                                         {"Mailbox/Calendar", SYNC_ON_LEAVE | SYNC_ON_OPEN}},
                                        nullptr));
    const std::string library = fl::test::BuiltLibrary("libfernlink.so").string();
    std::ostringstream out;
    // A user who waits for the sync manager's list to empty between the clicks.
    auto run = [&](const std::string& lines) {
        std::istringstream script(lines);
        const auto error = outlook::RunScript(*host_, script, out);
        ASSERT_FALSE(error) << error->line << ": " << error->message;
        ASSERT_TRUE(WaitForEmptyQueue());
    };
    // The library registers itself, as its installer has it do.
    run("regsvr " + library +
        "\n"
        "load-extensions\n"
        "show-folder Mailbox/Contacts\n");
    run("show-folder Mailbox/Calendar\n");
    run("close-explorer\n");
    // The setup extension's value names the client's own library, which the stand-in lacks.
    EXPECT_EQ(out.str(),
              "DllRegisterServer in " + library +
                  " succeeded.\n"
                  "extension Corvane GroupWare\n"
                  "extension skipped: Outlook Setup Extension: no export has ordinal 7\n");
    EXPECT_EQ(LogLines(logPath_, logStart_, "Queued sync of folder"),
              (Lines{"Queued sync of folder Contacts", "Queued sync of folder Calendar",
                     "Queued sync of folder Contacts", "Queued sync of folder Calendar"}));

    std::istringstream bad("register-extension Broken \"3.0;lib.so;1;1;1\"\n");
    const auto refused = outlook::RunScript(*host_, bad, out);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->line, 1u);
}

TEST_F(LifeCycleTest, TakesItsFourContextsAndOneSyncManager) {
    SilentServer server;
    server.Close();
    ASSERT_NO_FATAL_FAILURE(MakeDesktop(server.Port(), {}, kAllContexts));
    std::vector<com::ULONG> every;
    for (com::ULONG context = 1; context <= outlook::kContextCount; ++context)
        every.push_back(context);
    ASSERT_NO_FATAL_FAILURE(Load(every));
    auto* extensions = host_->Extensions().Extensions();
    for (com::ULONG context : every) {
        SCOPED_TRACE(context);
        const bool taken =
            context == outlook::EECONTEXT_SESSION || context == outlook::EECONTEXT_VIEWER ||
            context == outlook::EECONTEXT_PROPERTYSHEETS || context == outlook::EECONTEXT_TASK;
        EXPECT_EQ(extensions->InstalledIn(context).size(), taken ? 1u : 0u);
    }

    // A second session keeps the first one's sync manager.
    auto* callback = host_->Extensions().Window()->callback();
    EXPECT_EQ(extensions->Install(outlook::EECONTEXT_SESSION, callback), 1);
    EXPECT_EQ(SyncManagerWindows().size(), 1u);
    EXPECT_EQ(LogLines(logPath_, logStart_, "Creating sync manager window").size(), 1u);

    // Every command, the private one included, is left to the client.
    for (win::UINT command : {0u, 1u, 0x5000u, 62563u, 62564u, 62565u, 65535u}) {
        SCOPED_TRACE(command);
        EXPECT_FALSE(extensions->DoCommand(callback, command));
    }
}

TEST_F(LifeCycleTest, TheExplorerObjectsWaitForTheApplicationAndAreMadeOnce) {
    struct Case {
        const char* what;
        std::vector<com::ULONG> order;
        int laterInstallCommands;
        std::optional<std::string> showToolbar;  // written only by an installed explorer hook
    };
    using outlook::EECONTEXT_SESSION;
    using outlook::EECONTEXT_TASK;
    using outlook::EECONTEXT_VIEWER;
    const Case cases[] = {
        {"task first", {EECONTEXT_TASK, EECONTEXT_SESSION, EECONTEXT_VIEWER}, 0, "0"},
        {"viewer first, nothing after",
         {EECONTEXT_VIEWER, EECONTEXT_TASK, EECONTEXT_SESSION},
         0,
         std::nullopt},
        {"viewer first, then InstallCommands",
         {EECONTEXT_VIEWER, EECONTEXT_TASK, EECONTEXT_SESSION},
         2,
         "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SilentServer server;
        server.Close();
        ASSERT_NO_FATAL_FAILURE(MakeDesktop(server.Port(), {}));
        ASSERT_NO_FATAL_FAILURE(Load(c.order));
        auto* window = host_->Extensions().Window();
        for (int i = 0; i < c.laterInstallCommands; ++i)
            host_->Extensions().Extensions()->InstallCommands(window->callback(), window->window());
        AddToolbar(false);
        ASSERT_TRUE(host_->CloseExplorer().ok());
        EXPECT_EQ(ShowToolbar(), c.showToolbar);
        host_.reset();
    }
}

// The same on the GUI host, as a user sees it: the tray icon opens the sync manager window, the
// folders are picked in the tree, and closing the explorer's window takes the sync manager along.
TEST_F(LifeCycleTest, OnTheGuiHostTheSwitchesShowInTheSyncManagerWindow) {
    SilentServer server;
    ASSERT_NO_FATAL_FAILURE(MakeDesktop(server.Port(), {{"Mailbox/Journal", SYNC_ON_STARTUP_EXIT},
                                                        {"Mailbox/Contacts", SYNC_ON_LEAVE},
                                                        {"Mailbox/Calendar", SYNC_ON_OPEN}}));
    // The client starts afresh on the desktop, as a user starts it.
    host_.reset();
    host_ = std::make_unique<outlook::Host>(desktop_);
    auto gui = std::make_unique<outlook::gui::GuiHost>(*host_);
    const auto started = gui->Start("Outlook");
    ASSERT_TRUE(started.ok()) << started.error;
    auto settle = [] {
        for (int round = 0; round < 3; ++round) {
            QApplication::processEvents();
            win::ProcessPendingMessages();
        }
    };
    settle();
    auto& explorer = gui->Explorer();
    ASSERT_EQ(SyncManagerWindows().size(), 1u);
    EXPECT_FALSE(SyncManagerWindows().front()->isVisible());
    QToolButton* trayIcon = nullptr;
    for (auto* button : explorer.findChildren<QToolButton*>())
        if (button->objectName().startsWith("notificationIcon")) trayIcon = button;
    ASSERT_NE(trayIcon, nullptr);
    EXPECT_EQ(trayIcon->toolTip(), "Corvane GroupWare Sync Manager");
    trayIcon->click();
    settle();
    ASSERT_TRUE(SyncManagerWindows().front()->isVisible());

    auto pick = [&](const QString& path) {
        QTreeWidgetItemIterator it(explorer.FolderTree());
        for (; *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == path) break;
        ASSERT_TRUE(*it) << path.toStdString();
        explorer.FolderTree()->setCurrentItem(*it);
        settle();
    };
    pick("Mailbox/Contacts");
    pick("Mailbox/Calendar");
    EXPECT_EQ(QueuedFolders(), (Lines{"Journal", "Calendar", "Contacts"}));
    SaveScreenshot(SyncManagerWindows().front(), "plugin-sync-manager-queue");
    SaveScreenshot(&explorer, "plugin-explorer-calendar");

    server.Close();  // the waiting request fails; the queue behind it goes with the explorer
    explorer.close();
    settle();
    EXPECT_TRUE(SyncManagerWindows().empty());
    EXPECT_EQ(LogLines(logPath_, logStart_, "TSyncManager Destroy").size(), 1u);
    gui.reset();
}

}  // namespace
