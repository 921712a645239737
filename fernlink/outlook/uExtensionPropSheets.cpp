// The plug-in's pages in the client's property sheets: the folder options of a GroupWare folder,
// the mailbox page of a GroupWare store and the mailbox management page of Tools | Options.

#include <map>

#include "fernlink/outlook/uExtension.h"
#include "fernlink/outlook/uExtensionCommands.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncFolderClass.h"
#include "fernlink/ui/uConfigPages.h"
#include "platform/outlook/extensions/ee_values.h"
#include "platform/win/dialog_template.h"
#include "platform/win/gui/window_bridge.h"
#include "platform/win/messages.h"
#include "platform/win/module_path.h"

namespace fernlink {

namespace {

// Resource ids of the three page templates; GetPages names them with MAKEINTRESOURCE, so each id
// must match a key registered in kPageTemplates.
constexpr int kFolderTemplate = 101;
constexpr int kStoreTemplate = 102;
constexpr int kToolsOptionsTemplate = 103;

// Empty page templates: the sheet's tab takes their caption, the form fills them.
win::DialogTemplate PageTemplate(std::string caption, std::int32_t height) {
    win::DialogTemplate page;
    page.style =
        win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME | win::DS_SETFONT;
    page.caption = std::move(caption);
    page.rect = {0, 0, 210, height};
    return page;
}

// Declared ahead because its address stands for this module, both in the template registration and
// in the hInstance that GetPages hands the sheet.
win::INT_PTR StorePageProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);

// Keyed by the same function address that GetPages turns into hInstance, so the templates and the
// module the sheet is given refer to one module.
const win::DialogTemplateRegistration kPageTemplates(
    reinterpret_cast<const void*>(&StorePageProc),
    {{kFolderTemplate, PageTemplate("Corvane GroupWare Folder", 260)},
     {kStoreTemplate, PageTemplate("Corvane GroupWare Mailbox", 175)},
     {kToolsOptionsTemplate, PageTemplate("Corvane GroupWare", 175)}});

using TPageField = QPointer<TPropPage> TExchangeExtension::*;
using TPageMaker = std::unique_ptr<TPropPage> (*)(TExchangeExtension&);

// Reads the store that GetPages set as target; with no factory, or a factory that returns null, an
// empty TPropPage is made so WM_INITDIALOG always has a form to place.
std::unique_ptr<TPropPage> MakeStorePage(TExchangeExtension& extension) {
    const auto factory = StoreOptionsPageFactory();
    const auto store = extension.OpenTargetStore();
    auto page = factory ? factory(store.get()) : nullptr;
    // Until the store options page is part of the plug-in the tab stays empty.
    return page ? std::move(page) : std::make_unique<TPropPage>();
}

// SyncManager.get() is null when InstallSession made no sync manager, so the folder page receives
// that null as it is.
std::unique_ptr<TPropPage> MakeFolderPage(TExchangeExtension& extension) {
    return CreateFolderOptionsPage({extension.OpenTargetFolder(), extension.OpenTargetStore(),
                                    extension.SyncManager.get(), StoreOptionsPageFactory()});
}

std::unique_ptr<TPropPage> MakeToolsOptionsPage(TExchangeExtension& extension) {
    return CreateToolsOptionsPage(extension.Session, StoreOptionsPageFactory());
}

// Runs before a new page is made and again on WM_DESTROY, so the field never keeps a page from an
// earlier sheet; the QPointer turns null once its widget is deleted, which prevents a double
// delete.
void FreePage(TExchangeExtension& extension, TPageField field) {
    QPointer<TPropPage>& page = extension.*field;
    delete page.data();  // null when the page window's widget took it along already
    page = nullptr;
}

// The body of the three page procedures. `refreshToolbar`: closing the page may have changed
// what the current store is, so the toolbar's states are read again.
win::INT_PTR PageProc(win::HWND window, win::UINT message, win::LPARAM lParam, TPageField field,
                      TPageMaker make, bool refreshToolbar) {
    try {
        TExchangeExtension* extension = ExchangeExtension();
        if (extension == nullptr) return 0;
        switch (message) {
            case win::WM_INITDIALOG: {
                // For a property sheet page lParam carries the page description; zero leaves the
                // dialog without a form.
                if (lParam == 0) return 0;
                FreePage(*extension, field);
                auto page = make(*extension);
                // The form becomes a child of the page window's widget at its top left, and
                // PageWindow records the page's window handle.
                page->setParent(win::gui::WidgetFor(window));
                page->move(0, 0);
                page->PageWindow = window;
                page->setVisible(true);
                // From here on, the widget owns the form and the field only watches it; returning
                // 1 lets the dialog manager set the default focus.
                extension->*field = page.release();  // owned by the page window's widget
                return 1;
            }
            case win::WM_NOTIFY: {
                const auto* header = reinterpret_cast<const win::NMHDR*>(lParam);
                // PSN_APPLY comes when the user confirms the sheet; the form saves its settings
                // through Apply, and a field that is already null skips the call.
                if (header != nullptr && header->code == win::PSN_APPLY && (extension->*field))
                    (extension->*field)->Apply();
                return 0;  // the page accepts the apply
            }
            case win::WM_DESTROY:
                FreePage(*extension, field);
                if (refreshToolbar) UpdateToolbarState(*extension);
                return 0;
            default:
                return 0;
        }
    } catch (...) {
        // No exception crosses into the dialog manager; 0 reports the message as unhandled.
        return 0;
    }
}

// One procedure per page kind, because the dialog procedure signature cannot carry the field and
// the maker; GetPages picks the procedure together with the template.
win::INT_PTR StorePageProc(win::HWND window, win::UINT message, win::WPARAM, win::LPARAM lParam) {
    return PageProc(window, message, lParam, &TExchangeExtension::StorePage, MakeStorePage, true);
}

win::INT_PTR FolderPageProc(win::HWND window, win::UINT message, win::WPARAM, win::LPARAM lParam) {
    return PageProc(window, message, lParam, &TExchangeExtension::FolderPage, MakeFolderPage,
                    false);
}

win::INT_PTR ToolsOptionsPageProc(win::HWND window, win::UINT message, win::WPARAM,
                                  win::LPARAM lParam) {
    return PageProc(window, message, lParam, &TExchangeExtension::ToolsOptionsPage,
                    MakeToolsOptionsPage, true);
}

// Exact comparison: only these three single kinds get a page, and any other flag value gets none.
bool IsPageKind(com::ULONG flags) {
    return flags == outlook::EEPS_FOLDER || flags == outlook::EEPS_STORE ||
           flags == outlook::EEPS_TOOLSOPTIONS;
}

}  // namespace

