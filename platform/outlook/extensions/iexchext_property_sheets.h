#pragma once

#include "platform/outlook/extensions/iexchext_callback.h"
#include "platform/win/window_types.h"

namespace outlook {

// A page's dialog procedure: TRUE when it handled the message.
using DLGPROC = win::INT_PTR (*)(win::HWND, win::UINT, win::WPARAM, win::LPARAM);

// Page flags.
inline constexpr win::DWORD PSP_DEFAULT = 0x0000;
inline constexpr win::DWORD PSP_USETITLE = 0x0008;

// The size the first version of the page record had on the 32-bit platform; what extensions
// written for it put in dwSize. The host accepts it and sizeof(PROPSHEETPAGE).
inline constexpr win::DWORD PROPSHEETPAGE_V1_SIZE = 40;

// One page an extension adds to a property sheet: a dialog template of its module and the
// procedure that runs the page.
struct PROPSHEETPAGE {
    win::DWORD dwSize = 0;
    win::DWORD dwFlags = 0;
    win::HINSTANCE hInstance = nullptr;
    const char* pszTemplate = nullptr;  // MAKEINTRESOURCE(id)
    win::HICON hIcon = nullptr;
    const char* pszTitle = nullptr;  // used with PSP_USETITLE; else the template's caption
    DLGPROC pfnDlgProc = nullptr;
    win::LPARAM lParam = 0;
    void* pfnCallback = nullptr;
    win::UINT* pcRefParent = nullptr;
};

// Pages an extension adds to the host's property sheets. For each sheet the host calls
// GetMaxPageCount, then GetPages with room for that many pages, and after the sheet has closed
// FreePages.
class IExchExtPropertySheets : public com::IUnknown {
public:
    using Base = com::IUnknown;
    static constexpr com::IID iid{
        0x6E0B27D1, 0x0A06, 0x4F4B, {0x9C, 0x3E, 0x5A, 0x1F, 0x0E, 0x7D, 0x2B, 0x40}};

    // How many pages the extension may add to a sheet of kind `flags` (EEPS_*).
    virtual ULONG GetMaxPageCount(ULONG flags) = 0;
    // Fills up to the announced number of entries of `pages` and sets *count.
    [[nodiscard]] virtual HRESULT GetPages(IExchExtCallback* callback, ULONG flags,
                                           PROPSHEETPAGE* pages, ULONG* count) = 0;
    virtual void FreePages(PROPSHEETPAGE* pages, ULONG flags, ULONG count) = 0;
};

}  // namespace outlook
