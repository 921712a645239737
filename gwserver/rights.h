#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

// Access rights on a mailbox: one bit per ACL rights letter, in the order l r s w i p c d a.
using Rights = std::uint16_t;

inline constexpr Rights kRightLookup = 0x001;
inline constexpr Rights kRightRead = 0x002;
inline constexpr Rights kRightSeen = 0x004;
inline constexpr Rights kRightWrite = 0x008;
inline constexpr Rights kRightInsert = 0x010;
inline constexpr Rights kRightPost = 0x020;
inline constexpr Rights kRightCreate = 0x040;
inline constexpr Rights kRightDelete = 0x080;
inline constexpr Rights kRightAdmin = 0x100;
inline constexpr Rights kAllRights = 0x1FF;

// The letters of the set bits in the order l r s w i p c d a; empty for no rights.
std::string FormatRights(Rights rights);

// The rights named by letters as a client sends them: l r s w i p c d a, and the newer letters
// k and x (create and delete mailboxes, both "c") and t and e (delete messages and expunge, both
// "d"). nullopt when a letter is unknown.
std::optional<Rights> ParseRightsStrict(std::string_view letters);

}  // namespace gw
