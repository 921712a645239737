#pragma once

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace com {

// The root of every interface. Interfaces form single-inheritance chains: each names its IID
// (`iid`) and its parent interface (`Base`, void for IUnknown), which is what QueryInterface walks.
class IUnknown {
public:
    using Base = void;
    static constexpr IID iid{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // On success stores an added reference to the interface `riid` in *object; E_NOINTERFACE and
    // nullptr when the object does not implement it.
    [[nodiscard]] virtual HRESULT QueryInterface(const IID& riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

}  // namespace com
