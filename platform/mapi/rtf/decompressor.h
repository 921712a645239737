#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/mapi/rtf/dictionary.h"
#include "platform/mapi/rtf/header.h"
#include "platform/mapi/rtf/result.h"

namespace mapi::rtf {

// Turns compressed RTF (LZFu, or the uncompressed MELA form) back into RTF text as the bytes
// arrive: feed pieces of any size, collect the text, then call Finish. Memory stays bounded by
// the text produced; the header's sizes are never trusted for allocation.
class Decompressor {
public:
    Decompressor();

    // Consumes `in` and appends the text it completes to `out`. Fails (and stays failed) on a
    // header that cannot be read; further input after the announced contents is ignored.
    Status Feed(std::span<const std::uint8_t> in, std::string& out);

    // Checks, once the input has ended, that the contents were complete, that the compressed
    // form ended with its end marker after the announced text and that its CRC matches. The
    // uncompressed form's CRC is not checked (writers in the wild leave garbage there).
    Status Finish() const;

    // The header, once its 16 bytes have arrived.
    const std::optional<Header>& header() const { return header_; }

private:
    void Emit(std::uint8_t byte, std::string& out);
    void DecodeContent(std::uint8_t byte, std::string& out);

    std::array<std::uint8_t, kHeaderSize> header_bytes_{};
    std::size_t header_have_ = 0;
    std::optional<Header> header_;
    std::optional<Error> failure_;

    std::uint32_t content_seen_ = 0;
    std::uint32_t crc_ = 0;
    std::uint32_t produced_ = 0;

    std::array<std::uint8_t, kDictionarySize> dict_;
    std::size_t write_pos_;
    std::uint8_t control_ = 0;
    int control_bits_left_ = 0;
    std::optional<std::uint8_t> reference_high_;
    bool ended_ = false;
};

// Decompresses a whole compressed-RTF value; the text is cut to the header's raw size.
Result<std::string> Decompress(std::span<const std::uint8_t> bytes);

}  // namespace mapi::rtf
