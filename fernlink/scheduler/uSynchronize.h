#pragma once

#include <functional>

#include "platform/win/window_types.h"

// Calls that a background thread hands to the main thread and waits for. The main thread runs
// them whenever it takes a message from its queue: a WH_GETMESSAGE hook on that thread calls
// CheckSynchronize, and a wake-up handler makes sure a message arrives.
namespace fernlink {

// Runs `call` on the main thread and waits until it has run; an exception it raises is raised
// again here. Called on the main thread itself (or before any main thread is known) it runs at
// once.
void Synchronize(const std::function<void()>& call);

// Runs the calls waiting for the main thread; whether there were any. Only the main thread may
// call it.
bool CheckSynchronize();

// The handler Synchronize calls after queueing, to make the main thread take a message; empty
// removes it.
void SetWakeMainThread(std::function<void()> wake);

// Whether the calling thread is the one the synchronize hook is installed on.
bool IsMainThread();

// Installs the synchronize hook on the calling thread, which becomes the main thread, and removes
// it again when destroyed. The hook passes every message on; an exception from a call it runs is
// swallowed with a beep.
class TSynchronizeHook {
public:
    TSynchronizeHook();
    ~TSynchronizeHook();
    TSynchronizeHook(const TSynchronizeHook&) = delete;
    TSynchronizeHook& operator=(const TSynchronizeHook&) = delete;

private:
    win::HHOOK hook_ = nullptr;
};

}  // namespace fernlink
