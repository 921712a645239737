#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mime {

// One header field: its name as written and its value, unfolded.
struct HeaderField {
    std::string Name;
    std::string Value;

    bool operator==(const HeaderField&) const = default;
};

// An ordered list of header fields. A parsed header also keeps its physical lines exactly as they
// were received (continuation lines included), so that the whole header can be handed on unchanged.
class HeaderList {
public:
    // Appends a field (used for headers that are to be written).
    void Add(std::string name, std::string value);

    // The value of the first field with this name (ASCII letters compared in any case); empty
    // when there is none.
    std::string Value(std::string_view name) const;

    // The values of every field with this name, in order.
    std::vector<std::string> Values(std::string_view name) const;

    bool Contains(std::string_view name) const;
    bool empty() const { return fields_.empty() && rawLines_.empty(); }
    void Clear();

    const std::vector<HeaderField>& Fields() const { return fields_; }

    // The header lines as received, without line ends; empty for a list that was built with Add.
    const std::vector<std::string>& RawLines() const { return rawLines_; }
    void SetRawLines(std::vector<std::string> lines) { rawLines_ = std::move(lines); }

    // The received lines joined with CR LF (no line end after the last one).
    std::string RawText() const;

private:
    std::vector<HeaderField> fields_;
    std::vector<std::string> rawLines_;
};

}  // namespace mime
