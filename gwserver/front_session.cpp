#include "gwserver/front_session.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "gwserver/log.h"
#include "gwserver/password.h"
#include "gwserver/session_util.h"

namespace gw {
namespace {

constexpr const char* kCapabilities = "IMAP4rev1 LITERAL+ UIDPLUS NAMESPACE ACL IDLE XGROUPWARE";
// Lines of the backend's answers may be long (SEARCH results), but never unbounded.
constexpr std::size_t kMaxBackendLine = 8 * 1024 * 1024;
// A command the front answers itself carries only names and short texts.
constexpr std::size_t kMaxOwnLiteral = 64 * 1024;
constexpr std::size_t kFlushAt = 64 * 1024;

bool IsTagChar(char c) {
    return c > ' ' && c < 0x7f && c != '(' && c != ')' && c != '{' && c != '%' && c != '*' &&
           c != '"' && c != '\\' && c != '+';
}

// Tag and upper-cased command name at the start of a client line; false when malformed.
bool SplitHead(const std::string& line, std::string* tag, std::string* name) {
    std::size_t space = line.find(' ');
    if (space == 0 || space == std::string::npos) return false;
    *tag = line.substr(0, space);
    for (char c : *tag)
        if (!IsTagChar(c)) return false;
    std::size_t end = line.find(' ', space + 1);
    *name = Upper(line.substr(space + 1, end == std::string::npos ? end : end - space - 1));
    if (name->empty()) return false;
    for (char c : *name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    return true;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

FrontSession::FrontSession(Store& store, const FrontConfig& config, Transport& client,
                           std::string label, int stop_fd)
    : store_(store),
      config_(config),
      client_(client),
      in_(client),
      label_(std::move(label)),
      stop_fd_(stop_fd) {}

FrontSession::~FrontSession() {
    // The backend session ends with the client's: nothing is left half open.
    if (backend_) (void)backend_->transport().WriteAll("gwfz LOGOUT\r\n");
}

void FrontSession::Send(std::string_view text) {
    out_.append(text);
    if (out_.size() >= kFlushAt) Flush();
}

bool FrontSession::Flush() {
    if (!out_.empty() && client_ok_) client_ok_ = client_.WriteAll(out_);
    out_.clear();
    return client_ok_;
}

FrontSession::Flow FrontSession::Tagged(const std::string& tag, const std::string& status,
                                        const std::string& text) {
    Send(tag + " " + status + " " + text + "\r\n");
    return Flush() ? Flow::Continue : Flow::Close;
}

FrontSession::Ready FrontSession::Wait(bool with_backend) {
    if (in_.HasBuffered()) return Ready::Client;
    if (with_backend && backend_ && backend_->channel().HasBuffered()) return Ready::Backend;
    for (;;) {
        pollfd p[3] = {{client_.fd(), POLLIN, 0}, {stop_fd_, POLLIN, 0}, {-1, POLLIN, 0}};
        if (with_backend && backend_) p[2].fd = backend_->transport().fd();
        int rc = ::poll(p, 3, config_.idle_timeout_seconds * 1000);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) return Ready::Error;
        if (rc == 0) return Ready::Timeout;
        if (p[1].revents & POLLIN) return Ready::Stop;
        if (p[0].revents) return Ready::Client;
        if (p[2].revents) return Ready::Backend;
    }
}

std::string FrontSession::Run() {
    Send(std::string("* OK [CAPABILITY ") + kCapabilities + "] GroupWare front ready\r\n");
    if (!Flush()) return "write error";
    for (;;) {
        switch (Wait(true)) {
            case Ready::Stop:
                Send("* BYE Server shutting down\r\n");
                Flush();
                return "server shutting down";
            case Ready::Timeout:
                Send("* BYE Idle timeout\r\n");
                Flush();
                return "idle timeout";
            case Ready::Error:
                return "poll error";
            case Ready::Backend: {
                // Unsolicited news of the backend (or its goodbye) between commands.
                auto first = RelayResponse();
                if (!first) {
                    BackendLost();
                    return end_reason_;
                }
                if (!Flush()) return "write error";
                continue;
            }
            case Ready::Client:
                break;
        }
        std::string line;
        auto status = in_.ReadLine(&line, config_.limits.max_line);
        if (status == LineChannel::Status::Closed) return end_reason_;
        if (status == LineChannel::Status::TooLong) {
            Send("* BAD Line too long\r\n");
            while ((status = in_.ReadLine(&line, config_.limits.max_line)) ==
                   LineChannel::Status::TooLong) {
            }
            if (status == LineChannel::Status::Closed || !Flush()) return end_reason_;
            continue;
        }
        if (OnLine(std::move(line)) == Flow::Close) return end_reason_;
        if (!Flush()) return "write error";
    }
}

FrontSession::Flow FrontSession::OnLine(std::string line) {
    std::string tag, name;
    if (line.empty()) return Flow::Continue;
    if (!SplitHead(line, &tag, &name)) {
        // Whatever literal it announced is not read: the client gets told and goes on.
        Send("* BAD Invalid command\r\n");
        return Flow::Continue;
    }
    const bool own = name == "CAPABILITY" || name == "LOGIN" || name == "LOGOUT" ||
                     name == "AUTHENTICATE" || name == "STARTTLS" || name == "COMPRESS" ||
                     name == "XGWINIT" || name == "XGWLIST" || name == "XGWCREATE" ||
                     name == "XGWUSERLIST" || name == "XSWAPLET" || (name == "NOOP" && !backend_);
    if (!own) {
        if (!backend_) {
            if (auto mark = TrailingLiteral(line); mark && mark->non_sync) {
                if (!DrainClientCommand(*mark)) return Flow::Close;
            }
            return Tagged(tag, "BAD", "Command not allowed before login");
        }
        return Forward(std::move(line), tag, name == "IDLE");
    }
    Flow flow = Flow::Continue;
    auto cmd = Collect(std::move(line), tag, &flow);
    if (!cmd) return flow;
    if (name == "CAPABILITY") {
        Send(std::string("* CAPABILITY ") + kCapabilities + "\r\n");
        return Tagged(tag, "OK", "CAPABILITY completed");
    }
    if (name == "NOOP") return Tagged(tag, "OK", "NOOP completed");
    if (name == "LOGOUT") return Logout(*cmd);
    if (name == "AUTHENTICATE") return Tagged(tag, "NO", "Unsupported authentication mechanism");
    if (name == "STARTTLS") return Tagged(tag, "BAD", "STARTTLS is not offered");
    // Compression would change the byte stream under the front's feet.
    if (name == "COMPRESS") return Tagged(tag, "BAD", "COMPRESS is not offered");
    if (name == "LOGIN") {
        if (backend_) return Tagged(tag, "BAD", "Already logged in");
        return Login(*cmd);
    }
    if (!backend_) return Tagged(tag, "BAD", "Command not allowed before login");
    if (name == "XGWINIT") return GwInit(*cmd);
    if (name == "XGWLIST") return GwList(*cmd);
    if (name == "XGWCREATE") return GwCreate(*cmd);
    if (name == "XGWUSERLIST") return GwUserList(*cmd);
    return Swaplet(*cmd);
}

bool FrontSession::DrainClientCommand(const LiteralMark& first) {
    LiteralMark mark = first;
    std::string line;
    for (;;) {
        if (!in_.ReadBytes(mark.size, [](std::string_view) { return true; })) return false;
        if (in_.ReadLine(&line, config_.limits.max_line) != LineChannel::Status::Ok) return false;
        auto next = TrailingLiteral(line);
        if (!next) return true;
        if (!next->non_sync) return true;  // the client waits for a "+" that never comes
        mark = *next;
    }
}

std::optional<Command> FrontSession::Collect(std::string line, const std::string& tag, Flow* flow) {
    std::string bytes;
    for (;;) {
        bytes += line + "\r\n";
        auto mark = TrailingLiteral(line);
        if (!mark) break;
        if (mark->size > kMaxOwnLiteral || bytes.size() > config_.limits.max_line) {
            if (mark->non_sync) {
                Send("* BYE Literal too big\r\n");
                *flow = Flow::Close;
                end_reason_ = "literal too big";
            } else {
                *flow = Tagged(tag, "NO", "[TOOBIG] Literal too big");
            }
            return std::nullopt;
        }
        if (!mark->non_sync) {
            Send("+ Ready for literal data\r\n");
            if (!Flush()) break;
        }
        if (!in_.ReadBytes(mark->size,
                           [&](std::string_view piece) {
                               bytes.append(piece);
                               return true;
                           }) ||
            in_.ReadLine(&line, config_.limits.max_line) != LineChannel::Status::Ok) {
            *flow = Flow::Close;
            return std::nullopt;
        }
    }
    CommandParser parser(config_.limits);
    parser.Feed(bytes);
    for (;;) {
        ParseEvent event = parser.Next();
        if (std::holds_alternative<LiteralContinuation>(event)) continue;
        if (auto* cmd = std::get_if<Command>(&event)) return std::move(*cmd);
        if (auto* err = std::get_if<ParseError>(&event)) {
            *flow = Tagged(tag, err->kind == ParseError::Kind::TooBig ? "NO" : "BAD", err->text);
            return std::nullopt;
        }
        *flow = Tagged(tag, "BAD", "Incomplete command");
        return std::nullopt;
    }
}

std::optional<std::string> FrontSession::RelayResponse() {
    LineChannel& from = backend_->channel();
    std::string first;
    std::string line;
    for (bool head = true;; head = false) {
        if (from.ReadLine(&line, kMaxBackendLine) != LineChannel::Status::Ok) return std::nullopt;
        if (head) first = line;
        Send(line);
        Send("\r\n");
        auto mark = TrailingLiteral(line);
        if (!mark) return first;
        if (!from.ReadBytes(mark->size, [&](std::string_view piece) {
                Send(piece);
                return client_ok_;
            }))
            return client_ok_ ? std::nullopt : std::optional<std::string>(first);
    }
}

FrontSession::Flow FrontSession::BackendLost() {
    LogLine(label_ + " backend connection lost");
    Send("* BYE Backend connection lost\r\n");
    Flush();
    backend_.reset();
    end_reason_ = "backend connection lost";
    return Flow::Close;
}

FrontSession::Flow FrontSession::Forward(std::string line, const std::string& tag, bool idle) {
    Transport& to = backend_->transport();
    const bool backend_literal_plus = backend_->HasCapability("LITERAL+");
    auto is_tagged = [&](const std::string& first) {
        return first.size() > tag.size() && StartsWith(first, tag) && first[tag.size()] == ' ';
    };
    // The command, literal by literal.
    for (;;) {
        auto mark = TrailingLiteral(line);
        if (!mark) {
            if (!to.WriteAll(line + "\r\n")) return BackendLost();
            break;
        }
        bool wait = !mark->non_sync;
        if (mark->non_sync && !backend_literal_plus) {
            line.replace(line.size() - mark->length, mark->length,
                         "{" + std::to_string(mark->size) + "}");
            wait = true;
        }
        if (!to.WriteAll(line + "\r\n")) return BackendLost();
        if (wait) {
            for (;;) {
                if (!Flush()) return Flow::Close;
                auto first = RelayResponse();
                if (!first) return BackendLost();
                if (StartsWith(*first, "+")) {
                    if (mark->non_sync) out_.resize(out_.size() - first->size() - 2);
                    break;
                }
                if (is_tagged(*first)) {
                    // Refused before the literal: a client that sent it anyway is drained.
                    if (mark->non_sync && !DrainClientCommand(*mark)) return Flow::Close;
                    return Flush() ? Flow::Continue : Flow::Close;
                }
            }
            if (!Flush()) return Flow::Close;
        }
        if (!in_.ReadBytes(mark->size, [&](std::string_view piece) { return to.WriteAll(piece); }))
            return backend_ ? BackendLost() : Flow::Close;
        auto status = in_.ReadLine(&line, config_.limits.max_line);
        if (status != LineChannel::Status::Ok) {
            end_reason_ = status == LineChannel::Status::TooLong ? "line too long" : end_reason_;
            if (status == LineChannel::Status::TooLong) Send("* BYE Line too long\r\n");
            Flush();
            return Flow::Close;
        }
    }
    // The answers, until the tagged one. IDLE also carries the client's DONE to the backend.
    bool idling = false;
    for (;;) {
        bool want_client = idle && idling;
        // Answers go out in one piece when the tagged line comes (or every 64 KiB): one wakeup
        // of the client per command. Only an idling client is told of each change at once.
        if (want_client && !Flush()) return Flow::Close;
        if (want_client) {
            Ready r = Wait(true);
            if (r == Ready::Stop || r == Ready::Error) {
                Send("* BYE Server shutting down\r\n");
                Flush();
                end_reason_ = "server shutting down";
                return Flow::Close;
            }
            if (r == Ready::Timeout) continue;
            if (r == Ready::Client) {
                std::string done;
                if (in_.ReadLine(&done, config_.limits.max_line) != LineChannel::Status::Ok)
                    return Flow::Close;
                if (!to.WriteAll(done + "\r\n")) return BackendLost();
                idling = false;
                continue;
            }
        }
        auto first = RelayResponse();
        if (!first) return BackendLost();
        if (idle && StartsWith(*first, "+")) idling = true;
        if (is_tagged(*first)) return Flush() ? Flow::Continue : Flow::Close;
    }
}

FrontSession::Flow FrontSession::Login(const Command& cmd) {
    const auto& a = cmd.args;
    if (a.size() != 2 || !AStr(a[0]) || !AStr(a[1]))
        return Tagged(cmd.tag, "BAD", "User name and password expected");
    std::string user = a[0].text;
    std::string backend_user = user;
    std::string password = a[1].text;
    if (!config_.master_user.empty()) {
        // The backend trusts the master user for anyone: the front checks the password itself.
        bool ok = false;
        {
            auto tx = store_.Read();
            auto found = store_.FindUser(tx, user);
            if (found) {
                auto hash = store_.PasswordHash(tx, found->id);
                ok = hash && VerifyPassword(password, *hash);
                user = found->login;
            }
        }
        if (!ok) {
            LogLine(label_ + " login failed for " + Printable(user));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return Tagged(cmd.tag, "NO", "[AUTHENTICATIONFAILED] Authentication failed");
        }
        backend_user = user + "*" + config_.master_user;
        password = config_.master_password;
    }
    std::string error;
    auto backend = Backend::Connect(config_.backend, config_.backend_tls,
                                    config_.backend_timeout_seconds, &error);
    if (!backend) {
        LogLine(label_ + " backend " + config_.backend.Describe() + " unavailable: " + error);
        return Tagged(cmd.tag, "NO", "[UNAVAILABLE] Backend server unavailable");
    }
    BackendReply reply;
    if (!backend->Login(backend_user, password, &reply)) {
        if (reply.status != "NO" && reply.status != "BAD") {
            LogLine(label_ + " backend login broke: " + reply.text);
            return Tagged(cmd.tag, "NO", "[UNAVAILABLE] Backend server unavailable");
        }
        LogLine(label_ + " login failed for " + Printable(user));
        return Tagged(cmd.tag, reply.status, reply.text);
    }
    backend_ = std::move(backend);
    user_ = user;
    LogLine(label_ + " logged in as " + Printable(user_));
    return Tagged(cmd.tag, "OK", std::string("[CAPABILITY ") + kCapabilities + "] LOGIN completed");
}

FrontSession::Flow FrontSession::Logout(const Command& cmd) {
    if (backend_) {
        BackendReply reply;
        backend_->Run(BackendCommand("LOGOUT"), &reply);
        backend_.reset();
    }
    Send("* BYE Logging out\r\n");
    Tagged(cmd.tag, "OK", "LOGOUT completed");
    end_reason_ = "logged out";
    return Flow::Close;
}

}  // namespace gw
