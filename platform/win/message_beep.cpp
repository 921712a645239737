#include "platform/win/message_beep.h"

#include <utility>

namespace win {
namespace {

std::mutex g_providerMutex;

std::shared_ptr<BeepProvider>& Provider() {
    static std::shared_ptr<BeepProvider> provider = std::make_shared<RecordedBeeps>();
    return provider;
}

}  // namespace

void RecordedBeeps::Beep(UINT type) {
    std::lock_guard lock(mutex_);
    beeps_.push_back(type);
}

std::vector<UINT> RecordedBeeps::Beeps() const {
    std::lock_guard lock(mutex_);
    return beeps_;
}

void RecordedBeeps::Clear() {
    std::lock_guard lock(mutex_);
    beeps_.clear();
}

std::shared_ptr<BeepProvider> SetBeepProvider(std::shared_ptr<BeepProvider> provider) {
    std::lock_guard lock(g_providerMutex);
    if (!provider) provider = std::make_shared<RecordedBeeps>();
    return std::exchange(Provider(), std::move(provider));
}

std::shared_ptr<BeepProvider> GetBeepProvider() {
    std::lock_guard lock(g_providerMutex);
    return Provider();
}

bool MessageBeep(UINT type) {
    GetBeepProvider()->Beep(type);
    return true;
}

}  // namespace win
