/*
 * Implements the process-wide extension object: its creation, its teardown, the four remembered
 * entry identifiers and its hold on Outlook's Application, plus the extension interface methods
 * that do nothing. Folders and stores are kept as PR_ENTRYID bytes and are reopened through the
 * session on each request, so no MAPI folder or store is held between calls. InstallTask takes the
 * Application from the task context's callback once and hands it to store mapping and the Outlook
 * bar. LetApplicationGo withdraws both before emptying it, and the destructor calls it after
 * shutting the session down.
 */
#include "fernlink/outlook/uExtension.h"

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/diag/uDebugSaveMessages.h"
#include "fernlink/outlook/uExtensionExplorer.h"
#include "fernlink/scheduler/uSyncManager.h"
#include "fernlink/store/uPSTStoresOutlookBarDispatch.h"
#include "fernlink/sync/uSyncHierarchyAddressBook.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/outlook/extensions/ee_values.h"
#include "platform/outlook/object_model/interfaces.h"

namespace fernlink {

namespace {

// Raw pointer to the singleton, whose lifetime follows its reference count; the destructor nulls
// it only while it still points at that object.
TExchangeExtension* gExtension = nullptr;

com::Ptr<mapi::IMAPIFolder> OpenFolder(const com::Ptr<mapi::IMAPISession>& session,
                                       const mapi::Binary& id) {
    // An empty identifier or a missing session gives null without calling MAPI.
    if (id.empty() || !session) return {};
    com::ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    // The object type reported by OpenEntry is ignored; the interface conversion below decides the
    // result.
    if (com::Failed(session->OpenEntry(id, nullptr, mapi::MAPI_BEST_ACCESS, type, object))) {
        return {};
    }
    return object.As<mapi::IMAPIFolder>();
}

com::Ptr<mapi::IMsgStore> OpenStore(const com::Ptr<mapi::IMAPISession>& session,
                                    const mapi::Binary& id) {
    if (id.empty() || !session) return {};
    com::Ptr<mapi::IMsgStore> store;
    if (com::Failed(session->OpenMsgStore(0, id, nullptr, mapi::MAPI_BEST_ACCESS, store))) {
        return {};
    }
    return store;
}

// A null object clears the field; a failed read, or a value tagged other than PR_ENTRYID, keeps
// the old bytes.
void KeepEntryId(mapi::IMAPIProp* object, mapi::Binary& field) {
    if (object == nullptr) {
        field.clear();
        return;
    }
    mapi::PropValue value;
    if (com::Failed(mapi::HrGetOneProp(object, mapi::PR_ENTRYID, value))) return;
    if (value.tag != mapi::PR_ENTRYID) return;
    if (const auto* bytes = value.As<mapi::Binary>()) field = *bytes;
}

}  // namespace

TExchangeExtension::TExchangeExtension() = default;

TExchangeExtension::~TExchangeExtension() {
    LogMessage("GroupWare Plugin shutting down.");
    // Exceptions from ShutdownSession are swallowed, so the destructor always goes on to release
    // the Application and clear the global.
    try {
        ShutdownSession();
    } catch (...) {
    }
    LetApplicationGo();
    if (gExtension == this) gExtension = nullptr;
}

outlook::IExchExt* InitExtensionLibrary() {
    // No reference is taken at creation; the AddRef below is the caller's, and once the object is
    // gone the next call makes a new one.
    if (gExtension == nullptr) gExtension = new TExchangeExtension();  // owned by its count
    outlook::IExchExt* result = gExtension;
    result->AddRef();
    return result;
}

TExchangeExtension* ExchangeExtension() {
    return gExtension;
}

com::Ptr<mapi::IMAPIFolder> TExchangeExtension::OpenCurrentFolder() const {
    return OpenFolder(Session, CurrentFolderId);
}

com::Ptr<mapi::IMsgStore> TExchangeExtension::OpenCurrentStore() const {
    return OpenStore(Session, CurrentStoreId);
}

com::Ptr<mapi::IMAPIFolder> TExchangeExtension::OpenTargetFolder() const {
    return OpenFolder(Session, TargetFolderId);
}

com::Ptr<mapi::IMsgStore> TExchangeExtension::OpenTargetStore() const {
    return OpenStore(Session, TargetStoreId);
}

void TExchangeExtension::SetCurrentFolder(mapi::IMAPIProp* folder) {
    KeepEntryId(folder, CurrentFolderId);
}

void TExchangeExtension::SetCurrentStore(mapi::IMAPIProp* store) {
    KeepEntryId(store, CurrentStoreId);
}

void TExchangeExtension::SetTargetFolder(mapi::IMAPIProp* folder) {
    KeepEntryId(folder, TargetFolderId);
}

void TExchangeExtension::SetTargetStore(mapi::IMAPIProp* store) {
    KeepEntryId(store, TargetStoreId);
}

// IExchExt: Install and its contexts are in uExtensionLifeCycle.cpp.

void TExchangeExtension::InstallTask(IExchExtCallback* callback) {
    LoadDebugOptions();
    // Runs only while no Application is held: a second task context, or a null callback, returns
    // after loading the debug options.
    if (!Application.IsEmpty() || callback == nullptr) return;
    void* raw = nullptr;
    if (com::Failed(callback->QueryInterface(outlook::IOutlookExtCallback::iid, &raw)) || !raw) {
        return;
    }
    auto outlookCallback = com::Ptr<outlook::IOutlookExtCallback>::Adopt(
        static_cast<outlook::IOutlookExtCallback*>(raw));
    com::Ptr<com::IUnknown> object;
    if (com::Failed(outlookCallback->GetObject(object)) || !object) return;
    auto dispatch = object.As<com::IDispatch>();
    // The object must answer both IDispatch and _Application before it is kept; otherwise
    // Application stays Empty and nothing is handed on.
    if (!dispatch || !object.As<outlook::_Application>()) return;
    Application = com::Variant(dispatch);
    // Store mapping and the folder reconciliation reach the object model through these; each
    // holds its own reference until the extension lets the Application go.
    SetApplicationSource([dispatch] { return dispatch; });
    SetOutlookBarSource(OutlookBarFromApplication(dispatch));
}

void TExchangeExtension::LetApplicationGo() {
    // When no Application was taken there is nothing to withdraw, so the sources are left as they
    // are.
    if (Application.IsEmpty()) return;
    SetApplicationSource({});
    SetOutlookBarSource(nullptr);
    Application = com::Variant();
}

// IExchExtCommands: InstallCommands and DoCommand are in uExtensionLifeCycle.cpp.

void TExchangeExtension::InitMenu(IExchExtCallback*) {}

com::HRESULT TExchangeExtension::Help(IExchExtCallback*, win::UINT) {
    return com::S_FALSE;
}

com::HRESULT TExchangeExtension::QueryHelpText(win::UINT, com::ULONG, char*, win::UINT) {
    return com::S_FALSE;
}

com::HRESULT TExchangeExtension::QueryButtonInfo(com::ULONG, win::UINT, outlook::TBBUTTON*, char*,
                                                 win::UINT, com::ULONG) {
    return com::S_FALSE;
}

com::HRESULT TExchangeExtension::ResetToolbar(com::ULONG, com::ULONG) {
    return com::S_OK;
}

// IExchExtUserEvents (OnObjectChange is in uExtensionLifeCycle.cpp)

void TExchangeExtension::OnSelectionChange(IExchExtCallback*) {}

// IExchExtPropertySheets: in uExtensionPropSheets.cpp.

// IExchExtMessageEvents

com::HRESULT TExchangeExtension::OnRead(IExchExtCallback*) {
    return com::S_FALSE;
}

com::HRESULT TExchangeExtension::OnReadComplete(IExchExtCallback*, com::ULONG) {
    return com::S_FALSE;
}

com::HRESULT TExchangeExtension::OnWrite(IExchExtCallback*) {
    return com::S_FALSE;
}

com::HRESULT TExchangeExtension::OnWriteComplete(IExchExtCallback*, com::ULONG) {
    return com::S_FALSE;
}

com::HRESULT TExchangeExtension::OnCheckNames(IExchExtCallback*) {
    return com::S_FALSE;
}

com::HRESULT TExchangeExtension::OnCheckNamesComplete(IExchExtCallback*, com::ULONG) {
    return com::S_FALSE;
}

com::HRESULT TExchangeExtension::OnSubmit(IExchExtCallback*) {
    return com::S_FALSE;
}

void TExchangeExtension::OnSubmitComplete(IExchExtCallback*, com::ULONG) {}

}  // namespace fernlink
