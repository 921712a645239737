#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/outlook/extensions/extension_callback.h"
#include "platform/outlook/extensions/extension_host.h"

namespace outlook {

enum class SheetButton { Ok, Apply, Cancel };

// A property sheet of the host with the pages extensions add to it. Opening the sheet asks every
// extension installed in the property-sheet context for its pages (GetMaxPageCount, GetPages),
// creates each page window (class "#32770", text and size from the page's dialog template) as a
// child of the sheet window and sends it WM_INITDIALOG with its PROPSHEETPAGE in lParam. Apply is
// enabled once a page sends PSM_CHANGED to the sheet. Apply and OK send PSN_APPLY to every page
// (OK first PSN_KILLACTIVE, then PSN_APPLY with lParam TRUE); Cancel sends PSN_RESET. OK and Cancel
// then destroy the sheet, which sends WM_DESTROY to the pages, and call FreePages on every
// extension that gave pages.
class PropertySheet {
public:
    struct Page {
        std::string extension;
        std::string title;
        win::HWND window = nullptr;
    };

    // `kind` is the EEPS_* value; the callback handed to GetPages answers from `site`: its
    // object is the sheet's object and its window becomes the sheet's window.
    PropertySheet(ExtensionHost& host, ULONG kind, std::shared_ptr<CallbackSite> site,
                  std::string caption);
    ~PropertySheet();  // a sheet still open is cancelled
    PropertySheet(const PropertySheet&) = delete;
    PropertySheet& operator=(const PropertySheet&) = delete;

    const std::vector<Page>& Pages() const { return pages_; }
    win::HWND window() const { return window_; }
    bool IsOpen() const { return open_; }
    bool ApplyEnabled() const { return !changed_.empty(); }

    // Presses a button of an open sheet; false when the sheet is closed or Apply is disabled.
    bool Press(SheetButton button);

private:
    struct Provider {
        std::string name;
        com::Ptr<IExchExtPropertySheets> sheets;
        std::vector<PROPSHEETPAGE> pages;
    };

    void AddPages(Provider& provider);
    void Notify(win::UINT code, win::LPARAM lParam);
    void Close();

    ExtensionHost& host_;
    ULONG kind_;
    com::Ptr<IExchExtCallback> callback_;
    win::HWND window_ = nullptr;
    bool open_ = false;
    std::vector<std::unique_ptr<Provider>> providers_;
    std::vector<std::unique_ptr<PROPSHEETPAGE>> page_records_;  // what WM_INITDIALOG points at
    std::vector<Page> pages_;
    std::set<win::HWND> changed_;
};

}  // namespace outlook
