/*
 * Works with the profile's personal-folders stores through MAPI. It lists the visible stores,
 * filtered by whether their account is mapped, and creates a new store service with a file path
 * and a name. It also goes back from a store's entry ID to its service to read the file path or
 * the service UID. A service is matched by reading the message-service table and, for a
 * personal-folders service with exactly one provider, comparing the entry ID in that provider's
 * profile section with the store's. NewPSTFileName picks an unused file name under the plug-in's
 * data folder.
 */
#include "fernlink/store/uPSTStores.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "fernlink/diag/uDebugDataFolder.h"
#include "fernlink/resources/uResourceStrings.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/named_prop.h"
#include "platform/mapi/tags.h"

namespace fernlink {

using namespace mapi;

namespace {

// Stores that Outlook keeps out of the user's sight mark their root folder with this property.
constexpr com::GUID kHiddenStorePropSet{
    0x29F3AB56, 0x554D, 0x11D0, {0xA9, 0x7C, 0x00, 0xA0, 0xC9, 0x11, 0xF5, 0x0A}};
constexpr std::int32_t kHiddenStorePropId = 0xA000;

// Entry IDs and UIDs are kept as raw bytes in a std::string.
std::string ToBytes(const Binary& binary) {
    return std::string(binary.begin(), binary.end());
}

EntryIdRef RefOf(std::string_view bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Only a binary value exactly as long as a MAPIUID is accepted; any other value, including an
// error value in a row, gives nothing.
std::optional<MAPIUID> UidOf(const PropValue& value) {
    const Binary* bytes = value.As<Binary>();
    if (!bytes || bytes->size() != MAPIUID{}.size()) return std::nullopt;
    MAPIUID uid{};
    std::copy(bytes->begin(), bytes->end(), uid.begin());
    return uid;
}

bool IsPSTService(const std::string& name) {
    return name == PST_SERVICE_NAME || name == PST_SERVICE_NAME_INTERSTOR;
}

HRESULT ReadServices(IMsgServiceAdmin* admin, RowSet& rows) {
    com::Ptr<IMAPITable> table;
    HRESULT hr = admin->GetMsgServiceTable(0, table);
    if (hr != S_OK) return hr;
    const PropTagArray columns{PR_SERVICE_NAME, PR_SERVICE_UID};
    return HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows);
}

std::string ServiceName(const Row& row) {
    // Column 0 is PR_SERVICE_NAME because ReadServices asks for it first; a column that could not
    // be read carries another tag and yields an empty name.
    const std::string* name = row[0].tag == PR_SERVICE_NAME ? row[0].As<std::string>() : nullptr;
    return name ? *name : std::string{};
}

// The profile section of the one provider of service `service`; nothing when the service has
// another number of providers or a step fails.
com::Ptr<IProfSect> OnlyProviderSection(IMsgServiceAdmin* admin, const MAPIUID& service) {
    com::Ptr<IProviderAdmin> providers;
    if (admin->AdminProviders(service, 0, providers) != S_OK) return nullptr;
    com::Ptr<IMAPITable> table;
    if (providers->GetProviderTable(0, table) != S_OK) return nullptr;
    const PropTagArray columns{PR_PROVIDER_UID};
    RowSet rows;
    if (HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows) != S_OK) return nullptr;
    if (rows.size() != 1) return nullptr;
    std::optional<MAPIUID> provider = UidOf(rows[0][0]);
    if (!provider) return nullptr;
    com::Ptr<IProfSect> section;
    if (providers->OpenProfileSection(&*provider, nullptr, 0, section) != S_OK) return nullptr;
    return section;
}

// Walks the personal-folders services to the one holding the store; gives its service UID and
// the provider's profile section.
bool FindStoreService(IMAPISession* session, std::string_view storeEntryId, std::string& serviceUid,
                      com::Ptr<IProfSect>& section) {
    if (!session || storeEntryId.empty()) return false;
    com::Ptr<IMsgServiceAdmin> admin;
    if (session->AdminServices(0, admin) != S_OK) return false;
    RowSet services;
    if (ReadServices(admin.get(), services) != S_OK) return false;
    for (const Row& service : services) {
        if (!IsPSTService(ServiceName(service))) continue;
        std::optional<MAPIUID> uid = UidOf(service[1]);
        if (!uid) continue;
        com::Ptr<IProfSect> candidate = OnlyProviderSection(admin.get(), *uid);
        if (!candidate) continue;
        PropValue entryId;
        // The provider section's PR_ENTRYID is compared with CompareEntryIDs, so MAPI decides
        // whether the two IDs name the same store instead of the bytes being compared.
        if (HrGetOneProp(candidate.get(), PR_ENTRYID, entryId) != S_OK || !entryId.As<Binary>())
            continue;
        ULONG same = 0;
        if (session->CompareEntryIDs(*entryId.As<Binary>(), RefOf(storeEntryId), 0, same) != S_OK ||
            same != MAPI_TRUE)
            continue;
        // The first matching service wins, and its UID is returned as raw bytes.
        serviceUid = ToBytes(ToBinary(*uid));
        section = candidate;
        return true;
    }
    return false;
}

// Whether the root folder carries the nonzero hidden-store mark.
bool IsHiddenStore(IMAPIFolder* root) {
    PropTagArray tags;
    // Flags 0 maps the name without creating it. A name this store does not know comes back as a
    // PT_ERROR tag, and the store then counts as visible.
    if (root->GetIDsFromNames({NamedId(kHiddenStorePropSet, kHiddenStorePropId)}, 0, tags) !=
            S_OK ||
        tags.size() != 1 || PROP_TYPE(tags[0]) == PT_ERROR)
        return false;
    PropValue value;
    // The mapped ID is read as a long; a read that returns another tag, such as an error value,
    // counts as not hidden.
    const PropTag tag = CHANGE_PROP_TYPE(tags[0], PT_LONG);
    if (HrGetOneProp(root, tag, value) != S_OK || value.tag != tag) return false;
    return value.As<std::int32_t>() && *value.As<std::int32_t>() != 0;
}

}  // namespace

