#pragma once

#include <optional>
#include <string_view>

#include "platform/mapi/mapi_uid.h"

namespace mapi::session {

// The kinds of message service a profile can hold, each with the PR_MDB_PROVIDER of its store.
// "MSPST MS" and "INTERSTOR" are personal folders; "FLOTHER MS" keeps its store in the same kind
// of file under another provider UID, for code that must tell personal folders from other stores.
inline constexpr std::string_view kPersonalFoldersService = "MSPST MS";
inline constexpr std::string_view kInterstorService = "INTERSTOR";
inline constexpr std::string_view kOtherStoreService = "FLOTHER MS";

inline constexpr MAPIUID kOtherStoreProviderUid = {0x8C, 0x2E, 0x51, 0x07, 0x3D, 0xA4, 0x4B, 0x6F,
                                                   0x9E, 0x12, 0x60, 0xC5, 0x7B, 0x0D, 0x33, 0xF1};

// PR_MDB_PROVIDER of the stores of service kind `name`; nullopt for an unknown kind.
std::optional<MAPIUID> StoreProviderOf(std::string_view service_name);

}  // namespace mapi::session
