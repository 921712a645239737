#include "tools/fernlink-sync/sync_arguments.h"

#include <algorithm>
#include <charconv>
#include <span>

namespace fernlink::synccli {

namespace {

using TCommand = TArguments::TCommand;

// The options of one command: name (without "--") and whether it takes a value.
struct TOption {
    std::string_view Name;
    bool TakesValue;
};

constexpr TOption kRunOptions[] = {{"root", true},   {"profile", true}, {"store", true},
                                   {"folder", true}, {"all", false},    {"password-stdin", false}};
constexpr TOption kSetupOptions[] = {
    {"root", true},           {"profile", true}, {"new-store", false}, {"store", true},
    {"host", true},           {"port", true},    {"login", true},      {"remember-password", false},
    {"password-stdin", false}};
constexpr TOption kPermissionsOptions[] = {{"root", true},   {"profile", true},
                                           {"folder", true}, {"user", true},
                                           {"rights", true}, {"password-stdin", false}};

// Options seen, with their values ("" for a switch).
using TSeen = std::vector<std::pair<std::string, std::string>>;

std::optional<std::string> ValueOf(const TSeen& seen, std::string_view name) {
    for (const auto& [key, value] : seen)
        if (key == name) return value;
    return std::nullopt;
}

bool Has(const TSeen& seen, std::string_view name) {
    return ValueOf(seen, name).has_value();
}

TArguments Fail(std::string error) {
    TArguments result;
    result.Error = std::move(error);
    return result;
}

// Reads the options of `args` (from `first` on) against `table`; an error text when one is bad.
std::string ReadOptions(const std::vector<std::string_view>& args, std::size_t first,
                        std::span<const TOption> table, TSeen& seen) {
    for (std::size_t i = first; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (!arg.starts_with("--") || arg.size() == 2) {
            return "unexpected argument '" + std::string(arg) + "'";
        }
        arg.remove_prefix(2);
        std::optional<std::string_view> inlineValue;
        if (const auto eq = arg.find('='); eq != std::string_view::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        if (arg == "password") {
            return "a password is never taken from the command line (it would show in the "
                   "process list); use --password-stdin or answer the prompt";
        }
        const auto option = std::find_if(table.begin(), table.end(),
                                         [&](const TOption& o) { return o.Name == arg; });
        if (option == table.end()) return "unknown option '--" + std::string(arg) + "'";
        if (Has(seen, arg)) return "option '--" + std::string(arg) + "' given twice";
        std::string value;
        if (option->TakesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                return "option '--" + std::string(arg) + "' needs a value";
            }
            if (value.empty()) return "option '--" + std::string(arg) + "' needs a value";
        } else if (inlineValue) {
            return "option '--" + std::string(arg) + "' takes no value";
        }
        seen.emplace_back(std::string(arg), std::move(value));
    }
    return {};
}

std::optional<std::int32_t> ParsePort(std::string_view text) {
    std::int32_t port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

TArguments ParseRun(const std::vector<std::string_view>& args) {
    TSeen seen;
    if (auto error = ReadOptions(args, 0, kRunOptions, seen); !error.empty()) return Fail(error);
    TArguments result;
    result.Command = TCommand::Run;
    TRunArguments& run = result.Run;
    const auto root = ValueOf(seen, "root");
    if (!root) return Fail("option '--root' is required");
    run.Root = *root;
    run.Profile = ValueOf(seen, "profile");
    run.Store = ValueOf(seen, "store");
    run.Folder = ValueOf(seen, "folder");
    run.PasswordStdin = Has(seen, "password-stdin");
    if (run.Folder && Has(seen, "all")) return Fail("'--folder' and '--all' exclude each other");
    if (run.Folder && run.Store) {
        return Fail(
            "'--folder' takes the whole path with its store (STORE/FOLDER); leave out "
            "'--store'");
    }
    return result;
}

TArguments ParseSetup(const std::vector<std::string_view>& args) {
    TSeen seen;
    if (auto error = ReadOptions(args, 1, kSetupOptions, seen); !error.empty()) return Fail(error);
    TArguments result;
    result.Command = TCommand::Setup;
    TSetupArguments& setup = result.Setup;
    for (const char* required : {"root", "host", "login"}) {
        if (!Has(seen, required))
            return Fail("option '--" + std::string(required) + "' is required");
    }
    setup.Root = *ValueOf(seen, "root");
    setup.Host = *ValueOf(seen, "host");
    setup.Login = *ValueOf(seen, "login");
    setup.Profile = ValueOf(seen, "profile");
    setup.Store = ValueOf(seen, "store");
    setup.NewStore = Has(seen, "new-store");
    setup.RememberPassword = Has(seen, "remember-password");
    setup.PasswordStdin = Has(seen, "password-stdin");
    if (setup.NewStore == setup.Store.has_value()) {
        return Fail("give either '--new-store' or '--store NAME'");
    }
    if (const auto port = ValueOf(seen, "port")) {
        const auto parsed = ParsePort(*port);
        if (!parsed) return Fail("'--port' must be a number from 1 to 65535, not '" + *port + "'");
        setup.Port = *parsed;
    }
    return result;
}

TArguments ParsePermissions(const std::vector<std::string_view>& args) {
    TSeen seen;
    if (auto error = ReadOptions(args, 1, kPermissionsOptions, seen); !error.empty())
        return Fail(error);
    TArguments result;
    result.Command = TCommand::Permissions;
    TPermissionsArguments& permissions = result.Permissions;
    for (const char* required : {"root", "folder"}) {
        if (!Has(seen, required))
            return Fail("option '--" + std::string(required) + "' is required");
    }
    permissions.Root = *ValueOf(seen, "root");
    permissions.Profile = ValueOf(seen, "profile");
    permissions.Folder = *ValueOf(seen, "folder");
    permissions.User = ValueOf(seen, "user");
    permissions.PasswordStdin = Has(seen, "password-stdin");
    const auto rights = ValueOf(seen, "rights");
    if (rights.has_value() != permissions.User.has_value())
        return Fail("'--user' and '--rights' go together");
    if (rights && *rights != "none") {
        if (rights->find_first_not_of("lrswipcda") != std::string::npos) {
            return Fail("'--rights' takes letters of \"lrswipcda\" or \"none\", not '" + *rights +
                        "'");
        }
        permissions.Rights = *rights;
    }
    return result;
}

}  // namespace

TArguments ParseArguments(const std::vector<std::string_view>& args) {
    for (std::string_view arg : args) {
        if (arg == "--help" || arg == "-h") {
            TArguments help;
            help.Command = TCommand::Help;
            return help;
        }
    }
    if (args.empty()) return Fail("option '--root' is required");
    if (args[0] == "setup") return ParseSetup(args);
    if (args[0] == "permissions") return ParsePermissions(args);
    return ParseRun(args);
}

std::string UsageText() {
    return R"(Usage:
  fernlink-sync --root DIR [--profile NAME] [--store NAME] [--folder PATH | --all]
                [--password-stdin]
  fernlink-sync setup --root DIR [--profile NAME] (--new-store | --store NAME)
                --host HOST [--port N] --login LOGIN [--remember-password]
                [--password-stdin]
  fernlink-sync permissions --root DIR [--profile NAME] --folder PATH
                [--user LOGIN --rights LETTERS] [--password-stdin]
  fernlink-sync --help

Synchronises the GroupWare mailboxes of a profile with the server, without Outlook's window.

Run (the first form):
  --root DIR         the desktop root that holds the profile, its stores and the plug-in's data
  --profile NAME     the profile (default: the only profile of DIR, else "Outlook")
  --store NAME       only this mapped store (its display name)
  --all              every folder of every mapped store (the default): the folder tree and
                     every GroupWare folder
  --folder PATH      one folder, as STORE/FOLDER/SUBFOLDER (for example "Alice/Contacts"); the
                     folder tree of its store is reconciled too
  --password-stdin   read a password that the store does not remember from standard input (one
                     line per account) instead of asking on the terminal
  A recovery log left by an interrupted run is replayed first. Status lines go to standard
  output, errors to standard error. Ctrl-C cancels cleanly after the item in hand.

Setup:
  --new-store        create a new store "HOST - LOGIN" in the plug-in's Mailboxes folder
  --store NAME       use this existing store (not mapped yet, or mapped to the same host and
                     login, whose settings are then replaced)
  --host HOST        the server; --port N its IMAP port (default 143)
  --login LOGIN      the account's login name
  --remember-password
                     ask for the password (or read it with --password-stdin) and keep it in the
                     store; without it no password is stored and every run asks
  The profile is created when it does not exist. Prints the store's display name.

Permissions (a synchronised folder's access control list on the server):
  --folder PATH      the folder, as STORE/FOLDER/SUBFOLDER
  --user LOGIN       the user (or "anyone") whose rights to set, with
  --rights LETTERS   l visible, r read, s keep seen, w write flags, i add, p post, c create
                     subfolders, d delete, a administer; "none" removes the user's entry. Read (r)
                     also grants l; add (i) or delete (d) also grant l, r, s and w. Only an
                     administrator of the folder may change them.
  Prints each entry as USER<TAB>LETTERS, then your own rights.

Exit status:
  0  done, no errors
  1  errors were reported (login refused, transfer errors, a lost connection), or setup failed
  2  bad command line
  3  the server could not be reached
  130  cancelled (Ctrl-C or SIGTERM)

A password is never taken as an argument: it would show in the process list.
The plug-in log is DIR's local application data + "Corvane GroupWare/Fernlink.log".
)";
}

}  // namespace fernlink::synccli