HRESULT ListPSTStores(IMAPISession* session, TPSTStoreList& stores, unsigned kinds) {
    if (!session) return MAPI_E_INVALID_PARAMETER;
    com::Ptr<IMAPITable> table;
    HRESULT hr = session->GetMsgStoresTable(0, table);
    if (hr != S_OK) return hr;
    const PropTagArray columns{PR_ENTRYID, PR_DISPLAY_NAME};
    // Only stores whose provider is the personal-folders provider pass the restriction.
    const Restriction personalFolders =
        Property(RELOP_EQ, BinaryProp(PR_MDB_PROVIDER, ToBinary(MSPST_UID_PROVIDER)));
    RowSet rows;
    hr = HrQueryAllRows(table.get(), &columns, &personalFolders, nullptr, 0, rows);
    if (hr != S_OK) return hr;
    for (const Row& row : rows) {
        const Binary* entryId = row[0].tag == PR_ENTRYID ? row[0].As<Binary>() : nullptr;
        if (!entryId) continue;
        const std::string* name =
            row[1].tag == PR_DISPLAY_NAME ? row[1].As<std::string>() : nullptr;
        com::Ptr<IMsgStore> store;
        // A store that fails to open, has no readable root or account, or is hidden is skipped
        // rather than failing the list. S_OK is returned once the table was read, even when
        // nothing was added.
        if (session->OpenMsgStore(0, *entryId, nullptr, 0, store) != S_OK) continue;
        com::Ptr<IMAPIFolder> root;
        if (OpenRootFolder(store.get(), 0, root) != S_OK) continue;
        if (IsHiddenStore(root.get())) continue;
        TStoreAccount account;
        if (ReadStoreAccount(root.get(), account) != S_OK) continue;
        // kinds is a bit mask: PST_KIND_MAPPED alone lists only mapped stores, and both bits
        // together list both kinds.
        const unsigned kind = account.Mapped ? PST_KIND_MAPPED : PST_KIND_UNMAPPED;
        if ((kinds & kind) == 0) continue;
        stores.push_back({ToBytes(*entryId), name ? *name : std::string{}});
    }
    return S_OK;
}

