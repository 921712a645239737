/*
 * Parses the "<point>:N" text of the two test variables, and counts in TKillHook how often each
 * hook point is reached, so that it raises SIGKILL, or refuses a write, on exactly the Nth time.
 */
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
    const auto named = SyncHookPointNamed(name);
    if (!named) return std::nullopt;
    point.Point = *named;
    // Only bare digits count: "append:", "append:+2" and "append:-1" all give nothing.
    if (number.empty() || number.front() == '+' || number.front() == '-') return std::nullopt;
    const auto [end, ec] =
        std::from_chars(number.data(), number.data() + number.size(), point.Count);
    // N must be the whole rest of the text and at least 1, so "append:0" and "append:2x" give
    // nothing. A number too large for uint32 fails as out of range rather than wrapping.
    if (ec != std::errc() || end != number.data() + number.size() || point.Count == 0)
        return std::nullopt;
    return point;
}

void TKillHook::Reached(TSyncHookPoint point) {
    // The counter grows only at the matching point, because of the short-circuit. With "deleted:3"
    // the third \Deleted flag kills the process; later ones pass N and never fire.
    if (!kill_ || point != kill_->Point || ++seen_ != kill_->Count) return;
    ::raise(SIGKILL);
}

bool TKillHook::RefuseWrite(TSyncHookPoint point) {
    return refuse_ && point == refuse_->Point && ++asked_ == refuse_->Count;
}

}  // namespace fernlink::synccli
