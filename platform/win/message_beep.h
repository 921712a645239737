#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/win/window_types.h"

// Beeps go through a provider: the GUI host plays the desktop's sound, the headless host and the
// tests record them.
namespace win {

// The sound asked for: 0xFFFFFFFF (simple beep), MB_OK or an MB_ICON* value.
class BeepProvider {
public:
    virtual ~BeepProvider() = default;
    virtual void Beep(UINT type) = 0;
};

// Keeps every beep. Thread-safe.
class RecordedBeeps : public BeepProvider {
public:
    void Beep(UINT type) override;
    std::vector<UINT> Beeps() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<UINT> beeps_;
};

// Installs the process's provider and returns the previous one; nullptr restores the built-in
// recording provider.
std::shared_ptr<BeepProvider> SetBeepProvider(std::shared_ptr<BeepProvider> provider);
std::shared_ptr<BeepProvider> GetBeepProvider();

// Plays a sound through the provider; always true.
bool MessageBeep(UINT type);

}  // namespace win
