// The plug-in's command bar and property sheet pages as the host meets them: libfernlink.so
// registered, loaded and installed by the host; the buttons read where a user sees them (the
// bar, the sync manager window, the clipboard afterwards), the pages through the host's sheets.
//
// The GroupWare store's server listens and never answers: a request started at start-up waits
// for a greeting, so the requests behind it stay listed in the sync manager window.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

#include "fernlink/imap/uIMAPSettings.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncWhen.h"
#include "platform/mapi/flags.h"
#include "platform/outlook/extensions/ee_values.h"
#include "platform/outlook/extensions/property_sheet.h"
#include "platform/outlook/gui/explorer_main_window.h"
#include "platform/outlook/gui/gui_host.h"
#include "platform/outlook/host/host.h"
#include "platform/outlook/host/host_extensions.h"
#include "platform/outlook/object_model/application.h"
#include "platform/outlook/object_model/command_bar.h"
#include "platform/outlook/object_model/explorer.h"
#include "platform/win/clipboard.h"
#include "platform/win/gui/window_bridge.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/registry.h"
#include "platform/win/window.h"
#include "tests/fernlink/ui/qt_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace {

using fernlink::SYNC_ON_LEAVE;
using fernlink::SYNC_ON_OPEN;
using fernlink::SYNC_ON_STARTUP_EXIT;
using fernlink::TSyncFlags;
using Lines = std::vector<std::string>;

constexpr const char* kBarName = "Corvane GroupWare";

// Accepts connections into its backlog and never says a word.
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

// The folder column of the sync manager window, in queue order.
Lines QueuedFolders() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() != "Corvane GroupWare Sync Manager") continue;
        auto* list = widget->findChild<QTreeWidget*>();
        if (list == nullptr) return {"<no list>"};
        Lines rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows.push_back(list->topLevelItem(i)->text(0).toStdString());
        return rows;
    }
    return {"<no window>"};
}

// A desktop with the GroupWare store "Mailbox" (its server on 127.0.0.1 at `port`) and the plain
// store "Local", the plug-in registered, and a host over it.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override { win::SetClipboardProvider(nullptr); }

    void MakeDesktop(int port, const std::map<std::string, TSyncFlags>& flags = {},
                     std::optional<std::string> showToolbar = std::nullopt) {
        desktop_ = root_.path() / ("desktop" + std::to_string(++desktops_));
        std::filesystem::create_directories(desktop_);
        host_ = std::make_unique<outlook::Host>(desktop_);
        ASSERT_TRUE(host_->OpenProfile("Outlook").ok());
        ASSERT_TRUE(host_->AddStore("Mailbox").ok());
        ASSERT_TRUE(host_->AddStore("Local").ok());
        fernlink::TStoreAccount account;
        account.Mapped = true;
        account.Host = "127.0.0.1";
        account.Port = port;
        account.Login = "alice";
        account.Password = "secret";
        account.RememberPassword = true;
        ASSERT_NO_FATAL_FAILURE(WriteAccount(account));
        for (const auto& [path, value] : flags) {
            com::Ptr<mapi::IMsgStore> store;
            com::Ptr<mapi::IMAPIFolder> folder;
            ASSERT_TRUE(host_->OpenFolder(path, store, folder).ok()) << path;
            ASSERT_TRUE(fernlink::SetFolderSyncFlags(folder.get(), value)) << path;
        }
        auto user = win::RegKey::Create(win::HKEY_CURRENT_USER, fernlink::kPluginRegistryKey,
                                        win::KEY_ALL_ACCESS);
        ASSERT_TRUE(user.ok());
        if (showToolbar) {
            ASSERT_EQ(user.value().SetString("ShowToolbar", *showToolbar), win::ERROR_SUCCESS);
        }
        auto key = win::RegKey::Create(win::HKEY_LOCAL_MACHINE, outlook::kExtensionsKey,
                                       win::KEY_ALL_ACCESS);
        ASSERT_TRUE(key.ok());
        const std::string library = fl::test::BuiltLibrary("libfernlink.so").string();
        ASSERT_EQ(key.value().SetString("Corvane GroupWare",
                                        "4.0;" + library + ";1;11000000000101;1100010"),
                  win::ERROR_SUCCESS);
    }

    void WriteAccount(const fernlink::TStoreAccount& account) {
        com::Ptr<mapi::IMsgStore> store;
        com::Ptr<mapi::IMAPIFolder> folder;
        ASSERT_TRUE(host_->OpenFolder("Mailbox", store, folder).ok());
        com::Ptr<mapi::IMAPIFolder> root;
        ASSERT_EQ(fernlink::OpenRootFolder(store.get(), mapi::MAPI_BEST_ACCESS, root), com::S_OK);
        ASSERT_EQ(fernlink::WriteStoreAccount(root.get(), account), com::S_OK);
    }

    void Load() {
        ASSERT_TRUE(host_->Extensions().Load(outlook::HostExtensions::DefaultContextOrder()).ok());
    }

    void Show(const std::string& path) { ASSERT_TRUE(host_->ShowFolder(path).ok()) << path; }

    com::Ptr<outlook::CommandBar> Bar() const {
        return host_->App()->ActiveExplorer()->Bars()->Find(kBarName);
    }

    // Enabled state of each button, "1" or "0", in the bar's order.
    std::string EnabledStates() const {
        std::string states;
        for (const auto& button : Bar()->Buttons())
            states += button->Enabled() ? '1' : '0';
        return states;
    }

    // The command bar's window in the explorer's window.
    win::HWND BarWindow() const {
        for (win::HWND child : win::GetChildWindows(host_->Extensions().Window()->window()))
            if (win::WindowClassName(child) == "MsoCommandBar" &&
                win::WindowText(child) == kBarName)
                return child;
        return nullptr;
    }

    // The plug-in's pages on the open sheet, by title.
    Lines PluginPages() const {
        Lines titles;
        if (auto* sheet = host_->Extensions().Sheet())
            for (const auto& page : sheet->Pages())
                if (page.extension == "Corvane GroupWare") titles.push_back(page.title);
        return titles;
    }

    fl::test::TempDir root_;
    int desktops_ = 0;
    std::filesystem::path desktop_;
    std::unique_ptr<outlook::Host> host_;
};

