#pragma once

#include "platform/com/ptr.h"
#include "platform/mapi/imapi_prop.h"
#include "platform/mapi/imsg_store.h"
#include "platform/mapi/session/iaddr_book.h"
#include "platform/mapi/session/imapi_session.h"
#include "platform/win/window_types.h"

namespace outlook {

using com::HRESULT;
using com::ULONG;

// What the host offers an extension in one context: its window, the MAPI session and the object
// the context is about. Every call fails (E_FAIL) when the context has no such thing.
class IExchExtCallback : public com::IUnknown {
public:
    using Base = com::IUnknown;
    static constexpr com::IID iid{
        0x6E0B27D1, 0x0A01, 0x4F4B, {0x9C, 0x3E, 0x5A, 0x1F, 0x0E, 0x7D, 0x2B, 0x40}};

    // The version of the host (high word major, low word minor) for `flags` 0.
    [[nodiscard]] virtual HRESULT GetVersion(ULONG& version, ULONG flags) = 0;
    // The context's top-level window (the explorer, a property sheet).
    [[nodiscard]] virtual HRESULT GetWindow(win::HWND& window) = 0;
    // The profile's session and its address book.
    [[nodiscard]] virtual HRESULT GetSession(com::Ptr<mapi::IMAPISession>& session,
                                             com::Ptr<mapi::IAddrBook>& address_book) = 0;
    // The store and the object (a folder, a message, the store itself) the context is about.
    [[nodiscard]] virtual HRESULT GetObject(com::Ptr<mapi::IMsgStore>& store,
                                            com::Ptr<mapi::IMAPIProp>& object) = 0;
};

// The host's application object, reached from a callback through QueryInterface.
class IOutlookExtCallback : public com::IUnknown {
public:
    using Base = com::IUnknown;
    static constexpr com::IID iid{
        0x0006720D, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

    // The host's Application object; it answers IDispatch and the `_Application` interface.
    [[nodiscard]] virtual HRESULT GetObject(com::Ptr<com::IUnknown>& object) = 0;
};

// The interface identifier of Outlook's `_Application` automation interface.
inline constexpr com::IID IID__Application{
    0x00063001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

}  // namespace outlook
