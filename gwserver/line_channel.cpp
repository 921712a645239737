#include "gwserver/line_channel.h"

namespace gw {

std::optional<LiteralMark> TrailingLiteral(std::string_view line) {
    if (line.size() < 3 || line.back() != '}') return std::nullopt;
    std::size_t open = line.rfind('{');
    if (open == std::string_view::npos) return std::nullopt;
    std::string_view inner = line.substr(open + 1, line.size() - open - 2);
    LiteralMark mark;
    if (!inner.empty() && inner.back() == '+') {
        mark.non_sync = true;
        inner.remove_suffix(1);
    }
    // 20 digits would overflow; no literal this front forwards comes near 10^18 bytes.
    if (inner.empty() || inner.size() > 18 ||
        inner.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    for (char c : inner)
        mark.size = mark.size * 10 + static_cast<std::size_t>(c - '0');
    mark.length = line.size() - open;
    return mark;
}

bool LineChannel::Fill() {
    if (pos_ == buffer_.size()) {
        buffer_.clear();
        pos_ = 0;
    }
    char chunk[64 * 1024];
    ssize_t n = t_.Read(chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

LineChannel::Status LineChannel::ReadLine(std::string* line, std::size_t max) {
    line->clear();
    for (;;) {
        std::size_t lf = buffer_.find('\n', pos_);
        std::size_t end = lf == std::string::npos ? buffer_.size() : lf;
        if (line->size() + (end - pos_) > max + 1) {  // +1: the CR of the line end
            std::size_t room = max + 1 - line->size();
            line->append(buffer_, pos_, room);
            pos_ += room;
            return Status::TooLong;
        }
        line->append(buffer_, pos_, end - pos_);
        if (lf != std::string::npos) {
            pos_ = lf + 1;
            if (!line->empty() && line->back() == '\r') line->pop_back();
            if (line->size() > max) return Status::TooLong;
            return Status::Ok;
        }
        pos_ = buffer_.size();
        if (!Fill()) return Status::Closed;
    }
}

}  // namespace gw