HRESULT CreatePSTStore(IMAPISession* session, std::string_view displayName,
                       const std::filesystem::path& pstPath, std::string& entryId) {
    // Cleared first, so entryId is empty on every failed return.
    entryId.clear();
    if (!session) return MAPI_E_INVALID_PARAMETER;
    com::Ptr<IMsgServiceAdmin> admin;
    HRESULT hr = session->AdminServices(0, admin);
    if (hr != S_OK) return hr;

    RowSet before;
    if ((hr = ReadServices(admin.get(), before)) != S_OK) return hr;
    // The alternative service name is used only when the profile has it and lacks the plain name;
    // otherwise the plain name is used.
    bool hasMspst = false;
    bool hasInterstor = false;
    std::vector<MAPIUID> known;
    // The UIDs recorded before creation are how the new service is told apart afterwards.
    for (const Row& row : before) {
        const std::string name = ServiceName(row);
        hasMspst = hasMspst || name == PST_SERVICE_NAME;
        hasInterstor = hasInterstor || name == PST_SERVICE_NAME_INTERSTOR;
        if (auto uid = UidOf(row[1])) known.push_back(*uid);
    }
    const std::string_view kind =
        !hasMspst && hasInterstor ? PST_SERVICE_NAME_INTERSTOR : PST_SERVICE_NAME;
    if ((hr = admin->CreateMsgService(kind, PST_SERVICE_DISPLAY_NAME, 0, 0)) != S_OK) return hr;

    RowSet after;
    if ((hr = ReadServices(admin.get(), after)) != S_OK) return hr;
    std::optional<MAPIUID> created;
    for (const Row& row : after) {
        auto uid = UidOf(row[1]);
        // The first service of the chosen type whose UID was not there before is taken as the new
        // one.
        if (ServiceName(row) == kind && uid &&
            std::find(known.begin(), known.end(), *uid) == known.end()) {
            created = uid;
            break;
        }
    }
    if (!created) return MAPI_E_NOT_FOUND;

    hr = admin->ConfigureMsgService(*created, 0, 0,
                                    {String8Prop(PR_PST_PATH, pstPath.string()),
                                     String8Prop(PR_DISPLAY_NAME, std::string(displayName))});
    if (hr == S_OK) {
        com::Ptr<IProfSect> section = OnlyProviderSection(admin.get(), *created);
        PropValue value;
        if (!section) {
            hr = MAPI_E_NOT_FOUND;
        } else if ((hr = HrGetOneProp(section.get(), PR_ENTRYID, value)) == S_OK) {
            if (const Binary* id = value.As<Binary>()) entryId = ToBytes(*id);
        }
        // A section whose PR_ENTRYID is missing or not binary also counts as not found.
        if (hr == S_OK && entryId.empty()) hr = MAPI_E_NOT_FOUND;
    }
    // On any failure after creation the new service is deleted again, and the result of the
    // deletion is ignored.
    if (hr != S_OK) {
        (void)admin->DeleteMsgService(*created);
        entryId.clear();
    }
    return hr;
}

std::filesystem::path GetStorePSTPath(IMAPISession* session, std::string_view storeEntryId) {
    // The provider's section names the file for every version of the host here, so the path is
    // read whatever the host's version is.
    std::string serviceUid;
    com::Ptr<IProfSect> section;
    if (!FindStoreService(session, storeEntryId, serviceUid, section)) return {};
    PropValue path;
    if (HrGetOneProp(section.get(), PR_PST_PATH, path) != S_OK || !path.As<std::string>())
        return {};
    return std::filesystem::path(*path.As<std::string>());
}

std::string GetStoreServiceUID(IMAPISession* session, std::string_view storeEntryId) {
    std::string serviceUid;
    com::Ptr<IProfSect> section;
    if (!FindStoreService(session, storeEntryId, serviceUid, section)) return {};
    return serviceUid;
}

std::filesystem::path NewPSTFileName() {
    const std::filesystem::path base = PluginDataFolder();
    if (base.empty()) return {};
    const std::filesystem::path folder = base / std::string(LoadResString(IDS_MAILBOXES));
    std::error_code error;
    // The error_code overload keeps a failure to create the folder from throwing here.
    std::filesystem::create_directories(folder, error);
    const std::string stem(LoadResString(IDS_MAILBOX));
    for (unsigned n = 0;; ++n) {
        // With a stem S the candidates are S.pst, then S1.pst, S2.pst and so on; the first that
        // does not exist is returned.
        std::filesystem::path file = folder / (stem + (n ? std::to_string(n) : "") + ".pst");
        // exists with an error_code returns false when the check fails, so a path that cannot be
        // checked is taken as free.
        if (!std::filesystem::exists(file, error)) return file;
    }
}

}  // namespace fernlink
