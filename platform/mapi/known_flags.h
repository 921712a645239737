#pragma once

#include "platform/mapi/flags.h"

namespace mapi {

// Flags the calls below know that nothing in the plug-in passes.
inline constexpr ULONG MAPI_DECLINE_OK = 0x00000004;
inline constexpr ULONG TBL_ALL_COLUMNS = 0x00000001;

// A provider refuses flag bits it does not know (MAPI_E_UNKNOWN_FLAGS) rather than guessing what
// the caller meant; each call names the bits it knows.
constexpr bool HasUnknownFlags(ULONG flags, ULONG known) {
    return (flags & ~known) != 0;
}

inline constexpr ULONG kSaveChangesFlags =
    KEEP_OPEN_READONLY | KEEP_OPEN_READWRITE | FORCE_SAVE | MAPI_DEFERRED_ERRORS;
inline constexpr ULONG kDeleteFolderFlags =
    DEL_FOLDERS | DEL_MESSAGES | FOLDER_DIALOG | DELETE_HARD_DELETE;
inline constexpr ULONG kCopyMessagesFlags = MESSAGE_MOVE | MESSAGE_DIALOG | MAPI_DECLINE_OK;
inline constexpr ULONG kContentsTableFlags =
    MAPI_ASSOCIATED | MAPI_DEFERRED_ERRORS | MAPI_UNICODE | SHOW_SOFT_DELETES;
inline constexpr ULONG kHierarchyTableFlags =
    CONVENIENT_DEPTH | MAPI_DEFERRED_ERRORS | MAPI_UNICODE | SHOW_SOFT_DELETES;
inline constexpr ULONG kMessageTableFlags = MAPI_DEFERRED_ERRORS | MAPI_UNICODE;
inline constexpr ULONG kTableChangeFlags = TBL_BATCH | TBL_ASYNC;
inline constexpr ULONG kQueryColumnsFlags = TBL_ALL_COLUMNS;
inline constexpr ULONG kQueryRowsFlags = TBL_NOADVANCE;

}  // namespace mapi
