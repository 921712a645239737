#include "platform/mime/priority.h"

#include <string>

#include "platform/mime/text_util.h"

namespace mime {

namespace {

bool ContainsIgnoreCase(std::string_view text, std::string_view needle) {
    for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
        if (EqualsIgnoreCase(text.substr(i, needle.size()), needle)) return true;
    }
    return false;
}

}  // namespace

MessagePriority ParsePriority(std::string_view value) {
    // "non-urgent" contains "urgent"; it is the low end of the same scale.
    if (ContainsIgnoreCase(value, "non-urgent")) return MessagePriority::Low;
    if (ContainsIgnoreCase(value, "urgent")) return MessagePriority::High;
    if (ContainsIgnoreCase(value, "non-priority")) return MessagePriority::Low;
    const std::string_view trimmed = TrimBlanks(value);
    const std::string_view word = trimmed.substr(0, trimmed.find_first_of(" \t"));
    if (word.empty() || word.size() > 9 ||
        word.find_first_not_of("0123456789") != std::string_view::npos) {
        return MessagePriority::Normal;
    }
    switch (std::stoi(std::string(word))) {
        case 1:
            return MessagePriority::Highest;
        case 2:
            return MessagePriority::High;
        case 4:
            return MessagePriority::Low;
        case 5:
            return MessagePriority::Lowest;
        default:
            return MessagePriority::Normal;
    }
}

}  // namespace mime
