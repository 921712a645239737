#include "platform/mapi/session/profile_file.h"

#include <algorithm>
#include <cctype>

#include "platform/mapi/pst/blob_codec.h"
#include "platform/win/desktop_root.h"

namespace mapi::session {
namespace {

using win::sql::Statement;
using win::sql::Transaction;

std::string_view UidBytes(const MAPIUID& uid) {
    return {reinterpret_cast<const char*>(uid.data()), uid.size()};
}

MAPIUID UidFrom(const std::string& bytes) {
    MAPIUID uid{};
    if (bytes.size() == uid.size()) std::copy(bytes.begin(), bytes.end(), uid.begin());
    return uid;
}

std::string Encode(const PropertyBag& bag) {
    pst::Bytes bytes = pst::EncodePropertyList(bag);
    return std::string(bytes.begin(), bytes.end());
}

PropertyBag Decode(const std::string& blob) {
    return pst::DecodePropertyList(
        {reinterpret_cast<const std::uint8_t*>(blob.data()), blob.size()});
}

}  // namespace

bool ProfileFile::IsValidName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_' ||
               c == '.';
    });
}

std::filesystem::path ProfileFile::PathOf(std::string_view name) {
    if (!IsValidName(name)) return {};
    std::filesystem::path dir = win::DesktopDir("profiles");
    if (dir.empty()) return {};
    return dir / (std::string(name) + ".profile");
}

ProfileFile::ProfileFile(const std::filesystem::path& file, bool create) : db_(file) {
    if (!create) return;
    db_.Execute(
        "CREATE TABLE IF NOT EXISTS services(seq INTEGER PRIMARY KEY, uid BLOB NOT NULL UNIQUE, "
        "name TEXT NOT NULL, display_name TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS providers(uid BLOB PRIMARY KEY, service_uid BLOB NOT NULL "
        "REFERENCES services(uid) ON DELETE CASCADE);"
        "CREATE TABLE IF NOT EXISTS sections(uid BLOB PRIMARY KEY, props BLOB NOT NULL);");
}

std::vector<ServiceRecord> ProfileFile::Services() {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT uid, name, display_name FROM services ORDER BY seq");
    std::vector<ServiceRecord> services;
    while (select.Step()) {
        services.push_back(
            {UidFrom(select.ColumnBlob(0)), select.ColumnText(1), select.ColumnText(2)});
    }
    return services;
}

std::optional<ServiceRecord> ProfileFile::Service(const MAPIUID& uid) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT name, display_name FROM services WHERE uid = ?");
    select.BindBlob(1, UidBytes(uid));
    if (!select.Step()) return std::nullopt;
    return ServiceRecord{uid, select.ColumnText(0), select.ColumnText(1)};
}

std::vector<ProviderRecord> ProfileFile::Providers(const MAPIUID& service_uid) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT uid FROM providers WHERE service_uid = ? ORDER BY rowid");
    select.BindBlob(1, UidBytes(service_uid));
    std::vector<ProviderRecord> providers;
    while (select.Step())
        providers.push_back({UidFrom(select.ColumnBlob(0)), service_uid});
    return providers;
}

void ProfileFile::AddService(const ServiceRecord& service, const ProviderRecord& provider,
                             const PropertyBag& service_section,
                             const PropertyBag& provider_section) {
    std::lock_guard lock(mutex_);
    Transaction transaction(db_);
    Statement(db_, "INSERT INTO services(uid, name, display_name) VALUES(?, ?, ?)")
        .BindBlob(1, UidBytes(service.uid))
        .Bind(2, service.name)
        .Bind(3, service.display_name)
        .Run();
    Statement(db_, "INSERT INTO providers(uid, service_uid) VALUES(?, ?)")
        .BindBlob(1, UidBytes(provider.uid))
        .BindBlob(2, UidBytes(service.uid))
        .Run();
    for (const auto& [uid, bag] :
         {std::pair{service.uid, &service_section}, std::pair{provider.uid, &provider_section}}) {
        Statement(db_, "INSERT INTO sections(uid, props) VALUES(?, ?)")
            .BindBlob(1, UidBytes(uid))
            .BindBlob(2, Encode(*bag))
            .Run();
    }
    transaction.Commit();
}

bool ProfileFile::DeleteService(const MAPIUID& uid) {
    std::lock_guard lock(mutex_);
    Transaction transaction(db_);
    Statement(db_,
              "DELETE FROM sections WHERE uid = ?1 OR uid IN "
              "(SELECT uid FROM providers WHERE service_uid = ?1)")
        .BindBlob(1, UidBytes(uid))
        .Run();
    Statement(db_, "DELETE FROM services WHERE uid = ?").BindBlob(1, UidBytes(uid)).Run();
    bool found = db_.Changes() > 0;
    transaction.Commit();
    return found;
}

std::optional<PropertyBag> ProfileFile::Section(const MAPIUID& uid) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT props FROM sections WHERE uid = ?");
    select.BindBlob(1, UidBytes(uid));
    if (!select.Step()) return std::nullopt;
    return Decode(select.ColumnBlob(0));
}

bool ProfileFile::WriteSections(const std::vector<std::pair<MAPIUID, PropertyBag>>& sections) {
    std::lock_guard lock(mutex_);
    Transaction transaction(db_);
    for (const auto& [uid, bag] : sections) {
        Statement(db_, "UPDATE sections SET props = ? WHERE uid = ?")
            .BindBlob(1, Encode(bag))
            .BindBlob(2, UidBytes(uid))
            .Run();
        if (db_.Changes() == 0) return false;
    }
    transaction.Commit();
    return true;
}

}  // namespace mapi::session
