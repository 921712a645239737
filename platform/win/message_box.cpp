#include "platform/win/message_box.h"

#include <algorithm>
#include <utility>

namespace win {
namespace {

std::mutex g_providerMutex;

std::shared_ptr<MessageBoxProvider>& Provider() {
    static std::shared_ptr<MessageBoxProvider> provider = std::make_shared<ScriptedMessageBoxes>();
    return provider;
}

}  // namespace

std::vector<int> MessageBoxButtons(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE:
            return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL:
            return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO:
            return {IDYES, IDNO};
        case MB_RETRYCANCEL:
            return {IDRETRY, IDCANCEL};
        default:
            return {IDOK};
    }
}

int MessageBoxDefaultAnswer(UINT type) {
    const auto buttons = MessageBoxButtons(type);
    std::size_t index = 0;
    if ((type & MB_DEFMASK) == MB_DEFBUTTON2) index = 1;
    if ((type & MB_DEFMASK) == MB_DEFBUTTON3) index = 2;
    return buttons[std::min(index, buttons.size() - 1)];
}

void ScriptedMessageBoxes::QueueAnswer(int answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

int ScriptedMessageBoxes::Show(const MessageBoxRequest& request) {
    std::lock_guard lock(mutex_);
    Shown shown{request, MessageBoxDefaultAnswer(request.type), false};
    if (!answers_.empty()) {
        const int queued = answers_.front();
        answers_.pop_front();
        const auto buttons = MessageBoxButtons(request.type);
        if (std::find(buttons.begin(), buttons.end(), queued) != buttons.end()) {
            shown.answer = queued;
            shown.scripted = true;
        }
    }
    shown_.push_back(shown);
    return shown.answer;
}

std::vector<ScriptedMessageBoxes::Shown> ScriptedMessageBoxes::Boxes() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::size_t ScriptedMessageBoxes::PendingAnswers() const {
    std::lock_guard lock(mutex_);
    return answers_.size();
}

void ScriptedMessageBoxes::Clear() {
    std::lock_guard lock(mutex_);
    answers_.clear();
    shown_.clear();
}

std::shared_ptr<MessageBoxProvider> SetMessageBoxProvider(
    std::shared_ptr<MessageBoxProvider> provider) {
    std::lock_guard lock(g_providerMutex);
    if (!provider) provider = std::make_shared<ScriptedMessageBoxes>();
    return std::exchange(Provider(), std::move(provider));
}

std::shared_ptr<MessageBoxProvider> GetMessageBoxProvider() {
    std::lock_guard lock(g_providerMutex);
    return Provider();
}

int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) {
    auto provider = GetMessageBoxProvider();
    return provider->Show(MessageBoxRequest{owner, std::string(text), std::string(caption), type});
}

}  // namespace win
