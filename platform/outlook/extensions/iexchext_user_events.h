#pragma once

#include "platform/outlook/extensions/iexchext_callback.h"

namespace outlook {

// What the user does in a window: the selection changed, or the shown object (a folder switch).
class IExchExtUserEvents : public com::IUnknown {
public:
    using Base = com::IUnknown;
    static constexpr com::IID iid{
        0x6E0B27D1, 0x0A04, 0x4F4B, {0x9C, 0x3E, 0x5A, 0x1F, 0x0E, 0x7D, 0x2B, 0x40}};

    virtual void OnSelectionChange(IExchExtCallback* callback) = 0;
    virtual void OnObjectChange(IExchExtCallback* callback) = 0;
};

}  // namespace outlook
