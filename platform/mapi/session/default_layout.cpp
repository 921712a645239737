#include "platform/mapi/session/default_layout.h"

#include <string_view>

#include "platform/mapi/flags.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"

using com::Failed;
using com::Succeeded;

namespace mapi::session {
namespace {

struct DefaultFolder {
    std::string_view name;
    std::string_view container_class;
    PropTag store_tag;  // the special-folder identifier on the store, or PR_NULL
    PropTag root_tag;   // the special-folder identifier on the root folder, or PR_NULL
};

// In the order Outlook creates them.
constexpr DefaultFolder kDefaultFolders[] = {
    {"Deleted Items", "IPF.Note", PR_IPM_WASTEBASKET_ENTRYID, PR_NULL},
    {"Inbox", "IPF.Note", PR_NULL, PR_NULL},
    {"Outbox", "IPF.Note", PR_IPM_OUTBOX_ENTRYID, PR_NULL},
    {"Sent Items", "IPF.Note", PR_IPM_SENTMAIL_ENTRYID, PR_NULL},
    {"Calendar", "IPF.Appointment", PR_NULL, PR_IPM_APPOINTMENT_ENTRYID},
    {"Contacts", "IPF.Contact", PR_NULL, PR_IPM_CONTACT_ENTRYID},
    {"Journal", "IPF.Journal", PR_NULL, PR_IPM_JOURNAL_ENTRYID},
    {"Notes", "IPF.StickyNote", PR_NULL, PR_IPM_NOTE_ENTRYID},
    {"Tasks", "IPF.Task", PR_NULL, PR_IPM_TASK_ENTRYID},
    {"Drafts", "IPF.Note", PR_NULL, PR_IPM_DRAFTS_ENTRYID},
};

HRESULT EntryIdOf(IMAPIProp* object, PropValue& entry_id) {
    HRESULT hr = HrGetOneProp(object, PR_ENTRYID, entry_id);
    if (Failed(hr)) return hr;
    return entry_id.As<Binary>() ? S_OK : MAPI_E_CALL_FAILED;
}

}  // namespace

HRESULT EnsureDefaultLayout(IMsgStore* store) {
    PropValue subtree;
    if (Succeeded(HrGetOneProp(store, PR_IPM_SUBTREE_ENTRYID, subtree)) && !subtree.IsError())
        return S_OK;

    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    HRESULT hr = store->OpenEntry({}, nullptr, MAPI_BEST_ACCESS, type, object);
    if (Failed(hr)) return hr;
    auto root = object.As<IMAPIFolder>();
    if (!root) return MAPI_E_CALL_FAILED;

    com::Ptr<IMAPIFolder> top;
    hr = root->CreateFolder(FOLDER_GENERIC, "Top of Personal Folders", {}, nullptr, OPEN_IF_EXISTS,
                            top);
    if (Failed(hr)) return hr;
    PropValue top_id;
    if (Failed(hr = EntryIdOf(top.get(), top_id))) return hr;

    PropValues store_ids;
    PropValues root_ids;
    for (const auto& folder : kDefaultFolders) {
        com::Ptr<IMAPIFolder> created;
        hr = top->CreateFolder(FOLDER_GENERIC, folder.name, {}, nullptr, OPEN_IF_EXISTS, created);
        if (Failed(hr)) return hr;
        hr = HrSetOneProp(created.get(),
                          String8Prop(PR_CONTAINER_CLASS, std::string(folder.container_class)));
        if (Failed(hr)) return hr;
        PropValue id;
        if (Failed(hr = EntryIdOf(created.get(), id))) return hr;
        if (folder.store_tag != PR_NULL)
            store_ids.push_back(BinaryProp(folder.store_tag, *id.As<Binary>()));
        if (folder.root_tag != PR_NULL)
            root_ids.push_back(BinaryProp(folder.root_tag, *id.As<Binary>()));
    }
    PropProblems problems;
    if (Failed(hr = root->SetProps(root_ids, &problems))) return hr;
    if (!problems.empty()) return problems.front().scode;
    // The subtree identifier goes last: it marks the layout as complete.
    store_ids.push_back(BinaryProp(PR_IPM_SUBTREE_ENTRYID, *top_id.As<Binary>()));
    if (Failed(hr = store->SetProps(store_ids, &problems))) return hr;
    if (!problems.empty()) return problems.front().scode;
    return S_OK;
}

}  // namespace mapi::session
