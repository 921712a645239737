#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/outlook/host/host.h"

namespace fernlink::synccli {

// A user session over a desktop root, as the plug-in has it inside Outlook: MAPI initialised, the
// profile logged on with the object model offered as "Outlook.Application", the plug-in log open
// and, when asked for, the IMAP library bound. Closing undoes it in reverse order.
class TDesktopSession {
public:
    // Opens the session over `root` with the profile `profile`, or the default one (the only
    // profile of the root, else "Outlook"). With `create` a missing root and profile are created;
    // otherwise they must exist. Nothing and a text in `error` on failure.
    static std::unique_ptr<TDesktopSession> Open(const std::filesystem::path& root,
                                                 const std::optional<std::string>& profile,
                                                 bool create, std::string& error);
    ~TDesktopSession();
    TDesktopSession(const TDesktopSession&) = delete;
    TDesktopSession& operator=(const TDesktopSession&) = delete;

    // Binds the IMAP library from the program's directory or its ../lib; false and a text when
    // it cannot be bound.
    bool StartIMAP(std::string& error);

    outlook::Host& Host() { return *host_; }
    mapi::IMAPISession* Session() const { return host_->Session().get(); }
    const std::string& ProfileName() const { return profile_; }

private:
    TDesktopSession() = default;

    std::unique_ptr<outlook::Host> host_;
    std::string profile_;
    bool logStarted_ = false;
    bool imapStarted_ = false;
};

}  // namespace fernlink::synccli
