#include "platform/mime/header_list.h"

#include "platform/mime/text_util.h"

namespace mime {

void HeaderList::Add(std::string name, std::string value) {
    fields_.push_back({std::move(name), std::move(value)});
}

std::string HeaderList::Value(std::string_view name) const {
    for (const auto& field : fields_) {
        if (EqualsIgnoreCase(field.Name, name)) return field.Value;
    }
    return {};
}

std::vector<std::string> HeaderList::Values(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& field : fields_) {
        if (EqualsIgnoreCase(field.Name, name)) values.push_back(field.Value);
    }
    return values;
}

bool HeaderList::Contains(std::string_view name) const {
    for (const auto& field : fields_) {
        if (EqualsIgnoreCase(field.Name, name)) return true;
    }
    return false;
}

void HeaderList::Clear() {
    fields_.clear();
    rawLines_.clear();
}

std::string HeaderList::RawText() const {
    return JoinLines(rawLines_, "\r\n");
}

}  // namespace mime
