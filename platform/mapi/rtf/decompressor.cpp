#include "platform/mapi/rtf/decompressor.h"

#include <algorithm>

#include "platform/mapi/rtf/crc.h"

namespace mapi::rtf {

Decompressor::Decompressor()
    : dict_(MakeInitialDictionary()), write_pos_(InitialDictionary().size()) {}

void Decompressor::Emit(std::uint8_t byte, std::string& out) {
    dict_[write_pos_] = byte;
    write_pos_ = (write_pos_ + 1) & kDictionaryMask;
    // Text beyond the announced size is padding of the last run.
    if (produced_ < header_->raw_size) {
        out.push_back(static_cast<char>(byte));
        ++produced_;
    }
}

void Decompressor::DecodeContent(std::uint8_t byte, std::string& out) {
    if (ended_) return;  // padding after the end marker
    if (header_->comp_type == kUncompressed) {
        if (produced_ < header_->raw_size) {
            out.push_back(static_cast<char>(byte));
            ++produced_;
        }
        return;
    }
    if (control_bits_left_ == 0) {
        control_ = byte;
        control_bits_left_ = 8;
        return;
    }
    const bool is_reference = control_ & 1;
    if (!is_reference) {
        Emit(byte, out);
    } else if (!reference_high_) {
        reference_high_ = byte;
        return;  // the token's second byte is still to come
    } else {
        const unsigned token = unsigned{*reference_high_} << 8 | byte;
        reference_high_.reset();
        const std::size_t offset = token >> 4;
        const std::size_t length = (token & 0xF) + 2;
        if (offset == write_pos_) {
            ended_ = true;
            return;
        }
        // Byte by byte: a reference may overlap the bytes it writes.
        for (std::size_t i = 0; i < length; ++i)
            Emit(dict_[(offset + i) & kDictionaryMask], out);
    }
    control_ >>= 1;
    --control_bits_left_;
}

Status Decompressor::Feed(std::span<const std::uint8_t> in, std::string& out) {
    if (failure_) return *failure_;
    std::size_t pos = 0;
    if (!header_) {
        while (header_have_ < kHeaderSize && pos < in.size())
            header_bytes_[header_have_++] = in[pos++];
        if (header_have_ < kHeaderSize) return {};
        auto parsed = ParseHeader(header_bytes_);
        if (!parsed) {
            failure_ = parsed.error();
            return *failure_;
        }
        header_ = *parsed;
    }
    const std::uint32_t content_size = header_->ContentSize();
    const std::size_t take = std::min<std::size_t>(in.size() - pos, content_size - content_seen_);
    const auto chunk = in.subspan(pos, take);
    crc_ = Crc32(chunk, crc_);
    content_seen_ += static_cast<std::uint32_t>(take);
    for (std::uint8_t byte : chunk)
        DecodeContent(byte, out);
    return {};
}

Status Decompressor::Finish() const {
    if (failure_) return *failure_;
    if (!header_) {
        return Error{Errc::kTooShort, "compressed RTF needs a 16-byte header, got " +
                                          std::to_string(header_have_) + " bytes"};
    }
    const std::uint32_t content_size = header_->ContentSize();
    if (content_seen_ < content_size) {
        return Error{Errc::kTruncated, "compressed RTF ends after " +
                                           std::to_string(content_seen_) + " of " +
                                           std::to_string(content_size) + " content bytes"};
    }
    if (header_->comp_type == kCompressed && crc_ != header_->crc) {
        return Error{Errc::kCrcMismatch, "compressed RTF CRC mismatch: header " +
                                             std::to_string(header_->crc) + ", contents " +
                                             std::to_string(crc_)};
    }
    if (produced_ < header_->raw_size) {
        return Error{Errc::kBadEnd, std::string("compressed RTF ") +
                                        (ended_ ? "ends" : "has no end marker") + " after " +
                                        std::to_string(produced_) + " of " +
                                        std::to_string(header_->raw_size) + " text bytes"};
    }
    return {};
}

Result<std::string> Decompress(std::span<const std::uint8_t> bytes) {
    Decompressor decompressor;
    std::string text;
    if (auto fed = decompressor.Feed(bytes, text); !fed) return fed.error();
    if (auto done = decompressor.Finish(); !done) return done.error();
    return text;
}

}  // namespace mapi::rtf
