#include "platform/mapi/codec_streams/compressed_rtf_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/com/byte_buffer_stream.h"
#include "platform/mapi/codec_streams/stream_bytes.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/rtf/compressor.h"
#include "platform/mapi/rtf/decompressor.h"

namespace mapi {
namespace {

using com::STATSTG;

// Text of a compressed stream, decompressed as it is read.
class RtfReadStream final : public com::Object<com::IStream> {
public:
    explicit RtfReadStream(com::Ptr<com::IStream> source) : source_(std::move(source)) {}

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
        if (read) *read = 0;
        if (buffer == nullptr && size > 0) return STG_E_INVALIDPOINTER;
        HRESULT hr = Fill(size);
        if (com::Failed(hr)) return hr;
        ULONG count = static_cast<ULONG>(std::min<std::size_t>(size, Available()));
        if (count == 0 && size > 0 && corrupt_) return MAPI_E_CORRUPT_DATA;
        if (count > 0) std::memcpy(buffer, text_.data() + text_pos_, count);
        text_pos_ += count;
        position_ += count;
        if (read) *read = count;
        return S_OK;
    }

    HRESULT Write(const void*, ULONG, ULONG* written) override {
        if (written) *written = 0;
        return STG_E_ACCESSDENIED;
    }

    // Only forward: skipping means decompressing what lies between.
    HRESULT Seek(std::int64_t move, ULONG origin, std::uint64_t* new_position) override {
        std::uint64_t target = 0;
        if (origin == com::STREAM_SEEK_CUR && move >= 0) {
            target = position_ + static_cast<std::uint64_t>(move);
        } else if (origin == com::STREAM_SEEK_SET && move >= 0 &&
                   static_cast<std::uint64_t>(move) >= position_) {
            target = static_cast<std::uint64_t>(move);
        } else {
            return STG_E_INVALIDFUNCTION;
        }
        char scratch[4096];
        while (position_ < target) {
            ULONG want =
                static_cast<ULONG>(std::min<std::uint64_t>(sizeof scratch, target - position_));
            ULONG got = 0;
            HRESULT hr = Read(scratch, want, &got);
            if (com::Failed(hr)) return hr;
            if (got == 0) break;
        }
        if (new_position) *new_position = position_;
        return S_OK;
    }

    HRESULT SetSize(std::uint64_t) override { return STG_E_ACCESSDENIED; }

    HRESULT CopyTo(com::IStream* target, std::uint64_t size, std::uint64_t* read,
                   std::uint64_t* written) override {
        return com::CopyStreamData(this, target, size, read, written);
    }

    HRESULT Commit(ULONG) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }

    HRESULT Stat(STATSTG* stat, ULONG) override {
        if (stat == nullptr) return STG_E_INVALIDPOINTER;
        while (!decompressor_.header() && !source_done_) {
            HRESULT hr = Pull();
            if (com::Failed(hr)) return hr;
        }
        if (!decompressor_.header()) return MAPI_E_CORRUPT_DATA;
        stat->cbSize = decompressor_.header()->raw_size;
        return S_OK;
    }

private:
    std::size_t Available() const { return text_.size() - text_pos_; }

    // Decompresses until `wanted` bytes of text are ready or the compressed stream is used up.
    HRESULT Fill(std::size_t wanted) {
        while (Available() < wanted && !source_done_) {
            HRESULT hr = Pull();
            if (com::Failed(hr)) return hr;
        }
        return S_OK;
    }

    // Feeds the next piece of the compressed stream to the decompressor.
    HRESULT Pull() {
        if (text_pos_ > kPiece) {
            text_.erase(0, text_pos_);
            text_pos_ = 0;
        }
        std::uint8_t piece[kPiece];
        ULONG got = 0;
        HRESULT hr = source_->Read(piece, kPiece, &got);
        if (com::Failed(hr)) return hr;
        if (got == 0) {
            source_done_ = true;
            corrupt_ = !decompressor_.Finish().ok();
            return S_OK;
        }
        if (!decompressor_.Feed(std::span(piece, got), text_).ok()) {
            source_done_ = true;
            corrupt_ = true;
        }
        return S_OK;
    }

    static constexpr std::size_t kPiece = 16 * 1024;

    com::Ptr<com::IStream> source_;
    rtf::Decompressor decompressor_;
    std::string text_;  // decompressed, not yet read from text_pos_ on
    std::size_t text_pos_ = 0;
    std::uint64_t position_ = 0;
    bool source_done_ = false;
    bool corrupt_ = false;
};

// Text to be compressed into a stream on Commit.
class RtfWriteStream final : public com::ByteBufferStream {
public:
    RtfWriteStream(com::Ptr<com::IStream> target, std::uint64_t start, bool uncompressed)
        : ByteBufferStream({}, true),
          target_(std::move(target)),
          start_(start),
          uncompressed_(uncompressed) {}

    HRESULT Commit(ULONG) override {
        std::string_view text(reinterpret_cast<const char*>(data().data()), data().size());
        auto bytes = uncompressed_ ? rtf::StoreUncompressed(text) : rtf::Compress(text);
        if (!bytes) return STG_E_MEDIUMFULL;
        HRESULT hr =
            target_->Seek(static_cast<std::int64_t>(start_), com::STREAM_SEEK_SET, nullptr);
        if (com::Failed(hr)) return hr;
        hr = codec_streams::WriteAll(target_.get(), *bytes);
        if (com::Failed(hr)) return hr;
        hr = target_->SetSize(start_ + bytes->size());
        if (com::Failed(hr)) return hr;
        committed_ = data();
        return S_OK;
    }

    HRESULT Revert() override {
        data() = committed_;
        set_position(0);
        return S_OK;
    }

private:
    com::Ptr<com::IStream> target_;
    std::uint64_t start_;
    bool uncompressed_;
    std::vector<std::uint8_t> committed_;
};

}  // namespace

HRESULT WrapCompressedRTFStream(com::IStream* compressed, ULONG flags,
                                com::Ptr<com::IStream>& text) {
    try {
        text.reset();
        if (compressed == nullptr) return MAPI_E_INVALID_PARAMETER;
        if ((flags & ~(MAPI_MODIFY | STORE_UNCOMPRESSED_RTF)) != 0) return MAPI_E_UNKNOWN_FLAGS;
        com::Ptr<com::IStream> source(compressed);
        if ((flags & MAPI_MODIFY) == 0) {
            text = com::MakeObject<RtfReadStream>(std::move(source));
            return S_OK;
        }
        std::uint64_t start = 0;
        HRESULT hr = compressed->Seek(0, com::STREAM_SEEK_CUR, &start);
        if (com::Failed(hr)) return hr;
        text = com::MakeObject<RtfWriteStream>(std::move(source), start,
                                               (flags & STORE_UNCOMPRESSED_RTF) != 0);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
}

}  // namespace mapi
