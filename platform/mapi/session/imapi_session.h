#pragma once

#include <string>
#include <string_view>

#include "platform/com/ptr.h"
#include "platform/mapi/imapi_prop.h"
#include "platform/mapi/imsg_store.h"
#include "platform/mapi/mapi_uid.h"
#include "platform/mapi/session/iaddr_book.h"

namespace mapi {

// A profile section: the properties kept in the profile for one service or provider. Changes
// apply at once; SaveChanges is a no-op success.
class IProfSect : public IMAPIProp {
public:
    using Base = IMAPIProp;
    static constexpr com::IID iid{0x00020304, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
};

// The providers of one message service.
class IProviderAdmin : public com::IUnknown {
public:
    using Base = com::IUnknown;
    static constexpr com::IID iid{0x00020325, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // One row per provider: PR_PROVIDER_UID, PR_SERVICE_UID, PR_SERVICE_NAME, PR_DISPLAY_NAME.
    [[nodiscard]] virtual HRESULT GetProviderTable(ULONG flags, com::Ptr<IMAPITable>& table) = 0;
    // The profile section of provider `uid` (nullptr: the service's own section). MAPI_MODIFY in
    // `flags` for a writable section. MAPI_E_NOT_FOUND for a UID of no provider of the service.
    [[nodiscard]] virtual HRESULT OpenProfileSection(const MAPIUID* uid, const com::IID* iid,
                                                     ULONG flags, com::Ptr<IProfSect>& section) = 0;
};

// The message services of a profile.
class IMsgServiceAdmin : public com::IUnknown {
public:
    using Base = com::IUnknown;
    static constexpr com::IID iid{0x0002031D, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // One row per service, in creation order: PR_SERVICE_UID, PR_SERVICE_NAME, PR_DISPLAY_NAME.
    [[nodiscard]] virtual HRESULT GetMsgServiceTable(ULONG flags, com::Ptr<IMAPITable>& table) = 0;
    // Adds a service of kind `service` ("MSPST MS", "INTERSTOR", ...) with one provider; its store
    // exists once the service is configured. MAPI_E_NOT_FOUND for an unknown kind.
    [[nodiscard]] virtual HRESULT CreateMsgService(std::string_view service,
                                                   std::string_view display_name, ULONG ui_param,
                                                   ULONG flags) = 0;
    // Points the service at its store file: `props` carry PR_PST_PATH (a missing file is created)
    // and optionally PR_DISPLAY_NAME. On success the provider's section holds PR_PST_PATH,
    // PR_DISPLAY_NAME, PR_ENTRYID (the store's), PR_SERVICE_UID, PR_PROVIDER_UID and
    // PR_MDB_PROVIDER. A file that cannot be used leaves the profile as it was.
    [[nodiscard]] virtual HRESULT ConfigureMsgService(const MAPIUID& uid, ULONG ui_param,
                                                      ULONG flags, const PropValues& props) = 0;
    // Removes the service from the profile; its store file stays on disk.
    [[nodiscard]] virtual HRESULT DeleteMsgService(const MAPIUID& uid) = 0;
    [[nodiscard]] virtual HRESULT AdminProviders(const MAPIUID& uid, ULONG flags,
                                                 com::Ptr<IProviderAdmin>& admin) = 0;
};

// A logged-on profile. Shared by the UI thread and one sync thread; every thread that calls it
// must have called MAPIInitialize (MAPI_E_NOT_INITIALIZED otherwise).
class IMAPISession : public com::IUnknown {
public:
    using Base = com::IUnknown;
    static constexpr com::IID iid{0x00020300, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // The text of the last failure of this session on the calling thread.
    [[nodiscard]] virtual HRESULT GetLastError(HRESULT hr, ULONG flags, std::string& text) = 0;
    // One row per configured store: PR_ENTRYID, PR_DISPLAY_NAME, PR_MDB_PROVIDER,
    // PR_SERVICE_UID, PR_PROVIDER_UID.
    [[nodiscard]] virtual HRESULT GetMsgStoresTable(ULONG flags, com::Ptr<IMAPITable>& table) = 0;
    // Opens a store of the profile (MDB_WRITE or MAPI_BEST_ACCESS for writing). The first open
    // of a store in the profile gives it the default folder layout.
    [[nodiscard]] virtual HRESULT OpenMsgStore(ULONG ui_param, EntryIdRef entry_id,
                                               const com::IID* iid, ULONG flags,
                                               com::Ptr<IMsgStore>& store) = 0;
    // Opens a store, or a folder or message of any store of the profile.
    [[nodiscard]] virtual HRESULT OpenEntry(EntryIdRef entry_id, const com::IID* iid, ULONG flags,
                                            ULONG& object_type,
                                            com::Ptr<com::IUnknown>& object) = 0;
    // MAPI_TRUE when both identifiers name the same store or object, whatever their flag bytes;
    // identifiers of different stores are different. MAPI_E_INVALID_ENTRYID for unknown layouts.
    [[nodiscard]] virtual HRESULT CompareEntryIDs(EntryIdRef a, EntryIdRef b, ULONG flags,
                                                  ULONG& result) = 0;
    [[nodiscard]] virtual HRESULT AdminServices(ULONG flags, com::Ptr<IMsgServiceAdmin>& admin) = 0;
    [[nodiscard]] virtual HRESULT OpenAddressBook(ULONG ui_param, const com::IID* iid, ULONG flags,
                                                  com::Ptr<IAddrBook>& book) = 0;
};

inline constexpr const com::IID& IID_IProfSect = IProfSect::iid;
inline constexpr const com::IID& IID_IProviderAdmin = IProviderAdmin::iid;
inline constexpr const com::IID& IID_IMsgServiceAdmin = IMsgServiceAdmin::iid;
inline constexpr const com::IID& IID_IMAPISession = IMAPISession::iid;

}  // namespace mapi
