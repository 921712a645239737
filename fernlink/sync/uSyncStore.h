#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fernlink/imap/uObjectsProgress.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"

namespace fernlink {

// What SyncStore did about the server connection.
inline constexpr std::int32_t CONNECT_NONE = 0;         // no connection attempted
inline constexpr std::int32_t CONNECT_TRIED = 1;        // a connection was attempted
inline constexpr std::int32_t CONNECT_UNREACHABLE = 2;  // ... and the host could not be reached

// The one entry point of the synchronisation engine, for one request (store, folder). Unless the
// folder was synchronised within the last second, and when the store is a GroupWare mailbox with
// a complete account, it connects to the account (asking `progress` for a password that is not
// remembered), reconciles the folder tree with the server's folder list, records each folder's
// server name and, for a GroupWare folder, synchronises its messages. `connectionStatus` is set
// to CONNECT_TRIED before the attempt and to CONNECT_UNREACHABLE when the host could not be
// reached; texts for the user are appended to `errors`. Does nothing while an update is being
// installed. Unexpected failures raise; the caller catches them.
void SyncStore(mapi::IMsgStore* store, mapi::IMAPIFolder* folder, TProgress* progress,
               std::int32_t& connectionStatus, std::vector<std::string>& errors);

}  // namespace fernlink
