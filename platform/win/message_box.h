#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/window_types.h"

// Message boxes go through a provider: the GUI host shows real dialogs, the headless host and the
// tests use ScriptedMessageBoxes (answers queued in advance, every box recorded).
namespace win {

// Buttons (low nibble of the type), icons and default button, with the Windows values.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFMASK = 0xF00;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxRequest {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = MB_OK;
    bool operator==(const MessageBoxRequest&) const = default;
};

// The answers a box of `type` can give, in button order ({IDYES, IDNO} for MB_YESNO).
std::vector<int> MessageBoxButtons(UINT type);
// The answer of the default button (MB_DEFBUTTON2/3 pick the second or third).
int MessageBoxDefaultAnswer(UINT type);

class MessageBoxProvider {
public:
    virtual ~MessageBoxProvider() = default;
    // Shows the box modally and returns the button pressed (IDOK ...).
    virtual int Show(const MessageBoxRequest& request) = 0;
};

// Answers from a queue. A box with no queued answer, or whose queued answer is not one of its
// buttons, gets its default button; the record says which happened. Thread-safe.
class ScriptedMessageBoxes : public MessageBoxProvider {
public:
    struct Shown {
        MessageBoxRequest request;
        int answer = 0;
        bool scripted = false;  // the answer came from the queue
    };

    void QueueAnswer(int answer);
    int Show(const MessageBoxRequest& request) override;

    std::vector<Shown> Boxes() const;
    std::size_t PendingAnswers() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::deque<int> answers_;
    std::vector<Shown> shown_;
};

// Installs the process's provider and returns the previous one; nullptr restores the built-in
// scripted provider (which has no answers queued).
std::shared_ptr<MessageBoxProvider> SetMessageBoxProvider(
    std::shared_ptr<MessageBoxProvider> provider);
std::shared_ptr<MessageBoxProvider> GetMessageBoxProvider();

// Shows a box through the provider; the answer (IDOK ...).
int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type);

}  // namespace win
