#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/mapi/mapi_uid.h"
#include "platform/mapi/session/imapi_session.h"

// The personal-folders stores (PST files) of the user's profile.
namespace fernlink {

// PR_MDB_PROVIDER of a personal-folders store.
inline constexpr mapi::MAPIUID MSPST_UID_PROVIDER = {
    0x4E, 0x49, 0x54, 0x41, 0xF9, 0xBF, 0xB8, 0x01, 0x00, 0xAA, 0x00, 0x37, 0xD9, 0x6E, 0x00, 0x00};

// Profile service names of personal folders; a new service is shown as "Personal Folders".
inline constexpr std::string_view PST_SERVICE_NAME = "MSPST MS";
inline constexpr std::string_view PST_SERVICE_NAME_INTERSTOR = "INTERSTOR";
inline constexpr std::string_view PST_SERVICE_DISPLAY_NAME = "Personal Folders";

// Kinds of stores ListPSTStores lists (bits, combined with |).
inline constexpr unsigned PST_KIND_MAPPED = 1;
inline constexpr unsigned PST_KIND_UNMAPPED = 2;

// One store of the profile: its entry identifier (the bytes of the MAPI value) and display name.
struct TPSTStore {
    std::string EntryID;
    std::string DisplayName;
    friend bool operator==(const TPSTStore&, const TPSTStore&) = default;
};
using TPSTStoreList = std::vector<TPSTStore>;

// Appends the profile's personal-folders stores of the wanted kinds (PST_KIND_MAPPED: GroupWare
// mailboxes; PST_KIND_UNMAPPED: the others), in the order of the store table. A store that cannot
// be opened, or that its root folder marks as hidden (the named property 0xA000 of
// {29F3AB56-554D-11D0-A97C-00A0C911F50A} nonzero), is skipped. Fails only when the store table
// cannot be read.
[[nodiscard]] com::HRESULT ListPSTStores(mapi::IMAPISession* session, TPSTStoreList& stores,
                                         unsigned kinds);

// Adds a personal-folders service for `pstPath` (a missing file is created) with `displayName`,
// as a "MSPST MS" service, or "INTERSTOR" when the profile has that kind and no "MSPST MS" one.
// `entryId` gets the new store's entry identifier, empty on failure; a service that could not be
// configured is removed again.
[[nodiscard]] com::HRESULT CreatePSTStore(mapi::IMAPISession* session, std::string_view displayName,
                                          const std::filesystem::path& pstPath,
                                          std::string& entryId);

// The PST file of the store with `storeEntryId`, from its provider's profile section; empty when
// no personal-folders service of the profile holds that store.
std::filesystem::path GetStorePSTPath(mapi::IMAPISession* session, std::string_view storeEntryId);

// PR_SERVICE_UID of the personal-folders service that holds the store; empty when none does.
std::string GetStoreServiceUID(mapi::IMAPISession* session, std::string_view storeEntryId);

// A path for a new PST file that does not exist yet: the plug-in data folder's "Mailboxes" folder
// (created with missing parents) + "Mailbox.pst", else "Mailbox1.pst", "Mailbox2.pst" ... (the
// names are the UI texts). Empty when the data folder cannot be had.
std::filesystem::path NewPSTFileName();

}  // namespace fernlink
