#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/fernlink-sync/sync_arguments.h"

// What setup does before it writes anything: the account's transport settings for the check, and
// a login with them, so that a wrong password, an unknown host, a closed port or an untrusted
// certificate is reported at once.
namespace fernlink::synccli {

// The transport settings of the account that setup's options name (--ca-file, --fingerprint),
// kept beside the account where every connection reads them. Written by Apply; Revert puts the
// values back as they were.
class TTransportSettings {
public:
    explicit TTransportSettings(const TSetupArguments& args);
    // False, with `error`, when the settings cannot be written.
    bool Apply(std::string& error);
    void Revert();

private:
    struct TValue {
        std::string Name;
        std::string Wanted;
        std::optional<std::string> Before;  // nothing: the value did not exist
    };
    std::string key_;
    std::vector<TValue> values_;
};

struct TAccountCheck {
    bool Ok = false;
    bool Unreachable = false;  // no connection at all (host unknown, port closed, silence)
    std::string Error;         // the library's reason
};

// Connects to the account of `args` with `password`, proves the server and logs in; the IMAP
// library must be bound and the transport settings applied.
TAccountCheck CheckAccount(const TSetupArguments& args, const std::string& password);

}  // namespace fernlink::synccli
