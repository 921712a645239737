/*
 * Turns the words after the program name into a TArguments for one of the commands (run, setup,
 * list or permissions) or for help. ParseArguments first looks for a help request, then picks a
 * parser by the first word. Each parser hands ReadOptions its own table of options, collects them
 * as name and value pairs in TSeen, copies them into the command's fields, and checks which
 * options go together. Any error ends parsing at once through Fail, whose result holds only the
 * message, so the first problem found is the one reported.
 */
#include "tools/fernlink-sync/sync_arguments.h"

#include <algorithm>
#include <cctype>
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

// The first form has no command word. "all" sets no field: it is read only to refuse it beside
// "--folder".
constexpr TOption kRunOptions[] = {{"root", true},
                                   {"profile", true},
                                   {"store", true},
                                   {"folder", true},
                                   {"all", false},
                                   {"password-stdin", false},
                                   {"password-command", true},
                                   {"force-delete", false},
                                   {"wait", true},
                                   {"quiet", false},
                                   {"verbose", false},
                                   {"progress", false}};
// Both TLS switches are listed, but only "tls" sets a field; "starttls" is read only to refuse it
// beside "--tls".
constexpr TOption kSetupOptions[] = {{"root", true},
                                     {"profile", true},
                                     {"new-store", false},
                                     {"store", true},
                                     {"host", true},
                                     {"port", true},
                                     {"login", true},
                                     {"remember-password", false},
                                     {"password-stdin", false},
                                     {"password-command", true},
                                     {"no-check", false},
                                     {"tls", false},
                                     {"starttls", false},
                                     {"ca-file", true},
                                     {"fingerprint", true},
                                     {"wait", true}};
// List takes no password options and no wait; permissions takes password options but no wait.
constexpr TOption kListOptions[] = {{"root", true}, {"profile", true}, {"store", true}};
constexpr TOption kPermissionsOptions[] = {
    {"root", true},   {"profile", true},         {"folder", true},          {"user", true},
    {"rights", true}, {"password-stdin", false}, {"password-command", true}};

// Options seen, with their values ("" for a switch).
using TSeen = std::vector<std::pair<std::string, std::string>>;

// A linear search in the order given. Since ReadOptions refuses a repeated name, the first match
// is the only one. A switch yields "" rather than nothing, so Has works for switches and valued
// options alike.
std::optional<std::string> ValueOf(const TSeen& seen, std::string_view name) {
    for (const auto& [key, value] : seen)
        if (key == name) return value;
    return std::nullopt;
}

bool Has(const TSeen& seen, std::string_view name) {
    return ValueOf(seen, name).has_value();
}

// Every field but Error keeps its default, so callers must test the error before reading the
// command.
TArguments Fail(std::string error) {
    TArguments result;
    result.Error = std::move(error);
    return result;
}

// Reads the options of `args` (from `first` on) against `table`; an error text when one is bad.
std::string ReadOptions(const std::vector<std::string_view>& args, std::size_t first,
                        std::span<const TOption> table, TSeen& seen) {
    // `i` moves on by two when an option takes its value from the next word, so that word is never
    // read as an option itself.
    for (std::size_t i = first; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // Only these two short forms exist, rewritten to their long names before anything else.
        // "-q" is still unknown to commands whose table lacks "quiet", such as setup.
        if (arg == "-q") arg = "--quiet";
        if (arg == "-v") arg = "--verbose";
        // Bare words and a lone "--" are refused, since no command takes positional arguments. So
        // "fernlink-sync run" gives "unexpected argument 'run'".
        if (!arg.starts_with("--") || arg.size() == 2) {
            return "unexpected argument '" + std::string(arg) + "'";
        }
        arg.remove_prefix(2);
        std::optional<std::string_view> inlineValue;
        // The split is at the first '=', so "--folder=A/B=C" gives the name "folder" and the value
        // "A/B=C".
        if (const auto eq = arg.find('='); eq != std::string_view::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        // Checked before the table, so "--password" and "--password=x" are refused with this
        // reason under every command instead of being called unknown.
        if (arg == "password") {
            return "a password is never taken from the command line (it would show in the "
                   "process list); use --password-stdin or answer the prompt";
        }
        const auto option = std::find_if(table.begin(), table.end(),
                                         [&](const TOption& o) { return o.Name == arg; });
        if (option == table.end()) return "unknown option '--" + std::string(arg) + "'";
        // A repeat is an error even with the same value, which lets ValueOf stop at the first
        // match.
        if (Has(seen, arg)) return "option '--" + std::string(arg) + "' given twice";
        std::string value;
        // The next word is taken whatever it looks like: "--root --all" sets the root to "--all"
        // and records no "--all" switch.
        if (option->TakesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                return "option '--" + std::string(arg) + "' needs a value";
            }
            // An empty value, as in "--root=" or "--root ''", is refused like a missing one. So
            // every stored value of a valued option is non-empty, and ParseSetup can treat an
            // empty certificate file or fingerprint as not given.
            if (value.empty()) return "option '--" + std::string(arg) + "' needs a value";
        } else if (inlineValue) {
            return "option '--" + std::string(arg) + "' takes no value";
        }
        // Switches are stored with an empty value, in the order met.
        seen.emplace_back(std::string(arg), std::move(value));
    }
    return {};
}