TEST_F(CommandsTest, TheBarHasFiveButtonsAndIsShownUnlessTheUserHidIt) {
    struct Case {
        const char* what;
        std::optional<std::string> showToolbar;
        bool visible;
    };
    const Case cases[] = {
        {"no value", std::nullopt, true},
        {"hidden by the user", "0", false},
        {"shown by the user", "1", true},
        {"an empty value", "", true},
    };
    struct Row {
        const char* tag;
        const char* caption;
        const char* toolTip;
    };
    const Row rows[] = {
        {"Lumora_Button_1", "GroupWare Mailboxes", "Manage GroupWare mailboxes"},
        {"Lumora_Button_2", "Mailbox", "Configure the current GroupWare mailbox"},
        {"Lumora_Button_3", "Folder", "Configure the GroupWare folder options"},
        {"Lumora_Button_4", "Synchronize", "Synchronize this folder"},
        {"Lumora_Button_6", "About", "About Corvane GroupWare"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SilentServer server;
        server.Close();
        ASSERT_NO_FATAL_FAILURE(MakeDesktop(server.Port(), {}, c.showToolbar));
        ASSERT_NO_FATAL_FAILURE(Load());
        const auto bar = Bar();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->Visible(), c.visible);
        EXPECT_EQ(bar->Position(), 1);
        EXPECT_TRUE(bar->Temporary());
        ASSERT_EQ(bar->Buttons().size(), std::size(rows));
        std::vector<win::Bitmap> faces;
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(rows[i].caption);
            const auto& button = bar->Buttons()[i];
            EXPECT_EQ(button->Tag(), rows[i].tag);
            EXPECT_EQ(button->Caption(), rows[i].caption);
            EXPECT_EQ(button->ToolTipText(), rows[i].toolTip);
            EXPECT_EQ(button->Style(), 3);
            EXPECT_TRUE(button->Temporary());
            EXPECT_EQ(button->BeginGroup(), i == std::size(rows) - 1);
            ASSERT_TRUE(button->Face().has_value());
            EXPECT_EQ(button->Face()->width, 16);
            EXPECT_EQ(button->Face()->height, 16);
            faces.push_back(*button->Face());
        }
        // Each button shows its own picture.
        for (std::size_t i = 0; i < faces.size(); ++i)
            for (std::size_t j = i + 1; j < faces.size(); ++j)
                EXPECT_NE(faces[i], faces[j]);
        host_.reset();
    }
}

