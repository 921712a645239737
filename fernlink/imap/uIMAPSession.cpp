#include "fernlink/imap/uIMAPSession.h"

#include <mutex>
#include <stdexcept>

#include "fernlink/imap/uIMAPEvents.h"
#include "fernlink/imap/uIMAPLibrary.h"
#include "fernlink/imap/uIMAPMailboxes.h"
#include "fernlink/imap/uIMAPUpdateCheck.h"

namespace fernlink {

void InitializeIMAP(std::optional<std::filesystem::path> libraryDirectory) {
    std::lock_guard lock(IMAPLock());
    if (IMAPMailboxes() != nullptr)
        throw std::logic_error("the IMAP session is already initialised");
    if (LoadIMAPLibrary(libraryDirectory ? *libraryDirectory : PluginDirectory()))
        RegisterIMAPEvents(*IMAPLibrary());
    CreateIMAPMailboxes();
    ResetUpdateFlags();
}

void FinalizeIMAP() {
    std::lock_guard lock(IMAPLock());
    if (IMAPMailboxes() == nullptr) return;
    FreeIMAPMailboxes();
    if (const TIMAPLibrary* library = IMAPLibrary()) UnregisterIMAPEvents(*library);
    UnloadIMAPLibrary();
}

bool IMAPInitialized() {
    std::lock_guard lock(IMAPLock());
    return IMAPMailboxes() != nullptr;
}

}  // namespace fernlink
