#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gwserver/command_parser.h"
#include "gwserver/store.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace gw {

struct ServerOptions {
    std::string listen = "127.0.0.1:143";
    std::optional<std::string> tls_listen;  // needs cert_file and key_file
    // With both, the plain port offers STARTTLS too.
    std::string cert_file;
    std::string key_file;
    int idle_timeout_seconds = 1800;
    int max_connections = 256;
    ParserLimits limits;
    // Off: the server neither announces UIDPLUS nor numbers appended messages, as some servers
    // do; for testing clients against such a server.
    bool uidplus = true;
};

// The listeners and the connections, one thread per connection, all sharing one Store.
class Server {
public:
    Server(Store& store, ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the listening sockets. False with *error when an address is invalid or taken, or the
    // certificate or key cannot be loaded.
    [[nodiscard]] bool Listen(std::string* error);

    // "imap 127.0.0.1:PORT" and, with TLS, "imaps 127.0.0.1:PORT": the bound addresses.
    std::vector<std::string> Endpoints() const;

    // Accepts and serves until Stop; then says goodbye to every connection, waits for their
    // threads and returns.
    void Run();

    // Makes Run return. Safe to call from a signal handler.
    void Stop();

private:
    struct Listener {
        int fd = -1;
        bool tls = false;
        std::string endpoint;
    };
    struct Connection {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void Serve(int fd, bool tls, bool loopback, std::string peer, int id, Connection* self);
    void Reap(bool all);

    Store& store_;
    ServerOptions options_;
    std::vector<Listener> listeners_;
    SSL_CTX* tls_ctx_ = nullptr;
    int stop_fd_ = -1;  // eventfd: readable once stopping
    std::mutex mutex_;
    std::list<Connection> connections_;
    std::atomic<int> active_{0};
};

}  // namespace gw
