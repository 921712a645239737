#pragma once

#include <cstdint>

#include "platform/mapi/prop_tag.h"

namespace fernlink {

// Folder properties kept by the synchronisation (client-defined identifiers).
inline constexpr mapi::PropTag PR_SYNC_REMOTE_NAME = 0x6252001E;     // path below the IPM subtree
inline constexpr mapi::PropTag PR_SYNC_SERVER_NAME = 0x6256001E;     // mailbox name on the server
inline constexpr mapi::PropTag PR_SYNC_LAST_SYNC_TIME = 0x62530040;  // UTC FILETIME
inline constexpr mapi::PropTag PR_SYNC_UIDVALIDITY = 0x62550003;

// On the "IPC.Vesk.FolderOptions" message: the encoded sync-when flags (EncodeSyncWhen).
inline constexpr mapi::PropTag PR_SYNC_WHEN = 0x62820003;

// On the "IPC.Vesk.FolderSyncLog" message: parallel arrays of folder identifiers and remote names.
inline constexpr mapi::PropTag PR_FOLDER_LOG_ENTRYIDS = 0x62751102;
inline constexpr mapi::PropTag PR_FOLDER_LOG_REMOTE_NAMES = 0x6276101E;

// On the "IPC.Vesk.TimedFolderSync" message: parallel arrays of folder identifiers and minutes.
inline constexpr mapi::PropTag PR_TIMED_SYNC_ENTRYIDS = 0x62801102;
inline constexpr mapi::PropTag PR_TIMED_SYNC_MINUTES = 0x62811003;

// Message classes of the hidden (folder-associated) messages.
inline constexpr const char* kFolderOptionsClass = "IPC.Vesk.FolderOptions";
inline constexpr const char* kSyncLogClass = "IPC.Vesk.SyncLog";
inline constexpr const char* kFolderSyncLogClass = "IPC.Vesk.FolderSyncLog";
inline constexpr const char* kTimedFolderSyncClass = "IPC.Vesk.TimedFolderSync";

// The one attachment of the sync log message.
inline constexpr const char* kSyncLogAttachmentName = "Vesk Sync Log";
inline constexpr const char* kSyncLogAttachmentFile = "Log.bin";

// Sync-when flags of a folder (GetFolderSyncFlags).
using TSyncFlags = std::uint32_t;
inline constexpr TSyncFlags SYNC_ON_OPEN = 1;
inline constexpr TSyncFlags SYNC_ON_STARTUP_EXIT = 2;
inline constexpr TSyncFlags SYNC_ON_LEAVE = 4;

// Flags of a sync log entry.
inline constexpr std::uint8_t SYNC_PRIVATE = 0x40;  // the server copy is a private item
inline constexpr std::uint8_t SYNC_PRIVATE_FULL =
    0x20;  // ... taken whole, with the administer right

}  // namespace fernlink
