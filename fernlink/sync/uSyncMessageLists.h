#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mapi/filetime.h"

namespace fernlink {

// An item of the Outlook folder, as its contents table lists it.
struct TLocalEntry {
    std::string EntryID;
    mapi::FILETIME ModTime;
    friend bool operator==(const TLocalEntry&, const TLocalEntry&) = default;
};

// Flags of a server message in one run.
inline constexpr std::uint8_t REMOTE_READ = 0x01;     // to be marked read when downloaded
inline constexpr std::uint8_t REMOTE_DELETED = 0x10;  // flagged \Deleted on the server

// A message of the server folder.
struct TRemoteEntry {
    std::uint32_t UID = 0;
    std::uint8_t Flags = REMOTE_READ;
    friend bool operator==(const TRemoteEntry&, const TRemoteEntry&) = default;
};

using TLocalEntries = std::vector<TLocalEntry>;
using TRemoteEntries = std::vector<TRemoteEntry>;

}  // namespace fernlink
