#pragma once

#include "platform/outlook/extensions/iexchext_callback.h"
#include "platform/win/window_types.h"

namespace outlook {

// One toolbar of the host that an extension may add buttons to.
struct TBENTRY {
    win::HWND hwnd = nullptr;
    ULONG tbid = 0;
    ULONG ulFlags = 0;
    win::UINT itbbBase = 0;
};

// A toolbar button description.
struct TBBUTTON {
    int iBitmap = 0;
    int idCommand = 0;
    unsigned char fsState = 0;
    unsigned char fsStyle = 0;
    std::intptr_t dwData = 0;
    std::intptr_t iString = 0;
};

// Menu and toolbar commands of an extension, in a window's context.
class IExchExtCommands : public com::IUnknown {
public:
    using Base = com::IUnknown;
    static constexpr com::IID iid{
        0x6E0B27D1, 0x0A03, 0x4F4B, {0x9C, 0x3E, 0x5A, 0x1F, 0x0E, 0x7D, 0x2B, 0x40}};

    // The window's menus and toolbars are ready: the extension may add commands, numbered from
    // *command_base on, and moves *command_base past the numbers it used.
    [[nodiscard]] virtual HRESULT InstallCommands(IExchExtCallback* callback, win::HWND window,
                                                  win::HMENU menu, win::UINT* command_base,
                                                  TBENTRY* toolbars, win::UINT toolbar_count,
                                                  ULONG flags) = 0;
    virtual void InitMenu(IExchExtCallback* callback) = 0;
    // A command of the window: S_OK when the extension carried it out, S_FALSE to leave it to
    // the host or other extensions.
    [[nodiscard]] virtual HRESULT DoCommand(IExchExtCallback* callback, win::UINT command) = 0;
    [[nodiscard]] virtual HRESULT Help(IExchExtCallback* callback, win::UINT command) = 0;
    [[nodiscard]] virtual HRESULT QueryHelpText(win::UINT command, ULONG flags, char* text,
                                                win::UINT size) = 0;
    [[nodiscard]] virtual HRESULT QueryButtonInfo(ULONG toolbar, win::UINT button, TBBUTTON* info,
                                                  char* description, win::UINT size,
                                                  ULONG flags) = 0;
    [[nodiscard]] virtual HRESULT ResetToolbar(ULONG toolbar, ULONG flags) = 0;
};

}  // namespace outlook
