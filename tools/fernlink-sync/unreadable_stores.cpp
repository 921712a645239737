#include "tools/fernlink-sync/unreadable_stores.h"

#include <filesystem>
#include <system_error>

#include "fernlink/store/uPSTStores.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"

namespace fernlink::synccli {

using namespace mapi;

std::vector<TUnreadableStore> UnreadableStores(IMAPISession* session) {
    std::vector<TUnreadableStore> found;
    com::Ptr<IMAPITable> table;
    if (!session || session->GetMsgStoresTable(0, table) != com::S_OK) return found;
    const PropTagArray columns{PR_ENTRYID, PR_DISPLAY_NAME};
    const Restriction personalFolders =
        Property(RELOP_EQ, BinaryProp(PR_MDB_PROVIDER, ToBinary(MSPST_UID_PROVIDER)));
    RowSet rows;
    if (HrQueryAllRows(table.get(), &columns, &personalFolders, nullptr, 0, rows) != com::S_OK)
        return found;
    for (const Row& row : rows) {
        const Binary* entryId = row[0].tag == PR_ENTRYID ? row[0].As<Binary>() : nullptr;
        if (!entryId) continue;
        com::Ptr<IMsgStore> store;
        com::HRESULT hr = session->OpenMsgStore(0, *entryId, nullptr, 0, store);
        if (hr == com::S_OK) {
            com::Ptr<IMAPIFolder> root;
            hr = OpenRootFolder(store.get(), 0, root);
            if (hr == com::S_OK) continue;
        }
        TUnreadableStore entry;
        const std::string* name =
            row[1].tag == PR_DISPLAY_NAME ? row[1].As<std::string>() : nullptr;
        entry.DisplayName = name ? *name : std::string();
        const std::string id(entryId->begin(), entryId->end());
        entry.Path = GetStorePSTPath(session, id).string();
        std::error_code ec;
        if (!entry.Path.empty() && !std::filesystem::exists(entry.Path, ec)) {
            entry.Reason = "is missing";
        } else {
            entry.Reason = "is damaged and cannot be opened (" + com::HResultName(hr) + ")";
        }
        found.push_back(std::move(entry));
    }
    return found;
}

std::string Describe(const TUnreadableStore& store) {
    std::string text = "the store file ";
    if (!store.Path.empty()) text += store.Path + " ";
    return text + "of store '" + store.DisplayName + "' " + store.Reason;
}

}  // namespace fernlink::synccli
