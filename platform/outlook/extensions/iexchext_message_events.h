#pragma once

#include "platform/outlook/extensions/iexchext_callback.h"

namespace outlook {

// Reading, writing, name checking and submission of a message in a message context. Each call
// before an action answers S_OK when the extension did the work itself, S_FALSE to let the host
// go on.
class IExchExtMessageEvents : public com::IUnknown {
public:
    using Base = com::IUnknown;
    static constexpr com::IID iid{
        0x6E0B27D1, 0x0A05, 0x4F4B, {0x9C, 0x3E, 0x5A, 0x1F, 0x0E, 0x7D, 0x2B, 0x40}};

    [[nodiscard]] virtual HRESULT OnRead(IExchExtCallback* callback) = 0;
    [[nodiscard]] virtual HRESULT OnReadComplete(IExchExtCallback* callback, ULONG flags) = 0;
    [[nodiscard]] virtual HRESULT OnWrite(IExchExtCallback* callback) = 0;
    [[nodiscard]] virtual HRESULT OnWriteComplete(IExchExtCallback* callback, ULONG flags) = 0;
    [[nodiscard]] virtual HRESULT OnCheckNames(IExchExtCallback* callback) = 0;
    [[nodiscard]] virtual HRESULT OnCheckNamesComplete(IExchExtCallback* callback, ULONG flags) = 0;
    [[nodiscard]] virtual HRESULT OnSubmit(IExchExtCallback* callback) = 0;
    virtual void OnSubmitComplete(IExchExtCallback* callback, ULONG flags) = 0;
};

}  // namespace outlook