// At most one page, and none while an offered page has not yet been released by FreePages; for
// example, a second sheet opened after the store page was offered gets 0.
com::ULONG TExchangeExtension::GetMaxPageCount(com::ULONG flags) {
    return !PagesInUse && IsPageKind(flags) ? 1 : 0;
}

com::HRESULT TExchangeExtension::GetPages(IExchExtCallback* callback, com::ULONG flags,
                                          outlook::PROPSHEETPAGE* pages, com::ULONG* count) {
    try {
        // Cleared first so that every early return reports no page.
        if (count != nullptr) *count = 0;
        if (PagesInUse || !IsPageKind(flags) || pages == nullptr || count == nullptr)
            return com::S_FALSE;
        // Only pages[0] is filled, matching the single page that GetMaxPageCount allows.
        outlook::PROPSHEETPAGE& page = pages[0];
        page = outlook::PROPSHEETPAGE{};
        page.dwSize = outlook::PROPSHEETPAGE_V1_SIZE;
        page.dwFlags = outlook::PSP_DEFAULT;
        page.hInstance = win::ModuleHandleOf(reinterpret_cast<const void*>(&StorePageProc));
        // Sets the procedure and template, reports one page and blocks further offers until
        // FreePages; paths that return S_OK without calling offer leave *count at 0.
        auto offer = [&](outlook::DLGPROC procedure, int dialogTemplate) {
            page.pfnDlgProc = procedure;
            page.pszTemplate = win::MAKEINTRESOURCE(static_cast<win::WORD>(dialogTemplate));
            *count = 1;
            PagesInUse = true;
        };
        // The Tools | Options page needs no store, so it is offered before the callback is asked
        // for an object.
        if (flags == outlook::EEPS_TOOLSOPTIONS) {
            offer(ToolsOptionsPageProc, kToolsOptionsTemplate);
            return com::S_OK;
        }
        com::Ptr<mapi::IMsgStore> store;
        com::Ptr<mapi::IMAPIProp> object;
        // A sheet for a store that is not a GroupWare store gets S_OK with no page.
        if (callback == nullptr || com::Failed(callback->GetObject(store, object)) || !store ||
            !IsGroupWareStore(store.get()))
            return com::S_OK;
        if (flags == outlook::EEPS_STORE) {
            // The target store and folder are set before the page exists; the page makers read
            // them back in WM_INITDIALOG through OpenTargetStore and OpenTargetFolder.
            SetTargetStore(store.get());
            SetTargetFolder(object.get());
            offer(StorePageProc, kStoreTemplate);
        } else {
            const auto folder = object ? object.As<mapi::IMAPIFolder>() : nullptr;
            // Only folders that IsMailFolder rejects get the folder options page.
            if (!folder || IsMailFolder(folder.get())) return com::S_OK;
            SetTargetStore(store.get());
            SetTargetFolder(folder.get());
            offer(FolderPageProc, kFolderTemplate);
        }
        return com::S_OK;
    } catch (...) {
        // *count keeps whatever it held when the error occurred.
        return com::S_OK;
    }
}

// Clearing PagesInUse lets GetMaxPageCount and GetPages offer a page to the next sheet.
void TExchangeExtension::FreePages(outlook::PROPSHEETPAGE*, com::ULONG, com::ULONG) {
    // The forms go with their page windows.
    PagesInUse = false;
}

}  // namespace fernlink
