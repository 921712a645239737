// The command line of the front: "gwserver serve --backend URL ...".
#include <openssl/ssl.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "gwserver/front_server.h"
#include "gwserver/log.h"
#include "gwserver/options.h"

namespace gw {
namespace {

FrontServer* g_front = nullptr;

void OnSignal(int) {
    if (g_front) g_front->Stop();
}

bool ToCount(const std::optional<std::string>& text, std::size_t* out) {
    if (!text) return true;
    if (text->empty() || text->find_first_not_of("0123456789") != std::string::npos ||
        text->size() > 12)
        return false;
    *out = std::stoull(*text);
    return *out > 0;
}

int Usage(const std::string& error) {
    if (!error.empty()) std::cerr << "gwserver: " << error << "\n";
    std::cerr << "usage: gwserver serve --backend imap://HOST:PORT|imaps://HOST:PORT --data DIR\n"
                 "         [--backend-starttls yes] [--backend-ca PEM] [--backend-timeout S]\n"
                 "         [--master-user NAME --master-password-file FILE]\n"
                 "         [--listen IP:PORT] [--tls-listen IP:PORT --cert PEM --key PEM]\n"
                 "         [--idle-timeout S] [--max-line N] [--max-literal N] "
                 "[--max-connections N]\n";
    return 2;
}

}  // namespace

int ServeFront(const std::vector<std::string>& args) {
    std::string error;
    auto o = Options::Parse(
        args,
        {"backend", "backend-starttls", "backend-ca", "backend-timeout", "master-user",
         "master-password-file", "data", "listen", "tls-listen", "cert", "key", "idle-timeout",
         "max-line", "max-literal", "max-connections"},
        &error);
    if (!o || !o->Get("data") || !o->Get("backend") || !o->positional.empty()) return Usage(error);
    std::string starttls = o->Get("backend-starttls").value_or("no");
    if (starttls != "yes" && starttls != "no") return Usage("--backend-starttls is yes or no");
    auto address = BackendAddress::Parse(*o->Get("backend"), starttls == "yes", &error);
    if (!address) return Usage(error);

    ServerOptions options;
    options.listen = o->Get("listen").value_or(options.listen);
    options.tls_listen = o->Get("tls-listen");
    options.cert_file = o->Get("cert").value_or("");
    options.key_file = o->Get("key").value_or("");
    std::size_t idle = static_cast<std::size_t>(options.idle_timeout_seconds);
    std::size_t conns = static_cast<std::size_t>(options.max_connections);
    std::size_t backend_timeout = 60;
    if (!ToCount(o->Get("idle-timeout"), &idle) ||
        !ToCount(o->Get("max-line"), &options.limits.max_line) ||
        !ToCount(o->Get("max-literal"), &options.limits.max_literal) ||
        !ToCount(o->Get("max-connections"), &conns) ||
        !ToCount(o->Get("backend-timeout"), &backend_timeout) || idle > 86400 * 7 ||
        conns > 100000 || backend_timeout > 3600)
        return Usage("invalid number");
    options.idle_timeout_seconds = static_cast<int>(idle);
    options.max_connections = static_cast<int>(conns);
    if (options.tls_listen && (options.cert_file.empty() || options.key_file.empty()))
        return Usage("--tls-listen needs --cert and --key");

    FrontConfig config;
    config.backend = *address;
    config.backend_timeout_seconds = static_cast<int>(backend_timeout);
    config.master_user = o->Get("master-user").value_or("");
    if (config.master_user.empty() != !o->Get("master-password-file"))
        return Usage("--master-user and --master-password-file go together");
    if (!config.master_user.empty()) {
        // The master password opens every mailbox: it comes from a file, never the command line.
        std::ifstream in(*o->Get("master-password-file"));
        if (!in || !std::getline(in, config.master_password) || config.master_password.empty()) {
            std::cerr << "gwserver: cannot read the master password from "
                      << *o->Get("master-password-file") << "\n";
            return 1;
        }
        if (!config.master_password.empty() && config.master_password.back() == '\r')
            config.master_password.pop_back();
    }
    SSL_CTX* backend_tls = nullptr;
    if (address->security != BackendAddress::Security::Plain || o->Get("backend-ca")) {
        backend_tls = Backend::NewClientContext(o->Get("backend-ca").value_or(""), &error);
        if (!backend_tls) {
            std::cerr << "gwserver: " << error << "\n";
            return 1;
        }
    }
    config.backend_tls = backend_tls;
    struct TlsFree {
        SSL_CTX* ctx;
        ~TlsFree() {
            if (ctx) SSL_CTX_free(ctx);
        }
    } tls_free{backend_tls};
    if (address->security == BackendAddress::Security::Plain && !address->IsLoopback())
        LogLine("warning: passwords go to " + address->Describe() +
                " unencrypted; use imaps:// or --backend-starttls yes");

    try {
        std::filesystem::path dir = *o->Get("data");
        std::filesystem::create_directories(dir);
        Store store(dir / "gwserver.db");
        FrontServer server(store, options, config);
        if (!server.Listen(&error)) {
            std::cerr << "gwserver: " << error << "\n";
            return 1;
        }
        g_front = &server;
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
        signal(SIGPIPE, SIG_IGN);
        LogLine("front for " + address->Describe());
        for (const std::string& e : server.Endpoints()) {
            LogLine("listening " + e);
            std::printf("gwserver listening %s\n", e.c_str());
        }
        std::fflush(stdout);
        server.Run();
        g_front = nullptr;
    } catch (const std::exception& e) {
        std::cerr << "gwserver: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace gw
