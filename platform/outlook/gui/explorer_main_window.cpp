/*
 * Qt main window that shows the host's stores and folders as a tree, the current folder's items as
 * a list or its home page, the Outlook Bar's shortcut groups in a dock and the active explorer's
 * command bars as toolbars. It pulls everything from the host on Refresh and is told of folder
 * changes and explorer closing through the host's observer calls FolderShown and ExplorerClosed.
 * RefreshFolders rebuilds the shared maps folderIds_ (entry id to path) and folderClasses_, which
 * item, home page, Outlook Bar and property page code read later, so the folder tree must be
 * rebuilt first. currentPath_ changes only when the host reports a shown folder.
 */
#include "platform/outlook/gui/explorer_main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QTreeWidget>
#include <algorithm>

#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/outlook/extensions/ee_values.h"
#include "platform/outlook/extensions/explorer_window.h"
#include "platform/outlook/gui/folder_home_page_view.h"
#include "platform/outlook/gui/folder_icons.h"
#include "platform/outlook/gui/item_window.h"
#include "platform/outlook/gui/property_sheet_dialog.h"
#include "platform/outlook/host/folder_home_page.h"
#include "platform/outlook/host/host_extensions.h"
#include "platform/outlook/object_model/command_bar.h"
#include "platform/outlook/object_model/command_bar_button.h"
#include "platform/outlook/object_model/explorer.h"
#include "platform/outlook/object_model/folder.h"
#include "platform/outlook/object_model/outlook_bar.h"
#include "platform/win/gui/area_notify_icons.h"
#include "platform/win/gui/notification_area.h"
#include "platform/win/gui/window_bridge.h"
#include "platform/win/message_box.h"

namespace outlook::gui {
namespace {

// Item data slots: the folder path on tree items and shortcut items, and the entry id bytes on
// item rows.
constexpr int kPathRole = Qt::UserRole;
constexpr int kEntryRole = Qt::UserRole + 1;
// Each name becomes a toolbox page's text, and RefreshOutlookBar looks up the group's shortcuts by
// that text.
const char* const kShortcutGroups[] = {"Outlook Shortcuts", "My Shortcuts", "Other Shortcuts"};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The part after the last slash: "Personal Folders/Inbox" gives "Inbox"; a path without a slash
// comes back whole.
std::string LastPart(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Entry ids are stored in Qt item data as QByteArray and turned back into mapi::Binary byte for
// byte when used.
QByteArray Bytes(const mapi::Binary& binary) {
    return QByteArray(reinterpret_cast<const char*>(binary.data()),
                      static_cast<qsizetype>(binary.size()));
}

mapi::Binary Binary(const QByteArray& bytes) {
    return mapi::Binary(bytes.begin(), bytes.end());
}

// Pixels are row-major, so in a 16-wide face, pixel (x, y) is pixels[y * 16 + x]; alpha is forced
// opaque.
QIcon FaceIcon(const win::Bitmap& face) {
    QImage image(face.width, face.height, QImage::Format_RGB32);
    for (int y = 0; y < face.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < face.width; ++x)
            line[x] = 0xFF000000u | face.pixels[static_cast<std::size_t>(y * face.width + x)];
    }
    return QIcon(QPixmap::fromImage(image));
}

// What a folder holds, in the words of its Properties page.
QString FolderKind(const std::string& containerClass) {
    // rfind from position 0 is a starts-with test, so "IPF.Contact.Custom" counts as contacts; any
    // other class, including an empty one, is shown as mail and post.
    auto is = [&](const char* prefix) { return containerClass.rfind(prefix, 0) == 0; };
    if (is("IPF.Contact")) return QStringLiteral("Folder containing Contact Items");
    if (is("IPF.Appointment")) return QStringLiteral("Folder containing Calendar Items");
    if (is("IPF.Task")) return QStringLiteral("Folder containing Task Items");
    if (is("IPF.StickyNote")) return QStringLiteral("Folder containing Note Items");
    return QStringLiteral("Folder containing Mail and Post Items");
}

}  // namespace

ExplorerMainWindow::ExplorerMainWindow(Host& host)
    : host_(host),
      folders_(new QTreeWidget),
      items_(new QTreeWidget),
      homePage_(new FolderHomePageView),
      folderView_(new QStackedWidget),
      outlookBar_(new QToolBox),
      itemCount_(new QLabel) {
    setObjectName(QStringLiteral("Explorer"));
    setWindowTitle(QStringLiteral("Outlook"));
    resize(1000, 640);

    folders_->setObjectName(QStringLiteral("FolderTree"));
    folders_->setHeaderLabel(QStringLiteral("Folder List"));
    folders_->setIconSize(QSize(16, 16));
    folders_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(folders_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { FolderPicked(item); });
    // Right-click also makes the item current, which goes through FolderPicked and shows that
    // folder before the menu opens.
    connect(folders_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = folders_->itemAt(at);
        if (!item) return;
        folders_->setCurrentItem(item);
        QMenu menu;
        // Top-level items are stores.
        const bool isStore = !item->parent();
        // The folder is wrapped as a folder object from its own and its store's entry ids and
        // added under "Outlook Shortcuts", named after the last path part; any failed step leaves
        // the bar untouched.
        menu.addAction(QStringLiteral("Add to Outlook &Bar"), this, [this, item] {
            const std::string path = item->data(0, kPathRole).toString().toStdString();
            com::Ptr<mapi::IMsgStore> store;
            com::Ptr<mapi::IMAPIFolder> folder;
            if (!host_.OpenFolder(path, store, folder).ok()) return;
            mapi::PropValue storeId;
            mapi::PropValue entryId;
            com::Ptr<FolderObject> object;
            if (com::Failed(mapi::HrGetOneProp(store.get(), mapi::PR_ENTRYID, storeId)) ||
                com::Failed(mapi::HrGetOneProp(folder.get(), mapi::PR_ENTRYID, entryId)) ||
                com::Failed(FolderObject::Open(host_.App()->Context(), *entryId.As<mapi::Binary>(),
                                               storeId.As<mapi::Binary>(), object)))
                return;
            if (auto shortcuts = host_.App()->OutlookBar()->GroupShortcuts("Outlook Shortcuts"))
                shortcuts->Add(com::Ptr<com::IDispatch>(object), LastPart(path), 0);
            (void)host_.SaveOutlookBar();
            RefreshOutlookBar();
        });
        menu.addSeparator();
        menu.addAction(
            isStore ? QStringLiteral("P&roperties for Personal Folders")
                    : QStringLiteral("P&roperties"),
            this, [this, isStore] { isStore ? ShowStoreProperties() : ShowFolderProperties(); });
        menu.exec(folders_->viewport()->mapToGlobal(at));
    });