TEST_F(CommandsTest, AnExplorerThatHasTheBarAlreadyGetsNoButtons) {
    SilentServer server;
    server.Close();
    ASSERT_NO_FATAL_FAILURE(MakeDesktop(server.Port()));
    com::Ptr<outlook::CommandBar> bar;
    ASSERT_EQ(host_->App()->ActiveExplorer()->Bars()->Add(kBarName, 1, true, bar), com::S_OK);
    bar->SetVisible(false);
    host_->SetButtonConnectionPoints(false);
    ASSERT_NO_FATAL_FAILURE(Load());
    EXPECT_EQ(Bar().get(), bar.get());
    EXPECT_TRUE(bar->Buttons().empty());
    EXPECT_FALSE(bar->Visible());
    // The folder switch has no buttons to set.
    Show("Mailbox/Contacts");
    EXPECT_TRUE(bar->Buttons().empty());
}

TEST_F(CommandsTest, TheClipboardIsGivenBackOrHoldsAFace) {
    const win::UINT rtf = win::RegisterClipboardFormat("Rich Text Format");
    const win::Bitmap picture{2, 1, {0x112233, 0x445566}};
    struct Case {
        const char* what;
        win::ClipboardContents before;
        bool holdsFirstFace;
    };
    const Case cases[] = {
        {"text and rich text",
         {{win::CF_TEXT, std::string("hello")}, {rtf, std::string("{\\rtf1 hello}\0", 14)}},
         false},
        {"a bitmap and a metafile",
         {{win::CF_BITMAP, picture}, {win::CF_METAFILEPICT, std::string("\x01\x02\0\x03", 4)}},
         false},
        {"empty", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SilentServer server;
        server.Close();
        ASSERT_NO_FATAL_FAILURE(MakeDesktop(server.Port()));
        auto clipboard = std::make_shared<win::MemoryClipboard>();
        clipboard->Write(c.before);
        win::SetClipboardProvider(clipboard);
        ASSERT_NO_FATAL_FAILURE(Load());
        ASSERT_TRUE(Bar());
        ASSERT_EQ(Bar()->Buttons().size(), 5u);
        const auto after = clipboard->Read();
        if (c.holdsFirstFace) {
            // The first face found the clipboard empty and stayed; every later paste saved and
            // restored it.
            const auto& first = Bar()->Buttons().front();
            ASSERT_TRUE(first->Face().has_value());
            EXPECT_EQ(after, (win::ClipboardContents{{win::CF_BITMAP, *first->Face()}}));
        } else {
            EXPECT_EQ(after, c.before);
        }
        host_.reset();
        win::SetClipboardProvider(nullptr);
    }
}

TEST_F(CommandsTest, ButtonsAreEnabledForTheKindOfFolderShown) {
    SilentServer server;
    server.Close();
    ASSERT_NO_FATAL_FAILURE(MakeDesktop(server.Port()));
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        const char* path;
        const char* states;  // Mailboxes, Mailbox, Folder, Synchronize, About
    };
    const Case cases[] = {
        {"Mailbox/Contacts", "11111"},
        {"Mailbox/Inbox", "11001"},
        {"Mailbox", "11011"},  // the top of the store's folders
        {"Local/Contacts", "10001"},
        {"Mailbox/Calendar", "11111"},
        {"Local", "10001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Show(c.path);
        EXPECT_EQ(EnabledStates(), c.states);
    }
}

TEST_F(CommandsTest, SynchronizeQueuesTheFolderOnceRightAfterTheRunningRequest) {
    struct Case {
        const char* what;
        bool buttonEvents;  // false: the click reaches the plug-in through its click hook
    };
    for (const Case& c : {Case{"button events", true}, Case{"click hook", false}}) {
        SCOPED_TRACE(c.what);
        SilentServer server;
        ASSERT_NO_FATAL_FAILURE(
            MakeDesktop(server.Port(), {{"Mailbox/Journal", SYNC_ON_STARTUP_EXIT},
                                        {"Mailbox/Calendar", SYNC_ON_OPEN},
                                        {"Mailbox/Contacts", 0}}));
        host_->SetButtonConnectionPoints(c.buttonEvents);
        ASSERT_NO_FATAL_FAILURE(Load());
        Show("Mailbox/Calendar");
        ASSERT_EQ(QueuedFolders(), (Lines{"Journal", "Calendar"}));
        Show("Mailbox/Contacts");
        ASSERT_TRUE(host_->ClickButton("Synchronize").ok());
        EXPECT_EQ(QueuedFolders(), (Lines{"Journal", "Contacts", "Calendar"}));
        ASSERT_TRUE(host_->ClickButton("Synchronize").ok());
        EXPECT_EQ(QueuedFolders(), (Lines{"Journal", "Contacts", "Calendar"}));
        server.Close();
        host_.reset();
    }
}

TEST_F(CommandsTest, TheClickHookAnswersClicksOnTheButtonsOnly) {
    SilentServer server;
    ASSERT_NO_FATAL_FAILURE(MakeDesktop(server.Port(), {{"Mailbox/Journal", SYNC_ON_STARTUP_EXIT},
                                                        {"Mailbox/Contacts", 0},
                                                        {"Mailbox/Calendar", 0}}));
    host_->SetButtonConnectionPoints(false);
    ASSERT_NO_FATAL_FAILURE(Load());
    Show("Mailbox/Contacts");
    // A user's click on Synchronize: the host posts the button-down to the bar's window.
    ASSERT_TRUE(host_->ClickButton("Synchronize").ok());
    ASSERT_EQ(QueuedFolders(), (Lines{"Journal", "Contacts"}));
    Show("Mailbox/Calendar");

    const win::HWND window = BarWindow();
    ASSERT_NE(window, nullptr);
    const auto bar = Bar();
    const outlook::ScreenRect whole = bar->Rect();
    const outlook::ScreenRect sync = bar->ButtonRect(bar->Buttons()[3].get());
    const outlook::ScreenRect last = bar->ButtonRect(bar->Buttons()[4].get());
    struct Case {
        const char* what;
        std::int32_t x, y;
        win::UINT message;
        Lines queued;
    };
    const Case cases[] = {
        {"right of the last button", last.left + last.width + 5, last.top + 2, win::WM_LBUTTONDOWN,
         Lines{"Journal", "Contacts"}},
        {"just below Synchronize", sync.left + 1, sync.top + sync.height, win::WM_LBUTTONDOWN,
         Lines{"Journal", "Contacts"}},
        {"a button going up on Synchronize", sync.left + 1, sync.top + 1, win::WM_LBUTTONUP,
         Lines{"Journal", "Contacts"}},
        {"Synchronize's top left corner", sync.left, sync.top, win::WM_LBUTTONDOWN,
         Lines{"Journal", "Calendar", "Contacts"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto where = win::MAKELPARAM(static_cast<win::WORD>(c.x - whole.left),
                                           static_cast<win::WORD>(c.y - whole.top));
        ASSERT_TRUE(win::PostMessage(window, c.message, win::MK_LBUTTON, where));
        win::ProcessPendingMessages();
        // A click taken for another button would have opened a dialog.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QueuedFolders(), c.queued);
    }
    server.Close();
}

TEST_F(CommandsTest, EachSheetGetsThePluginsPageWhereItApplies) {
    SilentServer server;
    server.Close();
    ASSERT_NO_FATAL_FAILURE(MakeDesktop(server.Port()));
    ASSERT_NO_FATAL_FAILURE(Load());
    Show("Local/Inbox");
    struct Case {
        com::ULONG kind;
        const char* path;
        Lines pages;
    };
    const Case cases[] = {
        {outlook::EEPS_FOLDER, "Mailbox/Contacts", {"Corvane GroupWare Folder"}},
        {outlook::EEPS_FOLDER, "Mailbox/Inbox", {}},
        {outlook::EEPS_FOLDER, "Local/Contacts", {}},
        {outlook::EEPS_STORE, "Mailbox", {"Corvane GroupWare Mailbox"}},
        {outlook::EEPS_STORE, "Local", {}},
        {outlook::EEPS_TOOLSOPTIONS, "", {"Corvane GroupWare"}},
        {outlook::EEPS_MESSAGE, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.path);
        ASSERT_TRUE(host_->Extensions().OpenPropertySheet(c.kind, c.path).ok());
        EXPECT_EQ(PluginPages(), c.pages);
        ASSERT_TRUE(host_->Extensions().PressSheet(outlook::SheetButton::Cancel).ok());
    }

    // A sheet opened while another holds the plug-in's page gets none; once that one has closed,
    // the next one does.
    ASSERT_TRUE(host_->Extensions().OpenPropertySheet(outlook::EEPS_TOOLSOPTIONS, "").ok());
    ASSERT_EQ(PluginPages(), Lines{"Corvane GroupWare"});
    auto site = std::make_shared<outlook::CallbackSite>();
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> folder;
    ASSERT_TRUE(host_->OpenFolder("Mailbox/Contacts", store, folder).ok());
    site->session = host_->Session();
    site->store = store;
    site->object = folder;
    auto countPages = [&] {
        outlook::PropertySheet inner(*host_->Extensions().Extensions(), outlook::EEPS_FOLDER, site,
                                     "Contacts Properties");
        return inner.Pages().size();
    };
    EXPECT_EQ(countPages(), 0u);
    ASSERT_TRUE(host_->Extensions().PressSheet(outlook::SheetButton::Ok).ok());
    EXPECT_EQ(countPages(), 1u);
}

TEST_F(CommandsTest, ApplyAndOkApplyTwiceAndCancelNever) {
    SilentServer server;
    server.Close();
    ASSERT_NO_FATAL_FAILURE(MakeDesktop(server.Port(), {{"Mailbox/Contacts", 0}}));
    ASSERT_NO_FATAL_FAILURE(Load());
    auto flags = [&] {
        com::Ptr<mapi::IMsgStore> store;
        com::Ptr<mapi::IMAPIFolder> folder;
        EXPECT_TRUE(host_->OpenFolder("Mailbox/Contacts", store, folder).ok());
        return fernlink::GetFolderSyncFlags(folder.get(), store.get());
    };
    // The sheet shows its window, as the client's sheets do; the page reads the folder then.
    auto open = [&] {
        ASSERT_TRUE(
            host_->Extensions().OpenPropertySheet(outlook::EEPS_FOLDER, "Mailbox/Contacts").ok());
        QWidget* sheet = win::gui::WidgetOf(host_->Extensions().Sheet()->window());
        ASSERT_NE(sheet, nullptr);
        sheet->show();
        QApplication::processEvents();
    };
    auto checkBox = [&](const char* name) -> QCheckBox* {
        auto* sheet = host_->Extensions().Sheet();
        if (sheet == nullptr || sheet->Pages().empty()) return nullptr;
        QWidget* page = win::gui::WidgetOf(sheet->Pages().front().window);
        return page != nullptr ? page->findChild<QCheckBox*>(name) : nullptr;
    };

    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NE(checkBox("chkWhenOpening"), nullptr);
    checkBox("chkWhenOpening")->click();
    ASSERT_TRUE(host_->Extensions().PressSheet(outlook::SheetButton::Apply).ok());
    EXPECT_EQ(flags(), SYNC_ON_OPEN);
    checkBox("chkWhenOpening")->click();
    checkBox("chkWhenLeaving")->click();
    ASSERT_TRUE(host_->Extensions().PressSheet(outlook::SheetButton::Ok).ok());
    EXPECT_EQ(flags(), SYNC_ON_LEAVE);

    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NE(checkBox("chkWhenLeaving"), nullptr);
    EXPECT_TRUE(checkBox("chkWhenLeaving")->isChecked());
    checkBox("chkWhenLeaving")->click();
    checkBox("chkWhenOutlookStartsStops")->click();
    ASSERT_TRUE(host_->Extensions().PressSheet(outlook::SheetButton::Cancel).ok());
    EXPECT_EQ(flags(), SYNC_ON_LEAVE);
}

TEST_F(CommandsTest, ClosingTheStoreOrToolsOptionsPageRefreshesTheToolbar) {
    struct Case {
        com::ULONG kind;
        const char* path;
        const char* statesAfter;  // the store has stopped being a GroupWare store meanwhile
    };
    const Case cases[] = {
        {outlook::EEPS_STORE, "Mailbox", "10001"},
        {outlook::EEPS_TOOLSOPTIONS, "", "10001"},
        {outlook::EEPS_FOLDER, "Mailbox/Contacts", "11111"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path[0] != '\0' ? c.path : "Tools | Options");
        SilentServer server;
        server.Close();
        ASSERT_NO_FATAL_FAILURE(MakeDesktop(server.Port()));
        ASSERT_NO_FATAL_FAILURE(Load());
        Show("Mailbox/Contacts");
        ASSERT_EQ(EnabledStates(), "11111");
        ASSERT_TRUE(host_->Extensions().OpenPropertySheet(c.kind, c.path).ok());
        ASSERT_EQ(PluginPages().size(), 1u);
        ASSERT_NO_FATAL_FAILURE(WriteAccount(fernlink::TStoreAccount{}));
        ASSERT_TRUE(host_->Extensions().PressSheet(outlook::SheetButton::Cancel).ok());
        EXPECT_EQ(EnabledStates(), c.statesAfter);
        host_.reset();
    }
}

TEST_F(CommandsTest, TheDialogButtonsOpenTheirDialogs) {
    SilentServer server;
    server.Close();
    ASSERT_NO_FATAL_FAILURE(MakeDesktop(server.Port(), {{"Mailbox/Contacts", 0}}));
    ASSERT_NO_FATAL_FAILURE(Load());
    Show("Mailbox/Contacts");
    struct Case {
        const char* button;
        const char* title;
    };
    const Case cases[] = {
        {"GroupWare Mailboxes", "Corvane GroupWare Options"},
        {"Folder", "Corvane GroupWare Folder Options"},
        {"About", "About Corvane GroupWare"},
        {"Mailbox", "Corvane GroupWare Mailbox Information"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        std::string title;
        fernlink::test::WhenModal([&](QWidget* dialog) {
            title = dialog->windowTitle().toStdString();
            dialog->close();
        });
        ASSERT_TRUE(host_->ClickButton(c.button).ok());
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // Closing the store page leaves the bar as it was.
    EXPECT_EQ(EnabledStates(), "11111");
}

// On the GUI host, as a user sees them: the toolbar with its faces, and each sheet with the
// plug-in's page.
TEST_F(CommandsTest, OnTheGuiHostTheToolbarShowsItsFacesAndTheSheetsTheirPages) {
    SilentServer server;
    server.Close();
    ASSERT_NO_FATAL_FAILURE(MakeDesktop(server.Port()));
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
    explorer.resize(900, 560);
    explorer.show();
    {
        // The iterator goes before the tree does.
        QTreeWidgetItemIterator it(explorer.FolderTree());
        for (; *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == "Mailbox/Contacts") break;
        ASSERT_TRUE(*it);
        explorer.FolderTree()->setCurrentItem(*it);
    }
    settle();
    explorer.Refresh();  // the buttons' states changed after the switch was drawn

    QToolBar* toolbar = explorer.CommandBarToolBar(kBarName);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_FALSE(toolbar->isHidden());
    Lines captions;
    for (QAction* action : toolbar->actions()) {
        if (action->isSeparator()) {
            captions.push_back("|");
            continue;
        }
        captions.push_back(action->text().toStdString());
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_EQ(captions,
              (Lines{"GroupWare Mailboxes", "Mailbox", "Folder", "Synchronize", "|", "About"}));
    fernlink::test::SaveScreenshot(&explorer, "plugin-toolbar-explorer");
    fernlink::test::SaveScreenshot(toolbar, "plugin-toolbar");

    struct Sheet {
        com::ULONG kind;
        const char* path;
        const char* tab;
        const char* screenshot;
    };
    const Sheet sheets[] = {
        {outlook::EEPS_FOLDER, "Mailbox/Contacts", "Corvane GroupWare Folder",
         "plugin-sheet-folder"},
        {outlook::EEPS_STORE, "Mailbox", "Corvane GroupWare Mailbox", "plugin-sheet-store"},
        {outlook::EEPS_TOOLSOPTIONS, "", "Corvane GroupWare", "plugin-sheet-tools-options"},
    };
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.tab);
        ASSERT_TRUE(explorer.OpenPropertySheet(sheet.kind, sheet.path, false).ok());
        settle();
        auto* dialog = explorer.SheetDialog();
        ASSERT_NE(dialog, nullptr);
        auto* tabs = dialog->Tabs();
        int index = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == sheet.tab) index = i;
        ASSERT_GE(index, 0);
        tabs->setCurrentIndex(index);
        settle();
        fernlink::test::SaveScreenshot(dialog, sheet.screenshot);
        dialog->reject();
        settle();
    }
    gui.reset();
}

}  // namespace
