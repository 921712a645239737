#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "fernlink/sync/uSyncHook.h"

// A test facility: FERNLINK_SYNC_TEST_KILL names a point of the folder run where the process
// kills itself with SIGKILL, to test what an interrupted run leaves behind.
namespace fernlink::synccli {

inline constexpr const char* kKillVariable = "FERNLINK_SYNC_TEST_KILL";

struct TKillPoint {
    TSyncHookPoint Point = TSyncHookPoint::Appended;
    std::uint32_t Count = 0;  // the Nth time the point is reached, from 1
    friend bool operator==(const TKillPoint&, const TKillPoint&) = default;
};

// "append:N" (after the Nth answered append) or "deleted:N" (after the Nth \Deleted flag), N a
// decimal number from 1; nothing for any other text.
std::optional<TKillPoint> ParseKillPoint(std::string_view text);

// Raises SIGKILL when its point is reached for the Nth time.
class TKillHook : public TSyncHook {
public:
    explicit TKillHook(TKillPoint point) : point_(point) {}
    void Reached(TSyncHookPoint point) override;

private:
    TKillPoint point_;
    std::uint32_t seen_ = 0;
};

}  // namespace fernlink::synccli