    items_->setObjectName(QStringLiteral("ItemList"));
    items_->setRootIsDecorated(false);
    items_->setUniformRowHeights(true);
    items_->setAlternatingRowColors(true);
    items_->setHeaderLabels({QStringLiteral("Subject"), QStringLiteral("Private"),
                             QStringLiteral("Class"), QStringLiteral("Modified")});
    items_->setSortingEnabled(true);
    items_->sortByColumn(0, Qt::AscendingOrder);
    items_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    items_->header()->setStretchLastSection(false);
    items_->setColumnWidth(1, 70);
    items_->setColumnWidth(2, 150);
    items_->setColumnWidth(3, 130);
    // Activating a row opens, or raises, the item window for its entry id.
    connect(items_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        OpenItemWindow(Binary(item->data(0, kEntryRole).toByteArray()), currentPath_);
    });

    auto* splitter = new QSplitter(this);
    splitter->addWidget(folders_);
    // items_ and homePage_ share one place; RefreshHomePage picks which is shown.
    folderView_->addWidget(items_);
    folderView_->addWidget(homePage_);
    splitter->addWidget(folderView_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 760});
    setCentralWidget(splitter);

    auto* dock = new QDockWidget(QStringLiteral("Outlook Bar"), this);
    dock->setObjectName(QStringLiteral("OutlookBarDock"));
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    outlookBar_->setObjectName(QStringLiteral("OutlookBar"));
    for (const char* group : kShortcutGroups) {
        auto* list = new QListWidget;
        list->setObjectName(QString::fromLatin1(group));
        list->setIconSize(QSize(32, 32));
        list->setViewMode(QListView::IconMode);
        list->setFlow(QListView::TopToBottom);
        list->setMovement(QListView::Static);
        list->setWrapping(false);
        list->setGridSize(QSize(116, 64));
        list->setWordWrap(true);
        list->setFrameShape(QFrame::NoFrame);
        // An empty path means RefreshOutlookBar found no folder with the shortcut's entry id.
        connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            const std::string path = item->data(kPathRole).toString().toStdString();
            if (path.empty()) {
                statusBar()->showMessage(QStringLiteral("The folder of this shortcut is gone."),
                                         5000);
                return;
            }
            SelectPath(path);
        });
        outlookBar_->addItem(list, QString::fromLatin1(group));
    }
    dock->setWidget(outlookBar_);
    dock->setMinimumWidth(150);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    resizeDocks({dock}, {165}, Qt::Horizontal);

    itemCount_->setObjectName(QStringLiteral("ItemCount"));
    statusBar()->addWidget(itemCount_);
    // This window's status bar becomes the global notification area, and tray icons go there; the
    // previous provider is kept so the destructor can put it back.
    notifications_ = win::gui::MakeNotificationArea(statusBar());
    win::gui::SetNotificationArea(notifications_.get());
    // A plug-in's tray icon shows in this window's notification area.
    trayIcons_ = std::make_shared<win::gui::AreaNotifyIconProvider>(notifications_.get());
    previousTrayIcons_ = win::SetNotifyIconProvider(trayIcons_);

    // BuildMenus finds the Outlook Bar dock by its object name, so the dock must exist first.
    BuildMenus();
    host_.AddObserver(this);
    Refresh();
}

