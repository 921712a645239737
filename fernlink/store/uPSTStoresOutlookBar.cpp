#include "fernlink/store/uPSTStoresOutlookBar.h"

#include <mutex>

namespace fernlink {
namespace {

std::mutex& SourceLock() {
    static std::mutex lock;
    return lock;
}

TOutlookBarSource& Source() {
    static TOutlookBarSource source;
    return source;
}

}  // namespace

void SetOutlookBarSource(TOutlookBarSource source) {
    std::lock_guard guard(SourceLock());
    Source() = std::move(source);
}

std::unique_ptr<TOutlookBarShortcuts> OpenOutlookBarShortcuts() {
    TOutlookBarSource source;
    {
        std::lock_guard guard(SourceLock());
        source = Source();
    }
    return source ? source() : nullptr;
}

}  // namespace fernlink
