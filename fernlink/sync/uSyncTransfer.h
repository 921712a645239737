#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uObjectsProgress.h"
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
std::optional<TSyncEntry> DownloadMessage(mapi::IMAPIFolder* folder, TIMAPMailbox& connection,
                                          const TRemoteEntry& remote, TProgress* progress,
                                          bool fullAccess);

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
