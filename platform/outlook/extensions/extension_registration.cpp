#include "platform/outlook/extensions/extension_registration.h"

#include <algorithm>

#include "platform/win/registry.h"

namespace outlook {
namespace {

bool MapAllows(const std::string& map, std::size_t index) {
    if (map.empty()) return true;
    return index < map.size() && map[index] == '1';
}

bool ValidMap(std::string_view map) {
    return std::all_of(map.begin(), map.end(), [](char c) { return c == '0' || c == '1'; });
}

std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto at = text.find(';');
        fields.push_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return fields;
}

}  // namespace

bool ExtensionRegistration::InContext(ULONG context) const {
    return context >= 1 && context <= kContextCount && MapAllows(context_map, context - 1);
}

bool ExtensionRegistration::OffersInterface(ExtensionInterface which) const {
    return MapAllows(interface_map, static_cast<std::size_t>(which));
}

RegistrationParse ParseExtensionRegistration(std::string_view name, std::string_view data) {
    RegistrationParse result;
    const auto fields = Split(data);
    if (fields.size() < 3) {
        result.error = "expected \"4.0;path;entry;context map;interface map\"";
        return result;
    }
    auto& reg = result.registration;
    reg.name = std::string(name);
    reg.version = std::string(fields[0]);
    reg.path = std::string(fields[1]);
    reg.entry = std::string(fields[2]);
    if (fields.size() > 3) reg.context_map = std::string(fields[3]);
    if (fields.size() > 4) reg.interface_map = std::string(fields[4]);
    if (reg.version != "4.0") {
        result.error = "unsupported version \"" + reg.version + "\"";
    } else if (reg.path.empty()) {
        result.error = "no library path";
    } else if (reg.entry.empty()) {
        result.error = "no entry point";
    } else if (!ValidMap(reg.context_map)) {
        result.error = "bad context map \"" + reg.context_map + "\"";
    } else if (!ValidMap(reg.interface_map)) {
        result.error = "bad interface map \"" + reg.interface_map + "\"";
    } else {
        result.ok = true;
    }
    return result;
}

RegistrationRead ReadExtensionRegistrations() {
    RegistrationRead read;
    auto key = win::RegKey::Open(win::HKEY_LOCAL_MACHINE, kExtensionsKey, win::KEY_READ);
    if (!key.ok()) return read;
    for (std::uint32_t index = 0;; ++index) {
        auto value = key.value().EnumValue(index);
        if (!value.ok()) break;
        const auto& named = value.value();
        if (named.type != win::REG_SZ && named.type != win::REG_EXPAND_SZ) {
            read.errors.push_back(named.name + ": not a string value");
            continue;
        }
        std::string_view data = named.data;
        if (const auto nul = data.find('\0'); nul != std::string_view::npos) {
            data = data.substr(0, nul);
        }
        auto parsed = ParseExtensionRegistration(named.name, data);
        if (parsed.ok) {
            read.registrations.push_back(std::move(parsed.registration));
        } else {
            read.errors.push_back(named.name + ": " + parsed.error);
        }
    }
    return read;
}

}  // namespace outlook