ExplorerMainWindow::~ExplorerMainWindow() {
    host_.RemoveObserver(this);
    // Item windows go first, while the views they refresh on their way out still exist.
    for (auto* window : findChildren<ItemWindow*>()) {
        // Without the disconnect and the cleared save hook, each deleted window would call
        // RefreshItems on a window being torn down.
        QObject::disconnect(window, nullptr, this, nullptr);
        window->SetSaved(nullptr);
        delete window;
    }
    delete sheetDialog_.data();
    // Each global is reset only while it is still this window's, so one installed later by another
    // window stays.
    if (win::gui::GetNotificationArea() == notifications_.get())
        win::gui::SetNotificationArea(nullptr);
    if (win::GetNotifyIconProvider() == trayIcons_)
        win::SetNotifyIconProvider(std::move(previousTrayIcons_));
    // The provider is shared and may be held elsewhere, so it is cut off from notifications_,
    // which goes with this window.
    trayIcons_->Detach();
}

void ExplorerMainWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QMenu* fresh = file->addMenu(QStringLiteral("&New"));
    // Each kind must have a message class in MessageClassOfKind, which is dereferenced for the
    // icon; NewItem gets the same kind.
    const std::pair<const char*, const char*> kinds[] = {{"&Mail Message", "mail"},
                                                         {"&Appointment", "appointment"},
                                                         {"&Contact", "contact"},
                                                         {"&Task", "task"},
                                                         {"&Note", "note"}};
    for (const auto& [label, kind] : kinds) {
        fresh->addAction(ItemIcon(*MessageClassOfKind(kind)), QString::fromLatin1(label), this,
                         [this, kind = std::string(kind)] { NewItem(kind); });
    }
    file->addAction(QStringLiteral("&Open Item"), QKeySequence::Open, this, [this] {
        if (auto* item = items_->currentItem())
            OpenItemWindow(Binary(item->data(0, kEntryRole).toByteArray()), currentPath_);
    });
    file->addAction(QStringLiteral("&Delete Item"), QKeySequence::Delete, this,
                    [this] { DeleteSelectedItem(); });
    file->addSeparator();
    QMenu* folder = file->addMenu(QStringLiteral("&Folder"));
    folder->addAction(QStringLiteral("P&roperties..."), this, [this] { ShowFolderProperties(); });
    file->addAction(QStringLiteral("Data File Propert&ies..."), this,
                    [this] { ShowStoreProperties(); });
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), QKeySequence::Quit, this, [this] { close(); });

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    if (auto* dock = findChild<QDockWidget*>(QStringLiteral("OutlookBarDock"))) {
        QAction* toggle = dock->toggleViewAction();
        toggle->setText(QStringLiteral("Outlook &Bar"));
        view->addAction(toggle);
    }
    view->addAction(QStringLiteral("&Refresh"), QKeySequence::Refresh, this, [this] { Refresh(); });

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->addAction(QStringLiteral("&Options..."), this, [this] {
        // Tools Options is a modal EEPS_TOOLSOPTIONS sheet with no path.
        auto status = OpenPropertySheet(EEPS_TOOLSOPTIONS, {}, true);
        if (!status.ok()) statusBar()->showMessage(Q(status.error), 5000);
    });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("&About Outlook"), this, [this] {
        win::MessageBox(win::gui::HandleOf(this),
                        "Outlook " + host_.OutlookVersion() +
                            "\nThe mail client stand-in of the Fernlink project.",
                        "About Outlook", win::MB_OK | win::MB_ICONINFORMATION);
    });
}

