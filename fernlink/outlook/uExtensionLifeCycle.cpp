// What the extension object does in each extension context, how a change of the displayed folder
// becomes sync requests, and how everything stops when the explorer window goes away.

#include <QApplication>
#include <string>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uIMAPSettings.h"
#include "fernlink/outlook/uExtension.h"
#include "fernlink/outlook/uExtensionCommands.h"
#include "fernlink/outlook/uExtensionExplorer.h"
#include "fernlink/outlook/uExtensionHooks.h"
#include "fernlink/scheduler/uSyncManager.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncWhen.h"
#include "fernlink/ui/fWizardRun.h"
#include "platform/com/late_bound.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/outlook/extensions/ee_values.h"
#include "platform/outlook/object_model/interfaces.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/registry.h"
#include "platform/win/thread_id.h"

namespace fernlink {

namespace {

// The name of the plug-in's command bar, and the value that remembers whether it was shown.
constexpr std::string_view kToolbarName = "Corvane GroupWare";
constexpr std::string_view kShowToolbarValue = "ShowToolbar";

bool ReadEntryId(mapi::IMAPIProp* object, mapi::Binary& id) {
    mapi::PropValue value;
    if (object == nullptr || com::Failed(mapi::HrGetOneProp(object, mapi::PR_ENTRYID, value)) ||
        value.tag != mapi::PR_ENTRYID)
        return false;
    const auto* bytes = value.As<mapi::Binary>();
    if (bytes == nullptr) return false;
    id = *bytes;
    return true;
}

bool IsFolderObject(mapi::IMAPIProp* object) {
    mapi::PropValue value;
    if (com::Failed(mapi::HrGetOneProp(object, mapi::PR_OBJECT_TYPE, value)) ||
        value.tag != mapi::PR_OBJECT_TYPE)
        return false;
    const auto* type = value.As<std::int32_t>();
    return type != nullptr && static_cast<com::ULONG>(*type) == mapi::MAPI_FOLDER;
}

// Whether the session says both objects are one entry. Without a remembered folder the
// comparison says "different".
bool SameEntry(mapi::IMAPISession* session, mapi::IMAPIProp* a, mapi::IMAPIProp* b) {
    mapi::Binary idA, idB;
    if (session == nullptr || !ReadEntryId(a, idA) || !ReadEntryId(b, idB)) return false;
    com::ULONG same = 0;
    return com::Succeeded(session->CompareEntryIDs({idA.data(), idA.size()},
                                                   {idB.data(), idB.size()}, 0, same)) &&
           same != 0;
}

void Unhook(win::HHOOK& hook) {
    if (hook == nullptr) return;
    (void)win::UnhookWindowsHookEx(hook);
    hook = nullptr;
}

// WM_CLOSE of the explorer: remembers whether the user left the plug-in's command bar shown.
void SaveToolbarVisibility(TAddinExplorer& explorer) {
    const auto bars = com::GetProperty(explorer.DefaultInterface().get(), "CommandBars").Object();
    if (!bars) return;
    const auto bar = com::GetProperty(bars.get(), "Item", {com::Variant(kToolbarName)}).Object();
    if (!bar) return;
    const auto visible = com::GetProperty(bar.get(), "Visible");
    if (!visible.ok()) return;
    auto key = win::RegKey::Create(win::HKEY_CURRENT_USER, kPluginRegistryKey, win::KEY_WRITE);
    if (!key.ok()) return;
    (void)key.value().SetString(kShowToolbarValue,
                                visible.value.ToBool().value_or(false) ? "1" : "0");
}

}  // namespace

// IExchExt

com::HRESULT TExchangeExtension::Install(IExchExtCallback* callback, com::ULONG context,
                                         com::ULONG) {
    try {
        switch (context) {
            case outlook::EECONTEXT_SESSION:
                InstallSession(callback);
                return com::S_OK;
            case outlook::EECONTEXT_VIEWER:
                InstallViewer(callback);
                return com::S_OK;
            case outlook::EECONTEXT_PROPERTYSHEETS:
                return com::S_OK;
            case outlook::EECONTEXT_TASK:
                InstallTask(callback);
                return com::S_OK;
            default:
                return com::S_FALSE;
        }
    } catch (...) {
        return com::S_OK;  // nothing escapes into the host; the context was accepted
    }
}

void TExchangeExtension::InstallSession(IExchExtCallback* callback) {
    if (!Session && callback != nullptr) {
        com::Ptr<mapi::IMAPISession> session;
        com::Ptr<mapi::IAddrBook> book;
        if (com::Succeeded(callback->GetSession(session, book))) {
            Session = std::move(session);
            AddressBook = std::move(book);
        }
    }
    if (SyncManager || !Session) return;
    // The sync manager's window needs the toolkit's widget application object, which the host
    // makes.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        LogMessage("No application object: the sync manager cannot be created");
        return;
    }
    LogMessage("Creating sync manager window");
    SyncManager = std::make_unique<TSyncManager>(Session);
}

