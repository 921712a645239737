/*
 * Drives the GUI host end to end on the offscreen platform. Each test starts the host, with or
 * without the test extension, and works its widgets, desktop windows, clipboard, hooks and stores.
 * It then checks what the extension journalled, what the message boxes recorded, or what reached
 * the store files. Helpers find tree items by folder path, read files whole, give a contact
 * attachments and find buttons by their text. Some tests save screenshots for people to look at.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/com/late_bound.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/iattach.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/outlook/extensions/ee_values.h"
#include "platform/outlook/extensions/explorer_window.h"
#include "platform/outlook/extensions/property_sheet.h"
#include "platform/outlook/gui/document_opener.h"
#include "platform/outlook/gui/folder_icons.h"
#include "platform/outlook/gui/item_window.h"
#include "platform/outlook/gui/property_sheet_dialog.h"
#include "platform/outlook/host/host_extensions.h"
#include "platform/outlook/object_model/command_bar_button.h"
#include "platform/outlook/object_model/folder.h"
#include "platform/outlook/object_model/interfaces.h"
#include "platform/outlook/object_model/outlook_bar.h"
#include "platform/tray/notify_icon.h"
#include "platform/win/clipboard.h"
#include "platform/win/desktop_root.h"
#include "platform/win/gui/notification_area.h"
#include "platform/win/gui/qt_clipboard.h"
#include "platform/win/gui/window_bridge.h"
#include "platform/win/hooks.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/thread_id.h"
#include "tests/platform/outlook/extension_fixture.h"
#include "tests/platform/outlook/gui/gui_fixture.h"
#include "tests/platform/outlook/outlook_fixture.h"

namespace outlook::test {
namespace {

using Lines = std::vector<std::string>;
using com::Variant;

// Matches the folder path kept in column 0's UserRole data rather than the shown text, walking
// every item of the tree; returns null when none matches.
QTreeWidgetItem* TreeItem(QTreeWidget* tree, const QString& path) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == path) return *it;
    }
    return nullptr;
}

// The whole file as raw bytes, for comparing contents before and after.
std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Selecting a folder in the tree and calling the host's ShowFolder must make the extension journal
// the same lines, including one OnObjectChange and the DoCommand it posts.
TEST_F(GuiTest, AFolderPickedInTheTreeTakesTheSamePathAsTheScriptVerb) {
    StartHost();
    auto* contacts = TreeItem(Explorer().FolderTree(), "Personal Folders/Contacts");
    ASSERT_NE(contacts, nullptr);
    // Clearing here leaves out whatever starting the host journalled.
    ResetTestExtensionJournal();
    Explorer().FolderTree()->setCurrentItem(contacts);
    Settle();
    const Lines byTree = TestExtensionJournal();
    EXPECT_EQ(Explorer().CurrentPath(), "Personal Folders/Contacts");
    EXPECT_EQ(Explorer().ItemList()->topLevelItemCount(), 1);
    EXPECT_EQ(Explorer().ItemList()->topLevelItem(0)->text(0), "Ann Smith");

    ResetTestExtensionJournal();
    ASSERT_TRUE(host_->ShowFolder("Personal Folders/Calendar").ok());
    Settle();
    EXPECT_EQ(TestExtensionJournal(), byTree);
    EXPECT_EQ(TestExtensionJournal("OnObjectChange").size(), 1u);
    EXPECT_EQ(TestExtensionJournal("DoCommand"), Lines{"DoCommand 62564"});
    // The script's switch shows in the tree and the list too; the private item carries its mark.
    EXPECT_EQ(Explorer().FolderTree()->currentItem()->data(0, Qt::UserRole).toString(),
              "Personal Folders/Calendar");
    ASSERT_EQ(Explorer().ItemList()->topLevelItemCount(), 1);
    // Column 1 shows Private for the appointment that SetUp created with sensitivity private.
    EXPECT_EQ(Explorer().ItemList()->topLevelItem(0)->text(1), "Private");
    SaveScreenshot(&Explorer(), "explorer-calendar");
}

// Builds a command bar and button through late-bound calls and pastes a face through the
// clipboard. It then clicks the toolbar button that Refresh made from them, which must reach both
// the event sink and the extension's hook.
TEST_F(GuiTest, AToolbarClickReachesTheButtonSinkAndShowsThePastedFace) {
    StartHost();
    auto bars = com::GetPath(host_->App().get(), "ActiveExplorer.CommandBars").Object();
    auto bar = com::CallMethod(bars.get(), "Add",
                               {Variant("GroupWare"), Variant(std::int32_t{1}), Variant::Missing(),
                                Variant(true)})
                   .Object();
    ASSERT_TRUE(bar);
    auto controls = com::GetProperty(bar.get(), "Controls").Object();
    auto button =
        com::CallMethod(controls.get(), "Add", {Variant(std::int32_t{msoControlButton})}).Object();
    ASSERT_TRUE(button);
    ASSERT_EQ(com::PutProperty(button.get(), "Caption", Variant("Synchronize")), com::S_OK);
    ASSERT_EQ(
        com::PutProperty(button.get(), "Style", Variant(std::int32_t{msoButtonIconAndCaption})),
        com::S_OK);
    // The face goes through the real clipboard, as the plug-in pastes it.
    const win::Bitmap face{2, 2, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF}};
    ASSERT_TRUE(win::OpenClipboard(nullptr));
    ASSERT_TRUE(win::EmptyClipboard());
    ASSERT_TRUE(win::SetClipboardData(win::CF_BITMAP, face));
    ASSERT_TRUE(win::CloseClipboard());
    ASSERT_EQ(com::CallMethod(button.get(), "PasteFace").hr, com::S_OK);
    auto sink = com::MakeObject<RecordingSink>();
    // A zero cookie means the sink is not connected, so the click check below could not pass.
    ASSERT_NE(Connect(button.get(), DIID_CommandBarButtonEvents, sink.get()), 0u);

    Explorer().Refresh();
    QToolBar* toolbar = Explorer().CommandBarToolBar("GroupWare");
    ASSERT_NE(toolbar, nullptr);
    auto* action = toolbar->findChild<QAction*>("Synchronize");
    ASSERT_NE(action, nullptr);
    const QImage shown = action->icon().pixmap(2, 2).toImage();
    // Masking with 0xFFFFFF drops the alpha byte the image carries.
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);

    ResetTestExtensionJournal();
    auto* widget = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
    ASSERT_NE(widget, nullptr);
    widget->click();
    // Settle lets the click's messages reach the extension's GetMessage hook.
    Settle();
    ASSERT_EQ(sink->events.size(), 1u);
    EXPECT_EQ(sink->events[0].id, DISPID_CommandBarButtonClick);
    // The click also reached the command bar's window through the thread's hooks.
    EXPECT_EQ(TestExtensionJournal("GetMessage WM_LBUTTONDOWN").size(), 1u);
    SaveScreenshot(&Explorer(), "explorer-toolbar");
    sink->events.clear();
}

// Opens the folder property sheet with the extension's page. Apply stays off until the page
// reports a change, and Apply then sends PSN_APPLY with lParam 0 and keeps the sheet. Cancel sends
// only PSN_RESET and closes the sheet. OK on a second sheet sends PSN_APPLY with lParam 1 and
// closes it.
TEST_F(GuiTest, APropertySheetHostsTheExtensionPageAndApplyReachesItButCancelDoesNot) {
    StartHost();
    ASSERT_TRUE(Explorer().OpenPropertySheet(EEPS_FOLDER, "Personal Folders/Contacts", false).ok());
    gui::PropertySheetDialog* dialog = Explorer().SheetDialog();
    ASSERT_NE(dialog, nullptr);
    Settle();
    EXPECT_EQ(dialog->windowTitle(), "Contacts Properties");
    ASSERT_EQ(dialog->Tabs()->count(), 2);
    EXPECT_EQ(dialog->Tabs()->tabText(0), "General");
    EXPECT_EQ(dialog->Tabs()->tabText(1), "Test Extension Page");
    // The page is a real widget: the one the page window stands for, shown inside the sheet.
    const auto& pages = host_->Extensions().Sheet()->Pages();
    ASSERT_EQ(pages.size(), 1u);
    // WidgetOf maps the page's desktop handle back to its widget.
    QWidget* page = win::gui::WidgetOf(pages[0].window);
    EXPECT_EQ(page, dialog->Tabs()->widget(1));
    dialog->Tabs()->setCurrentIndex(1);
    Settle();
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(win::gui::HandleOf(dialog), host_->Extensions().Sheet()->window());
    SaveScreenshot(dialog, "folder-properties");

    QPushButton* apply = dialog->Buttons()->button(QDialogButtonBox::Apply);
    EXPECT_FALSE(apply->isEnabled());
    ResetTestExtensionJournal();
    // EN_CHANGE in the high word of wParam is how the page tells the sheet it changed, and that
    // enables Apply.
    win::SendMessage(pages[0].window, win::WM_COMMAND, win::MAKEWPARAM(0, win::EN_CHANGE), 0);
    Settle();
    ASSERT_TRUE(apply->isEnabled());
    apply->click();
    Settle();
    EXPECT_EQ(TestExtensionJournal("Page PSN_APPLY"), Lines{"Page PSN_APPLY 0"});
    EXPECT_TRUE(dialog->isVisible());

    ResetTestExtensionJournal();
    dialog->Buttons()->button(QDialogButtonBox::Cancel)->click();
    Settle();
    EXPECT_EQ(TestExtensionJournal("Page PSN_APPLY"), Lines{});
    EXPECT_EQ(TestExtensionJournal("Page PSN_RESET"), Lines{"Page PSN_RESET"});
    EXPECT_EQ(host_->Extensions().Sheet(), nullptr);
    EXPECT_EQ(Explorer().SheetDialog(), nullptr);

    // OK applies with lParam TRUE and closes.
    ASSERT_TRUE(Explorer().OpenPropertySheet(EEPS_TOOLSOPTIONS, {}, false).ok());
    ResetTestExtensionJournal();
    Explorer().SheetDialog()->Buttons()->button(QDialogButtonBox::Ok)->click();
    Settle();
    EXPECT_EQ(TestExtensionJournal("Page PSN_APPLY"), Lines{"Page PSN_APPLY 1"});
    EXPECT_EQ(host_->Extensions().Sheet(), nullptr);
}

// An extension gets the explorer's handle from its callback. Setting that handle as owner must
// make the Qt dialog a window-modal child of the explorer widget.
TEST_F(GuiTest, ADialogOwnedByTheExplorerWindowIsModalToIt) {
    StartHost();
    win::HWND explorerWindow = host_->Extensions().Window()->window();
    ASSERT_EQ(win::gui::WidgetOf(explorerWindow), &Explorer());
    // What an extension does with the window handle its callback gives it.
    QDialog dialog;
    dialog.setWindowTitle("Extension dialog");
    win::gui::SetOwner(&dialog, explorerWindow);
    bool checked = false;
    // Scheduled before exec, so it runs inside exec's loop; accept ends that loop.
    WhenModal([&](QWidget* modal) {
        EXPECT_EQ(modal, &dialog);
        EXPECT_EQ(dialog.parentWidget(), &Explorer());
        EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
        EXPECT_TRUE(dialog.isWindow());
        checked = true;
        dialog.accept();
    });
    dialog.exec();
    EXPECT_TRUE(checked);
}

// Four formats go in through the desktop clipboard. After Qt reads them and a line edit pastes,
// every format must still read back byte for byte.
TEST_F(GuiTest, TheClipboardKeepsEveryFormatAcrossAPaste) {
    StartHost();
    const win::Bitmap picture{3, 1, {0x00102030, 0x00405060, 0x00708090}};
    const win::UINT rtf = win::gui::RichTextFormat();
    ASSERT_TRUE(win::OpenClipboard(nullptr));
    ASSERT_TRUE(win::EmptyClipboard());
    ASSERT_TRUE(win::SetClipboardData(win::CF_TEXT, std::string("Team meeting")));
    ASSERT_TRUE(win::SetClipboardData(win::CF_BITMAP, picture));
    ASSERT_TRUE(win::SetClipboardData(rtf, std::string("{\\rtf1 Team}")));
    // The explicit length keeps the NUL inside the four bytes.
    ASSERT_TRUE(win::SetClipboardData(win::CF_METAFILEPICT, std::string("\x01\x02\x00\x03", 4)));
    ASSERT_TRUE(win::CloseClipboard());

    // The desktop's clipboard holds them...
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), "Team meeting");
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), QSize(3, 1));

    // ...and a paste (a text field pasting, a button taking its face) takes them all back.
    QLineEdit field;
    field.paste();
    EXPECT_EQ(field.text(), "Team meeting");
    struct Case {
        win::UINT format;
        win::ClipboardData expected;
    };
    const Case cases[] = {{win::CF_TEXT, std::string("Team meeting")},
                          {win::CF_BITMAP, picture},
                          {rtf, std::string("{\\rtf1 Team}")},
                          {win::CF_METAFILEPICT, std::string("\x01\x02\x00\x03", 4)}};
    ASSERT_TRUE(win::OpenClipboard(nullptr));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        auto got = win::GetClipboardData(c.format);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.expected);
    }
    ASSERT_TRUE(win::CloseClipboard());
}

// A hook on the thread records every message sent while the item window closes. Only messages for
// the item's handle are compared, since other windows get messages too.
TEST_F(GuiTest, HooksSeeWmCloseWhenTheUserClosesAWindow) {
    StartHost();
    // An item window: a hook of the thread sees WM_CLOSE, then WM_DESTROY, for its handle.
    ASSERT_TRUE(Explorer().OpenItem("Personal Folders/Contacts", "Ann Smith").ok());
    Settle();
    auto* item = Explorer().findChild<gui::ItemWindow*>();
    ASSERT_NE(item, nullptr);
    SaveScreenshot(item, "contact");
    // Static so that the captureless lambda, which must convert to a hook procedure, can reach
    // them.
    static std::vector<std::pair<win::HWND, win::UINT>> seen;
    seen.clear();
    static win::HHOOK hook = nullptr;
    hook = win::SetWindowsHookEx(
        win::WH_CALLWNDPROC,
        [](int code, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
            const auto* record = reinterpret_cast<const win::CWPSTRUCT*>(lParam);
            seen.emplace_back(record->hwnd, record->message);
            return win::CallNextHookEx(hook, code, wParam, lParam);
        },
        nullptr, win::GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    win::HWND itemWindow = win::gui::HandleOf(item);
    ASSERT_NE(itemWindow, nullptr);
    item->close();
    Settle();
    // Unhooked once the close has settled, so later messages are not recorded.
    win::UnhookWindowsHookEx(hook);
    std::vector<win::UINT> forItem;
    for (const auto& [window, message] : seen) {
        if (window == itemWindow) forItem.push_back(message);
    }
    EXPECT_EQ(forItem, (std::vector<win::UINT>{win::WM_CLOSE, win::WM_DESTROY}));
    EXPECT_FALSE(win::IsWindow(itemWindow));

    // The explorer: the extension's own hook on its window journals the same.
    ResetTestExtensionJournal();
    Explorer().close();
    Settle();
    EXPECT_EQ(TestExtensionJournal("CallWndProc WM_CLOSE").size(), 1u);
    EXPECT_EQ(TestExtensionJournal("CallWndProc WM_DESTROY").size(), 1u);
    // Closing the explorer also leaves the application without an active explorer.
    EXPECT_FALSE(host_->App()->ActiveExplorer());
}

// The file of a second store is overwritten with junk. It must be reported by one error box naming
// the file and shown disabled in the tree, while the good store stays usable and neither file
// changes.
TEST_F(GuiTest, AStoreThatCannotBeOpenedIsNamedAndTheOthersStayUsable) {
    std::filesystem::path broken;
    {
        Host setup(root_.path());
        ASSERT_TRUE(setup.OpenProfile("Test").ok());
        ASSERT_TRUE(setup.AddStore("Archive").ok());
        // StoreFile writes the path of the Archive store's file into broken.
        ASSERT_TRUE(setup.StoreFile("Archive", broken).ok());
    }
    std::filesystem::path good;
    {
        std::ofstream out(broken, std::ios::binary | std::ios::trunc);
        out << "this is not a store file";
    }
    StartHost(false);
    // The good store's file path, read once the host is running.
    ASSERT_TRUE(host_->StoreFile("Personal Folders", good).ok());
    const std::string goodBefore = FileBytes(good);
    const std::string brokenBefore = FileBytes(broken);

    auto boxes = boxes_->Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].request.text.find(broken.string()), std::string::npos)
        << boxes[0].request.text;
    // 0xF0 keeps only the icon bits of the box type.
    EXPECT_EQ(boxes[0].request.type & 0xF0, win::MB_ICONERROR);
    EXPECT_EQ(Explorer().FailedStores().count("Archive"), 1u);
    ASSERT_NE(TreeItem(Explorer().FolderTree(), "Archive"), nullptr);
    EXPECT_TRUE(TreeItem(Explorer().FolderTree(), "Archive")->isDisabled());

    // The other store: browsed, an item opened and closed unchanged, a refresh (which does not
    // report the broken store again). Nothing is written to either file.
    Explorer().FolderTree()->setCurrentItem(
        TreeItem(Explorer().FolderTree(), "Personal Folders/Calendar"));
    Settle();
    EXPECT_EQ(Explorer().ItemList()->topLevelItemCount(), 1);
    ASSERT_TRUE(Explorer().OpenItem("Personal Folders/Calendar", "Team meeting").ok());
    auto* item = Explorer().findChild<gui::ItemWindow*>();
    ASSERT_NE(item, nullptr);
    SaveScreenshot(item, "appointment");
    EXPECT_TRUE(item->Changes().empty());
    item->close();
    Explorer().Refresh();
    Settle();
    // Still one box, because the refresh does not report the broken store again.
    EXPECT_EQ(boxes_->Boxes().size(), 1u);
    // The files are compared after the host stops, so anything written on shutdown would show.
    StopHost();
    EXPECT_EQ(FileBytes(good), goodBefore);
    EXPECT_EQ(FileBytes(broken), brokenBefore);
}

// Edits a contact's email in its item window. Changes lists just the edited field, and Save writes
// it and clears the list. The store then reads back the new email with the name untouched.
TEST_F(GuiTest, AnItemWindowWritesWhatTheUserChanged) {
    StartHost(false);
    ASSERT_TRUE(Explorer().OpenItem("Personal Folders/Contacts", "Ann Smith").ok());
    auto* item = Explorer().findChild<gui::ItemWindow*>();
    ASSERT_NE(item, nullptr);
    auto* email = qobject_cast<QLineEdit*>(item->Editor("email"));
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(email->text(), "ann@example.com");
    email->setText("ann.smith@example.com");
    EXPECT_EQ(item->Changes(), (ItemFields{{"email", "ann.smith@example.com"}}));
    ASSERT_TRUE(item->Save());
    EXPECT_TRUE(item->Changes().empty());

    mapi::Binary id;
    ASSERT_TRUE(host_->FindItem("Personal Folders/Contacts", "Ann Smith", id).ok());
    ItemFields fields;
    std::vector<AttachmentInfo> attachments;
    ASSERT_TRUE(host_->ReadItem(id, fields, attachments).ok());
    EXPECT_EQ(fields["email"], "ann.smith@example.com");
    EXPECT_EQ(fields["name"], "Ann Smith");

    // Closing with a change asks: Cancel keeps the window and its handle, No closes unsaved.
    email->setText("typo@example");
    win::HWND handle = win::gui::HandleOf(item);
    // Each queued answer serves the next save prompt; Cancel keeps the window open.
    boxes_->QueueAnswer(win::IDCANCEL);
    item->close();
    Settle();
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(win::IsWindow(handle));
    boxes_->QueueAnswer(win::IDNO);
    item->close();
    Settle();
    EXPECT_EQ(Explorer().findChild<gui::ItemWindow*>(), nullptr);
    EXPECT_FALSE(win::IsWindow(handle));
    // Two prompts, one for each close attempt.
    ASSERT_EQ(boxes_->Boxes().size(), 2u);
    EXPECT_EQ(boxes_->Boxes()[1].request.text, "Do you want to save changes?");
    ASSERT_TRUE(host_->ReadItem(id, fields, attachments).ok());
    EXPECT_EQ(fields["email"], "ann.smith@example.com");
}

// What attachment `n` holds: a NUL and 0xff among its bytes, and the first one larger than
// GetProps hands out, so it can only be read through a stream.
std::string AttachmentBytes(std::size_t n) {
    // The length is given because the literal starts with a NUL. For n = 2 the result is "bytes of
    // 2" followed by a NUL and 0xff, 12 bytes in all.
    std::string bytes = "bytes of " + std::to_string(n) + std::string("\0\xff", 2);
    // Only attachment 0 gets 100 KiB more, which makes it the one too large for GetProps.
    if (n == 0) bytes += std::string(100 * 1024, 'x');
    return bytes;
}

// Gives Ann Smith's contact attachments with these stored names, each holding AttachmentBytes.
void AttachToAnn(Host& host, const std::vector<std::string>& names) {
    // An ASSERT failure here returns from this helper only; the calling test goes on.
    mapi::Binary id;
    ASSERT_TRUE(host.FindItem("Personal Folders/Contacts", "Ann Smith", id).ok());
    com::ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    // MAPI_MODIFY opens the contact for writing, which CreateAttach and SaveChanges need.
    ASSERT_EQ(host.Session()->OpenEntry(id, nullptr, mapi::MAPI_MODIFY, type, object), com::S_OK);
    auto message = object.As<mapi::IMessage>();
    ASSERT_TRUE(message);
    for (std::size_t n = 0; n < names.size(); ++n) {
        const std::string bytes = AttachmentBytes(n);
        com::ULONG number = 0;
        com::Ptr<mapi::IAttach> attach;
        ASSERT_EQ(message->CreateAttach(nullptr, 0, number, attach), com::S_OK);
        ASSERT_EQ(attach->SetProps({mapi::LongProp(mapi::PR_ATTACH_METHOD, mapi::ATTACH_BY_VALUE),
                                    mapi::String8Prop(mapi::PR_ATTACH_LONG_FILENAME, names[n]),
                                    mapi::BinaryProp(mapi::PR_ATTACH_DATA_BIN,
                                                     mapi::Binary(bytes.begin(), bytes.end()))},
                                   nullptr),
                  com::S_OK);
        // Each attachment is saved inside the loop, and the message itself once after it.
        ASSERT_EQ(attach->SaveChanges(0), com::S_OK);
    }
    ASSERT_EQ(message->SaveChanges(0), com::S_OK);
}

// The first push button whose text matches exactly, mnemonic ampersand included; null if there is
// none.
QPushButton* ButtonOf(QWidget* window, const QString& text) {
    for (auto* button : window->findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

// Stored names with folders, parent steps or absolute paths must open as a file named by their
// last part in the desktop's temp folder. A name with no usable last part, such as folder/.. or
// trailing/, becomes attachment.
TEST_F(GuiTest, AnOpenedAttachmentIsSavedUnderItsLastNamePart) {
    struct Case {
        std::string stored;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"report.pdf", "report.pdf"}, {"../../outside/plan.txt", "plan.txt"},
        {"/etc/cron.d/job", "job"},   {"folder/..", "attachment"},
        {"trailing/", "attachment"},
    };
    std::vector<std::string> names;
    for (const auto& row : cases)
        names.push_back(row.stored);
    StartHost(false);
    AttachToAnn(*host_, names);
    std::vector<std::filesystem::path> opened;
    // Restores the previous opener when the test leaves, also on an early return from an ASSERT.
    struct KeepOpener {
        gui::DocumentOpener previous;
        ~KeepOpener() { gui::SetDocumentOpener(std::move(previous)); }
    } keep{gui::SetDocumentOpener([&](const std::filesystem::path& file) {
        opened.push_back(file);
        return true;
    })};
    ASSERT_TRUE(Explorer().OpenItem("Personal Folders/Contacts", "Ann Smith").ok());
    auto* item = Explorer().findChild<gui::ItemWindow*>();
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->Attachments(), nullptr);
    ASSERT_EQ(item->Attachments()->count(), static_cast<int>(cases.size()));
    auto* open = ButtonOf(item, "&Open");
    ASSERT_NE(open, nullptr);
    const auto temp = win::DesktopDir("temp");
    ASSERT_FALSE(temp.empty());

    for (std::size_t n = 0; n < cases.size(); ++n) {
        const auto& row = cases[n];
        SCOPED_TRACE(row.stored);
        const std::string bytes = AttachmentBytes(n);
        // Row n is the attachment made from names[n], so it must hold AttachmentBytes(n).
        item->Attachments()->setCurrentRow(static_cast<int>(n));

        // Open saves into the temporary folder and hands that file to the desktop.
        opened.clear();
        open->click();
        Settle();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], temp / row.file);
        EXPECT_EQ(FileBytes(temp / row.file), bytes);
    }
    // Nothing was written outside the temporary folder.
    EXPECT_FALSE(std::filesystem::exists(root_.path() / "outside"));
}

// A shortcut added to My Shortcuts must survive StopHost and a new StartHost on the same desktop.
// It must show in the Outlook bar's list with the folder path as its data, and a click on it must
// show that folder.
TEST_F(GuiTest, OutlookBarShortcutsAreKeptAcrossRuns) {
    StartHost(false);
    // Entry ids of the Contacts folder and of its store, which FolderObject::Open needs.
    auto [folderId, storeId] = [&] {
        com::Ptr<mapi::IMsgStore> store;
        com::Ptr<mapi::IMAPIFolder> folder;
        EXPECT_TRUE(host_->OpenFolder("Personal Folders/Contacts", store, folder).ok());
        auto hex = [](mapi::IMAPIProp* object) {
            mapi::PropValue value;
            EXPECT_EQ(mapi::HrGetOneProp(object, mapi::PR_ENTRYID, value), com::S_OK);
            return *value.As<mapi::Binary>();
        };
        return std::make_pair(hex(folder.get()), hex(store.get()));
    }();
    com::Ptr<FolderObject> target;
    ASSERT_EQ(FolderObject::Open(host_->App()->Context(), folderId, &storeId, target), com::S_OK);
    auto shortcuts = host_->App()->OutlookBar()->GroupShortcuts("My Shortcuts");
    ASSERT_TRUE(shortcuts->Add(com::Ptr<com::IDispatch>(target), "Customers", 0));
    StopHost();

    StartHost(false);
    auto kept = host_->App()->OutlookBar()->GroupShortcuts("My Shortcuts");
    ASSERT_EQ(kept->Items().size(), 1u);
    EXPECT_EQ(kept->Items()[0]->Name(), "Customers");
    auto* list = Explorer().OutlookBar()->findChild<QListWidget*>("My Shortcuts");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toString(), "Personal Folders/Contacts");
    // A click on it shows the folder.
    Q_EMIT list->itemClicked(list->item(0));
    Settle();
    EXPECT_EQ(Explorer().CurrentPath(), "Personal Folders/Contacts");
}

// Icon 7 gets a tooltip, an activation handler and a balloon, while the balloon for id 8, which
// has no icon, is dropped. Each icon shows as a status bar button named by its id, and the balloon
// shows as a label joining its title and text.
TEST_F(GuiTest, TheNotificationAreaShowsIconsTooltipsAndBalloons) {
    StartHost(false);
    auto* area = win::gui::GetNotificationArea();
    ASSERT_EQ(area, Explorer().Notifications());
    int clicks = 0;
    area->SetIcon(7, gui::StoreIcon(), "Synchronizing");
    area->SetActivated(7, [&] { ++clicks; });
    area->ShowBalloon(7, "GroupWare", "Synchronization finished");
    area->ShowBalloon(8, "Nobody", "ignored: no such icon");
    ASSERT_EQ(area->Icons().size(), 1u);
    EXPECT_EQ(area->Icons()[0].tip, "Synchronizing");
    ASSERT_EQ(area->Balloons().size(), 1u);
    EXPECT_EQ(area->Balloons()[0].text, "Synchronization finished");
    auto* button = Explorer().statusBar()->findChild<QToolButton*>("notificationIcon7");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "Synchronizing");
    button->click();
    EXPECT_EQ(clicks, 1);
    auto* balloon = Explorer().statusBar()->findChild<QLabel*>("notificationBalloon");
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->text(), "GroupWare: Synchronization finished");
    area->RemoveIcon(7);
    EXPECT_TRUE(area->Icons().empty());
}

// An icon made through the tray provider must reach the same area. A hidden icon shows nothing and
// loses its balloon, a click on the button runs OnDoubleClick, a right click opens the icon's
// menu, and hiding or destroying the icon removes it.
TEST_F(GuiTest, AnIconMadeThroughTheTrayProviderShowsInTheHostsArea) {
    StartHost(false);
    auto* area = win::gui::GetNotificationArea();
    ASSERT_NE(area, nullptr);
    auto icon = win::GetNotifyIconProvider()->CreateIcon();
    int doubleClicks = 0;
    icon->OnDoubleClick = [&] { ++doubleClicks; };
    QMenu menu;
    menu.addAction(QStringLiteral("Synchronize now"));
    icon->SetIcon(gui::StoreIcon());
    icon->SetToolTip("GroupWare: idle");
    icon->SetMenu(&menu);
    // Nothing shows until the icon is visible, and a hidden icon shows no balloon.
    icon->ShowBalloon("GroupWare", "too early", win::BalloonIcon::Info, 1000);
    EXPECT_TRUE(area->Icons().empty());
    icon->SetVisible(true);
    icon->SetToolTip("GroupWare: synchronizing");
    icon->ShowBalloon("GroupWare", "Synchronization finished", win::BalloonIcon::Info, 1000);

    ASSERT_EQ(area->Icons().size(), 1u);
    // The area chooses the id, so the button's name is built from it.
    const int id = area->Icons()[0].id;
    EXPECT_EQ(area->Icons()[0].tip, "GroupWare: synchronizing");
    ASSERT_EQ(area->Balloons().size(), 1u);
    EXPECT_EQ(area->Balloons()[0].text, "Synchronization finished");
    EXPECT_EQ(area->Menu(id), &menu);
    auto* button = Explorer().statusBar()->findChild<QToolButton*>(
        QStringLiteral("notificationIcon%1").arg(id));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "GroupWare: synchronizing");
    EXPECT_EQ(button->contextMenuPolicy(), Qt::CustomContextMenu);
    button->click();
    EXPECT_EQ(doubleClicks, 1);
    // A right click offers the icon's menu.
    Q_EMIT button->customContextMenuRequested(QPoint(2, 2));
    EXPECT_TRUE(menu.isVisible());
    menu.hide();

    icon->SetVisible(false);
    EXPECT_TRUE(area->Icons().empty());
    icon->SetVisible(true);
    EXPECT_EQ(area->Icons().size(), 1u);
    icon.reset();
    EXPECT_TRUE(area->Icons().empty());
}

TEST_F(GuiTest, AScriptDrivesTheWindowsAndTakesScreenshots) {
    host_ = std::make_unique<Host>(root_.path());
    gui_ = std::make_unique<gui::GuiHost>(*host_);
    previousBoxes_ = win::SetMessageBoxProvider(boxes_);
    const auto shot = root_.path() / "shots" / "sheet.png";
    std::istringstream script(
        "profile Test\n"
        "load-extensions\n"
        "show-folder \"Personal Folders/Contacts\"\n"
        "open-property-sheet folder \"Personal Folders/Contacts\"\n"
        "screenshot \"" +
        shot.string() +
        "\" \"Contacts Properties\"\n"
        "press-sheet cancel\n"
        "open-item \"Personal Folders/Contacts\" \"Ann Smith\"\n"
        "close-window \"Ann Smith - Contact\"\n"
        "screenshot \"" +
        (root_.path() / "shots" / "explorer.png").string() +
        "\"\n"
        "screenshot nowhere.png \"No Such Window\"\n");
    std::ostringstream out;
    std::optional<ScriptError> result;
    bool finished = false;
    // The callback can come only after later event-loop turns, so the loop below settles up to 200
    // times while waiting for it.
    gui_->RunScript(script, out, [&](std::optional<ScriptError> error) {
        result = error;
        finished = true;
    });
    for (int turn = 0; turn < 200 && !finished; ++turn)
        Settle();
    ASSERT_TRUE(finished);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->line, 10u);
    EXPECT_EQ(result->message, "no window \"No Such Window\"");
    EXPECT_EQ(QImage(QString::fromStdString(shot.string())).isNull(), false);
    EXPECT_FALSE(QImage(QString::fromStdString((root_.path() / "shots" / "explorer.png").string()))
                     .isNull());
    // The script's earlier steps leave Contacts shown, the sheet cancelled and the item window
    // closed.
    EXPECT_EQ(Explorer().CurrentPath(), "Personal Folders/Contacts");
    EXPECT_EQ(Explorer().SheetDialog(), nullptr);
    EXPECT_EQ(Explorer().findChild<gui::ItemWindow*>(), nullptr);
}

}  // namespace
}  // namespace outlook::test