std::optional<std::int32_t> ParsePort(std::string_view text) {
    std::int32_t port = 0;
    // from_chars takes no '+' and no spaces, and the whole text must be digits. "993" gives 993;
    // "+993", "0", "65536" and "99x" give nothing. A number past int32 fails as out of range
    // instead of wrapping.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

std::optional<std::int32_t> ParseWait(std::string_view text) {
    std::int32_t seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The same rule as ParsePort, with the range 0 to 86400 seconds, one day. 0 gives no wait at
    // all.
    if (ec != std::errc() || end != text.data() + text.size() || seconds < 0 || seconds > 86400)
        return std::nullopt;
    return seconds;
}

// A SHA-256 fingerprint as 64 hex digits, colons and spaces free.
bool IsFingerprint(std::string_view text) {
    // Only the count of hex digits is checked, in either case, and the separators may stand
    // anywhere. 32 pairs such as "AB:CD:…" pass, as do 64 bare digits; 63 digits, or a 'g', fail.
    std::size_t digits = 0;
    for (char c : text) {
        if (c == ':' || c == ' ') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        ++digits;
    }
    return digits == 64;
}

// The password sources exclude each other; an error text when more than one is given.
std::string PasswordSourceError(const TSeen& seen) {
    // Only standard input and a command are options here; the terminal prompt is what remains when
    // neither is given.
    if (Has(seen, "password-stdin") && Has(seen, "password-command"))
        return "'--password-stdin' and '--password-command' exclude each other";
    return {};
}

// "--wait SECONDS" into `into`; an error text when it is bad.
std::string ReadWait(const TSeen& seen, std::int32_t& into) {
    const auto wait = ValueOf(seen, "wait");
    // Without "--wait", the target keeps the value its struct starts with.
    if (!wait) return {};
    const auto parsed = ParseWait(*wait);
    if (!parsed) return "'--wait' takes seconds from 0 to 86400, not '" + *wait + "'";
    into = *parsed;
    return {};
}

TArguments ParseRun(const std::vector<std::string_view>& args) {
    TSeen seen;
    // Reads from index 0, because the first form has no command word to skip.
    if (auto error = ReadOptions(args, 0, kRunOptions, seen); !error.empty()) return Fail(error);
    TArguments result;
    result.Command = TCommand::Run;
    TRunArguments& run = result.Run;
    run.Root = ValueOf(seen, "root").value_or("");
    run.Profile = ValueOf(seen, "profile");
    run.Store = ValueOf(seen, "store");
    run.Folder = ValueOf(seen, "folder");
    run.PasswordStdin = Has(seen, "password-stdin");
    run.PasswordCommand = ValueOf(seen, "password-command");
    run.ForceDelete = Has(seen, "force-delete");
    run.Quiet = Has(seen, "quiet");
    run.Verbose = Has(seen, "verbose");
    run.Progress = Has(seen, "progress");
    // The checks run in this order and stop at the first failure, so a line with several conflicts
    // reports only the earliest.
    if (run.Quiet && (run.Verbose || run.Progress))
        return Fail("'--quiet' excludes '--verbose' and '--progress'");
    if (auto error = PasswordSourceError(seen); !error.empty()) return Fail(error);
    if (auto error = ReadWait(seen, run.WaitSeconds); !error.empty()) return Fail(error);
    // "--folder" already names its store in its path, hence both exclusions.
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
    // Index 1 skips the word "setup".
    if (auto error = ReadOptions(args, 1, kSetupOptions, seen); !error.empty()) return Fail(error);
    TArguments result;
    result.Command = TCommand::Setup;
    TSetupArguments& setup = result.Setup;
    // Checked before any field is read, so the host and login values taken below can never be
    // empty optionals.
    for (const char* required : {"host", "login"}) {
        if (!Has(seen, required))
            return Fail("option '--" + std::string(required) + "' is required");
    }
    setup.Root = ValueOf(seen, "root").value_or("");
    setup.Host = *ValueOf(seen, "host");
    setup.Login = *ValueOf(seen, "login");
    setup.Profile = ValueOf(seen, "profile");
    setup.Store = ValueOf(seen, "store");
    setup.NewStore = Has(seen, "new-store");
    setup.RememberPassword = Has(seen, "remember-password");
    setup.PasswordStdin = Has(seen, "password-stdin");
    setup.PasswordCommand = ValueOf(seen, "password-command");
    setup.Check = !Has(seen, "no-check");
    setup.ImplicitTLS = Has(seen, "tls");
    setup.CertificateFile = ValueOf(seen, "ca-file").value_or("");
    setup.Fingerprint = ValueOf(seen, "fingerprint").value_or("");
    // Exactly one of the two must be given; both and neither give the same message.
    if (setup.NewStore == setup.Store.has_value()) {
        return Fail("give either '--new-store' or '--store NAME'");
    }
    if (auto error = PasswordSourceError(seen); !error.empty()) return Fail(error);
    if (auto error = ReadWait(seen, setup.WaitSeconds); !error.empty()) return Fail(error);
    if (setup.ImplicitTLS && Has(seen, "starttls"))
        return Fail("'--tls' and '--starttls' exclude each other");
    if (!setup.Fingerprint.empty() && !setup.CertificateFile.empty()) {
        return Fail(
            "'--fingerprint' trusts one certificate instead of any chain; leave out "
            "'--ca-file'");
    }
    // Only a given fingerprint is checked; an empty one means none was given.
    if (!setup.Fingerprint.empty() && !IsFingerprint(setup.Fingerprint)) {
        return Fail("'--fingerprint' takes the SHA-256 fingerprint (64 hex digits), not '" +
                    setup.Fingerprint + "'");
    }
    // The TLS port is set first so that an explicit "--port" still wins. "--tls --port 10993"
    // gives 10993, "--tls" alone gives 993, and with neither, Port keeps its initial value.
    if (setup.ImplicitTLS) setup.Port = 993;
    if (const auto port = ValueOf(seen, "port")) {
        const auto parsed = ParsePort(*port);
        if (!parsed) return Fail("'--port' must be a number from 1 to 65535, not '" + *port + "'");
        setup.Port = *parsed;
    }
    return result;
}

TArguments ParsePermissions(const std::vector<std::string_view>& args) {
    TSeen seen;
    // Index 1 skips the word "permissions".
    if (auto error = ReadOptions(args, 1, kPermissionsOptions, seen); !error.empty())
        return Fail(error);
    TArguments result;
    result.Command = TCommand::Permissions;
    TPermissionsArguments& permissions = result.Permissions;
    // Checked first, so the folder value read below is always there.
    if (!Has(seen, "folder")) return Fail("option '--folder' is required");
    permissions.Root = ValueOf(seen, "root").value_or("");
    permissions.Profile = ValueOf(seen, "profile");
    permissions.Folder = *ValueOf(seen, "folder");
    permissions.User = ValueOf(seen, "user");
    permissions.PasswordStdin = Has(seen, "password-stdin");
    permissions.PasswordCommand = ValueOf(seen, "password-command");
    if (auto error = PasswordSourceError(seen); !error.empty()) return Fail(error);
    const auto rights = ValueOf(seen, "rights");
    // "--user" and "--rights" go together: giving only one of them is refused.
    if (rights.has_value() != permissions.User.has_value())
        return Fail("'--user' and '--rights' go together");
    // "none" leaves Rights untouched while User is set.
    if (rights && *rights != "none") {
        // Any mix of the nine letters passes, in any order and with repeats: "lrs" and "rrl" are
        // accepted, "lrx" is refused. An empty value never reaches here, because ReadOptions
        // refuses it.
        if (rights->find_first_not_of("lrswipcda") != std::string::npos) {
            return Fail("'--rights' takes letters of \"lrswipcda\" or \"none\", not '" + *rights +
                        "'");
        }
        permissions.Rights = *rights;
    }
    return result;
}

TArguments ParseList(const std::vector<std::string_view>& args) {
    TSeen seen;
    // Index 1 skips the word "list".
    if (auto error = ReadOptions(args, 1, kListOptions, seen); !error.empty()) return Fail(error);
    TArguments result;
    result.Command = TCommand::List;
    result.List.Root = ValueOf(seen, "root").value_or("");
    result.List.Profile = ValueOf(seen, "profile");
    result.List.Store = ValueOf(seen, "store");
    return result;
}

}  // namespace

