#pragma once

// Observation points of a folder run for tests of what a killed process leaves behind. Inert
// unless a hook is installed; the plug-in never installs one.
namespace fernlink {

// Moments when the server has changed and the folder's sync log does not know it yet.
enum class TSyncHookPoint {
    Appended,        // an append was answered with its UID and its recovery line written
    FlaggedDeleted,  // messages were flagged \Deleted (a replacement's old UID, or a batch)
};

class TSyncHook {
public:
    virtual ~TSyncHook() = default;
    // Called on the thread that runs the folder; may end the process.
    virtual void Reached(TSyncHookPoint point) = 0;
};

// Installs `hook` for the whole process (null removes it). The caller keeps it alive while it is
// installed; install it before a run starts.
void SetSyncHook(TSyncHook* hook);

// The call point of the engine: tells the installed hook, if any.
void ReachSyncHook(TSyncHookPoint point);

}  // namespace fernlink
