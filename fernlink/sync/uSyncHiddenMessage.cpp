/*
 * Finds or creates hidden (associated) messages named by message class, either in a folder or in a
 * store's IPM subtree. A lookup searches the associated contents table first and creates a message
 * only when none matches. The getters for each message kind choose the class, and the per-folder
 * ones refuse mail folders. Every failure, including an exception, becomes a null pointer.
 */
#include "fernlink/sync/uSyncHiddenMessage.h"

#include <string>

#include "fernlink/sync/uSyncFolderClass.h"
#include "fernlink/sync/uSyncHierarchyFolders.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/restriction.h"
#include "platform/mapi/tags.h"

namespace fernlink {
namespace {

using namespace mapi;

com::Ptr<IMessage> FindHiddenMessage(IMAPIFolder* folder, std::string_view messageClass) {
    com::Ptr<IMAPITable> table;
    // MAPI_ASSOCIATED selects the folder's hidden items, not its normal contents.
    if (folder->GetContentsTable(MAPI_ASSOCIATED, table) != S_OK || !table) return {};
    const PropTagArray columns{PR_ENTRYID};
    // This is a prefix match ignoring case, so a stored class that merely begins with messageClass
    // also matches. Only the first returned row is opened.
    const Restriction restriction = Content(
        FL_PREFIX | FL_IGNORECASE, String8Prop(PR_MESSAGE_CLASS, std::string(messageClass)));
    RowSet rows;
    if (HrQueryAllRows(table.get(), &columns, &restriction, nullptr, 0, rows) != S_OK ||
        rows.empty() || rows[0].empty()) {
        return {};
    }
    const auto* entryId = FindProp(rows[0], PR_ENTRYID);
    if (entryId == nullptr) return {};
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    if (folder->OpenEntry(*entryId->As<Binary>(), nullptr, MAPI_BEST_ACCESS, type, object) !=
        S_OK) {
        return {};
    }
    return object.As<IMessage>();
}

com::Ptr<IMessage> CreateHiddenMessage(IMAPIFolder* folder, std::string_view messageClass,
                                       TProgress* progress) {
    com::Ptr<IMessage> message;
    // When a progress object is given, it performs the creation; otherwise the folder creates the
    // message directly.
    const HRESULT created = progress != nullptr
                                ? progress->CreateMessage(folder, MAPI_ASSOCIATED, message)
                                : folder->CreateMessage(nullptr, MAPI_ASSOCIATED, message);
    if (created != S_OK || !message) return {};
    // The class must be set and saved so that a later FindHiddenMessage finds this message instead
    // of creating another.
    if (HrSetOneProp(message.get(), String8Prop(PR_MESSAGE_CLASS, std::string(messageClass))) !=
        S_OK) {
        return {};
    }
    // KEEP_OPEN_READWRITE leaves the returned message writable, so callers can set properties and
    // save again.
    if (message->SaveChanges(KEEP_OPEN_READWRITE) != S_OK) return {};
    return message;
}

com::Ptr<IMessage> StoreHiddenMessage(IMsgStore* store, std::string_view messageClass,
                                      TProgress* progress) {
    com::Ptr<IMAPIFolder> folder;
    // Store-wide messages live in the IPM subtree folder and go through the same find-or-create
    // path.
    if (store == nullptr || hierarchy::OpenIPMSubtree(store, folder) != S_OK) return {};
    return GetHiddenMessage(folder.get(), messageClass, progress);
}

}  // namespace

com::Ptr<IMessage> GetHiddenMessage(IMAPIFolder* folder, std::string_view messageClass,
                                    TProgress* progress) {
    if (folder == nullptr) return {};
    try {
        // Finding before creating lets repeated calls share one message per class rather than
        // adding one on each call.
        if (auto found = FindHiddenMessage(folder, messageClass)) return found;
        return CreateHiddenMessage(folder, messageClass, progress);
    } catch (const std::exception&) {
        // A failure of any kind means "no message" to every caller.
        return {};
    }
}

com::Ptr<IMessage> GetFolderOptionsMessage(IMAPIFolder* folder, TProgress* progress) {
    // IsMailFolder is also true when the class is unreadable, so such folders get no options
    // message.
    if (folder == nullptr || IsMailFolder(folder)) return {};
    return GetHiddenMessage(folder, kFolderOptionsClass, progress);
}

com::Ptr<IMessage> GetSyncLogMessage(IMAPIFolder* folder, TProgress* progress) {
    if (folder == nullptr || IsMailFolder(folder)) return {};
    return GetHiddenMessage(folder, kSyncLogClass, progress);
}

com::Ptr<IMessage> GetFolderSyncLogMessage(IMsgStore* store, TProgress* progress) {
    return StoreHiddenMessage(store, kFolderSyncLogClass, progress);
}

com::Ptr<IMessage> GetTimedSyncMessage(IMsgStore* store, TProgress* progress) {
    return StoreHiddenMessage(store, kTimedFolderSyncClass, progress);
}

}  // namespace fernlink