void ExplorerMainWindow::Refresh() {
    // The extensions' explorer window, once they are loaded, stands for this window.
    HostExtensions& extensions = host_.Extensions();
    // While the extensions' explorer window is open, this Qt window is bound to its native handle;
    // otherwise it gets its own handle, but not once closing has begun.
    if (extensions.Window() && extensions.Window()->IsOpen()) {
        if (win::gui::HandleOf(this) != extensions.Window()->window())
            win::gui::Bind(this, extensions.Window()->window(), [] { return true; });
    } else if (!win::gui::HandleOf(this) && !closing_) {
        win::gui::Attach(this, kExplorerClass);
    }
    // Without a profile the host has nothing to list, so the views stay as they are.
    if (!host_.HasProfile()) return;
    // Folders come first: the later steps read folderIds_ and folderClasses_.
    RefreshFolders();
    RefreshItems();
    RefreshCommandBars();
    RefreshOutlookBar();
    SyncSheetDialog();
}

void ExplorerMainWindow::RefreshFolders() {
    // Signals are blocked so clearing and reselecting the tree does not reach FolderPicked and
    // show a folder again.
    QSignalBlocker block(folders_);
    std::set<std::string> expanded;
    // Expanded items are remembered by path and expanded again after the rebuild; on the first
    // build each store is expanded.
    for (QTreeWidgetItemIterator it(folders_); *it; ++it) {
        if ((*it)->isExpanded())
            expanded.insert((*it)->data(0, kPathRole).toString().toStdString());
    }
    const bool first = folders_->topLevelItemCount() == 0;
    folders_->clear();
    folderClasses_.clear();
    folderIds_.clear();
    std::vector<StoreInfo> stores;
    (void)host_.ListStores(stores);
    std::vector<std::string> newlyFailed;
    for (const auto& store : stores) {
        auto* top = new QTreeWidgetItem(folders_, {Q(store.name)});
        top->setIcon(0, StoreIcon());
        top->setData(0, kPathRole, Q(store.name));
        std::vector<FolderInfo> folders;
        auto status = host_.ListFolders(store.name, folders);
        if (!status.ok()) {
            top->setDisabled(true);
            top->setToolTip(0, Q(status.error));
            // A store is reported only when it was not already failing, so one failure shows one
            // message; once it opens again it is forgotten and a later failure is reported anew.
            if (!failedStores_.count(store.name)) newlyFailed.push_back(store.name);
            failedStores_[store.name] = status.error;
            continue;
        }
        failedStores_.erase(store.name);
        {
            // The store's root folder maps to the store's name, so PathOfFolder gives the store
            // path for it.
            com::Ptr<mapi::IMsgStore> opened;
            com::Ptr<mapi::IMAPIFolder> folder;
            mapi::PropValue id;
            if (host_.OpenFolder(store.name, opened, folder).ok() &&
                com::Succeeded(mapi::HrGetOneProp(folder.get(), mapi::PR_ENTRYID, id)))
                folderIds_.emplace_back(*id.As<mapi::Binary>(), store.name);
        }
        // A folder goes under the item of the path before its last slash: "Personal
        // Folders/Inbox/Sub" goes under "Personal Folders/Inbox". A parent not yet seen puts it
        // directly under the store.
        std::map<std::string, QTreeWidgetItem*> byPath{{store.name, top}};
        for (const auto& info : folders) {
            const auto slash = info.path.rfind('/');
            auto parent = byPath.find(info.path.substr(0, slash));
            QTreeWidgetItem* under = parent == byPath.end() ? top : parent->second;
            auto* item = new QTreeWidgetItem(under, {Q(LastPart(info.path))});
            item->setIcon(0, FolderIcon(info.containerClass));
            item->setData(0, kPathRole, Q(info.path));
            if (info.itemCount > 0)
                item->setToolTip(0, QStringLiteral("%1 items").arg(info.itemCount));
            byPath[info.path] = item;
            folderClasses_[info.path] = info.containerClass;
            folderIds_.emplace_back(info.entryId, info.path);
        }
        if (first || expanded.count(store.name)) top->setExpanded(true);
    }
    for (QTreeWidgetItemIterator it(folders_); *it; ++it) {
        if (expanded.count((*it)->data(0, kPathRole).toString().toStdString()))
            (*it)->setExpanded(true);
    }
    // The folder shown before the rebuild becomes current again, without a new ShowFolder because
    // signals are blocked.
    if (!currentPath_.empty()) {
        for (QTreeWidgetItemIterator it(folders_); *it; ++it) {
            if ((*it)->data(0, kPathRole).toString().toStdString() == currentPath_)
                folders_->setCurrentItem(*it);
        }
    }
    // Each store that cannot be opened is reported once, naming its file; the others stay usable.
    for (const auto& name : newlyFailed) {
        std::filesystem::path file;
        const std::string where = host_.StoreFile(name, file).ok() ? file.string() : name;
        win::MessageBox(win::gui::HandleOf(this),
                        "The file " + where + " could not be opened.\n\n" + failedStores_[name] +
                            "\n\nThe other folders stay available.",
                        "Outlook", win::MB_OK | win::MB_ICONERROR);
    }
}

