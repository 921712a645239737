#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What marking a store as mapped needs of the Outlook object model: the "Outlook Shortcuts" group
// of the active explorer's Outlook bar. The Outlook integration provides it over the Application
// object it holds; every call may raise, and the caller swallows what it raises.
namespace fernlink {

// One shortcut of the Outlook bar.
class TOutlookBarShortcut {
public:
    virtual ~TOutlookBarShortcut() = default;
    // Whether the shortcut object answers to the member `name` (its IDispatch resolves the name).
    virtual bool AnswersTo(std::string_view name) = 0;
    // Calls SetIcon(path) on the shortcut.
    virtual void SetIcon(const std::filesystem::path& iconFile) = 0;
};

// ActiveExplorer.Panes("OutlookBar").Contents.Groups("Outlook Shortcuts").Shortcuts
class TOutlookBarShortcuts {
public:
    virtual ~TOutlookBarShortcuts() = default;
    // The Target.EntryID of shortcuts 1..Count, in hexadecimal form.
    virtual std::vector<std::string> TargetEntryIDs() = 0;
    // Session.GetFolderFromID(folder, store) (both in hexadecimal form), then
    // Shortcuts.Add(folder, caption, 0); the new shortcut.
    virtual std::unique_ptr<TOutlookBarShortcut> Add(std::string_view folderIdHex,
                                                     std::string_view storeIdHex,
                                                     std::string_view caption) = 0;
};

// Gives the shortcuts group, or nullptr when the plug-in holds no Application object.
using TOutlookBarSource = std::function<std::unique_ptr<TOutlookBarShortcuts>()>;

// Installs the source SetStoreMapped uses (an empty function: none). The Outlook integration sets
// it when it receives the Application object and clears it when it lets it go.
void SetOutlookBarSource(TOutlookBarSource source);

// The shortcuts group through the installed source; nullptr without one.
std::unique_ptr<TOutlookBarShortcuts> OpenOutlookBarShortcuts();

}  // namespace fernlink
