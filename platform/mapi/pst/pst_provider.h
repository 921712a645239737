#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/com/ptr.h"
#include "platform/mapi/imsg_store.h"
#include "platform/mapi/mapi_uid.h"

namespace mapi::pst {

// PR_MDB_PROVIDER of personal-folders stores.
inline constexpr MAPIUID kPersonalFoldersProviderUid = {
    0x4E, 0x49, 0x54, 0x41, 0xF9, 0xBF, 0xB8, 0x01, 0x00, 0xAA, 0x00, 0x37, 0xD9, 0x6E, 0x00, 0x00};

// GetProps answers a PT_STRING8, PT_UNICODE or PT_BINARY value of more than this many bytes (two
// per UTF-16 character) with PT_ERROR and MAPI_E_NOT_ENOUGH_MEMORY in its slot, as real stores do
// somewhere between 16 and 32 KB: such values are read through OpenProperty(IID_IStream).
inline constexpr std::size_t kGetPropsValueLimit = 16 * 1024;

// Contents and hierarchy tables cut string columns to this many characters; restrictions and
// sorting still see the whole value.
inline constexpr std::size_t kTableStringChars = 255;

// Writes a new store file at `path` holding only its root folder, with PR_DISPLAY_NAME
// `display_name` (Windows-1252) on the store. MAPI_E_COLLISION when a file exists there; the
// folder of `path` must exist. On failure *error (when given) receives a text for the user.
[[nodiscard]] HRESULT CreateStore(const std::filesystem::path& path, std::string_view display_name,
                                  std::string* error = nullptr);

// Opens the store file at `path`. `flags`: MDB_WRITE or MAPI_BEST_ACCESS for a store that may be
// changed. `provider_uid` is the store's PR_MDB_PROVIDER and goes into its entry identifier.
// Failures, with a text for the user in *error: MAPI_E_NOT_FOUND (no such file),
// MAPI_E_CORRUPT_STORE (not a store, or damaged), MAPI_E_VERSION (made by a newer version). A
// file that is refused is left untouched.
[[nodiscard]] HRESULT OpenStore(const std::filesystem::path& path, ULONG flags,
                                const MAPIUID& provider_uid, com::Ptr<IMsgStore>& store,
                                std::string* error = nullptr);

}  // namespace mapi::pst