void ExplorerMainWindow::RefreshItems() {
    QSignalBlocker block(items_);
    // The selected row is remembered by entry id so it can be selected again after the rebuild.
    const QByteArray selected = items_->currentItem()
                                    ? items_->currentItem()->data(0, kEntryRole).toByteArray()
                                    : QByteArray();
    // Sorting is off while rows are added and turned back on afterwards, which sorts the finished
    // list once.
    items_->setSortingEnabled(false);
    items_->clear();
    std::vector<ItemInfo> items;
    if (!currentPath_.empty()) (void)host_.ListItems(currentPath_, items);
    for (const auto& info : items) {
        auto* row = new QTreeWidgetItem(items_);
        row->setText(0, Q(info.subject.empty() ? std::string("(no subject)") : info.subject));
        row->setIcon(0, ItemIcon(info.messageClass));
        row->setData(0, kEntryRole, Bytes(info.entryId));
        if (info.sensitivity == 2) {
            row->setIcon(1, PrivateIcon());
            row->setText(1, QStringLiteral("Private"));
        }
        row->setText(2, Q(info.messageClass));
        if (info.modified) row->setText(3, Q(FormatUtcTime(*info.modified)));
        if (info.entryId == Binary(selected)) items_->setCurrentItem(row);
    }
    items_->setSortingEnabled(true);
    // Empty when no folder is shown, else "1 Item" or, for three rows, "3 Items".
    itemCount_->setText(currentPath_.empty() ? QString()
                        : items.size() == 1  ? QStringLiteral("1 Item")
                                             : QStringLiteral("%1 Items").arg(items.size()));
    RefreshHomePage();
    const std::string name = currentPath_.empty() ? std::string() : LastPart(currentPath_);
    // For "Personal Folders/Inbox" the title is "Inbox - Outlook".
    setWindowTitle(name.empty() ? QStringLiteral("Outlook")
                                : Q(name) + QStringLiteral(" - Outlook"));
}

void ExplorerMainWindow::RefreshCommandBars() {
    // Every toolbar is rebuilt from the active explorer's command bars; with no explorer none
    // remain.
    auto explorer = host_.App() ? host_.App()->ActiveExplorer() : nullptr;
    for (QToolBar* bar : commandBars_) {
        removeToolBar(bar);
        // deleteLater lets a toolbar whose action is still being handled finish before it goes.
        bar->deleteLater();
    }
    commandBars_.clear();
    if (!explorer) return;
    for (const auto& bar : explorer->Bars()->Bars()) {
        const auto& buttons = bar->Buttons();
        const bool shown = std::any_of(buttons.begin(), buttons.end(),
                                       [](const auto& button) { return button->Visible(); });
        if (!bar->Visible() || !shown) continue;  // an empty bar would be an empty band
        auto* toolbar = new QToolBar(Q(bar->Name()), this);
        toolbar->setObjectName(Q("CommandBar:" + bar->Name()));
        toolbar->setIconSize(QSize(16, 16));
        toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        for (const auto& button : bar->Buttons()) {
            if (!button->Visible()) continue;
            // A separator is placed only between buttons, never first on a bar.
            if (button->BeginGroup() && !toolbar->actions().isEmpty()) toolbar->addSeparator();
            QAction* action = toolbar->addAction(Q(button->Caption()));
            action->setObjectName(Q(button->Caption()));
            if (button->Face()) action->setIcon(FaceIcon(*button->Face()));
            if (!button->ToolTipText().empty()) action->setToolTip(Q(button->ToolTipText()));
            action->setEnabled(button->Enabled());
            // The button is clicked by caption, and the refresh is deferred so toolbars are
            // rebuilt after the triggered signal has returned.
            connect(action, &QAction::triggered, this, [this, caption = button->Caption()] {
                auto status = host_.ClickButton(caption);
                if (!status.ok()) statusBar()->showMessage(Q(status.error), 5000);
                QTimer::singleShot(0, this, [this] { Refresh(); });
            });
        }
        addToolBar(Qt::TopToolBarArea, toolbar);
        toolbar->show();  // a child added to a window already on the screen stays hidden
        commandBars_.push_back(toolbar);
    }
}

