#pragma once

#include <optional>
#include <string_view>

// Observation points of a folder run for tests of what a killed process or a refused write leaves
// behind. Inert unless a hook is installed; the plug-in never installs one.
namespace fernlink {

// The moments right before and right after each durable step of a folder run.
enum class TSyncHookPoint {
    BeforeStoreSave,      // an item or folder property is about to be saved in the store
    StoreSaved,           //   ... and was saved
    BeforeLogSave,        // the folder's sync log is about to be saved
    LogSaved,             //   ... and was saved
    BeforeRecoveryLine,   // a recovery line is about to be written
    RecoveryLineWritten,  //   ... and was written
    BeforeLocalDelete,    // Outlook items are about to be deleted or moved to Deleted Items
    LocalDeleted,         //   ... and were
    BeforeAppend,         // an APPEND is about to be sent
    AppendAnswered,       //   ... and was answered with its UID (no recovery line yet)
    Appended,             // an append was answered with its UID and its recovery line written
    BeforeFlag,           // messages are about to be flagged \Deleted
    FlaggedDeleted,       //   ... and were (a replacement's old UID, or a batch)
    BeforeExpunge,        // the folder connection is about to be closed with expunge
    Expunged,             //   ... and was
};

// The name of each point, as tests and fernlink-sync spell it ("before-log-save", ...).
std::string_view SyncHookPointName(TSyncHookPoint point);
std::optional<TSyncHookPoint> SyncHookPointNamed(std::string_view name);
// Every point, in declaration order.
inline constexpr int kSyncHookPointCount = 15;
TSyncHookPoint SyncHookPointAt(int index);

class TSyncHook {
public:
    virtual ~TSyncHook() = default;
    // Called on the thread that runs the folder; may end the process.
    virtual void Reached(TSyncHookPoint point) = 0;
    // Asked at BeforeStoreSave and BeforeLogSave: true makes that write fail as a store that
    // refuses writes would.
    virtual bool RefuseWrite(TSyncHookPoint /*point*/) { return false; }
};

// Installs `hook` for the whole process (null removes it). The caller keeps it alive while it is
// installed; install it before a run starts.
void SetSyncHook(TSyncHook* hook);

// The call point of the engine: tells the installed hook, if any.
void ReachSyncHook(TSyncHookPoint point);

// Whether the installed hook refuses the write about to be made at `point`.
bool SyncHookRefusesWrite(TSyncHookPoint point);

}  // namespace fernlink
