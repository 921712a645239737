// Host scripts are files anyone hands the host: splitting a line and reading the values in it
// (times, versions, hex identifiers) must never fail hard. A split line's words, quoted back,
// must split into the same words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/outlook/host/item_fields.h"
#include "platform/outlook/host/script.h"
#include "platform/outlook/host/version_stamp.h"
#include "platform/outlook/object_model/hex_ids.h"

namespace {

std::string Quote(const std::string& word) {
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)outlook::ParseUtcTime(text);
    (void)outlook::ParseVersion(text);
    if (auto bytes = outlook::HexToBin(text)) {
        if (outlook::HexToBin(outlook::BinToHex(*bytes)) != bytes) std::abort();
    }
    if (text.find('\n') != std::string_view::npos) return 0;  // one line at a time
    auto line = outlook::SplitScriptLine(text);
    if (!line.error.empty()) return 0;
    std::string again;
    for (const auto& word : line.words)
        again += Quote(word) + " ";
    if (outlook::SplitScriptLine(again).words != line.words) std::abort();
    return 0;
}