// Matched by window title, which is the command bar's name.
QToolBar* ExplorerMainWindow::CommandBarToolBar(const std::string& name) const {
    for (QToolBar* bar : commandBars_) {
        if (bar->windowTitle() == Q(name)) return bar;
    }
    return nullptr;
}

// Linear search of the map RefreshFolders built; an empty result means no known folder has this
// entry id.
std::string ExplorerMainWindow::PathOfFolder(const mapi::Binary& entryId) const {
    for (const auto& [id, path] : folderIds_) {
        if (id == entryId) return path;
    }
    return {};
}

void ExplorerMainWindow::RefreshOutlookBar() {
    // Needs the application object; before it exists the bar keeps its last contents.
    if (!host_.App()) return;
    auto pane = host_.App()->OutlookBar();
    for (int index = 0; index < outlookBar_->count(); ++index) {
        // Every toolbox page is a QListWidget, as the constructor builds them.
        auto* list = static_cast<QListWidget*>(outlookBar_->widget(index));
        list->clear();
        auto shortcuts = pane->GroupShortcuts(outlookBar_->itemText(index).toStdString());
        // A missing or empty group shows one disabled "(empty)" hint, which cannot be clicked.
        if (!shortcuts || shortcuts->Items().empty()) {
            auto* hint = new QListWidgetItem(QStringLiteral("(empty)"), list);
            hint->setFlags(Qt::NoItemFlags);
            hint->setTextAlignment(Qt::AlignCenter);
            hint->setToolTip(QStringLiteral("Right-click a folder and pick Add to Outlook Bar"));
            continue;
        }
        for (const auto& shortcut : shortcuts->Items()) {
            auto* item = new QListWidgetItem(Q(shortcut->Name()), list);
            std::string path;
            // Only folder targets get a path; any other target leaves it empty and the shortcut
            // reads as gone.
            if (auto* folder = dynamic_cast<FolderObject*>(shortcut->Target().get()))
                path = PathOfFolder(folder->EntryId());
            item->setData(kPathRole, Q(path));
            QPixmap picture;
            // The shortcut's own image is used when its bytes load; otherwise the folder's class
            // icon, or the default for an unknown path.
            if (shortcut->Icon() &&
                picture.loadFromData(reinterpret_cast<const uchar*>(shortcut->Icon()->data()),
                                     static_cast<uint>(shortcut->Icon()->size()))) {
                item->setIcon(QIcon(picture));
            } else {
                auto cls = folderClasses_.find(path);
                item->setIcon(FolderIcon(cls == folderClasses_.end() ? "" : cls->second));
            }
            item->setToolTip(path.empty() ? QStringLiteral("The folder is gone") : Q(path));
        }
    }
}

void ExplorerMainWindow::SyncSheetDialog() {
    PropertySheet* sheet = host_.Extensions().Sheet();
    // A dialog already shown only follows the sheet's state.
    if (sheetDialog_) {
        sheetDialog_->SyncWithSheet();
        return;
    }
    if (!sheet || !sheet->IsOpen()) return;
    // A sheet opened by a script: shown without blocking, so the script goes on. Its caption
    // names what it is about ("<path> Properties", else the options).
    const std::string caption = win::WindowText(sheet->window());
    const std::string suffix = " Properties";
    ULONG kind = EEPS_TOOLSOPTIONS;
    std::string path;
    QString title = QStringLiteral("Options");
    // "Personal Folders/Inbox Properties" gives path "Personal Folders/Inbox", EEPS_FOLDER and
    // title "Inbox Properties"; "Personal Folders Properties" gives EEPS_STORE; a caption that is
    // only " Properties" or lacks the suffix stays Options.
    if (caption.size() > suffix.size() &&
        caption.compare(caption.size() - suffix.size(), suffix.size(), suffix) == 0) {
        path = caption.substr(0, caption.size() - suffix.size());
        kind = path.find('/') == std::string::npos ? EEPS_STORE : EEPS_FOLDER;
        title = Q(LastPart(path)) + QStringLiteral(" Properties");
    }
    auto* dialog =
        new PropertySheetDialog(host_.Extensions(), this, title, GeneralPage(kind, path));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    sheetDialog_ = dialog;
    dialog->show();
}

// The first item with the path becomes current; when none matches, the selection stays.
void ExplorerMainWindow::SelectPath(const std::string& path) {
    for (QTreeWidgetItemIterator it(folders_); *it; ++it) {
        if ((*it)->data(0, kPathRole).toString().toStdString() == path) {
            folders_->setCurrentItem(*it);
            return;
        }
    }
}

