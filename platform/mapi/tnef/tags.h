#pragma once

#include <cstdint>

#include "platform/mapi/tnef/property.h"

namespace mapi::tnef {

// The property tags that the legacy attributes stand for.
inline constexpr std::uint32_t PR_SUBJECT = 0x0037001E;
inline constexpr std::uint32_t PR_MESSAGE_CLASS = 0x001A001E;
inline constexpr std::uint32_t PR_ORIG_MESSAGE_CLASS = 0x004B001E;
inline constexpr std::uint32_t PR_IMPORTANCE = 0x00170003;
inline constexpr std::uint32_t PR_CLIENT_SUBMIT_TIME = 0x00390040;
inline constexpr std::uint32_t PR_MESSAGE_DELIVERY_TIME = 0x0E060040;
inline constexpr std::uint32_t PR_LAST_MODIFICATION_TIME = 0x30080040;
inline constexpr std::uint32_t PR_CREATION_TIME = 0x30070040;
inline constexpr std::uint32_t PR_START_DATE = 0x00600040;
inline constexpr std::uint32_t PR_END_DATE = 0x00610040;
inline constexpr std::uint32_t PR_MESSAGE_FLAGS = 0x0E070003;
inline constexpr std::uint32_t PR_BODY = 0x1000001E;
inline constexpr std::uint32_t PR_SENDER_NAME = 0x0C1A001E;
inline constexpr std::uint32_t PR_SENDER_ADDRTYPE = 0x0C1E001E;
inline constexpr std::uint32_t PR_SENDER_EMAIL_ADDRESS = 0x0C1F001E;
inline constexpr std::uint32_t PR_ATTACH_DATA_BIN = 0x37010102;
inline constexpr std::uint32_t PR_INTERNET_CPID = 0x3FDE0003;
inline constexpr std::uint32_t PR_ATTACH_DATA_OBJ = 0x3701000D;
inline constexpr std::uint32_t PR_ATTACH_FILENAME = 0x3704001E;
inline constexpr std::uint32_t PR_ATTACH_METHOD = 0x37050003;
inline constexpr std::uint32_t PR_ATTACH_LONG_FILENAME = 0x3707001E;
inline constexpr std::uint32_t PR_ATTACH_RENDERING = 0x37090102;
inline constexpr std::uint32_t PR_RENDERING_POSITION = 0x370B0003;
inline constexpr std::uint32_t PR_DISPLAY_NAME = 0x3001001E;

// PR_ATTACH_METHOD values.
inline constexpr std::int32_t ATTACH_BY_VALUE = 1;
inline constexpr std::int32_t ATTACH_EMBEDDED_MSG = 5;
inline constexpr std::int32_t ATTACH_OLE = 6;

// The interface a PT_OBJECT value holding a message is stored as.
inline constexpr Guid IID_IMessage =
    Guid::Make(0x00020307, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});

inline constexpr std::uint16_t PropId(std::uint32_t tag) {
    return static_cast<std::uint16_t>(tag >> 16);
}

}  // namespace mapi::tnef
