#pragma once

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gwserver/front_session.h"
#include "gwserver/server.h"
#include "gwserver/store.h"

namespace gw {

// The listeners of the front, one thread per client connection. The store holds only the user
// directory and the update (version, proof, installer); mail lives on the backend.
class FrontServer {
public:
    FrontServer(Store& store, ServerOptions options, FrontConfig config);
    ~FrontServer();
    FrontServer(const FrontServer&) = delete;
    FrontServer& operator=(const FrontServer&) = delete;

    [[nodiscard]] bool Listen(std::string* error);
    std::vector<std::string> Endpoints() const;
    void Run();
    void Stop();  // safe from a signal handler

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

    void Serve(int fd, bool tls, std::string peer, int id, Connection* self);
    void Reap(bool all);

    Store& store_;
    ServerOptions options_;
    FrontConfig config_;
    std::vector<Listener> listeners_;
    SSL_CTX* tls_ctx_ = nullptr;
    int stop_fd_ = -1;
    std::mutex mutex_;
    std::list<Connection> connections_;
    std::atomic<int> active_{0};
};

// "gwserver serve --backend URL ...": the command line of the front. Exit status.
int ServeFront(const std::vector<std::string>& args);

}  // namespace gw
