#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fernlink {

// A set of IMAP access rights (RFC 2086), one bit per right.
using TIMAPRights = std::uint16_t;
inline constexpr TIMAPRights RIGHT_LOOKUP = 0x001;      // l: the folder is visible
inline constexpr TIMAPRights RIGHT_READ = 0x002;        // r
inline constexpr TIMAPRights RIGHT_SEEN = 0x004;        // s: keep the seen state
inline constexpr TIMAPRights RIGHT_WRITE = 0x008;       // w: write flags
inline constexpr TIMAPRights RIGHT_INSERT = 0x010;      // i
inline constexpr TIMAPRights RIGHT_POST = 0x020;        // p
inline constexpr TIMAPRights RIGHT_CREATE = 0x040;      // c: create subfolders
inline constexpr TIMAPRights RIGHT_DELETE = 0x080;      // d
inline constexpr TIMAPRights RIGHT_ADMINISTER = 0x100;  // a

// The rights whose letters occur anywhere in the text (case-sensitive; other characters are
// ignored).
TIMAPRights ParseRights(std::string_view letters);

// The letters of the set bits in the order l r s w i p c d a; empty for no rights.
std::string FormatRights(TIMAPRights rights);

// One entry of a folder's access control list. "anyone" stands for all users of the server and
// "anyone@<domain>" for all users of that domain.
class TFolderUser {
public:
    std::string UserName;
    TIMAPRights Rights = 0;
    // Added or changed on the folder options page and still to be sent to the server.
    bool Modified = false;
};

}  // namespace fernlink
