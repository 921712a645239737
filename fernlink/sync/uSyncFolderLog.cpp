#include "fernlink/sync/uSyncFolderLog.h"

#include <exception>

#include "fernlink/sync/uSyncHiddenMessage.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "platform/mapi/mapi_util.h"

namespace fernlink {

using namespace mapi;

void ReadFolderSyncLog(IMsgStore* store, TFolderEntries& list, TProgress* progress) {
    try {
        auto message = GetFolderSyncLogMessage(store, progress);
        if (!message) return;
        const PropTagArray tags{PR_FOLDER_LOG_ENTRYIDS, PR_FOLDER_LOG_REMOTE_NAMES};
        PropValues values;
        if (message->GetProps(&tags, 0, values) != S_OK) return;
        const auto* ids = FindProp(values, PR_FOLDER_LOG_ENTRYIDS);
        const auto* names = FindProp(values, PR_FOLDER_LOG_REMOTE_NAMES);
        if (ids == nullptr || names == nullptr) return;
        const auto& idList = *ids->As<std::vector<Binary>>();
        const auto& nameList = *names->As<std::vector<std::string>>();
        // Arrays of different lengths cannot be paired: the log counts as empty.
        if (idList.size() != nameList.size()) return;
        for (std::size_t i = 0; i < idList.size(); ++i) {
            TFolderEntry entry;
            entry.EntryID.assign(idList[i].begin(), idList[i].end());
            entry.RemoteName = nameList[i];
            list.push_back(std::move(entry));
        }
    } catch (const std::exception&) {
        // Unreadable means nothing stored.
    }
}

bool WriteFolderSyncLog(IMsgStore* store, const TFolderEntries& list, TProgress* progress) {
    auto message = GetFolderSyncLogMessage(store, progress);
    if (!message) return false;
    if (list.empty()) {
        // Missing properties are no failure here: the log is empty either way.
        PropProblems problems;
        if (message->DeleteProps({PR_FOLDER_LOG_ENTRYIDS, PR_FOLDER_LOG_REMOTE_NAMES}, &problems) !=
            S_OK) {
            return false;
        }
    } else {
        std::vector<Binary> ids;
        std::vector<std::string> names;
        ids.reserve(list.size());
        names.reserve(list.size());
        for (const auto& entry : list) {
            ids.emplace_back(entry.EntryID.begin(), entry.EntryID.end());
            names.push_back(entry.RemoteName);
        }
        // The message is transacted: when either array cannot be set, not saving keeps the
        // previous pair intact instead of storing arrays that do not belong together.
        if (HrSetOneProp(message.get(), PropValue{PR_FOLDER_LOG_ENTRYIDS, std::move(ids)}) !=
                S_OK ||
            HrSetOneProp(message.get(), PropValue{PR_FOLDER_LOG_REMOTE_NAMES, std::move(names)}) !=
                S_OK) {
            return false;
        }
    }
    return message->SaveChanges(0) == S_OK;
}

}  // namespace fernlink
