/*
 * Builds one property sheet window and fills it with the pages that extensions hand out, then
 * plays the sheet's buttons as notifications to those pages. The constructor asks each provider
 * for its page records, and AddPages turns each accepted record into a child window that gets
 * WM_INITDIALOG. Press turns Apply, OK and Cancel into WM_NOTIFY codes sent to every page in
 * order. Close destroys the windows and then gives each provider its records back through
 * FreePages. The sheet's window procedure tracks which pages report unsaved changes.
 */
#include "platform/outlook/extensions/property_sheet.h"

#include "platform/win/dialog_template.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace outlook {
namespace {

// The dialog window class, used for the sheet and for every page window.
constexpr const char* kDialogClass = "#32770";

}  // namespace

// The site's window is set before the callback is made, so an extension calling GetWindow inside
// GetPages already gets the sheet window.
PropertySheet::PropertySheet(ExtensionHost& host, ULONG kind, std::shared_ptr<CallbackSite> site,
                             std::string caption)
    : host_(host), kind_(kind) {
    win::WindowSpec spec;
    spec.class_name = kDialogClass;
    spec.text = std::move(caption);
    spec.rect = {0, 0, 360, 460};
    // wParam of PSM_CHANGED and PSM_UNCHANGED is the page window, so changed_ holds each changed
    // page once; a page sending PSM_CHANGED twice still needs only one PSM_UNCHANGED.
    spec.proc = [this](win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                       win::LPARAM lParam) -> win::LRESULT {
        if (message == win::PSM_CHANGED) {
            changed_.insert(reinterpret_cast<win::HWND>(wParam));
            return 0;
        }
        if (message == win::PSM_UNCHANGED) {
            changed_.erase(reinterpret_cast<win::HWND>(wParam));
            return 0;
        }
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    };
    window_ = win::CreateWindow(std::move(spec));
    site->window = window_;
    callback_ = MakeExtensionCallback(std::move(site));
    open_ = true;
    // A provider that offers no pages, or whose GetPages does not return S_OK, is dropped and
    // never gets FreePages.
    for (const auto& entry : host_.InstalledIn(EECONTEXT_PROPERTYSHEETS)) {
        if (!entry.property_sheets) continue;
        auto provider = std::make_unique<Provider>();
        provider->name = entry.name;
        provider->sheets = entry.property_sheets;
        const ULONG most = provider->sheets->GetMaxPageCount(kind_);
        if (most == 0) continue;
        provider->pages.resize(most);
        ULONG count = 0;
        if (provider->sheets->GetPages(callback_.get(), kind_, provider->pages.data(), &count) !=
            com::S_OK) {
            continue;
        }
        // A count above the announced maximum is capped: for a maximum of 3 and *count 5, three
        // records are kept; for *count 1, only one.
        provider->pages.resize(std::min(count, most));
        AddPages(*provider);
        providers_.push_back(std::move(provider));
    }
}

// Cancelling sends PSN_RESET and releases the pages; after OK or Cancel open_ is false and nothing
// more is sent.
PropertySheet::~PropertySheet() {
    if (open_) Press(SheetButton::Cancel);
}

void PropertySheet::AddPages(Provider& provider) {
    for (const auto& page : provider.pages) {
        // Only the two known record sizes are read; any other record is skipped, but it still goes
        // back to its provider in FreePages.
        if (page.dwSize != PROPSHEETPAGE_V1_SIZE && page.dwSize != sizeof(PROPSHEETPAGE)) {
            host_.Log("extension " + provider.name + ": page record of unknown size " +
                      std::to_string(page.dwSize) + " skipped");
            continue;
        }
        auto dialog = win::FindDialogTemplate(page.hInstance, page.pszTemplate);
        if (!dialog || page.pfnDlgProc == nullptr) {
            host_.Log("extension " + provider.name +
                      ": page without a dialog template or procedure skipped");
            continue;
        }
        // A heap copy keeps the pointer sent with WM_INITDIALOG valid for the sheet's lifetime,
        // even as page_records_ grows.
        auto record = std::make_unique<PROPSHEETPAGE>(page);
        const win::RECT size = win::MapDialogRect(dialog->rect);
        win::WindowSpec spec;
        spec.class_name = kDialogClass;
        spec.text = dialog->caption;
        spec.parent = window_;
        spec.rect = {0, 0, size.right - size.left, size.bottom - size.top};
        // The id is the page's index in pages_, because it is taken before the push below.
        spec.id = static_cast<int>(pages_.size());
        const DLGPROC procedure = page.pfnDlgProc;
        spec.proc = [procedure](win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                win::LPARAM lParam) -> win::LRESULT {
            return procedure(hwnd, message, wParam, lParam);
        };
        win::HWND hwnd = win::CreateWindow(std::move(spec));
        // A title given as an integer resource id, or without PSP_USETITLE, falls back to the
        // template's caption.
        const bool titled = (page.dwFlags & PSP_USETITLE) != 0 && page.pszTitle != nullptr &&
                            !win::IS_INTRESOURCE(page.pszTitle);
        pages_.push_back(Page{provider.name, titled ? page.pszTitle : dialog->caption, hwnd});
        win::SendMessage(hwnd, win::WM_INITDIALOG, 0, reinterpret_cast<win::LPARAM>(record.get()));
        page_records_.push_back(std::move(record));
    }
}

// The PSHNOTIFY lives on the stack; this works because SendMessage returns only after the page has
// handled the message.
void PropertySheet::Notify(win::UINT code, win::LPARAM lParam) {
    for (const auto& page : pages_) {
        win::PSHNOTIFY notify;
        notify.hdr.hwndFrom = window_;
        notify.hdr.idFrom = 0;
        notify.hdr.code = code;
        notify.lParam = lParam;
        win::SendMessage(page.window, win::WM_NOTIFY, 0, reinterpret_cast<win::LPARAM>(&notify));
    }
}

bool PropertySheet::Press(SheetButton button) {
    if (!open_) return false;
    switch (button) {
        case SheetButton::Apply:
            // Apply is refused while no page has reported a change; after it runs, every page
            // counts as unchanged.
            if (!ApplyEnabled()) return false;
            Notify(win::PSN_APPLY, win::FALSE);
            changed_.clear();
            return true;
        case SheetButton::Ok:
            Notify(win::PSN_KILLACTIVE, 0);
            Notify(win::PSN_APPLY, win::TRUE);
            Close();
            return true;
        case SheetButton::Cancel:
            Notify(win::PSN_RESET, 0);
            Close();
            return true;
    }
    return false;
}

// open_ is cleared first, so the destructor does not cancel a sheet that is already closed.
void PropertySheet::Close() {
    open_ = false;
    changed_.clear();
    win::DestroyWindow(window_);  // the pages get their WM_DESTROY
    // FreePages gets the kept records with their kept count, after the page windows are gone.
    for (auto& provider : providers_) {
        provider->sheets->FreePages(provider->pages.data(), kind_,
                                    static_cast<ULONG>(provider->pages.size()));
    }
    providers_.clear();
}

}  // namespace outlook
