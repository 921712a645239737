#pragma once

#include <atomic>
#include <cstdio>
#include <map>
#include <string>

#include "fernlink/imap/uObjectsProgress.h"

namespace fernlink::synccli {

// Where a password that the store does not remember comes from.
enum class TPasswordSource { Terminal, Stdin, Command };

// The progress sink of the headless synchroniser: status lines on standard output, message boxes
// as text on standard error, the password prompt on the terminal (echo off) or from standard
// input, the cancel flag set by the engine or by Ctrl-C. Everything runs on the calling thread.
class TTerminalProgress : public TProgress {
public:
    explicit TTerminalProgress(TPasswordSource source, std::FILE* out = stdout,
                               std::FILE* err = stderr, std::FILE* in = stdin);

    // What the status lines show: counters on a terminal (overwriting one line) or, asked for,
    // on every line; otherwise nothing (the run prints one line per folder); quiet: nothing.
    void SetOutput(bool quiet, bool countersWhenPiped) {
        quiet_ = quiet;
        countersWhenPiped_ = countersWhenPiped;
    }
    bool Quiet() const { return quiet_; }

    // The shell command of TPasswordSource::Command.
    void SetPasswordCommand(std::string command) { command_ = std::move(command); }

    void SetCancelled(bool cancelled) override;
    // True once the engine cancelled the request or a cancel signal arrived.
    bool IsCancelled() override;
    void SetStatus(const std::string& text, float fraction) override;
    // Asks once per prompt text (account) and process: an answer is kept in memory for the other
    // requests of this run, never written anywhere. False at end of input, without a terminal,
    // or when cancelled.
    bool PromptPassword(const std::string& caption, const std::string& prompt, bool mask,
                        std::string& text) override;
    // Prints the box and answers OK.
    int ShowMessageBox(const std::string& text, const std::string& caption, int style) override;
    [[nodiscard]] com::HRESULT CreateMessage(mapi::IMAPIFolder* folder, mapi::ULONG flags,
                                             com::Ptr<mapi::IMessage>& message) override;

    // Whether the engine itself cancelled (a lost connection), as opposed to a signal.
    bool CancelledByEngine() const { return cancelled_.load(); }
    // How many message boxes were shown, and whether a password prompt went unanswered.
    int BoxesShown() const { return boxes_; }
    bool PromptDeclined() const { return declined_; }
    // The status line last set.
    const std::string& LastStatus() const { return status_; }
    // Clears the engine's cancel flag and the declined prompt, before the next request.
    void ResetRequest();
    // Forgets the answers given, after a connection that failed (the password may be wrong).
    void ForgetAnswers() { answers_.clear(); }
    // Ends a status line left open on a terminal, before other output.
    void EndStatusLine();

private:
    TPasswordSource source_;
    std::string command_;
    std::FILE* out_;
    std::FILE* err_;
    std::FILE* in_;
    bool tty_;
    bool quiet_ = false;
    bool countersWhenPiped_ = false;
    bool statusOpen_ = false;  // a status line is shown without its line end (terminal only)
    std::atomic<bool> cancelled_{false};
    int boxes_ = 0;
    bool declined_ = false;
    std::string status_;
    std::map<std::string, std::string> answers_;
};

}  // namespace fernlink::synccli
