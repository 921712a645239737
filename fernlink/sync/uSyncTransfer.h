#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uObjectsProgress.h"
#include "fernlink/sync/uSyncIdentity.h"
#include "fernlink/sync/uSyncLogFormat.h"
#include "fernlink/sync/uSyncMessageLists.h"
#include "platform/mapi/imapi_folder.h"

namespace fernlink {

// Turns server message `remote` into a new item of `folder` (created through `progress`, marked
// read when the entry's REMOTE_READ flag is set) and gives the pair to record. `fullAccess`: the
// user administers the server folder, so private items of others are taken whole.
//
// A message that cannot be fetched, parsed or converted shows the "Download error" box through
// `progress`, and nothing is saved or returned: the message is tried again in the next run. A
// private item withheld by the converter gives an entry without item (SYNC_PRIVATE). An item that
// cannot be created, flagged, saved or identified gives nothing, silently.
//
// With a `context`, the new item is stamped with the message it came from before it is saved,
// errors are logged with the folder and UID, and a message that is the copy of an item waiting
// for upload is not imported: the pair `context->OwnCopy` gives is returned instead.
struct TDownloadContext {
    TDownloadStamp Stamp;  // the server folder and its UIDVALIDITY; the UID is the message's
    std::function<std::optional<TSyncEntry>(const TItemOrigin&, const TRemoteEntry&)> OwnCopy;
};
std::optional<TSyncEntry> DownloadMessage(mapi::IMAPIFolder* folder, TIMAPMailbox& connection,
                                          const TRemoteEntry& remote, TProgress* progress,
                                          bool fullAccess,
                                          const TDownloadContext* context = nullptr);

// Sends the item `local` of `folder` to the server folder as a new message (flagged \SEEN) and
// gives the pair to record, with the ModTime the contents table reported. Without `fullAccess` a
// private item is made public first ("Changing item from private to public"). An item that does
// not open gives nothing, silently; one whose message cannot be produced or appended gives nothing
// and, once per run (`uploadErrorShown`), "There was an error uploading messages." in `errors`.
std::optional<TSyncEntry> UploadMessage(mapi::IMAPIFolder* folder, TIMAPMailbox& connection,
                                        const TLocalEntry& local, TProgress* progress,
                                        bool fullAccess, std::vector<std::string>& errors,
                                        bool& uploadErrorShown);

}  // namespace fernlink