TArguments ParseArguments(const std::vector<std::string_view>& args) {
    // The whole line is searched first, so "--help" or "-h" anywhere wins over every error. "setup
    // --bogus -h" prints the usage, and so does a value that happens to be "-h", as in "--root
    // -h".
    for (std::string_view arg : args) {
        if (arg == "--help" || arg == "-h") {
            TArguments help;
            help.Command = TCommand::Help;
            return help;
        }
    }
    // "help" with or without the command asked about: the usage text, which covers them all.
    if (!args.empty() && args[0] == "help" && args.size() <= 2) {
        TArguments help;
        help.Command = TCommand::Help;
        return help;
    }
    if (!args.empty() && args[0] == "setup") return ParseSetup(args);
    if (!args.empty() && args[0] == "list") return ParseList(args);
    if (!args.empty() && args[0] == "permissions") return ParsePermissions(args);
    // Any other first word, and an empty line, mean the first form. No words at all parse as a run
    // with every default.
    return ParseRun(args);
}

// The exit statuses listed at the end are the values of the kExit constants, and the option lists
// mirror the tables above. A change to either needs this text changed too.
std::string UsageText() {
    return R"(Usage:
  fernlink-sync [--root DIR] [--profile NAME] [--store NAME] [--folder PATH | --all]
                [--password-stdin | --password-command CMD] [--force-delete]
                [--wait SECONDS] [-q | -v] [--progress]
  fernlink-sync setup [--root DIR] [--profile NAME] (--new-store | --store NAME)
                --host HOST [--port N] --login LOGIN [--tls | --starttls]
                [--ca-file FILE | --fingerprint SHA256] [--no-check]
                [--remember-password] [--password-stdin | --password-command CMD]
  fernlink-sync list [--root DIR] [--profile NAME] [--store NAME]
  fernlink-sync permissions [--root DIR] [--profile NAME] --folder PATH
                [--user LOGIN --rights LETTERS]
                [--password-stdin | --password-command CMD]
  fernlink-sync help [COMMAND] | --help | --version

Synchronises the GroupWare mailboxes of a profile with the server, without Outlook's window.

Run (the first form):
  --root DIR         the desktop root that holds the profile, its stores and the plug-in's data
                     (default: $FERNLINK_DESKTOP_ROOT, else $XDG_DATA_HOME/fernlink-desktop,
                     else ~/.local/share/fernlink-desktop)
  --profile NAME     the profile (default: the only profile of DIR, else "Outlook")
  --store NAME       only this mapped store (its display name)
  --all              every folder of every mapped store (the default): the folder tree and
                     every GroupWare folder
  --folder PATH      one folder, as STORE/FOLDER/SUBFOLDER (for example "Alice/Contacts"); the
                     folder tree of its store is reconciled too
  --password-stdin   read a password that the store does not remember from standard input (one
                     line per account) instead of asking on the terminal
  --password-command CMD
                     run CMD with /bin/sh for such a password: its first line of output
  -q, --quiet        print errors only
  -v, --verbose      also print the plug-in's log lines as they are written
  --progress         print the counters also when standard output is not a terminal (one line
                     each); by default a pipe or file gets one line per folder
  --force-delete     let a run delete every item of a folder that was emptied on the other
                     side; without it such a folder stops with a message and nothing changes
  --wait SECONDS     wait that long for another run on DIR to end (default 0: "folder busy",
                     status 4)
  A recovery log left by an interrupted run is replayed first. Status lines go to standard
  output, errors to standard error. Ctrl-C cancels cleanly after the item in hand.

Setup:
  --new-store        create a new store "HOST - LOGIN" in the plug-in's Mailboxes folder
  --store NAME       use this existing store (not mapped yet, or mapped to the same host and
                     login, whose settings are then replaced)
  --host HOST        the server; --port N its IMAP port (default 143, 993 with --tls)
  --login LOGIN      the account's login name
  --tls              TLS from the first byte; --starttls (the default) upgrades the connection
                     when the server offers it. Without TLS the password goes only to a
                     loopback address.
  --ca-file FILE     trust the PEM certificates in FILE besides the system's
  --fingerprint SHA256
                     trust only the server certificate with this SHA-256 fingerprint
  --no-check         do not connect and log in before anything is written
  --remember-password
                     keep the password in the store; without it no password is stored and
                     every run asks
  Setup asks for the password (or reads it with --password-stdin or --password-command) and logs
  in with it first: a refused login, an unknown host, a closed port or an untrusted certificate
  is reported and nothing is written. The profile is created when it does not exist. Prints the
  store's display name.

List (read from the stores, without connecting):
  the stores set up for the server with their login, server and port, then their folders with
  the server's name for each, the folder class and the last synchronisation.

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
  4  another run holds DIR ("folder busy")
  130  cancelled (Ctrl-C or SIGTERM)

A password is never taken as an argument: it would show in the process list.
The plug-in log is DIR's local application data + "Corvane GroupWare/Fernlink.log".
)";
}

}  // namespace fernlink::synccli
