#pragma once

#include <QPointer>
#include <memory>

#include "fernlink/ui/fPropPage.h"
#include "platform/com/variant.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"
#include "platform/mapi/prop_value.h"
#include "platform/mapi/session/iaddr_book.h"
#include "platform/mapi/session/imapi_session.h"
#include "platform/outlook/extensions/extension_object.h"
#include "platform/outlook/extensions/iexchext.h"
#include "platform/outlook/extensions/iexchext_commands.h"
#include "platform/outlook/extensions/iexchext_message_events.h"
#include "platform/outlook/extensions/iexchext_property_sheets.h"
#include "platform/outlook/extensions/iexchext_user_events.h"

namespace fernlink {

using outlook::IExchExtCallback;

class TAddinExplorer;
class TSyncManager;

// The one extension object of the process: every extension context shares it, and with it the
// state other parts of the plug-in read (session, address book, Outlook's Application, the
// current and the target folder and store). Runs on the host's user-interface thread.
class TExchangeExtension
    : public outlook::ExtensionObject<outlook::IExchExtMessageEvents,
                                      outlook::IExchExtPropertySheets, outlook::IExchExtCommands,
                                      outlook::IExchExtUserEvents, outlook::IExchExt> {
public:
    // Outlook's Application (an IDispatch); Empty until the task context is installed.
    com::Variant Application;
    com::Ptr<mapi::IMAPISession> Session;
    com::Ptr<mapi::IAddrBook> AddressBook;
    // Entry identifiers, exactly the bytes of the binary value; empty = none.
    mapi::Binary CurrentFolderId;
    mapi::Binary CurrentStoreId;
    mapi::Binary TargetFolderId;
    mapi::Binary TargetStoreId;

    // The explorer that carries the toolbar's sinks; null when there is none.
    std::unique_ptr<TAddinExplorer> Explorer;
    // The explorer's top-level window, watched by the explorer-window hook.
    win::HWND ExplorerWindow = nullptr;
    // The first viewer's work (explorer objects, setup wizard) is done.
    bool ViewerStarted = false;
    // The queue of sync requests; made in the session context, freed by ShutdownSession.
    std::unique_ptr<TSyncManager> SyncManager;
    // Outlook is not the active application (the last WM_ACTIVATEAPP said so).
    bool AppInactive = false;
    // A property sheet holds a page of the plug-in (from GetPages until FreePages), and the page
    // forms alive in the sheets (null when not shown).
    bool PagesInUse = false;
    QPointer<TPropPage> StorePage;
    QPointer<TPropPage> FolderPage;
    QPointer<TPropPage> ToolsOptionsPage;

    // The folder or store the identifier names, opened through Session with best access; null
    // when the identifier is empty (MAPI is not called then), there is no session, or the open
    // fails.
    com::Ptr<mapi::IMAPIFolder> OpenCurrentFolder() const;
    com::Ptr<mapi::IMsgStore> OpenCurrentStore() const;
    com::Ptr<mapi::IMAPIFolder> OpenTargetFolder() const;
    com::Ptr<mapi::IMsgStore> OpenTargetStore() const;

    // Keeps the object's PR_ENTRYID in the field; a null object empties it; an object whose
    // PR_ENTRYID cannot be read leaves it as it was.
    void SetCurrentFolder(mapi::IMAPIProp* folder);
    void SetCurrentStore(mapi::IMAPIProp* store);
    void SetTargetFolder(mapi::IMAPIProp* folder);
    void SetTargetStore(mapi::IMAPIProp* store);

    // Makes the explorer objects once Application is known and while there are none: the
    // explorer object, the explorer-window hook and the toolbar. Errors propagate.
    void CreateExplorerObjects();
    // The work of the posted folder-change command: queues the folder entered, then the folder
    // left, as their sync options ask.
    void ProcessFolderChange(IExchExtCallback* callback);
    // Queues the leave-synchronisation of the current folder, removes the hooks and frees the
    // sync manager and the explorer object. A second call does nothing.
    void ShutdownSession();

    // IExchExt
    com::HRESULT Install(IExchExtCallback* callback, com::ULONG context, com::ULONG flags) override;

    // IExchExtCommands
    com::HRESULT InstallCommands(IExchExtCallback* callback, win::HWND window, win::HMENU menu,
                                 win::UINT* commandBase, outlook::TBENTRY* toolbars,
                                 win::UINT toolbarCount, com::ULONG flags) override;
    void InitMenu(IExchExtCallback* callback) override;
    com::HRESULT DoCommand(IExchExtCallback* callback, win::UINT command) override;
    com::HRESULT Help(IExchExtCallback* callback, win::UINT command) override;
    com::HRESULT QueryHelpText(win::UINT command, com::ULONG flags, char* text,
                               win::UINT size) override;
    com::HRESULT QueryButtonInfo(com::ULONG toolbar, win::UINT button, outlook::TBBUTTON* info,
                                 char* description, win::UINT size, com::ULONG flags) override;
    com::HRESULT ResetToolbar(com::ULONG toolbar, com::ULONG flags) override;

    // IExchExtUserEvents
    void OnSelectionChange(IExchExtCallback* callback) override;
    void OnObjectChange(IExchExtCallback* callback) override;

    // IExchExtPropertySheets
    com::ULONG GetMaxPageCount(com::ULONG flags) override;
    com::HRESULT GetPages(IExchExtCallback* callback, com::ULONG flags,
                          outlook::PROPSHEETPAGE* pages, com::ULONG* count) override;
    void FreePages(outlook::PROPSHEETPAGE* pages, com::ULONG flags, com::ULONG count) override;

    // IExchExtMessageEvents: the plug-in leaves every message action to Outlook.
    com::HRESULT OnRead(IExchExtCallback* callback) override;
    com::HRESULT OnReadComplete(IExchExtCallback* callback, com::ULONG flags) override;
    com::HRESULT OnWrite(IExchExtCallback* callback) override;
    com::HRESULT OnWriteComplete(IExchExtCallback* callback, com::ULONG flags) override;
    com::HRESULT OnCheckNames(IExchExtCallback* callback) override;
    com::HRESULT OnCheckNamesComplete(IExchExtCallback* callback, com::ULONG flags) override;
    com::HRESULT OnSubmit(IExchExtCallback* callback) override;
    void OnSubmitComplete(IExchExtCallback* callback, com::ULONG flags) override;

private:
    friend outlook::IExchExt* InitExtensionLibrary();
    TExchangeExtension();
    ~TExchangeExtension() override;

    void InstallSession(IExchExtCallback* callback);
    void InstallViewer(IExchExtCallback* callback);
    void InstallTask(IExchExtCallback* callback);
    // The Close event of the explorer: the explorer object goes.
    void ExplorerClosed();
    // Empties Application and withdraws it from the engine and from store mapping.
    void LetApplicationGo();
};

// The entry point behind the library's export: the singleton's IExchExt with one more reference
// (the caller's), creating the singleton on the first call and after the last one was destroyed.
outlook::IExchExt* InitExtensionLibrary();

// The singleton; null before the first InitExtensionLibrary and after its destruction.
TExchangeExtension* ExchangeExtension();

}  // namespace fernlink
