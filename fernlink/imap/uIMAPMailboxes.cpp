#include "fernlink/imap/uIMAPMailboxes.h"

#include <algorithm>
#include <memory>

#include "fernlink/imap/uIMAPLibrary.h"
#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uObjectsFolderName.h"

namespace fernlink {
namespace {

std::unique_ptr<TIMAPMailboxes> g_mailboxes;

bool SameText(const char* a, const std::string& b) {
    return a != nullptr && SameFolderComponent(a, b);
}

}  // namespace

std::recursive_mutex& IMAPLock() {
    static std::recursive_mutex lock;
    return lock;
}

TIMAPMailbox* TIMAPMailboxes::FindByLogin(const CCNETMBX& request) const {
    std::lock_guard lock(IMAPLock());
    for (TIMAPMailbox* mailbox : items_) {
        const bool host =
            SameText(request.host, mailbox->Host) || SameText(request.orighost, mailbox->Host);
        const bool user =
            SameText(request.user, mailbox->User) || SameText(request.authuser, mailbox->User);
        if (host && user) return mailbox;
    }
    return nullptr;
}

TIMAPMailbox* TIMAPMailboxes::FindByStream(CCSTREAM* stream) const {
    std::lock_guard lock(IMAPLock());
    const TIMAPLibrary* lib = IMAPLibrary();
    if (lib == nullptr || stream == nullptr) return nullptr;
    void* local = lib->mail_stream_local(stream);
    for (TIMAPMailbox* mailbox : items_) {
        if (mailbox->Stream() != nullptr && lib->mail_stream_local(mailbox->Stream()) == local)
            return mailbox;
    }
    return nullptr;
}

void TIMAPMailboxes::ClearError() {
    std::lock_guard lock(IMAPLock());
    errors_.clear();
    hasError_ = false;
}

bool TIMAPMailboxes::HasError() const {
    std::lock_guard lock(IMAPLock());
    return hasError_;
}

std::vector<std::string> TIMAPMailboxes::Errors() const {
    std::lock_guard lock(IMAPLock());
    return errors_;
}

std::string TIMAPMailboxes::ErrorText() const {
    std::lock_guard lock(IMAPLock());
    std::string text;
    for (const std::string& line : errors_)
        text += line + "\r\n";
    return text;
}

void TIMAPMailboxes::Add(TIMAPMailbox* mailbox) {
    std::lock_guard lock(IMAPLock());
    items_.push_back(mailbox);
}

void TIMAPMailboxes::Remove(TIMAPMailbox* mailbox) {
    std::lock_guard lock(IMAPLock());
    items_.erase(std::remove(items_.begin(), items_.end(), mailbox), items_.end());
}

void TIMAPMailboxes::AddError(std::string text) {
    std::lock_guard lock(IMAPLock());
    errors_.push_back(std::move(text));
    hasError_ = true;
}

void TIMAPMailboxes::ClearErrorList() {
    std::lock_guard lock(IMAPLock());
    errors_.clear();
}

TIMAPMailboxes* IMAPMailboxes() {
    return g_mailboxes.get();
}

void CreateIMAPMailboxes() {
    std::lock_guard lock(IMAPLock());
    g_mailboxes = std::make_unique<TIMAPMailboxes>();
}

void FreeIMAPMailboxes() {
    std::lock_guard lock(IMAPLock());
    if (!g_mailboxes) return;
    // Objects should be gone by now; one that is not must not keep a stream of a library that is
    // about to be unloaded.
    for (TIMAPMailbox* mailbox : g_mailboxes->Items())
        mailbox->Disconnect();
    g_mailboxes.reset();
}

}  // namespace fernlink
