#pragma once

#include <string>
#include <vector>

namespace mime {

// One mailbox of an address header: the display name and the address, both 8-bit text in the
// store's code page (Windows-1252). Either may be empty.
struct EmailAddress {
    std::string Name;
    std::string Address;
    // A parsed name in UTF-8, whole whatever its character set; empty when built for writing.
    // A companion of Name, so not part of the comparison.
    std::string NameUtf8 = {};

    bool operator==(const EmailAddress& other) const {
        return Name == other.Name && Address == other.Address;
    }
};

using EmailAddressList = std::vector<EmailAddress>;

}  // namespace mime
