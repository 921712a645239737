#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/outlook/extensions/ee_values.h"

namespace outlook {

// Where the registered extensions are: one string value per extension under this key of
// HKEY_LOCAL_MACHINE, named after the extension.
inline constexpr std::string_view kExtensionsKey =
    "Software\\Microsoft\\Exchange\\Client\\Extensions";

// One registration value: "4.0;path;entry;context map;interface map". Further fields are
// ignored. A map may be shorter than its list (missing positions count as "0") or longer (the
// positions past the list are ignored); a map that is missing or empty announces every context
// or interface.
struct ExtensionRegistration {
    std::string name;
    std::string version;
    std::string path;
    std::string entry;
    std::string context_map;    // one '0' or '1' per EECONTEXT value from 1
    std::string interface_map;  // one '0' or '1' per ExtensionInterface position

    bool InContext(ULONG context) const;
    bool OffersInterface(ExtensionInterface which) const;
};

struct RegistrationParse {
    bool ok = false;
    ExtensionRegistration registration;
    std::string error;  // why the value is not a usable registration
};

// Parses the data of the value `name`. Fails for a version other than "4.0", an empty path or
// entry, or a map with characters other than '0' and '1'.
RegistrationParse ParseExtensionRegistration(std::string_view name, std::string_view data);

struct RegistrationRead {
    std::vector<ExtensionRegistration> registrations;  // in the order of the key's values
    std::vector<std::string> errors;  // one line per value that was skipped, with its name
};

// Reads every value of the extensions key; a missing key gives no registrations.
RegistrationRead ReadExtensionRegistrations();

}  // namespace outlook
