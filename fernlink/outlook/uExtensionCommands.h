#pragma once

#include <string_view>

#include "fernlink/outlook/uOutlookEventsButton.h"
#include "fernlink/ui/uStoreOptionsFactory.h"
#include "platform/com/ptr.h"
#include "platform/mapi/imapi_prop.h"
#include "platform/mapi/imsg_store.h"
#include "platform/win/window_types.h"

// The plug-in's command bar in the explorer: its five buttons with their faces, what each button
// does, and how the buttons follow the folder shown.
namespace fernlink {

class TExchangeExtension;

// The name of the command bar; its window carries the same text.
inline constexpr std::string_view kCommandBarName = "Corvane GroupWare";

// Builds the command bar with its buttons on `explorer` (an Explorer of the object model) and
// hands their sinks to the extension's Explorer object. An explorer that already has the bar
// gets nothing. Installs the click hook when the buttons offer no events. Errors are swallowed.
void BuildToolbar(TExchangeExtension& extension, const com::Ptr<com::IDispatch>& explorer);

// Gives `button` the face of the icon resource `iconName` (16 by 16 on the button-face colour),
// through the clipboard, which is restored afterwards. Errors leave the button without a face.
void PasteButtonFace(std::string_view iconName, const com::Ptr<com::IDispatch>& button);

// Enables Mailbox, Folder and Synchronize for `object` of `store`. Errors are swallowed.
void UpdateToolbarState(TExchangeExtension& extension, mapi::IMsgStore* store,
                        mapi::IMAPIProp* object);
// The same for the extension's current store and folder.
void UpdateToolbarState(TExchangeExtension& extension);

// The buttons' handlers, by their index on the bar.
void ShowMailboxesDialog(TExchangeExtension& extension);
void ShowMailboxOptionsDialog(TExchangeExtension& extension);
void ShowFolderOptionsDialog(TExchangeExtension& extension);
void SynchronizeCurrentFolder(TExchangeExtension& extension);
void ShowAboutBox(TExchangeExtension& extension);

// The WH_GETMESSAGE procedure that turns left clicks on the command bar's window into calls of
// the buttons' click handlers, for buttons that offer no Click event. It never changes or
// swallows the message.
win::LRESULT ToolbarClickHookProc(int code, win::WPARAM wParam, win::LPARAM lParam);

// Makes the store options page that the toolbar, the store property sheet and the other pages
// open. Empty while the plug-in has no such page.
TStoreOptionsPageFactory StoreOptionsPageFactory();

}  // namespace fernlink
