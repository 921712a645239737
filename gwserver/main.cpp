#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "gwserver/admin.h"
#include "gwserver/backup.h"
#include "gwserver/certificate.h"
#include "gwserver/front_server.h"
#include "gwserver/log.h"
#include "gwserver/options.h"
#include "gwserver/server.h"
#include "gwserver/store.h"
#include "tools/cli/standard_options.h"

namespace {

gw::Server* g_server = nullptr;

void OnSignal(int) {
    if (g_server) g_server->Stop();
}

bool ToSize(const std::optional<std::string>& text, std::size_t* out) {
    if (!text) return true;
    if (text->empty() || text->find_first_not_of("0123456789") != std::string::npos ||
        text->size() > 12)
        return false;
    *out = std::stoull(*text);
    return *out > 0;
}

int Serve(const std::vector<std::string>& args) {
    std::string error;
    auto o = gw::Options::Parse(args,
                                {"data", "listen", "tls-listen", "cert", "key", "idle-timeout",
                                 "max-line", "max-literal", "max-connections", "uidplus"},
                                &error);
    if (!o || !o->Get("data") || !o->positional.empty()) {
        if (!error.empty()) std::cerr << "gwserver: " << error << "\n";
        std::cerr << "usage: gwserver serve --data DIR [--listen IP:PORT] [--cert PEM --key PEM "
                     "[--tls-listen IP:PORT]] [--idle-timeout S] [--max-line N] [--max-literal N] "
                     "[--max-connections N] [--uidplus on|off]\n";
        return 2;
    }
    gw::ServerOptions options;
    options.listen = o->Get("listen").value_or(options.listen);
    options.tls_listen = o->Get("tls-listen");
    options.cert_file = o->Get("cert").value_or("");
    options.key_file = o->Get("key").value_or("");
    std::size_t idle = static_cast<std::size_t>(options.idle_timeout_seconds);
    std::size_t conns = static_cast<std::size_t>(options.max_connections);
    if (!ToSize(o->Get("idle-timeout"), &idle) ||
        !ToSize(o->Get("max-line"), &options.limits.max_line) ||
        !ToSize(o->Get("max-literal"), &options.limits.max_literal) ||
        !ToSize(o->Get("max-connections"), &conns) || idle > 86400 * 7 || conns > 100000) {
        std::cerr << "gwserver: invalid number\n";
        return 2;
    }
    const std::string uidplus = o->Get("uidplus").value_or("on");
    if (uidplus != "on" && uidplus != "off") {
        std::cerr << "gwserver: --uidplus is on or off\n";
        return 2;
    }
    options.uidplus = uidplus == "on";
    options.idle_timeout_seconds = static_cast<int>(idle);
    options.max_connections = static_cast<int>(conns);
    if (options.tls_listen && (options.cert_file.empty() || options.key_file.empty())) {
        std::cerr << "gwserver: --tls-listen needs --cert and --key\n";
        return 2;
    }
    if (options.cert_file.empty() != options.key_file.empty()) {
        std::cerr << "gwserver: --cert and --key go together\n";
        return 2;
    }
    try {
        std::filesystem::path dir = *o->Get("data");
        std::filesystem::create_directories(dir);
        gw::Store store(dir / "gwserver.db");
        gw::Server server(store, options);
        if (!server.Listen(&error)) {
            std::cerr << "gwserver: " << error << "\n";
            return 1;
        }
        g_server = &server;
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
        signal(SIGPIPE, SIG_IGN);
        for (const std::string& e : server.Endpoints()) {
            gw::LogLine("listening " + e);
            std::printf("gwserver listening %s\n", e.c_str());
        }
        std::fflush(stdout);
        server.Run();
        g_server = nullptr;
    } catch (const std::exception& e) {
        std::cerr << "gwserver: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

constexpr const char* kUsage =
    "usage: gwserver serve|cert|backup|useradd|passwd|usermod|userdel|users|mailbox|setacl|"
    "set-version|set-installer|set-proof|keygen|sign|verify ...\n"
    "  serve --data DIR [--listen IP:PORT] [--cert PEM --key PEM [--tls-listen IP:PORT]]\n"
    "        with a certificate the plain port offers STARTTLS; logins without TLS are\n"
    "        accepted from loopback peers only\n"
    "  cert --out DIR [--names NAME,...] [--days N]\n"
    "        makes a self-signed certificate for a test or demo and prints its fingerprint\n"
    "  serve --backend imap://HOST:PORT|imaps://HOST:PORT --data DIR ...\n"
    "        a front: mail, folders, flags and ACLs stay on that IMAP server\n"
    "  backup --data DIR FILE\n"
    "        a consistent copy of the database, also while the server runs\n";

int main(int argc, char** argv) {
    if (auto status = fl::cli::AnswerStandardOption(argc, argv, "gwserver", kUsage)) return *status;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    std::string command = args[0];
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "serve") {
        // With a backend the server is a front: mail lives on that IMAP server.
        for (const std::string& a : args)
            if (a == "--backend") return gw::ServeFront(args);
        return Serve(args);
    }
    if (command == "cert") return gw::RunCertCommand(args);
    if (command == "backup") return gw::RunBackup(args);
    if (gw::IsAdminCommand(command)) return gw::RunAdmin(command, args);
    std::cerr << "gwserver: unknown command " << command << "\n";
    return 2;
}
