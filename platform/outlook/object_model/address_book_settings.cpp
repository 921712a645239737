/*
 * Keeps per-folder address book settings in the profile section of the provider that owns a
 * message store. OpenStoreSection finds that store in the session's stores table and opens its
 * provider's section. ReadLists loads three parallel multi-valued properties (folder entry IDs,
 * names, shown flags) and trims them to equal length. The public read and write functions find a
 * folder by its position in those lists. A write reads the whole lists, changes or appends one
 * element and writes all three back together.
 */
#include "platform/outlook/object_model/address_book_settings.h"

#include <algorithm>

#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"

namespace outlook {
namespace {

// Parallel lists in the provider's section, one element per folder with a setting.
constexpr mapi::PropTag kFolders = mapi::PROP_TAG(mapi::PT_MV_BINARY, 0x6790);
constexpr mapi::PropTag kNames = mapi::PROP_TAG(mapi::PT_MV_STRING8, 0x6791);
constexpr mapi::PropTag kShown = mapi::PROP_TAG(mapi::PT_MV_LONG, 0x6792);

// Matches rows with the session's CompareEntryIDs, not with a byte comparison. Rows missing any of
// the three columns are skipped, and the first matching row decides the result.
HRESULT OpenStoreSection(mapi::IMAPISession* session, const mapi::Binary& storeId, ULONG flags,
                         com::Ptr<mapi::IProfSect>& section) {
    if (session == nullptr) return com::E_POINTER;
    com::Ptr<mapi::IMAPITable> table;
    HRESULT hr = session->GetMsgStoresTable(0, table);
    if (com::Failed(hr)) return hr;
    mapi::PropTagArray columns{mapi::PR_ENTRYID, mapi::PR_SERVICE_UID, mapi::PR_PROVIDER_UID};
    mapi::RowSet rows;
    hr = mapi::HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows);
    if (com::Failed(hr)) return hr;
    for (const auto& row : rows) {
        const auto* entry = mapi::FindProp(row, mapi::PR_ENTRYID);
        const auto* service = mapi::FindProp(row, mapi::PR_SERVICE_UID);
        const auto* provider = mapi::FindProp(row, mapi::PR_PROVIDER_UID);
        if (!entry || !service || !provider) continue;
        ULONG same = 0;
        if (com::Failed(session->CompareEntryIDs(*entry->As<mapi::Binary>(), storeId, 0, same)) ||
            !same) {
            continue;
        }
        const auto& serviceBytes = *service->As<mapi::Binary>();
        const auto& providerBytes = *provider->As<mapi::Binary>();
        // A MAPIUID holds 16 bytes, so any other length cannot be copied into it and is reported
        // as corrupt rather than skipped.
        if (serviceBytes.size() != 16 || providerBytes.size() != 16)
            return com::MAPI_E_CORRUPT_DATA;
        mapi::MAPIUID serviceUid;
        mapi::MAPIUID providerUid;
        std::copy(serviceBytes.begin(), serviceBytes.end(), serviceUid.begin());
        std::copy(providerBytes.begin(), providerBytes.end(), providerUid.begin());
        com::Ptr<mapi::IMsgServiceAdmin> admin;
        hr = session->AdminServices(0, admin);
        if (com::Failed(hr)) return hr;
        com::Ptr<mapi::IProviderAdmin> providers;
        hr = admin->AdminProviders(serviceUid, 0, providers);
        if (com::Failed(hr)) return hr;
        // The flags pass straight through, so only the writer's MAPI_MODIFY opens the section for
        // change.
        return providers->OpenProfileSection(&providerUid, nullptr, flags, section);
    }
    return com::MAPI_E_NOT_FOUND;
}

struct Lists {
    std::vector<mapi::Binary> folders;
    std::vector<std::string> names;
    std::vector<std::int32_t> shown;
};

HRESULT ReadLists(mapi::IProfSect* section, Lists& lists) {
    mapi::PropTagArray tags{kFolders, kNames, kShown};
    mapi::PropValues values;
    HRESULT hr = section->GetProps(&tags, 0, values);
    if (com::Failed(hr)) return hr;
    // When FindProp finds no value, that list stays empty, and the trim below then cuts all three
    // lists to zero.
    if (const auto* v = mapi::FindProp(values, kFolders))
        lists.folders = *v->As<std::vector<mapi::Binary>>();
    if (const auto* v = mapi::FindProp(values, kNames))
        lists.names = *v->As<std::vector<std::string>>();
    if (const auto* v = mapi::FindProp(values, kShown))
        lists.shown = *v->As<std::vector<std::int32_t>>();
    // Lists cut short by hand or by an old writer are trimmed to what all three agree on.
    std::size_t n = std::min({lists.folders.size(), lists.names.size(), lists.shown.size()});
    // For example, 3 folder IDs, 2 names and 3 flags keep the first 2 of each.
    lists.folders.resize(n);
    lists.names.resize(n);
    lists.shown.resize(n);
    return com::S_OK;
}

}  // namespace

HRESULT ReadAddressBookSetting(mapi::IMAPISession* session, const mapi::Binary& storeId,
                               const mapi::Binary& folderId, AddressBookSetting& setting) {
    // The setting is reset first, so the caller sees shown false and an empty name on any failure
    // or for a folder with no entry.
    setting = AddressBookSetting{};
    com::Ptr<mapi::IProfSect> section;
    HRESULT hr = OpenStoreSection(session, storeId, 0, section);
    if (com::Failed(hr)) return hr;
    Lists lists;
    hr = ReadLists(section.get(), lists);
    if (com::Failed(hr)) return hr;
    // Folder IDs are compared as exact values through Binary's equality, not through
    // CompareEntryIDs.
    auto it = std::find(lists.folders.begin(), lists.folders.end(), folderId);
    if (it != lists.folders.end()) {
        auto index = static_cast<std::size_t>(it - lists.folders.begin());
        setting.shown = lists.shown[index] != 0;
        setting.name = lists.names[index];
    }
    return com::S_OK;
}

HRESULT WriteAddressBookSetting(mapi::IMAPISession* session, const mapi::Binary& storeId,
                                const mapi::Binary& folderId, const AddressBookSetting& setting) {
    com::Ptr<mapi::IProfSect> section;
    HRESULT hr = OpenStoreSection(session, storeId, mapi::MAPI_MODIFY, section);
    if (com::Failed(hr)) return hr;
    Lists lists;
    hr = ReadLists(section.get(), lists);
    if (com::Failed(hr)) return hr;
    auto it = std::find(lists.folders.begin(), lists.folders.end(), folderId);
    // The index is taken before the append. When the folder is absent it equals the old size, for
    // example 2, which is exactly the position of the element pushed next.
    std::size_t index = static_cast<std::size_t>(it - lists.folders.begin());
    if (it == lists.folders.end()) {
        lists.folders.push_back(folderId);
        lists.names.emplace_back();
        lists.shown.push_back(0);
    }
    lists.names[index] = setting.name;
    lists.shown[index] = setting.shown ? 1 : 0;
    // All three lists go back in one SetProps so they stay parallel; this also stores any trimming
    // ReadLists did.
    mapi::PropValues values{
        mapi::PropValue{kFolders, lists.folders},
        mapi::PropValue{kNames, lists.names},
        mapi::PropValue{kShown, lists.shown},
    };
    mapi::PropProblems problems;
    hr = section->SetProps(values, &problems);
    if (com::Failed(hr)) return hr;
    // Problems reported for single properties count as a failure even when SetProps itself
    // succeeds.
    return problems.empty() ? com::S_OK : com::MAPI_E_CALL_FAILED;
}

}  // namespace outlook
