// The front's framing of lines and literals from either side, and its backend address parser.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "gwserver/backend_address.h"
#include "gwserver/line_channel.h"

namespace {

class BytesTransport : public gw::Transport {
public:
    BytesTransport(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    ssize_t Read(char* buffer, std::size_t size) override {
        // Pieces of varying length, so that lines and literals cross read boundaries.
        std::size_t n = std::min({size, size_ - pos_, std::size_t{1} + pos_ % 13});
        for (std::size_t i = 0; i < n; ++i)
            buffer[i] = static_cast<char>(data_[pos_ + i]);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }
    bool WriteAll(std::string_view) override { return true; }
    bool HasBuffered() const override { return false; }
    int fd() const override { return -1; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    (void)gw::BackendAddress::Parse(text, size % 2 == 0, &error);

    BytesTransport t(data, size);
    gw::LineChannel channel(t);
    std::string line;
    for (;;) {
        auto status = channel.ReadLine(&line, 64);
        if (status == gw::LineChannel::Status::Closed) break;
        if (status != gw::LineChannel::Status::Ok) continue;
        if (auto mark = gw::TrailingLiteral(line)) {
            std::size_t got = 0;
            if (!channel.ReadBytes(std::min<std::size_t>(mark->size, 4096),
                                   [&](std::string_view p) {
                                       got += p.size();
                                       return true;
                                   }))
                break;
        }
    }
    return 0;
}
