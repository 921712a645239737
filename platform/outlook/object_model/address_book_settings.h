#pragma once

#include <string>

#include "platform/mapi/session/imapi_session.h"

namespace outlook {

using com::HRESULT;
using com::ULONG;

// Whether a contacts folder is offered as an address book, and under which name. Kept in the
// profile (the profile section of the store's provider), as the mail client keeps it, so it
// outlives the run and follows the profile rather than the store file.
struct AddressBookSetting {
    bool shown = false;
    std::string name;  // empty: never set
    bool operator==(const AddressBookSetting&) const = default;
};

// The setting of folder `folderId` of store `storeId`; the default setting when none was written.
// MAPI_E_NOT_FOUND when the store is not in the profile.
[[nodiscard]] HRESULT ReadAddressBookSetting(mapi::IMAPISession* session,
                                             const mapi::Binary& storeId,
                                             const mapi::Binary& folderId,
                                             AddressBookSetting& setting);
[[nodiscard]] HRESULT WriteAddressBookSetting(mapi::IMAPISession* session,
                                              const mapi::Binary& storeId,
                                              const mapi::Binary& folderId,
                                              const AddressBookSetting& setting);

}  // namespace outlook
