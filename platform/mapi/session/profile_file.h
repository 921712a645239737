#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapi/mapi_uid.h"
#include "platform/mapi/property_bag.h"
#include "platform/win/sqlite_db.h"

namespace mapi::session {

struct ServiceRecord {
    MAPIUID uid{};
    std::string name;          // the kind: "MSPST MS", "INTERSTOR" ...
    std::string display_name;  // Windows-1252
};

struct ProviderRecord {
    MAPIUID uid{};
    MAPIUID service_uid{};
};

// A profile on disk: its services, their providers and the profile sections, one SQLite file per
// profile under the desktop root. Safe to use from several threads. Database failures throw
// win::sql::SqliteError.
class ProfileFile {
public:
    // Whether `name` may name a profile: 1 to 64 letters, digits, spaces, '-', '_' or '.', not
    // starting with '.' (the name becomes a file name).
    static bool IsValidName(std::string_view name);
    // The file of profile `name` under the desktop root; empty for an invalid name or an unknown
    // desktop root.
    static std::filesystem::path PathOf(std::string_view name);

    // Opens the file, creating it (and its tables) when `create` is set.
    ProfileFile(const std::filesystem::path& file, bool create);

    std::vector<ServiceRecord> Services();
    std::optional<ServiceRecord> Service(const MAPIUID& uid);
    std::vector<ProviderRecord> Providers(const MAPIUID& service_uid);

    // Adds a service with one provider and their sections, in one transaction.
    void AddService(const ServiceRecord& service, const ProviderRecord& provider,
                    const PropertyBag& service_section, const PropertyBag& provider_section);
    // Removes a service, its providers and their sections; false when there was no such service.
    bool DeleteService(const MAPIUID& uid);

    // The section with `uid` (a service's or a provider's); nullopt when there is none.
    std::optional<PropertyBag> Section(const MAPIUID& uid);
    // Replaces the properties of existing sections, in one transaction; false when one is missing
    // (nothing is written then).
    bool WriteSections(const std::vector<std::pair<MAPIUID, PropertyBag>>& sections);

private:
    std::mutex mutex_;
    win::sql::Database db_;
};

}  // namespace mapi::session
