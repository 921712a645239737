#include "tools/fernlink-sync/terminal_progress.h"

#include <unistd.h>

#include "tools/fernlink-sync/cancel_signal.h"
#include "tools/fernlink-sync/password_input.h"

namespace fernlink::synccli {

namespace {

constexpr int kIdOk = 1;

// Message texts carry Windows line ends.
std::string WithoutCarriageReturns(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r') out.push_back(c);
    return out;
}

}  // namespace

TTerminalProgress::TTerminalProgress(TPasswordSource source, std::FILE* out, std::FILE* err,
                                     std::FILE* in)
    : source_(source), out_(out), err_(err), in_(in), tty_(::isatty(::fileno(out)) == 1) {}

void TTerminalProgress::SetCancelled(bool cancelled) {
    cancelled_.store(cancelled);
}

bool TTerminalProgress::IsCancelled() {
    return cancelled_.load() || CancelRequested();
}

void TTerminalProgress::SetStatus(const std::string& text, float /*fraction*/) {
    status_ = text;
    if (quiet_ || (!tty_ && !countersWhenPiped_)) return;
    if (tty_) {
        // On a terminal the counters overwrite each other on one line.
        std::fprintf(out_, "\r\033[K%s", text.c_str());
        statusOpen_ = true;
    } else {
        std::fprintf(out_, "%s\n", text.c_str());
    }
    std::fflush(out_);
}

void TTerminalProgress::EndStatusLine() {
    if (!statusOpen_) return;
    std::fputc('\n', out_);
    std::fflush(out_);
    statusOpen_ = false;
}

bool TTerminalProgress::PromptPassword(const std::string& caption, const std::string& prompt,
                                       bool /*mask*/, std::string& text) {
    EndStatusLine();
    if (const auto known = answers_.find(prompt); known != answers_.end()) {
        text = known->second;
        return true;
    }
    std::optional<std::string> answer;
    if (source_ == TPasswordSource::Stdin) {
        answer = ReadLine(in_);
    } else if (source_ == TPasswordSource::Command) {
        std::string error;
        answer = RunPasswordCommand(command_, error);
        if (!answer) std::fprintf(err_, "fernlink-sync: %s\n", error.c_str());
    } else {
        answer = ReadPasswordFromTerminal(caption + ": " + prompt + ": ");
        if (!answer && !CancelRequested()) {
            std::fprintf(err_,
                         "fernlink-sync: no terminal to ask for the password; use "
                         "--password-stdin\n");
        }
    }
    if (!answer || CancelRequested()) {
        declined_ = true;
        return false;
    }
    answers_[prompt] = *answer;
    text = *answer;
    return true;
}

int TTerminalProgress::ShowMessageBox(const std::string& text, const std::string& caption,
                                      int /*style*/) {
    EndStatusLine();
    ++boxes_;
    std::fprintf(err_, "%s:\n%s\n", caption.c_str(), WithoutCarriageReturns(text).c_str());
    std::fflush(err_);
    return kIdOk;
}

com::HRESULT TTerminalProgress::CreateMessage(mapi::IMAPIFolder* folder, mapi::ULONG flags,
                                              com::Ptr<mapi::IMessage>& message) {
    return folder->CreateMessage(nullptr, flags, message);
}

void TTerminalProgress::ResetRequest() {
    EndStatusLine();
    cancelled_.store(false);
    declined_ = false;
    status_.clear();
}

}  // namespace fernlink::synccli
