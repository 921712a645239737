/*
 * Converts a folder's sync-when flag set to and from the PR_SYNC_WHEN value on its FolderOptions
 * message, and reads or writes that value. Reading gets a mail folder's answer from the folder
 * kind alone, so no options message is looked up for it.
 */
#include "fernlink/sync/uSyncWhen.h"

#include "fernlink/store/uUtilsMapiProps.h"
#include "fernlink/sync/uSyncFolderClass.h"
#include "fernlink/sync/uSyncHiddenMessage.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"

namespace fernlink {

TSyncFlags DecodeSyncWhen(std::int32_t stored) {
    if (stored == 0) return SYNC_ON_OPEN;
    if (stored == 1) return 0;
    return static_cast<TSyncFlags>(stored);
}

std::int32_t EncodeSyncWhen(TSyncFlags flags) {
    if (flags == 0) return 1;
    if (flags == SYNC_ON_OPEN) return 0;
    return static_cast<std::int32_t>(flags);
}

TSyncFlags GetFolderSyncFlags(mapi::IMAPIFolder* folder, mapi::IMsgStore* store) {
    if (folder == nullptr) return 0;
    if (IsMailFolder(folder)) return IsIPMSubtree(folder, store) ? SYNC_ON_OPEN : 0;
    // Starts at 0, so a missing message, a failed read or a value that is not a 32-bit integer all
    // decode to SYNC_ON_OPEN.
    std::int32_t stored = 0;
    if (auto message = GetFolderOptionsMessage(folder, nullptr)) {
        mapi::PropValue value;
        if (mapi::HrGetOneProp(message.get(), PR_SYNC_WHEN, value) == mapi::S_OK) {
            if (const auto* number = value.As<std::int32_t>()) stored = *number;
        }
    }
    return DecodeSyncWhen(stored);
}

bool SetFolderSyncFlags(mapi::IMAPIFolder* folder, TSyncFlags flags, TProgress* progress) {
    auto message = GetFolderOptionsMessage(folder, progress);
    if (!message) return false;
    mapi::PropProblems problems;
    // A call that returns S_OK but lists a problem for the property still counts as failure, and
    // nothing is saved.
    if (message->SetProps({mapi::LongProp(PR_SYNC_WHEN, EncodeSyncWhen(flags))}, &problems) !=
            mapi::S_OK ||
        !problems.empty()) {
        return false;
    }
    // KEEP_OPEN_READWRITE leaves the message writable after the save instead of closing it.
    return message->SaveChanges(mapi::KEEP_OPEN_READWRITE) == mapi::S_OK;
}

}  // namespace fernlink