void ExplorerMainWindow::FolderPicked(QTreeWidgetItem* item) {
    if (!item) return;
    const std::string path = item->data(0, kPathRole).toString().toStdString();
    // Selecting the folder already shown does nothing, which also ends the round trip when
    // FolderShown selects the path itself.
    if (path == currentPath_) return;
    auto status = host_.ShowFolder(path);
    // On failure the tree goes back to the folder still shown, with signals blocked so no second
    // ShowFolder starts.
    if (!status.ok()) {
        statusBar()->showMessage(Q(status.error), 5000);
        QSignalBlocker block(folders_);
        SelectPath(currentPath_);
    }
}

void ExplorerMainWindow::RefreshHomePage() {
    std::string url;
    // The loop does not stop early, so when the path appears more than once the last entry id
    // wins.
    for (const auto& [id, path] : folderIds_) {
        if (!currentPath_.empty() && path == currentPath_) url = FolderHomePageUrl(id);
    }
    if (url.empty()) {
        homePage_->Clear();
        folderView_->setCurrentWidget(items_);
        return;
    }
    // The page is loaded again only when its URL changed, so a refresh does not reload it.
    if (url != homePage_->Url()) (void)homePage_->Show(url);  // a page that fails says why
    folderView_->setCurrentWidget(homePage_);
}

void ExplorerMainWindow::FolderShown(const com::Ptr<mapi::IMsgStore>&,
                                     const com::Ptr<mapi::IMAPIFolder>& folder) {
    mapi::PropValue id;
    if (com::Failed(mapi::HrGetOneProp(folder.get(), mapi::PR_ENTRYID, id))) return;
    std::string path = PathOfFolder(*id.As<mapi::Binary>());
    // An unknown entry id rebuilds the tree once and looks again; if it is still unknown,
    // currentPath_ becomes empty and the list shows nothing.
    if (path.empty()) {
        RefreshFolders();  // a folder made since the tree was drawn
        path = PathOfFolder(*id.As<mapi::Binary>());
    }
    currentPath_ = path;
    {
        QSignalBlocker block(folders_);
        SelectPath(path);
    }
    RefreshItems();
    RefreshCommandBars();
}

void ExplorerMainWindow::ExplorerClosed() {
    // Quit or close-explorer from a script, or the user's close: every window goes.
    closing_ = true;
    // Deferred to the event loop, so windows close after the host's call has returned.
    QTimer::singleShot(0, qApp, [] { QApplication::closeAllWindows(); });
}

void ExplorerMainWindow::closeEvent(QCloseEvent* event) {
    // Only a close the user starts goes through the host's CloseExplorer; the Outlook Bar is saved
    // on every close.
    if (!closing_ && host_.App() && host_.App()->ActiveExplorer()) {
        closing_ = true;
        (void)host_.CloseExplorer();
    }
    (void)host_.SaveOutlookBar();
    QMainWindow::closeEvent(event);
}

ItemWindow* ExplorerMainWindow::OpenItemWindow(const mapi::Binary& entryId,
                                               const std::string& folder) {
    // A row without an entry id opens nothing.
    if (entryId.empty()) return nullptr;
    // An item that already has a window gets that window raised instead of a second one.
    for (auto* window : findChildren<ItemWindow*>()) {
        if (window->EntryId() == entryId) {
            window->show();
            window->raise();
            window->activateWindow();
            return window;
        }
    }
    auto* window = new ItemWindow(host_, this, folder, entryId);
    // The list is refreshed both when the item is saved and when its window goes.
    connect(window, &QObject::destroyed, this, [this] { RefreshItems(); });
    window->SetSaved([this] { RefreshItems(); });
    window->show();
    return window;
}

HostStatus ExplorerMainWindow::OpenItem(const std::string& folder, const std::string& subject) {
    mapi::Binary entryId;
    // The host's failure is passed back as it is.
    if (auto status = host_.FindItem(folder, subject, entryId); !status.ok()) return status;
    if (!OpenItemWindow(entryId, folder)) return HostStatus::Fail("cannot open the item");
    return HostStatus::Ok();
}

void ExplorerMainWindow::NewItem(const std::string& kind) {
    // A new item needs a folder to be created in.
    if (currentPath_.empty()) {
        statusBar()->showMessage(QStringLiteral("Pick a folder first."), 5000);
        return;
    }
    auto* window = new ItemWindow(host_, this, currentPath_, kind);
    window->SetSaved([this] { RefreshItems(); });
    window->show();
}

void ExplorerMainWindow::DeleteSelectedItem() {
    auto* item = items_->currentItem();
    if (!item) return;
    auto status = host_.DeleteItem(Binary(item->data(0, kEntryRole).toByteArray()));
    if (!status.ok()) statusBar()->showMessage(Q(status.error), 5000);
    // The tree is rebuilt too, because its tooltips show item counts; both run even when the
    // delete failed.
    RefreshFolders();
    RefreshItems();
}

