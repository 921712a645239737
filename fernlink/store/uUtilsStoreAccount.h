#pragma once

#include <cstdint>
#include <string>

#include "platform/com/hresult.h"
#include "platform/com/ptr.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"
#include "platform/mapi/prop_tag.h"

// The server account a personal-folders store carries on its root folder, which makes it a
// GroupWare mailbox. The tags are a stored file format: their numbers never change.
namespace fernlink {

inline constexpr mapi::PropTag PR_ACCOUNT_MAPPED = 0x6250000B;             // boolean
inline constexpr mapi::PropTag PR_ACCOUNT_HOST = 0x6260001E;               // 8-bit string
inline constexpr mapi::PropTag PR_ACCOUNT_LOGIN = 0x6261001E;              // 8-bit string
inline constexpr mapi::PropTag PR_ACCOUNT_PASSWORD = 0x6262001E;           // 8-bit string, as typed
inline constexpr mapi::PropTag PR_ACCOUNT_REMEMBER_PASSWORD = 0x6263000B;  // boolean
inline constexpr mapi::PropTag PR_ACCOUNT_SSL = 0x6264000B;                // boolean
inline constexpr mapi::PropTag PR_ACCOUNT_PORT = 0x62650003;               // 32-bit integer

inline constexpr std::int32_t DEFAULT_IMAP_PORT = 143;

// The seven account properties, each defaulted when the store lacks it. The password is a secret:
// nothing in the plug-in prints this record, logs it or shows the password unmasked.
struct TStoreAccount {
    bool Mapped = false;
    std::string Host;
    std::string Login;
    std::string Password;
    bool RememberPassword = false;
    bool UseSSL = false;
    std::int32_t Port = DEFAULT_IMAP_PORT;

    // An account is usable only with both a host and a login name.
    bool HasServer() const { return !Host.empty() && !Login.empty(); }
};

// Opens the store's root folder (empty entry identifier) with `flags`.
[[nodiscard]] com::HRESULT OpenRootFolder(mapi::IMsgStore* store, mapi::ULONG flags,
                                          com::Ptr<mapi::IMAPIFolder>& root);

// Reads all seven properties of `root` in one GetProps; a property that is missing (or comes back
// with another tag) keeps its default. Fails only when GetProps itself fails.
[[nodiscard]] com::HRESULT ReadStoreAccount(mapi::IMAPIProp* root, TStoreAccount& account);

// The same for the root folder of `store`, opened with MAPI_BEST_ACCESS.
[[nodiscard]] com::HRESULT ReadStoreAccount(mapi::IMsgStore* store, TStoreAccount& account);

// Writes all seven properties of `account` to `root` in one SetProps. A property the object
// refused is reported as that problem's code.
[[nodiscard]] com::HRESULT WriteStoreAccount(mapi::IMAPIProp* root, const TStoreAccount& account);

// Whether the store is a GroupWare mailbox: its root folder carries PR_ACCOUNT_MAPPED true.
// False for a null store, a missing flag, or any failure on the way.
bool IsGroupWareStore(mapi::IMsgStore* store);

}  // namespace fernlink
