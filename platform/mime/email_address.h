#pragma once

#include <string>
#include <vector>

namespace mime {

// One mailbox of an address header: the display name and the address, both 8-bit text in the
// store's code page (Windows-1252). Either may be empty.
struct EmailAddress {
    std::string Name;
    std::string Address;

    bool operator==(const EmailAddress&) const = default;
};

using EmailAddressList = std::vector<EmailAddress>;

}  // namespace mime
