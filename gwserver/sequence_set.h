#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// A set of message numbers or UIDs as IMAP writes it ("1:4,7,9:*"). "*" stands for the largest
// number in use and is resolved when the set is tested.
class SequenceSet {
public:
    // nullopt unless the text is a valid set (numbers from 1, "*", ranges in either order).
    static std::optional<SequenceSet> Parse(std::string_view text);

    // Whether `value` is in the set when "*" means `star`. A range reaching past `star` still
    // holds `star` itself ("559:*" always includes the last message).
    bool Contains(std::uint32_t value, std::uint32_t star) const;

private:
    struct Range {
        std::uint32_t lo;  // 0 stands for "*"
        std::uint32_t hi;
    };
    std::vector<Range> ranges_;
};

// Ascending values written compactly with ranges ("3:5,9").
std::string FormatSet(const std::vector<std::uint32_t>& ascending);

}  // namespace gw
