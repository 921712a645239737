#pragma once

#include "platform/com/hresult.h"

namespace com::codes {

// MAPI result codes (SCODEs), with the values of the public MAPI documentation.
inline constexpr HRESULT MAPI_E_CALL_FAILED = E_FAIL;
inline constexpr HRESULT MAPI_E_NOT_ENOUGH_MEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT MAPI_E_INVALID_PARAMETER = E_INVALIDARG;
inline constexpr HRESULT MAPI_E_INTERFACE_NOT_SUPPORTED = E_NOINTERFACE;
inline constexpr HRESULT MAPI_E_NO_ACCESS = E_ACCESSDENIED;

inline constexpr HRESULT MAPI_E_NO_SUPPORT = Code(0x80040102u);
inline constexpr HRESULT MAPI_E_BAD_CHARWIDTH = Code(0x80040103u);
inline constexpr HRESULT MAPI_E_STRING_TOO_LONG = Code(0x80040105u);
inline constexpr HRESULT MAPI_E_UNKNOWN_FLAGS = Code(0x80040106u);
inline constexpr HRESULT MAPI_E_INVALID_ENTRYID = Code(0x80040107u);
inline constexpr HRESULT MAPI_E_INVALID_OBJECT = Code(0x80040108u);
inline constexpr HRESULT MAPI_E_OBJECT_CHANGED = Code(0x80040109u);
inline constexpr HRESULT MAPI_E_OBJECT_DELETED = Code(0x8004010Au);
inline constexpr HRESULT MAPI_E_BUSY = Code(0x8004010Bu);
inline constexpr HRESULT MAPI_E_NOT_ENOUGH_DISK = Code(0x8004010Du);
inline constexpr HRESULT MAPI_E_NOT_ENOUGH_RESOURCES = Code(0x8004010Eu);
inline constexpr HRESULT MAPI_E_NOT_FOUND = Code(0x8004010Fu);
inline constexpr HRESULT MAPI_E_VERSION = Code(0x80040110u);
inline constexpr HRESULT MAPI_E_LOGON_FAILED = Code(0x80040111u);
inline constexpr HRESULT MAPI_E_USER_CANCEL = Code(0x80040113u);
inline constexpr HRESULT MAPI_E_DISK_ERROR = Code(0x80040116u);
inline constexpr HRESULT MAPI_E_TOO_COMPLEX = Code(0x80040117u);
inline constexpr HRESULT MAPI_E_BAD_COLUMN = Code(0x80040118u);
inline constexpr HRESULT MAPI_E_COMPUTED = Code(0x8004011Au);
inline constexpr HRESULT MAPI_E_CORRUPT_DATA = Code(0x8004011Bu);
inline constexpr HRESULT MAPI_E_UNCONFIGURED = Code(0x8004011Cu);
inline constexpr HRESULT MAPI_E_NOT_INITIALIZED = Code(0x80040605u);
inline constexpr HRESULT MAPI_E_UNKNOWN_ENTRYID = Code(0x80040201u);
inline constexpr HRESULT MAPI_E_BAD_VALUE = Code(0x80040301u);
inline constexpr HRESULT MAPI_E_INVALID_TYPE = Code(0x80040302u);
inline constexpr HRESULT MAPI_E_TYPE_NO_SUPPORT = Code(0x80040303u);
inline constexpr HRESULT MAPI_E_UNEXPECTED_TYPE = Code(0x80040304u);
inline constexpr HRESULT MAPI_E_TOO_BIG = Code(0x80040305u);
inline constexpr HRESULT MAPI_E_UNABLE_TO_COMPLETE = Code(0x80040400u);
inline constexpr HRESULT MAPI_E_TABLE_EMPTY = Code(0x80040402u);
inline constexpr HRESULT MAPI_E_TABLE_TOO_BIG = Code(0x80040403u);
inline constexpr HRESULT MAPI_E_INVALID_BOOKMARK = Code(0x80040405u);
inline constexpr HRESULT MAPI_E_CORRUPT_STORE = Code(0x80040600u);
inline constexpr HRESULT MAPI_E_COLLISION = Code(0x80040604u);
inline constexpr HRESULT MAPI_E_HAS_FOLDERS = Code(0x80040609u);
inline constexpr HRESULT MAPI_E_HAS_MESSAGES = Code(0x8004060Au);
inline constexpr HRESULT MAPI_E_FOLDER_CYCLE = Code(0x8004060Bu);

inline constexpr HRESULT MAPI_W_NO_SERVICE = Code(0x00040203u);
inline constexpr HRESULT MAPI_W_ERRORS_RETURNED = Code(0x00040380u);
inline constexpr HRESULT MAPI_W_POSITION_CHANGED = Code(0x00040481u);
inline constexpr HRESULT MAPI_W_APPROX_COUNT = Code(0x00040482u);
inline constexpr HRESULT MAPI_W_PARTIAL_COMPLETION = Code(0x00040680u);

}  // namespace com::codes
