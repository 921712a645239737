#pragma once

#include "platform/outlook/extensions/iexchext_callback.h"

namespace outlook {

// The extension object a library's entry point returns.
class IExchExt : public com::IUnknown {
public:
    using Base = com::IUnknown;
    static constexpr com::IID iid{
        0x6E0B27D1, 0x0A02, 0x4F4B, {0x9C, 0x3E, 0x5A, 0x1F, 0x0E, 0x7D, 0x2B, 0x40}};

    // Offers the extension context `context` (EECONTEXT_*): S_OK to take part in it, S_FALSE (or a
    // failure) to stay out of it.
    [[nodiscard]] virtual HRESULT Install(IExchExtCallback* callback, ULONG context,
                                          ULONG flags) = 0;
};

// The entry point of an extension library: returns an extension object with one reference that
// the caller owns, or nullptr.
using ExtensionEntryPoint = IExchExt* (*)();

}  // namespace outlook
