// The response tokenizer on arbitrary server bytes. Whatever the pieces the bytes arrive in, the
// tokenizer must find the same responses, and each response's wire form must tokenize back to it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cclient/response_parser.h"
#include "platform/cclient/untagged.h"

namespace {

struct Run {
    std::vector<cclient::Response> responses;
    bool failed = false;
};

cclient::ParserLimits Limits() {
    cclient::ParserLimits limits;
    limits.max_line = 64 * 1024;
    limits.max_literal = 256;  // small, so that literals over it (read past, dropped) are reached
    limits.max_depth = 16;
    limits.max_items = 10000;
    return limits;
}

// Feeds `input` in pieces whose sizes come from `sizes` (cycled); 0 means all at once.
Run Tokenize(std::string_view input, std::string_view sizes) {
    cclient::ResponseParser parser(Limits());
    Run run;
    size_t turn = 0;
    while (!input.empty()) {
        size_t piece = input.size();
        if (!sizes.empty()) {
            piece = static_cast<unsigned char>(sizes[turn++ % sizes.size()]) % 17 + 1;
        }
        std::string_view chunk = input.substr(0, std::min(piece, input.size()));
        while (!chunk.empty()) {
            size_t consumed = 0;
            const auto step = parser.Feed(chunk, consumed);
            chunk.remove_prefix(consumed);
            input.remove_prefix(consumed);
            if (step == cclient::ResponseParser::Step::Error) {
                run.failed = true;
                return run;
            }
            if (step == cclient::ResponseParser::Step::Complete) {
                run.responses.push_back(parser.Take());
            } else if (!chunk.empty()) {
                __builtin_trap();  // NeedMore must take the whole piece
            }
        }
    }
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t split = data[0] % 8;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string_view sizes = bytes.substr(0, std::min(split, bytes.size()));
    const std::string_view input = bytes.substr(sizes.size());

    const Run whole = Tokenize(input, {});
    const Run pieces = Tokenize(input, sizes.empty() ? std::string_view("\x01", 1) : sizes);
    if (whole.failed != pieces.failed || whole.responses != pieces.responses) __builtin_trap();

    for (const cclient::Response& response : whole.responses) {
        (void)cclient::Dump(response);
        if (response.kind == cclient::Response::Kind::Untagged) {
            auto decoded = cclient::DecodeUntagged(response);
            if (decoded) (void)cclient::Dump(decoded.value());
        }
        const std::string wire = cclient::ToWire(response);
        const Run again = Tokenize(wire, {});
        if (again.failed || again.responses.size() != 1 || again.responses[0] != response) {
            __builtin_trap();
        }
    }
    return 0;
}
