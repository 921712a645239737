#include "tools/fernlink-sync/kill_point.h"

#include <signal.h>

#include <charconv>

namespace fernlink::synccli {

std::optional<TKillPoint> ParseKillPoint(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(0, colon);
    const std::string_view number = text.substr(colon + 1);
    TKillPoint point;
    if (name == "append") {
        point.Point = TSyncHookPoint::Appended;
    } else if (name == "deleted") {
        point.Point = TSyncHookPoint::FlaggedDeleted;
    } else {
        return std::nullopt;
    }
    if (number.empty() || number.front() == '+' || number.front() == '-') return std::nullopt;
    const auto [end, ec] =
        std::from_chars(number.data(), number.data() + number.size(), point.Count);
    if (ec != std::errc() || end != number.data() + number.size() || point.Count == 0)
        return std::nullopt;
    return point;
}

void TKillHook::Reached(TSyncHookPoint point) {
    if (point != point_.Point || ++seen_ != point_.Count) return;
    ::raise(SIGKILL);
}

}  // namespace fernlink::synccli
