/*
 * Loads and stores a folder's sync log as the byte stream of an attachment on a message.
 * uSyncLogStream finds or creates the attachment and moves the bytes, and uSyncLogFormat encodes
 * and parses them.
 */
#include "fernlink/sync/uSyncLog.h"

#include <exception>
#include <string>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/sync/uSyncLogStream.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"

namespace fernlink {

using namespace mapi;

// A failure anywhere only stops the read; entries are appended, so callers pass an empty list to
// get just this log.
void ReadSyncLog(IMessage* message, TSyncEntries& list) {
    try {
        auto attach = syncstate::OpenSyncLogAttachment(message, false);
        if (!attach) return;
        com::Ptr<com::IUnknown> object;
        if (attach->OpenProperty(PR_ATTACH_DATA_BIN, com::IID_IStream, 0, 0, object) != S_OK) {
            return;
        }
        auto stream = object.As<com::IStream>();
        if (!stream) return;
        auto bytes = syncstate::ReadWholeStream(stream.get());
        if (!bytes) return;
        // The parse result is used whether damaged or not: its entries are the ones that could be
        // read.
        auto content = ParseSyncLog(*bytes);
        list.insert(list.end(), std::make_move_iterator(content.Entries.begin()),
                    std::make_move_iterator(content.Entries.end()));
    } catch (const std::exception&) {
        // Nothing stored can be read: the log counts as empty, as for a missing message.
    }
}

bool WriteSyncLog(IMessage* message, const TSyncEntries& list) {
    auto attach = syncstate::OpenSyncLogAttachment(message, true);
    if (!attach) return false;
    com::Ptr<com::IUnknown> object;
    if (attach->OpenProperty(PR_ATTACH_DATA_BIN, com::IID_IStream, 0, MAPI_CREATE | MAPI_MODIFY,
                             object) != S_OK) {
        return false;
    }
    auto stream = object.As<com::IStream>();
    if (!stream) return false;

    std::string failure;
    try {
        const auto bytes = EncodeSyncLog(list);
        // Truncating first keeps a shorter log from leaving old bytes after it, which the parser
        // would report as damage.
        HRESULT hr = stream->SetSize(0);
        if (hr == S_OK) hr = syncstate::WriteAt(stream.get(), 0, bytes);
        if (com::Failed(hr)) failure = com::HResultName(hr);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) {
        // A cut-off log saved as if it were whole would make the next run upload and download
        // duplicates: keep the previous log instead.
        (void)stream->Revert();
        LogMessage("Could not write the sync log (" + failure + "), previous log kept");
        return false;
    }
    // Commit, attachment save and message save run in that order, each only after the previous one
    // succeeded; the first failure stops the rest and returns false.
    if (stream->Commit(0) != S_OK) return false;
    if (attach->SaveChanges(0) != S_OK) return false;
    return message->SaveChanges(KEEP_OPEN_READWRITE) == S_OK;
}

// Opens the item by its binary entry identifier in this folder and reads its modification time;
// any failure, or a value that is not a FILETIME, gives nothing.
std::optional<FILETIME> ItemModTime(IMAPIFolder* folder, const std::string& entryId) {
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    if (com::Failed(
            folder->OpenEntry(Binary(entryId.begin(), entryId.end()), nullptr, 0, type, object))) {
        return std::nullopt;
    }
    auto item = object.As<IMAPIProp>();
    PropValue time;
    if (!item || HrGetOneProp(item.get(), PR_LAST_MODIFICATION_TIME, time) != S_OK) {
        return std::nullopt;
    }
    const auto* value = time.As<FILETIME>();
    return value ? std::optional<FILETIME>(*value) : std::nullopt;
}

}  // namespace fernlink
