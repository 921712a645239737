#pragma once

#include "platform/com/unknown.h"

namespace mapi {

// The session's address book. The plug-in only passes it on (to OpenTnefStreamEx), so the object
// offers nothing beyond its identity.
class IAddrBook : public com::IUnknown {
public:
    using Base = com::IUnknown;
    static constexpr com::IID iid{0x00020309, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
};

inline constexpr const com::IID& IID_IAddrBook = IAddrBook::iid;

}  // namespace mapi