QWidget* ExplorerMainWindow::GeneralPage(ULONG kind, const std::string& path) {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setLabelAlignment(Qt::AlignLeft);
    auto add = [&](const QString& label, const QString& value) {
        auto* text = new QLabel(value);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setWordWrap(true);
        form->addRow(label, text);
    };
    if (kind == EEPS_TOOLSOPTIONS) {
        add(QStringLiteral("Version:"), Q("Outlook " + host_.OutlookVersion()));
        add(QStringLiteral("Desktop:"), Q(host_.Root().string()));
        return page;
    }
    // The store is the path up to the first slash: "Personal Folders/Inbox" gives "Personal
    // Folders".
    auto parts = path.find('/');
    if (kind == EEPS_STORE) {
        const std::string store = path.substr(0, parts);
        std::filesystem::path file;
        (void)host_.StoreFile(store, file);
        std::vector<FolderInfo> folders;
        (void)host_.ListFolders(store, folders);
        add(QStringLiteral("Name:"), Q(store));
        add(QStringLiteral("Type:"), QStringLiteral("Personal Folders"));
        add(QStringLiteral("File:"), Q(file.string()));
        add(QStringLiteral("Folders:"), QString::number(folders.size()));
        return page;
    }
    std::size_t count = 0;
    (void)host_.CountItems(path, count);
    auto cls = folderClasses_.find(path);
    const std::string containerClass = cls == folderClasses_.end() ? "" : cls->second;
    auto* title = new QLabel(Q(LastPart(path)));
    // setPixmap replaces the label's text, so the first column shows only the icon.
    title->setPixmap(FolderIcon(containerClass).pixmap(32, 32));
    form->addRow(title,
                 new QLabel(QStringLiteral("<b>%1</b>").arg(Q(LastPart(path)).toHtmlEscaped())));
    add(QStringLiteral("Type:"), FolderKind(containerClass));
    // "Personal Folders/Inbox/Sub" gives "\\Personal Folders/Inbox"; a path without a slash is
    // shown as it is.
    add(QStringLiteral("Location:"),
        Q(parts == std::string::npos ? path : "\\\\" + path.substr(0, path.rfind('/'))));
    add(QStringLiteral("Items:"), QString::number(count));
    return page;
}

HostStatus ExplorerMainWindow::OpenPropertySheet(ULONG kind, const std::string& path, bool modal) {
    // Only one sheet at a time; SyncSheetDialog also relies on sheetDialog_ to tell a shown sheet
    // from one opened elsewhere.
    if (sheetDialog_) return HostStatus::Fail("a property sheet is open already");
    HostExtensions& extensions = host_.Extensions();
    // When extensions are loaded their sheet is opened first, and its failure stops the dialog
    // from appearing.
    if (extensions.Loaded()) {
        if (auto status = extensions.OpenPropertySheet(kind, path); !status.ok()) return status;
    }
    QString title = QStringLiteral("Options");
    if (kind == EEPS_FOLDER) title = Q(LastPart(path)) + QStringLiteral(" Properties");
    // A store sheet is titled after the first path part, "Personal Folders Properties".
    if (kind == EEPS_STORE)
        title = Q(path.substr(0, path.find('/'))) + QStringLiteral(" Properties");
    auto* dialog = new PropertySheetDialog(extensions, this, title, GeneralPage(kind, path));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    sheetDialog_ = dialog;
    // A modal dialog is owned by this window's native handle and exec blocks until it closes;
    // otherwise the caller goes on.
    if (modal) {
        win::gui::SetOwner(dialog, win::gui::HandleOf(this));
        dialog->exec();
    } else {
        dialog->show();
    }
    return HostStatus::Ok();
}

void ExplorerMainWindow::ShowFolderProperties() {
    if (currentPath_.empty()) return;
    auto status = OpenPropertySheet(
        currentPath_.find('/') == std::string::npos ? EEPS_STORE : EEPS_FOLDER, currentPath_, true);
    if (!status.ok()) statusBar()->showMessage(Q(status.error), 5000);
}

void ExplorerMainWindow::ShowStoreProperties() {
    if (currentPath_.empty()) return;
    // The store sheet is for the current path's store, whichever folder of it is shown.
    auto status =
        OpenPropertySheet(EEPS_STORE, currentPath_.substr(0, currentPath_.find('/')), true);
    if (!status.ok()) statusBar()->showMessage(Q(status.error), 5000);
}

}  // namespace outlook::gui
