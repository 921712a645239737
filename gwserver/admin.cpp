#include "gwserver/admin.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "gwserver/mailbox_names.h"
#include "gwserver/options.h"
#include "gwserver/password.h"
#include "gwserver/rights.h"
#include "gwserver/signing.h"
#include "gwserver/store.h"

namespace gw {
namespace {

struct Usage {
    const char* name;
    const char* text;
    std::size_t positional;
};

constexpr Usage kUsages[] = {
    {"useradd",
     "useradd --data DIR LOGIN [--full-name NAME] [--domain DOMAIN]  (password on stdin)", 1},
    {"passwd", "passwd --data DIR LOGIN  (password on stdin)", 1},
    {"usermod", "usermod --data DIR LOGIN [--full-name NAME] [--domain DOMAIN]", 1},
    {"userdel", "userdel --data DIR LOGIN", 1},
    {"users", "users --data DIR", 0},
    {"mailbox", "mailbox --data DIR OWNER NAME [--class CLASS]", 2},
    {"setacl", "setacl --data DIR OWNER NAME IDENTIFIER RIGHTS", 4},
    {"set-version", "set-version --data DIR VERSION", 1},
    {"set-installer", "set-installer --data DIR INSTALLER SIGNATURE", 2},
    {"set-proof", "set-proof --data DIR --tag TAG --suffix SUFFIX", 0},
    {"keygen", "keygen --private FILE --public FILE", 0},
    {"sign", "sign --key PRIVATE.pem --out SIGFILE FILE", 1},
    {"verify", "verify --pub PUBLIC.pem --sig SIGFILE FILE", 1},
};

int Fail(const std::string& message) {
    std::cerr << "gwserver: " << message << "\n";
    return 1;
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteFile(const std::string& path, const std::string& data, bool secret) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    if (secret) ::chmod(path.c_str(), 0600);
    out << data;
    return static_cast<bool>(out.flush());
}

std::optional<std::string> ReadPasswordLine() {
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return std::nullopt;
    return line;
}

// Echo off on the terminal of standard input while the object lives, back on however it ends.
class QuietTerminal {
public:
    QuietTerminal() {
        if (::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~QuietTerminal() {
        if (active_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

// One line of standard input; on a terminal asked for twice with echo off, as passwd does.
std::optional<std::string> PasswordFromStdin(const std::string& login) {
    if (::isatty(STDIN_FILENO) != 1) return ReadPasswordLine();
    QuietTerminal quiet;
    std::cerr << "Password for " << login << ": " << std::flush;
    auto first = ReadPasswordLine();
    if (!first) return std::nullopt;
    std::cerr << "Again: " << std::flush;
    auto second = ReadPasswordLine();
    if (second != first) {
        std::cerr << "gwserver: the passwords differ\n";
        return std::nullopt;
    }
    return first;
}

bool ValidLogin(const std::string& login) {
    if (login.empty() || login.size() > 200 || login == "anyone" ||
        login.rfind("anyone@", 0) == 0 || login[0] == '-')
        return false;
    for (unsigned char c : login)
        if (c <= 0x20 || c >= 0x7f || c == '/' || c == '"' || c == '\\' || c == '*' || c == '%')
            return false;
    return true;
}

std::unique_ptr<Store> OpenStore(const Options& o) {
    std::filesystem::path dir = *o.Get("data");
    std::filesystem::create_directories(dir);
    return std::make_unique<Store>(dir / "gwserver.db");
}

int RunWithStore(const std::string& command, const Options& o) {
    auto store = OpenStore(o);
    const auto& p = o.positional;
    // The password is had before the write transaction, which would hold the server up for as
    // long as someone types.
    std::optional<std::string> password;
    if (command == "useradd" || command == "passwd") {
        if (command == "useradd" && !ValidLogin(p[0])) return Fail("invalid login " + p[0]);
        if (command == "passwd") {
            auto read = store->Read();
            if (!store->FindUser(read, p[0])) return Fail("no user " + p[0]);
        }
        password = PasswordFromStdin(p[0]);
        if (!password) return Fail("no password on standard input");
    }
    auto tx = store->Write();
    auto need_user = [&](const std::string& login) -> std::optional<User> {
        auto u = store->FindUser(tx, login);
        if (!u) std::cerr << "gwserver: no user " << login << "\n";
        return u;
    };
    if (command == "useradd") {
        if (!store->AddUser(tx, p[0], HashPassword(*password), o.Get("full-name").value_or(""),
                            o.Get("domain").value_or("")))
            return Fail("user " + p[0] + " exists");
        auto u = store->FindUser(tx, p[0]);
        (void)store->CreateMailbox(tx, u->id, "INBOX", std::nullopt, {});
    } else if (command == "passwd") {
        auto u = need_user(p[0]);
        if (!u) return 1;
        store->SetPasswordHash(tx, u->id, HashPassword(*password));
    } else if (command == "usermod") {
        auto u = need_user(p[0]);
        if (!u) return 1;
        store->SetUserInfo(tx, u->id, o.Get("full-name").value_or(u->full_name),
                           o.Get("domain").value_or(u->domain));
    } else if (command == "userdel") {
        auto u = need_user(p[0]);
        if (!u) return 1;
        store->RemoveUser(tx, *u);
    } else if (command == "users") {
        for (const User& u : store->Users(tx))
            std::cout << u.login << '\t' << u.domain << '\t' << u.full_name << '\n';
    } else if (command == "mailbox") {
        auto u = need_user(p[0]);
        if (!u) return 1;
        std::string name = CanonicalMailboxName(p[1]);
        if (!ValidMailboxName(name)) return Fail("invalid mailbox name " + p[1]);
        for (const std::string& a : Ancestors(name))
            if (!store->FindMailbox(tx, u->id, a))
                (void)store->CreateMailbox(tx, u->id, a, std::nullopt, {});
        if (!store->CreateMailbox(tx, u->id, name, o.Get("class"), {}))
            return Fail("mailbox " + p[1] + " exists");
    } else if (command == "setacl") {
        auto u = need_user(p[0]);
        if (!u) return 1;
        auto mb = store->FindMailbox(tx, u->id, CanonicalMailboxName(p[1]));
        if (!mb) return Fail("no mailbox " + p[1]);
        auto rights = ParseRightsStrict(p[3]);
        if (!rights) return Fail("invalid rights " + p[3]);
        std::string identifier = p[2];
        if (auto who = store->FindUser(tx, identifier)) identifier = who->login;
        if (*rights == 0)
            store->DeleteAcl(tx, mb->id, identifier);
        else
            store->SetAcl(tx, mb->id, identifier, FormatRights(*rights));
    } else if (command == "set-version") {
        store->SetSetting(tx, "plugin_version", p[0]);
    } else if (command == "set-installer") {
        auto installer = ReadFile(p[0]);
        auto signature = ReadFile(p[1]);
        if (!installer || installer->empty()) return Fail("cannot read the installer " + p[0]);
        if (!signature || signature->size() != 64)
            return Fail("the signature must be a 64-byte Ed25519 signature: " + p[1]);
        store->SetSetting(tx, "installer", *installer);
        store->SetSetting(tx, "installer_signature", *signature);
    } else if (command == "set-proof") {
        auto tag = o.Get("tag");
        auto suffix = o.Get("suffix");
        if (!tag || tag->size() != 2 || !suffix || suffix->size() != 9)
            return Fail("set-proof needs --tag of 2 characters and --suffix of 9 characters");
        store->SetSetting(tx, "proof_tag", *tag);
        store->SetSetting(tx, "proof_suffix", *suffix);
    }
    tx.Commit();
    return 0;
}

}  // namespace

bool IsAdminCommand(const std::string& command) {
    for (const Usage& u : kUsages)
        if (command == u.name) return true;
    return false;
}

int RunAdmin(const std::string& command, const std::vector<std::string>& args) {
    const Usage* usage = nullptr;
    for (const Usage& u : kUsages)
        if (command == u.name) usage = &u;
    if (!usage) return Fail("unknown command " + command);
    std::string error;
    auto o = Options::Parse(args,
                            {"data", "full-name", "domain", "class", "tag", "suffix", "private",
                             "public", "key", "out", "pub", "sig"},
                            &error);
    const bool keys = command == "keygen" || command == "sign" || command == "verify";
    if (!o || o->positional.size() != usage->positional || (!keys && !o->Get("data"))) {
        if (!error.empty()) std::cerr << "gwserver: " << error << "\n";
        std::cerr << "usage: gwserver " << usage->text << "\n";
        return 2;
    }
    try {
        if (command == "keygen") {
            auto priv = o->Get("private"), pub = o->Get("public");
            if (!priv || !pub) return Fail("keygen needs --private and --public");
            KeyPair pair = GenerateKeyPair();
            if (!WriteFile(*priv, pair.private_pem, true) ||
                !WriteFile(*pub, pair.public_pem, false))
                return Fail("cannot write the key files");
            return 0;
        }
        if (command == "sign") {
            auto key = o->Get("key"), out = o->Get("out");
            if (!key || !out) return Fail("sign needs --key and --out");
            auto pem = ReadFile(*key);
            auto data = ReadFile(o->positional[0]);
            if (!pem || !data) return Fail("cannot read the key or the file");
            auto sig = SignEd25519(*pem, *data);
            if (!sig) return Fail("not an Ed25519 private key: " + *key);
            if (!WriteFile(*out, *sig, false)) return Fail("cannot write " + *out);
            return 0;
        }
        if (command == "verify") {
            auto pub = o->Get("pub"), sig_file = o->Get("sig");
            if (!pub || !sig_file) return Fail("verify needs --pub and --sig");
            auto pem = ReadFile(*pub);
            auto sig = ReadFile(*sig_file);
            auto data = ReadFile(o->positional[0]);
            if (!pem || !sig || !data) return Fail("cannot read the inputs");
            if (!VerifyEd25519(*pem, *data, *sig)) return Fail("signature does not verify");
            return 0;
        }
        return RunWithStore(command, *o);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}

}  // namespace gw
