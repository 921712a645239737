#pragma once

#include "fernlink/imap/uObjectsProgress.h"

namespace fernlink {

class TSyncThread;

// The progress sink of a queued request: the cancel flag lives in the sync thread; status lines,
// prompts, message boxes and message creation run on the main thread through the thread's
// cross-thread calls, each waiting for its answer.
class TIMAPProgress : public TProgress {
public:
    explicit TIMAPProgress(TSyncThread& thread) : thread_(thread) {}

    void SetCancelled(bool cancelled) override;
    bool IsCancelled() override;
    void SetStatus(const std::string& text, float fraction) override;
    bool PromptPassword(const std::string& caption, const std::string& prompt, bool mask,
                        std::string& text) override;
    int ShowMessageBox(const std::string& text, const std::string& caption, int style) override;
    [[nodiscard]] com::HRESULT CreateMessage(mapi::IMAPIFolder* folder, mapi::ULONG flags,
                                             com::Ptr<mapi::IMessage>& message) override;

private:
    TSyncThread& thread_;
};

}  // namespace fernlink
