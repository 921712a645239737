/*
 * Reads and writes the timed synchronisation list, which is kept as two parallel multi-valued
 * properties on the store's hidden TimedFolderSync message. Element i of the identifier array goes
 * with element i of the minutes array.
 */
#include "fernlink/sync/uSyncTimedList.h"

#include <exception>

#include "fernlink/sync/uSyncHiddenMessage.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"

namespace fernlink {

using namespace mapi;

TTimedSyncRecords ReadTimedSyncList(IMsgStore* store, TProgress* progress) {
    TTimedSyncRecords list;
    // Any exception while reading yields an empty list, even when some records were already added.
    try {
        auto message = GetTimedSyncMessage(store, progress);
        if (!message) return list;
        const PropTagArray tags{PR_TIMED_SYNC_ENTRYIDS, PR_TIMED_SYNC_MINUTES};
        PropValues values;
        if (message->GetProps(&tags, 0, values) != S_OK) return list;
        const auto* ids = FindProp(values, PR_TIMED_SYNC_ENTRYIDS);
        const auto* minutes = FindProp(values, PR_TIMED_SYNC_MINUTES);
        if (ids == nullptr || minutes == nullptr) return list;
        const auto& idList = *ids->As<std::vector<Binary>>();
        const auto& minuteList = *minutes->As<std::vector<std::int32_t>>();
        // A count mismatch returns no records at all, so a half-written message reads as having
        // none.
        if (idList.size() != minuteList.size()) return list;
        for (std::size_t i = 0; i < idList.size(); ++i)
            list.push_back({std::string(idList[i].begin(), idList[i].end()), minuteList[i]});
    } catch (const std::exception&) {
        list.clear();
    }
    return list;
}

bool WriteTimedSyncList(IMsgStore* store, const TTimedSyncRecords& list, TProgress* progress) {
    auto message = GetTimedSyncMessage(store, progress);
    if (!message) return false;
    // An empty list removes both properties instead of storing empty arrays.
    if (list.empty()) {
        PropProblems problems;
        if (message->DeleteProps({PR_TIMED_SYNC_ENTRYIDS, PR_TIMED_SYNC_MINUTES}, &problems) !=
            S_OK) {
            return false;
        }
    } else {
        std::vector<Binary> ids;
        std::vector<std::int32_t> minutes;
        for (const auto& record : list) {
            ids.emplace_back(record.FolderEntryID.begin(), record.FolderEntryID.end());
            minutes.push_back(record.Minutes);
        }
        // The identifiers are set before the minutes. A failure on either returns before
        // SaveChanges, so nothing is saved.
        if (HrSetOneProp(message.get(), PropValue{PR_TIMED_SYNC_ENTRYIDS, std::move(ids)}) !=
                S_OK ||
            HrSetOneProp(message.get(), PropValue{PR_TIMED_SYNC_MINUTES, std::move(minutes)}) !=
                S_OK) {
            return false;
        }
    }
    // KEEP_OPEN_READWRITE leaves the message open for further writes after the save.
    return message->SaveChanges(KEEP_OPEN_READWRITE) == S_OK;
}

}  // namespace fernlink
