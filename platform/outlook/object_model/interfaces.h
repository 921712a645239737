#pragma once

#include "platform/com/dispatch.h"

namespace win {
struct HWND__;
}

// The interface identities the plug-in queries for on the object model's objects. They carry no
// methods of their own: every member is reached by name through IDispatch.
namespace outlook {

using com::HRESULT;
using com::ULONG;

using HWND = win::HWND__*;

class _Application : public com::IDispatch {
public:
    using Base = com::IDispatch;
    static constexpr com::IID iid{0x00063001, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
};

class _Explorer : public com::IDispatch {
public:
    using Base = com::IDispatch;
    static constexpr com::IID iid{0x00063003, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
};

class _CommandBarButton : public com::IDispatch {
public:
    using Base = com::IDispatch;
    static constexpr com::IID iid{0x000C030E, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
};

// The window behind an object that has one (the explorer).
class IOleWindow : public com::IUnknown {
public:
    using Base = com::IUnknown;
    static constexpr com::IID iid{0x00000114, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // E_FAIL when the object has no window (yet, or any more).
    [[nodiscard]] virtual com::HRESULT GetWindow(HWND* window) = 0;
};

// Class identities of the objects whose events a client connects to.
inline constexpr com::CLSID CLSID_Explorer{0x00063050, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr com::CLSID CLSID_CommandBarButton{
    0x55F88891, 0x7708, 0x11D1, {0xAC, 0xEB, 0x00, 0x60, 0x08, 0x96, 0x1D, 0xA5}};

// Outgoing (event) interfaces and their DISPIDs. Event parameters come in declaration order.
inline constexpr com::IID DIID_ExplorerEvents{0x0006304F, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr com::DISPID DISPID_ExplorerActivate = 0xF001;
inline constexpr com::DISPID DISPID_ExplorerFolderSwitch = 0xF002;        // ()
inline constexpr com::DISPID DISPID_ExplorerBeforeFolderSwitch = 0xF003;  // (folder, cancel)
inline constexpr com::DISPID DISPID_ExplorerViewSwitch = 0xF004;
inline constexpr com::DISPID DISPID_ExplorerBeforeViewSwitch = 0xF005;  // (view, cancel)
inline constexpr com::DISPID DISPID_ExplorerDeactivate = 0xF006;
inline constexpr com::DISPID DISPID_ExplorerSelectionChange = 0xF007;
inline constexpr com::DISPID DISPID_ExplorerClose = 0xF008;

inline constexpr com::IID DIID_CommandBarButtonEvents{
    0x000C0351, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr com::DISPID DISPID_CommandBarButtonClick = 1;  // (button, cancelDefault)

// Values of the object model's enumerations that the host and its clients use.
inline constexpr std::int32_t msoControlButton = 1;
inline constexpr std::int32_t msoButtonIcon = 1;
inline constexpr std::int32_t msoButtonCaption = 2;
inline constexpr std::int32_t msoButtonIconAndCaption = 3;
inline constexpr std::int32_t msoBarLeft = 0;
inline constexpr std::int32_t msoBarTop = 1;
inline constexpr std::int32_t olFree = 0;
inline constexpr std::int32_t olTentative = 1;
inline constexpr std::int32_t olBusy = 2;
inline constexpr std::int32_t olOutOfOffice = 3;

}  // namespace outlook
