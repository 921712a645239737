/*
 * Forwards each progress-sink call of a request to its sync thread. The cancel flag is read and
 * written directly on the thread's Cancelled field. Status lines, password prompts, message boxes
 * and message creation go through the thread's Sync* methods, and their results come back
 * unchanged.
 */
#include "fernlink/scheduler/uIMAPProgress.h"

#include "fernlink/scheduler/uSyncThread.h"

namespace fernlink {

// A plain field write with no cross-thread call, so the manager's cancel and the worker share this
// one flag.
void TIMAPProgress::SetCancelled(bool cancelled) {
    thread_.Cancelled = cancelled;
}

bool TIMAPProgress::IsCancelled() {
    return thread_.Cancelled;
}

void TIMAPProgress::SetStatus(const std::string& text, float fraction) {
    thread_.SyncSetStatus(text, fraction);
}

bool TIMAPProgress::PromptPassword(const std::string& caption, const std::string& prompt, bool mask,
                                   std::string& text) {
    return thread_.SyncPromptPassword(caption, prompt, mask, text);
}

int TIMAPProgress::ShowMessageBox(const std::string& text, const std::string& caption, int style) {
    return thread_.SyncShowMessageBox(text, caption, style);
}

com::HRESULT TIMAPProgress::CreateMessage(mapi::IMAPIFolder* folder, mapi::ULONG flags,
                                          com::Ptr<mapi::IMessage>& message) {
    return thread_.SyncCreateMessage(folder, flags, message);
}

}  // namespace fernlink
