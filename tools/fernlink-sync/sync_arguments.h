#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command line of fernlink-sync: a run (synchronise), "setup" (map a store to an account) or
// "permissions" (a folder's access control list on the server).
namespace fernlink::synccli {

struct TRunArguments {
    std::string Root;                    // desktop root; empty: the platform's default
    std::optional<std::string> Profile;  // absent: the default profile
    std::optional<std::string> Store;    // display name of one mapped store
    std::optional<std::string> Folder;   // host path "<store>/<folder>/..."; absent: every folder
    bool PasswordStdin = false;
    std::optional<std::string> PasswordCommand;  // shell command whose first line is the password
    bool ForceDelete = false;  // let a run delete every item of a folder emptied on the other side
    std::int32_t WaitSeconds = 0;  // how long to wait for another run on the root
    bool Quiet = false;            // -q: errors only
    bool Verbose = false;          // -v: the plug-in's log lines too
    bool Progress = false;         // counters also when standard output is not a terminal
    friend bool operator==(const TRunArguments&, const TRunArguments&) = default;
};

struct TSetupArguments {
    std::string Root;
    std::optional<std::string> Profile;
    bool NewStore = false;
    std::optional<std::string> Store;  // an existing store, when not NewStore
    std::string Host;
    std::int32_t Port = 143;
    std::string Login;
    bool RememberPassword = false;
    bool PasswordStdin = false;
    std::optional<std::string> PasswordCommand;
    bool Check = true;            // connect and log in before anything is written
    bool ImplicitTLS = false;     // --tls: TLS from the first byte (default port 993)
    std::string CertificateFile;  // --ca-file
    std::string Fingerprint;      // --fingerprint
    std::int32_t WaitSeconds = 0;
    friend bool operator==(const TSetupArguments&, const TSetupArguments&) = default;
};

struct TPermissionsArguments {
    std::string Root;
    std::optional<std::string> Profile;
    std::string Folder;               // host path "<store>/<folder>/..."
    std::optional<std::string> User;  // the entry to set; absent: only list
    std::string Rights;               // letters of "lrswipcda"; empty removes the entry
    bool PasswordStdin = false;
    std::optional<std::string> PasswordCommand;
    friend bool operator==(const TPermissionsArguments&, const TPermissionsArguments&) = default;
};

struct TListArguments {
    std::string Root;
    std::optional<std::string> Profile;
    std::optional<std::string> Store;  // only this store
    friend bool operator==(const TListArguments&, const TListArguments&) = default;
};

struct THelpArguments {
    friend bool operator==(const THelpArguments&, const THelpArguments&) = default;
};

// What the command line asks for; `Error` is set (and nothing else meaningful) when it is bad.
struct TArguments {
    enum class TCommand { Run, Setup, Permissions, List, Help };
    TCommand Command = TCommand::Help;
    TRunArguments Run;
    TSetupArguments Setup;
    TPermissionsArguments Permissions;
    TListArguments List;
    std::string Error;  // empty when the line is good
    bool ok() const { return Error.empty(); }
};

// Parses the arguments after the program name. Options take their value as the next argument or
// after "=" ("--root DIR", "--root=DIR"); each may be given once. Without "--root" the root is
// left empty: the caller takes the platform's desktop root. "--help" (or "-h") anywhere
// asks for the usage text. A password is never taken from the command line.
[[nodiscard]] TArguments ParseArguments(const std::vector<std::string_view>& args);

// The usage text printed by --help.
std::string UsageText();

// The one-line hint printed after a command-line error.
inline constexpr std::string_view kUsageHint = "Try 'fernlink-sync --help' for more information.";

}  // namespace fernlink::synccli
