#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/outlook/gui/property_sheet_dialog.h"
#include "platform/outlook/host/host.h"

class QLabel;
class QStackedWidget;
class QToolBar;
class QToolBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace win {
class NotifyIconProvider;
}
namespace win::gui {
class AreaNotifyIconProvider;
class NotificationArea;
}  // namespace win::gui

namespace outlook::gui {

class FolderHomePageView;
class ItemWindow;

// The explorer: the folder tree of every store, the current folder's items, the command bars as
// toolbars, the Outlook bar, the menus and the status bar. It renders the host core and hands the
// user's actions to it (a folder picked in the tree is Host::ShowFolder, a toolbar button
// Host::ClickButton), so the extensions see what a script's verbs make them see.
class ExplorerMainWindow : public QMainWindow, public HostObserver {
public:
    explicit ExplorerMainWindow(Host& host);
    ~ExplorerMainWindow() override;

    // Renders the core again: stores and folders, the items of the current folder, the command
    // bars, the Outlook bar, an open property sheet.
    void Refresh();

    QTreeWidget* FolderTree() const { return folders_; }
    QTreeWidget* ItemList() const { return items_; }
    // The current folder's home page; shown in place of the item list while the folder has one.
    FolderHomePageView* HomePage() const { return homePage_; }
    QToolBox* OutlookBar() const { return outlookBar_; }
    // The toolbar showing command bar `name`; null when none.
    QToolBar* CommandBarToolBar(const std::string& name) const;
    const std::string& CurrentPath() const { return currentPath_; }
    win::gui::NotificationArea* Notifications() const { return notifications_.get(); }

    // Opens the item window of the item with that subject in `folder`.
    HostStatus OpenItem(const std::string& folder, const std::string& subject);
    ItemWindow* OpenItemWindow(const mapi::Binary& entryId, const std::string& folder);
    // Opens a property sheet (EEPS_*) about `path` and shows it; modal when `modal`.
    HostStatus OpenPropertySheet(ULONG kind, const std::string& path, bool modal);
    PropertySheetDialog* SheetDialog() const { return sheetDialog_; }

    // Stores that failed to open, with the text shown to the user.
    const std::map<std::string, std::string>& FailedStores() const { return failedStores_; }

    void FolderShown(const com::Ptr<mapi::IMsgStore>& store,
                     const com::Ptr<mapi::IMAPIFolder>& folder) override;
    void ExplorerClosed() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void RefreshFolders();
    void RefreshItems();
    void RefreshHomePage();
    void RefreshCommandBars();
    void RefreshOutlookBar();
    void SyncSheetDialog();
    void SelectPath(const std::string& path);
    void FolderPicked(QTreeWidgetItem* item);
    void NewItem(const std::string& kind);
    void DeleteSelectedItem();
    void ShowFolderProperties();
    void ShowStoreProperties();
    QWidget* GeneralPage(ULONG kind, const std::string& path);
    std::string PathOfFolder(const mapi::Binary& entryId) const;

    Host& host_;
    QTreeWidget* folders_;
    QTreeWidget* items_;
    FolderHomePageView* homePage_;
    QStackedWidget* folderView_;
    QToolBox* outlookBar_;
    QLabel* itemCount_;
    std::vector<QToolBar*> commandBars_;
    std::unique_ptr<win::gui::NotificationArea> notifications_;
    std::shared_ptr<win::gui::AreaNotifyIconProvider> trayIcons_;
    std::shared_ptr<win::NotifyIconProvider> previousTrayIcons_;
    std::string currentPath_;
    std::map<std::string, std::string> folderClasses_;  // path -> container class
    std::map<std::string, std::string> failedStores_;
    std::set<std::string> reportedStores_;
    std::vector<std::pair<mapi::Binary, std::string>> folderIds_;  // entry id -> path
    QPointer<PropertySheetDialog> sheetDialog_;
    std::string outlookBarShown_;
    bool closing_ = false;
};

}  // namespace outlook::gui
