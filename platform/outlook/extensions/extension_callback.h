#pragma once

#include <memory>

#include "platform/com/ptr.h"
#include "platform/outlook/extensions/iexchext_callback.h"

namespace outlook {

// What a context's callback answers. The host keeps the site and changes it as the context
// changes (the explorer shows another folder); the callback reads it on every call.
struct CallbackSite {
    com::Ptr<mapi::IMAPISession> session;
    com::Ptr<mapi::IAddrBook> address_book;
    win::HWND window = nullptr;
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIProp> object;
    // The host's Application object (answers IDispatch and _Application); empty without one.
    com::Ptr<com::IUnknown> application;
    ULONG version = 0x000B0000;  // 11.0
};

// A callback (IExchExtCallback, and IOutlookExtCallback through QueryInterface) over `site`.
com::Ptr<IExchExtCallback> MakeExtensionCallback(std::shared_ptr<CallbackSite> site);

}  // namespace outlook
