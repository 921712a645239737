#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "fernlink/sync/uSyncHook.h"

// A test facility: FERNLINK_SYNC_TEST_KILL names a point of the folder run where the process
// kills itself with SIGKILL, to test what an interrupted run leaves behind;
// FERNLINK_SYNC_TEST_REFUSE names a write the store refuses ("before-log-save:N" or
// "before-store-save:N"), to test a failed save.
namespace fernlink::synccli {

inline constexpr const char* kKillVariable = "FERNLINK_SYNC_TEST_KILL";
inline constexpr const char* kRefuseVariable = "FERNLINK_SYNC_TEST_REFUSE";

struct TKillPoint {
    TSyncHookPoint Point = TSyncHookPoint::Appended;
    std::uint32_t Count = 0;  // the Nth time the point is reached, from 1
    friend bool operator==(const TKillPoint&, const TKillPoint&) = default;
};

// "<point>:N", the point by its SyncHookPointName ("append" after the Nth answered append and
// its recovery line, "deleted" after the Nth \Deleted flag, "before-log-save" ...), N a decimal
// number from 1; nothing for any other text.
std::optional<TKillPoint> ParseKillPoint(std::string_view text);

// Raises SIGKILL when its kill point is reached for the Nth time, and refuses the Nth write at
// its refusal point.
class TKillHook : public TSyncHook {
public:
    TKillHook(std::optional<TKillPoint> kill, std::optional<TKillPoint> refuse)
        : kill_(kill), refuse_(refuse) {}
    void Reached(TSyncHookPoint point) override;
    bool RefuseWrite(TSyncHookPoint point) override;

private:
    std::optional<TKillPoint> kill_;
    std::optional<TKillPoint> refuse_;
    std::uint32_t seen_ = 0;
    std::uint32_t asked_ = 0;
};

}  // namespace fernlink::synccli
