#include "platform/mapi/rtf/compressor.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <span>
#include <string>

#include "platform/mapi/rtf/crc.h"
#include "platform/mapi/rtf/dictionary.h"
#include "platform/mapi/rtf/header.h"

namespace mapi::rtf {
namespace {

constexpr std::size_t kMinMatch = 2;
constexpr std::size_t kMaxMatch = 17;
constexpr std::uint16_t kNone = 0xFFFF;

// The dictionary as the decompressor will see it, with every position filed under its current
// two-byte prefix. Lists are kept in age order (oldest first), so the first longest match found
// is the oldest one.
class MatchFinder {
public:
    MatchFinder() : dict_(MakeInitialDictionary()), write_pos_(InitialDictionary().size()) {
        head_.fill(kNone);
        tail_.fill(kNone);
        for (std::size_t i = 0; i < kDictionarySize; ++i)
            Link((write_pos_ + i) & kDictionaryMask);
    }

    std::size_t write_pos() const { return write_pos_; }

    void Write(std::uint8_t byte) {
        const std::size_t p = write_pos_;
        const std::size_t before = (p - 1) & kDictionaryMask;
        Unlink(before);
        Unlink(p);
        dict_[p] = byte;
        Link(before);
        Link(p);
        write_pos_ = (p + 1) & kDictionaryMask;
    }

    // Longest match for text[i..]; returns its length (0 when below kMinMatch) and offset.
    std::pair<std::size_t, std::size_t> Find(std::span<const std::uint8_t> text,
                                             std::size_t i) const {
        const std::size_t limit = std::min(kMaxMatch, text.size() - i);
        if (limit < kMinMatch) return {0, 0};
        const std::size_t newest = (write_pos_ - 1) & kDictionaryMask;
        std::size_t best_len = 0;
        std::size_t best_off = 0;
        for (std::uint16_t p = head_[Key(text[i], text[i + 1])]; p != kNone; p = next_[p]) {
            // The newest position's second byte is about to be overwritten; it is tried last.
            if (p == write_pos_ || p == newest) continue;
            const std::size_t len = Extend(text, i, p, limit);
            if (len > best_len) {
                best_len = len;
                best_off = p;
                if (len == limit) break;
            }
        }
        if (best_len < limit) {
            const std::size_t len = Extend(text, i, newest, limit);
            if (len > best_len) {
                best_len = len;
                best_off = newest;
            }
        }
        if (best_len < kMinMatch) return {0, 0};
        return {best_len, best_off};
    }

private:
    static std::size_t Key(std::uint8_t a, std::uint8_t b) { return std::size_t{a} << 8 | b; }
    std::size_t KeyAt(std::size_t p) const {
        return Key(dict_[p], dict_[(p + 1) & kDictionaryMask]);
    }

    // Length of the match at `offset` as the decompressor would copy it: bytes written during
    // the copy itself come from the text.
    std::size_t Extend(std::span<const std::uint8_t> text, std::size_t i, std::size_t offset,
                       std::size_t limit) const {
        std::size_t len = 0;
        while (len < limit) {
            const std::size_t pos = (offset + len) & kDictionaryMask;
            const std::size_t rel = (pos - write_pos_) & kDictionaryMask;
            const std::uint8_t byte = rel < len ? text[i + rel] : dict_[pos];
            if (byte != text[i + len]) break;
            ++len;
        }
        return len;
    }

    void Link(std::size_t p) {
        const std::size_t key = KeyAt(p);
        prev_[p] = tail_[key];
        next_[p] = kNone;
        if (tail_[key] != kNone) {
            next_[tail_[key]] = static_cast<std::uint16_t>(p);
        } else {
            head_[key] = static_cast<std::uint16_t>(p);
        }
        tail_[key] = static_cast<std::uint16_t>(p);
    }

    void Unlink(std::size_t p) {
        const std::size_t key = KeyAt(p);
        if (prev_[p] != kNone) {
            next_[prev_[p]] = next_[p];
        } else {
            head_[key] = next_[p];
        }
        if (next_[p] != kNone) {
            prev_[next_[p]] = prev_[p];
        } else {
            tail_[key] = prev_[p];
        }
    }

    std::array<std::uint8_t, kDictionarySize> dict_;
    std::size_t write_pos_;
    std::array<std::uint16_t, 65536> head_;
    std::array<std::uint16_t, 65536> tail_;
    std::array<std::uint16_t, kDictionarySize> next_{};
    std::array<std::uint16_t, kDictionarySize> prev_{};
};

// Collects tokens in runs of up to eight behind their control byte.
class RunWriter {
public:
    explicit RunWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void Literal(std::uint8_t byte) {
        Begin();
        out_.push_back(byte);
        ++tokens_;
    }

    void Reference(std::size_t offset, std::size_t length) {
        Begin();
        out_[control_at_] |= static_cast<std::uint8_t>(1u << tokens_);
        const unsigned token = static_cast<unsigned>(offset << 4 | (length - kMinMatch));
        out_.push_back(static_cast<std::uint8_t>(token >> 8));
        out_.push_back(static_cast<std::uint8_t>(token));
        ++tokens_;
    }

private:
    void Begin() {
        if (tokens_ == 8 || !started_) {
            control_at_ = out_.size();
            out_.push_back(0);
            tokens_ = 0;
            started_ = true;
        }
    }

    std::vector<std::uint8_t>& out_;
    std::size_t control_at_ = 0;
    int tokens_ = 0;
    bool started_ = false;
};

Result<std::vector<std::uint8_t>> Frame(std::uint32_t type, std::string_view text,
                                        std::vector<std::uint8_t> contents) {
    Header header;
    header.comp_size = static_cast<std::uint32_t>(contents.size() + 12);
    header.raw_size = static_cast<std::uint32_t>(text.size());
    header.comp_type = type;
    header.crc = type == kCompressed ? Crc32(contents) : 0;
    const auto head = SerializeHeader(header);
    contents.insert(contents.begin(), head.begin(), head.end());
    return contents;
}

// Compressed contents are at most 9/8 of the text plus the end marker.
bool FitsHeader(std::string_view text) {
    return text.size() < (std::numeric_limits<std::uint32_t>::max() / 9) * 8 - 64;
}

}  // namespace

Result<std::vector<std::uint8_t>> Compress(std::string_view text) {
    if (!FitsHeader(text)) {
        return Error{Errc::kTooLarge, "RTF text of " + std::to_string(text.size()) +
                                          " bytes is too large to compress"};
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    auto finder = std::make_unique<MatchFinder>();
    std::vector<std::uint8_t> contents;
    contents.reserve(text.size() / 2 + 16);
    RunWriter runs(contents);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto [length, offset] = finder->Find(bytes, i);
        if (length == 0) {
            runs.Literal(bytes[i]);
            finder->Write(bytes[i]);
            ++i;
            continue;
        }
        runs.Reference(offset, length);
        for (std::size_t k = 0; k < length; ++k)
            finder->Write(bytes[i + k]);
        i += length;
    }
    // The end marker is a reference to the current write position.
    runs.Reference(finder->write_pos(), kMinMatch);
    return Frame(kCompressed, text, std::move(contents));
}

Result<std::vector<std::uint8_t>> StoreUncompressed(std::string_view text) {
    if (!FitsHeader(text)) {
        return Error{Errc::kTooLarge,
                     "RTF text of " + std::to_string(text.size()) + " bytes is too large"};
    }
    return Frame(kUncompressed, text, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace mapi::rtf
