#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gwserver/backend_address.h"
#include "gwserver/line_channel.h"
#include "gwserver/transport.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace gw {

// A command the front itself sends to the backend. Strings that need a literal are sent as
// literals, waiting for the backend's continuation request.
class BackendCommand {
public:
    explicit BackendCommand(std::string name) { pieces_.push_back(std::move(name)); }
    BackendCommand& Atom(const std::string& atom);
    BackendCommand& String(const std::string& text);  // quoted, or a literal when 8-bit or CR/LF
    BackendCommand& Raw(const std::string& text);     // already in wire form
    // Pieces separated where a literal's bytes begin; the tag and the final line end are added
    // when sent.
    const std::vector<std::string>& pieces() const { return pieces_; }

private:
    std::vector<std::string> pieces_;
};

// The tagged answer of a backend command: "OK", "NO" or "BAD", and the rest of the line
// (response code and text).
struct BackendReply {
    std::string status;
    std::string text;
    bool ok() const { return status == "OK"; }
};

// One connection to the backend IMAP server, logged in as one user.
class Backend {
public:
    // A client TLS context that checks the backend's certificate chain against `ca_file`, or the
    // system's trusted certificates when it is empty. nullptr and *error on failure.
    static SSL_CTX* NewClientContext(const std::string& ca_file, std::string* error);

    // Connects (TLS or STARTTLS as the address says, the certificate checked against the host
    // name) and reads the greeting. nullptr and *error when the server cannot be reached or
    // refuses. `timeout_seconds` bounds connecting and every later wait for the backend.
    static std::unique_ptr<Backend> Connect(const BackendAddress& address, SSL_CTX* tls,
                                            int timeout_seconds, std::string* error);

    // LOGIN; false with the backend's answer (or a transport failure in *reply).
    bool Login(const std::string& user, const std::string& password, BackendReply* reply);

    // Runs one command. Each untagged response (literals included, line ends removed between
    // pieces kept) goes to `untagged`. Returns false when the connection broke; *reply then
    // holds the reason as text.
    bool Run(const BackendCommand& command, BackendReply* reply,
             const std::function<void(const std::string&)>& untagged = {});
    // Sends several commands at once, then reads their answers in order.
    bool RunAll(const std::vector<BackendCommand>& commands, std::vector<BackendReply>* replies,
                const std::function<void(std::size_t, const std::string&)>& untagged);

    bool HasCapability(const std::string& name) const;
    Transport& transport() { return *transport_; }
    LineChannel& channel() { return *channel_; }

private:
    Backend() = default;
    bool ReadCapabilities();
    // Reads one whole response (literals inlined, bounded). Empty on failure.
    bool ReadResponse(std::string* response);
    std::string NextTag();

    std::unique_ptr<Transport> transport_;
    std::unique_ptr<LineChannel> channel_;
    std::set<std::string> capabilities_;
    int next_tag_ = 0;
};

// The tag and the rest of a tagged answer line: "a1 NO [X] text" -> {"NO", "[X] text"}.
BackendReply SplitTagged(const std::string& line_after_tag);

}  // namespace gw
