#pragma once

#include <memory>
#include <optional>
#include <string>

#include "gwserver/backend.h"
#include "gwserver/backend_address.h"
#include "gwserver/command_parser.h"
#include "gwserver/line_channel.h"
#include "gwserver/store.h"
#include "gwserver/transport.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace gw {

// How the front reaches and logs in to the backend.
struct FrontConfig {
    BackendAddress backend;
    SSL_CTX* backend_tls = nullptr;  // for imaps:// and STARTTLS
    // With a master user the front checks the client's password against its own user directory
    // and logs in to the backend as "login*master" with the master password.
    std::string master_user;
    std::string master_password;
    int idle_timeout_seconds = 1800;
    int backend_timeout_seconds = 60;
    ParserLimits limits;
};

// The entry name under which a mailbox keeps its folder class on the backend.
inline constexpr const char* kFolderClassEntry = "/shared/vendor/fernlink/folder-class";

// One client connection of the front: the GroupWare commands answered here, everything else
// streamed to the backend connection made at login and the answers streamed back.
class FrontSession {
public:
    FrontSession(Store& store, const FrontConfig& config, Transport& client, std::string label,
                 int stop_fd);
    ~FrontSession();
    FrontSession(const FrontSession&) = delete;
    FrontSession& operator=(const FrontSession&) = delete;

    // Serves until the client leaves, the backend goes away or the server stops; the reason.
    std::string Run();

private:
    enum class Ready { Client, Backend, Stop, Timeout, Error };
    enum class Flow { Continue, Close };

    Ready Wait(bool with_backend);
    Flow OnLine(std::string line);
    // Reads the rest of a command the front answers itself (small literals only). nullopt when
    // it was refused (answer already sent) or the connection broke (*flow Close).
    std::optional<Command> Collect(std::string line, const std::string& tag, Flow* flow);
    Flow Forward(std::string line, const std::string& tag, bool idle);
    // Streams one backend response to the client. Returns its first line (empty when the
    // backend broke).
    std::optional<std::string> RelayResponse();
    bool DrainClientCommand(const LiteralMark& mark);
    Flow BackendLost();

    Flow Login(const Command& cmd);
    Flow GwInit(const Command& cmd);
    Flow GwList(const Command& cmd);
    Flow GwCreate(const Command& cmd);
    Flow GwUserList(const Command& cmd);
    Flow Swaplet(const Command& cmd);
    Flow Logout(const Command& cmd);

    void Send(std::string_view text);
    bool Flush();
    Flow Tagged(const std::string& tag, const std::string& status, const std::string& text);

    Store& store_;
    const FrontConfig& config_;
    Transport& client_;
    LineChannel in_;
    std::string label_;
    int stop_fd_;
    std::unique_ptr<Backend> backend_;
    std::string user_;
    std::string out_;
    bool client_ok_ = true;
    std::string end_reason_ = "closed by client";
};

}  // namespace gw
