#include "fernlink/resources/uResourceStrings.h"

#include <array>

namespace fernlink {
namespace {

struct TStringResource {
    int Id;
    std::string_view Name;
    std::string_view Text;
};

constexpr std::array kStringTable = {
    TStringResource{IDS_ALL_USERS, "IDS_ALL_USERS", "All users"},
    TStringResource{IDS_ALL_DOMAIN_USERS, "IDS_ALL_DOMAIN_USERS", "All domain users"},
};

}  // namespace

std::string_view LoadResString(int id) {
    for (const TStringResource& entry : kStringTable) {
        if (entry.Id == id) return entry.Text;
    }
    return {};
}

std::string_view LoadResString(std::string_view name) {
    for (const TStringResource& entry : kStringTable) {
        if (entry.Name == name) return entry.Text;
    }
    return {};
}

}  // namespace fernlink
