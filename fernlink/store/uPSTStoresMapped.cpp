#include "fernlink/store/uPSTStoresMapped.h"

#include <string>

#include "fernlink/resources/uResourceData.h"
#include "fernlink/store/uPSTStoresOutlookBar.h"
#include "fernlink/store/uUtilsHex.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/store/uUtilsTempFile.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"

namespace fernlink {

using namespace mapi;

namespace {

EntryIdRef RefOf(std::string_view bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Adds the Outlook bar shortcut to the IPM subtree unless one points there already. Raises
// whatever the object model raises.
void AddShortcutOnce(IMAPISession* session, std::string_view storeEntryId, const Binary& subtreeId,
                     std::string_view caption) {
    std::unique_ptr<TOutlookBarShortcuts> shortcuts = OpenOutlookBarShortcuts();
    if (!shortcuts) return;
    for (const std::string& targetHex : shortcuts->TargetEntryIDs()) {
        std::optional<std::string> target = TryHexToBin(targetHex);
        if (!target) continue;
        ULONG same = 0;
        if (session->CompareEntryIDs(RefOf(*target), subtreeId, 0, same) == S_OK &&
            same == MAPI_TRUE)
            return;
    }
    const std::string subtreeHex = BinToHex(std::string(subtreeId.begin(), subtreeId.end()));
    std::unique_ptr<TOutlookBarShortcut> shortcut = shortcuts->Add(
        subtreeHex, BinToHex(storeEntryId), caption.empty() ? DEFAULT_SHORTCUT_CAPTION : caption);
    if (!shortcut || !shortcut->AnswersTo("SetIcon")) return;
    // A unique name: a fixed one in a shared temporary folder could be planted by another user.
    TTempFile icon("VeskLogoIcon", ".ico", LoadResData("VeskLogoIcon"));
    if (icon.Valid()) shortcut->SetIcon(icon.Path());
}

}  // namespace

HRESULT SetStoreMapped(IMAPISession* session, std::string_view storeEntryId, bool mapped,
                       std::string_view caption) {
    if (!session || storeEntryId.empty()) return MAPI_E_INVALID_PARAMETER;
    com::Ptr<IMsgStore> store;
    HRESULT hr = session->OpenMsgStore(0, RefOf(storeEntryId), nullptr, MDB_WRITE, store);
    if (hr != S_OK) return hr;
    com::Ptr<IMAPIFolder> root;
    if ((hr = OpenRootFolder(store.get(), MAPI_MODIFY, root)) != S_OK) return hr;
    if ((hr = HrSetOneProp(root.get(), BoolProp(PR_ACCOUNT_MAPPED, mapped))) != S_OK) return hr;
    if (!mapped) return S_OK;

    PropValue subtree;
    if (HrGetOneProp(store.get(), PR_IPM_SUBTREE_ENTRYID, subtree) != S_OK || !subtree.As<Binary>())
        return S_OK;
    try {
        AddShortcutOnce(session, storeEntryId, *subtree.As<Binary>(), caption);
    } catch (...) {
        // The object model's failures do not undo the mapping.
    }
    return S_OK;
}

}  // namespace fernlink
