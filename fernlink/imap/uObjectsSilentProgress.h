#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fernlink/imap/uObjectsProgress.h"

namespace fernlink {

// Windows message-box answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// A progress sink without a user interface, for the headless synchroniser and for tests. Prompts
// are answered from what the owner configured, message boxes are recorded and answered with a
// configured button, messages are created on the calling thread. Nothing here blocks.
class TSilentProgress : public TProgress {
public:
    // A message box the engine asked for.
    struct TShownBox {
        std::string Text;
        std::string Caption;
        int Style = 0;
        friend bool operator==(const TShownBox&, const TShownBox&) = default;
    };

    // The answer to password prompts: with a text, PromptPassword gives true and that text;
    // without one (the default) it gives false, as Cancel would.
    void SetPasswordAnswer(std::optional<std::string> password);
    // The button ShowMessageBox gives; IDOK unless set.
    void SetMessageBoxAnswer(int button);

    // What the engine reported: the last status line and fraction, how many prompts it made, the
    // boxes it showed.
    std::string LastStatus() const;
    float LastFraction() const;
    int PromptCount() const;
    std::vector<TShownBox> ShownBoxes() const;

    void SetCancelled(bool cancelled) override;
    bool IsCancelled() override;
    void SetStatus(const std::string& text, float fraction) override;
    bool PromptPassword(const std::string& caption, const std::string& prompt, bool mask,
                        std::string& text) override;
    int ShowMessageBox(const std::string& text, const std::string& caption, int style) override;
    [[nodiscard]] com::HRESULT CreateMessage(mapi::IMAPIFolder* folder, mapi::ULONG flags,
                                             com::Ptr<mapi::IMessage>& message) override;

private:
    std::atomic<bool> cancelled_{false};
    mutable std::mutex lock_;
    std::optional<std::string> password_;
    int boxAnswer_ = IDOK;
    std::string status_;
    float fraction_ = 0;
    int prompts_ = 0;
    std::vector<TShownBox> boxes_;
};

}  // namespace fernlink