void TExchangeExtension::InstallViewer(IExchExtCallback* callback) {
    if (ViewerStarted || callback == nullptr) return;
    win::HWND window = nullptr;
    com::Ptr<mapi::IMAPISession> session;
    com::Ptr<mapi::IAddrBook> book;
    if (com::Failed(callback->GetWindow(window)) ||
        com::Failed(callback->GetSession(session, book)))
        return;  // the next viewer install tries again
    try {
        CreateExplorerObjects();
    } catch (...) {
    }
    std::string storeEntryId;  // the wizard's result is not needed here
    RunSetupWizard(window, session.get(), false, storeEntryId);
    ViewerStarted = true;
}

void TExchangeExtension::CreateExplorerObjects() {
    const auto application = Application.ToDispatch();
    if (!application || !*application || Explorer) return;
    auto active = com::GetProperty(application->get(), "ActiveExplorer").Object();
    if (!active) return;
    Explorer = std::make_unique<TAddinExplorer>(active);
    Explorer->OnClose = [this](TOutlookExplorer&) { ExplorerClosed(); };

    active = com::GetProperty(application->get(), "ActiveExplorer").Object();
    if (auto oleWindow = active ? active.As<outlook::IOleWindow>() : nullptr) {
        win::HWND window = nullptr;
        if (com::Succeeded(oleWindow->GetWindow(&window)) && window != nullptr) {
            ExplorerWindow = window;
            if (ExplorerWindowHook == nullptr)
                ExplorerWindowHook =
                    win::SetWindowsHookEx(win::WH_CALLWNDPROC, ExplorerWindowHookProc, nullptr,
                                          win::GetCurrentThreadId());
        }
    }
    BuildToolbar(*this, Explorer->DefaultInterface());
}

void TExchangeExtension::ExplorerClosed() {
    // The button sinks go with the explorer object; it is destroyed inside its own event, which
    // the event dispatch allows.
    Explorer.reset();
}

// IExchExtCommands

com::HRESULT TExchangeExtension::InstallCommands(IExchExtCallback*, win::HWND, win::HMENU,
                                                 win::UINT*, outlook::TBENTRY*, win::UINT,
                                                 com::ULONG) {
    // The plug-in's commands live on its own command bar, not on the client's menus.
    try {
        CreateExplorerObjects();
    } catch (...) {
    }
    return com::S_OK;
}

com::HRESULT TExchangeExtension::DoCommand(IExchExtCallback* callback, win::UINT command) {
    try {
        if (command == FolderChangedCommand) ProcessFolderChange(callback);
    } catch (...) {
    }
    // The client handles every command as if the plug-in had not looked at it.
    return com::S_FALSE;
}

// IExchExtUserEvents

void TExchangeExtension::OnObjectChange(IExchExtCallback* callback) {
    // No MAPI work here: the change is complete only once the client's message loop delivers
    // the posted command to DoCommand.
    try {
        win::HWND window = nullptr;
        if (callback == nullptr || com::Failed(callback->GetWindow(window))) return;
        (void)win::PostMessage(window, win::WM_COMMAND, FolderChangedCommand, 0);
    } catch (...) {
    }
}

