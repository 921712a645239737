#pragma once

#include <array>
#include <cstdint>

#include "platform/mapi/prop_value.h"

namespace mapi {

// The 16-byte identifiers MAPI gives providers, services and stores.
using MAPIUID = std::array<std::uint8_t, 16>;

// A fresh random identifier.
MAPIUID NewMapiUid();

inline Binary ToBinary(const MAPIUID& uid) {
    return Binary(uid.begin(), uid.end());
}

}  // namespace mapi
