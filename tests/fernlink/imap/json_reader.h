#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A small JSON reader for the test vectors of the corpora. Strings keep their UTF-16 units, so a
// "\ud83c\udc1c" escape reads as the two units it names.
namespace fl::test {

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::map<std::string, JsonValue>;

struct JsonValue {
    std::variant<std::nullptr_t, bool, double, std::u16string, std::shared_ptr<JsonArray>,
                 std::shared_ptr<JsonObject>>
        value;

    bool IsNull() const { return std::holds_alternative<std::nullptr_t>(value); }
    const std::u16string& String() const { return std::get<std::u16string>(value); }
    const JsonArray& Array() const { return *std::get<std::shared_ptr<JsonArray>>(value); }
    const JsonObject& Object() const { return *std::get<std::shared_ptr<JsonObject>>(value); }
    // A member of an object; a null value when absent.
    const JsonValue& operator[](const std::string& key) const;
};

// Parses a whole document; throws std::runtime_error on malformed input.
JsonValue ParseJson(std::string_view text);

// UTF-16 text with every unit below 0x80 as the ASCII string (for keys and plain values).
std::string Ascii(const std::u16string& text);

}  // namespace fl::test
