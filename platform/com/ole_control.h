#pragma once

#include <cstdint>

#include "platform/com/unknown.h"
#include "platform/win/window_types.h"

// What a container asks of a control to show it in place inside one of its windows: the part of
// the OLE embedding interfaces a page host needs. Method sets are cut to that; the IIDs are the
// public ones.
namespace com {

// Verbs of DoVerb.
inline constexpr std::int32_t OLEIVERB_SHOW = -1;
inline constexpr std::int32_t OLEIVERB_HIDE = -3;
inline constexpr std::int32_t OLEIVERB_INPLACEACTIVATE = -5;

inline constexpr std::uint32_t DVASPECT_CONTENT = 1;
inline constexpr std::uint32_t OLECLOSE_NOSAVE = 1;

namespace codes {
inline constexpr HRESULT OLEOBJ_E_NOVERBS = Code(0x80040180u);
inline constexpr HRESULT OLEOBJ_S_INVALIDVERB = Code(0x00040181u);
inline constexpr HRESULT OLE_E_NOT_INPLACEACTIVE = Code(0x80040010u);
}  // namespace codes

class IOleObject : public IUnknown {
public:
    using Base = IUnknown;
    static constexpr IID iid{0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // OLEIVERB_SHOW and OLEIVERB_INPLACEACTIVATE make the control's window a child of `parent` at
    // `position` (the parent's client coordinates) and show it; OLEIVERB_HIDE hides it.
    // OLEOBJ_S_INVALIDVERB for any other verb.
    [[nodiscard]] virtual HRESULT DoVerb(std::int32_t verb, win::HWND parent,
                                         const win::RECT& position) = 0;
    // Deactivates and lets the control's window go; the object lives on while referenced.
    [[nodiscard]] virtual HRESULT Close(std::uint32_t saveOption) = 0;
    // The OLEMISC flags of `aspect`.
    [[nodiscard]] virtual HRESULT GetMiscStatus(std::uint32_t aspect, std::uint32_t* status) = 0;
};

class IOleInPlaceObject : public IUnknown {
public:
    using Base = IUnknown;
    static constexpr IID iid{0x00000113, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // The control's window while it is active in place; OLE_E_NOT_INPLACEACTIVE otherwise.
    [[nodiscard]] virtual HRESULT GetWindow(win::HWND* window) = 0;
    [[nodiscard]] virtual HRESULT InPlaceDeactivate() = 0;
    // Moves the window to `position` (the container's client coordinates).
    [[nodiscard]] virtual HRESULT SetObjectRects(const win::RECT& position,
                                                 const win::RECT& clip) = 0;
};

}  // namespace com