void TExchangeExtension::ProcessFolderChange(IExchExtCallback* callback) {
    if (callback == nullptr) return;
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIProp> object;
    if (com::Failed(callback->GetObject(store, object))) return;
    UpdateToolbarState(*this, store.get(), object.get());
    if (!object || !IsFolderObject(object.get())) return;
    const auto newFolder = object.As<mapi::IMAPIFolder>();
    if (!newFolder) return;

    const auto oldFolder = OpenCurrentFolder();
    if (oldFolder && SameEntry(Session.get(), oldFolder.get(), newFolder.get())) return;
    if (!SyncManager || !store || SyncManager->IsFolderQueued(store.get(), newFolder.get())) return;

    // The folder left is marked before the current pair moves on, and queued last.
    const auto oldStore = OpenCurrentStore();
    const bool leaving = oldFolder && oldStore && IsGroupWareStore(oldStore.get()) &&
                         (GetFolderSyncFlags(oldFolder.get(), oldStore.get()) & SYNC_ON_LEAVE) &&
                         !SyncManager->IsFolderQueued(oldStore.get(), oldFolder.get());

    SetCurrentStore(store.get());
    SetCurrentFolder(newFolder.get());

    if (const auto newStore = OpenCurrentStore();
        newStore && IsGroupWareStore(newStore.get()) &&
        (GetFolderSyncFlags(newFolder.get(), newStore.get()) & SYNC_ON_OPEN))
        SyncManager->QueueFolderSync(newStore.get(), newFolder.get(), false);
    if (leaving) SyncManager->QueueFolderSync(oldStore.get(), oldFolder.get(), false);
}

void TExchangeExtension::ShutdownSession() {
    // The folder shown at exit gets its leave-synchronisation, unless the exit pass of the sync
    // manager synchronises it anyway.
    if (SyncManager && !CurrentStoreId.empty()) {
        const auto store = OpenCurrentStore();
        const auto folder = OpenCurrentFolder();
        if (store && folder && IsGroupWareStore(store.get()) &&
            (GetFolderSyncFlags(folder.get(), store.get()) &
             (SYNC_ON_LEAVE | SYNC_ON_STARTUP_EXIT)) == SYNC_ON_LEAVE &&
            !SyncManager->IsFolderQueued(store.get(), folder.get()))
            SyncManager->QueueFolderSync(store.get(), folder.get(), false);
    }
    CurrentStoreId.clear();
    Unhook(ToolbarClickHook);
    Unhook(ExplorerWindowHook);
    SyncManager.reset();
    Explorer.reset();
}

// The explorer-window hook

win::LRESULT ExplorerWindowHookProc(int code, win::WPARAM wParam, win::LPARAM lParam) {
    const win::LRESULT result = win::CallNextHookEx(ExplorerWindowHook, code, wParam, lParam);
    try {
        const auto* message = reinterpret_cast<const win::CWPSTRUCT*>(lParam);
        TExchangeExtension* extension = ExchangeExtension();
        if (code != win::HC_ACTION || message == nullptr || extension == nullptr ||
            message->hwnd != extension->ExplorerWindow)
            return result;
        switch (message->message) {
            case win::WM_DESTROY:
                extension->ShutdownSession();
                break;
            case win::WM_CLOSE:
                if (extension->Explorer) SaveToolbarVisibility(*extension->Explorer);
                break;
            case win::WM_ACTIVATEAPP:
                extension->AppInactive = message->wParam == 0;
                break;
            case win::WM_PARENTNOTIFY:
                // A child of the explorer is destroyed while the client is inactive: the client
                // is going away without the explorer's own WM_DESTROY reaching us first.
                if (ToolbarClickHook != nullptr && extension->AppInactive &&
                    win::LOWORD(message->wParam) == win::WM_DESTROY)
                    extension->ShutdownSession();
                break;
            default:
                break;
        }
    } catch (...) {
    }
    return result;
}

}  // namespace fernlink
