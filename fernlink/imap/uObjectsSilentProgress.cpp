/*
 * Keeps canned answers and a record of what the engine reported for a progress sink with no user
 * interface. Setters store the answers and getters read the record back under one mutex, so the
 * owner and the engine may call from different threads. Cancellation is kept in an atomic outside
 * the mutex, so IsCancelled never waits on it.
 */
#include "fernlink/imap/uObjectsSilentProgress.h"

namespace fernlink {

void TSilentProgress::SetPasswordAnswer(std::optional<std::string> password) {
    std::lock_guard guard(lock_);
    password_ = std::move(password);
}

void TSilentProgress::SetMessageBoxAnswer(int button) {
    std::lock_guard guard(lock_);
    boxAnswer_ = button;
}

std::string TSilentProgress::LastStatus() const {
    std::lock_guard guard(lock_);
    return status_;
}

float TSilentProgress::LastFraction() const {
    std::lock_guard guard(lock_);
    return fraction_;
}

int TSilentProgress::PromptCount() const {
    std::lock_guard guard(lock_);
    return prompts_;
}

std::vector<TSilentProgress::TShownBox> TSilentProgress::ShownBoxes() const {
    std::lock_guard guard(lock_);
    return boxes_;
}

void TSilentProgress::SetCancelled(bool cancelled) {
    cancelled_.store(cancelled);
}

bool TSilentProgress::IsCancelled() {
    return cancelled_.load();
}

void TSilentProgress::SetStatus(const std::string& text, float fraction) {
    std::lock_guard guard(lock_);
    status_ = text;
    fraction_ = fraction;
}

bool TSilentProgress::PromptPassword(const std::string&, const std::string&, bool,
                                     std::string& text) {
    std::lock_guard guard(lock_);
    // Counted before the answer is checked, so a refused prompt still counts.
    ++prompts_;
    if (!password_) return false;
    text = *password_;
    return true;
}

int TSilentProgress::ShowMessageBox(const std::string& text, const std::string& caption,
                                    int style) {
    std::lock_guard guard(lock_);
    // Recorded whatever the answer is; ShownBoxes returns a copy of this list.
    boxes_.push_back({text, caption, style});
    return boxAnswer_;
}

com::HRESULT TSilentProgress::CreateMessage(mapi::IMAPIFolder* folder, mapi::ULONG flags,
                                            com::Ptr<mapi::IMessage>& message) {
    // Cleared first so the out-pointer is null on every failure, including a null folder.
    message = nullptr;
    if (!folder) return com::codes::E_INVALIDARG;
    return folder->CreateMessage(nullptr, flags, message);
}

}  // namespace fernlink
