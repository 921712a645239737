#include "platform/cclient/imap_client.h"

#include <openssl/crypto.h>

#include <cstdio>

namespace cclient {
namespace {

constexpr size_t kReadBuffer = 64 * 1024;
// Literals up to this size are copied into the command text and go out in one write.
constexpr size_t kInlineLiteral = 64 * 1024;

// Wipes a buffer that held a secret before it is reused or freed.
struct Wiper {
    std::string& text;
    bool active;
    ~Wiper() {
        if (active) OPENSSL_cleanse(text.data(), text.size());
    }
};

}  // namespace

ImapClient::ImapClient(std::unique_ptr<Channel> channel, ParserLimits limits,
                       long read_timeout_seconds)
    : channel_(std::move(channel)),
      peer_(channel_->peer()),
      parser_(limits),
      read_timeout_(read_timeout_seconds),
      buffer_(kReadBuffer) {}

void ImapClient::Disconnect() {
    channel_.reset();
    parser_.Reset();
    begin_ = end_ = 0;
}

Error ImapClient::Lost(Error error) {
    Disconnect();
    return error;
}

Result<std::unique_ptr<Channel>> ImapClient::TakeChannel() {
    if (!channel_) return Error{"Not connected to " + peer_};
    if (begin_ < end_) {
        return Lost(Error{"Server " + peer_ + " sent data before the TLS handshake began"});
    }
    begin_ = end_ = 0;
    parser_.Reset();
    return std::move(channel_);
}

void ImapClient::Resume(std::unique_ptr<Channel> channel) {
    channel_ = std::move(channel);
}

long ImapClient::WaitSeconds() const {
    return deadline_ ? deadline_->SecondsLeft(read_timeout_) : read_timeout_;
}

Error ImapClient::OutOfTime() {
    std::string text = "Server " + peer_ + " did not complete " + running_ + " within " +
                       std::to_string(command_timeout_) + " seconds";
    // A literal over the limit is read past, not held; one too large for the deadline is still
    // the likelier reason than a slow server.
    if (const uint64_t size = parser_.dropping(); size != 0) {
        text += " (it was sending a literal of " + std::to_string(size) + " bytes)";
    }
    return Lost(Error{std::move(text)});
}

Status ImapClient::Send(std::string_view bytes) {
    const long wait = WaitSeconds();
    if (wait == 0) return OutOfTime();
    if (auto written = channel_->Write(bytes, wait); !written) {
        if (deadline_ && deadline_->Passed()) return OutOfTime();
        return Lost(std::move(written).TakeError());
    }
    return {};
}

Result<Response> ImapClient::ReadResponse() {
    if (!channel_) return Error{"Not connected to " + peer_};
    for (;;) {
        if (begin_ < end_) {
            size_t used = 0;
            const auto step =
                parser_.Feed(std::string_view(buffer_.data() + begin_, end_ - begin_), used);
            begin_ += used;
            if (step == ResponseParser::Step::Complete) return parser_.Take();
            if (step == ResponseParser::Step::Error) {
                return Lost(Error{"Unreadable answer from " + peer_ + ": " + parser_.error()});
            }
        }
        begin_ = end_ = 0;
        const long wait = WaitSeconds();
        if (wait == 0) return OutOfTime();
        auto n = channel_->Read(buffer_.data(), buffer_.size(), wait);
        if (!n && deadline_ && deadline_->Passed()) return OutOfTime();
        if (!n) {
            if (!bye_text_.empty()) {
                return Lost(
                    Error{"Connection to " + peer_ + " closed by the server: " + bye_text_});
            }
            return Lost(std::move(n).TakeError());
        }
        end_ = n.value();
    }
}

Result<Response> ImapClient::ReadGreeting() {
    deadline_ = Deadline::In(command_timeout_);
    running_ = "its greeting";
    auto greeting = ReadResponse();
    deadline_.reset();
    if (!greeting) return greeting;
    const Response& r = greeting.value();
    if (r.kind == Response::Kind::Untagged && r.status == ResponseStatus::Bye) {
        return Lost(Error{"Connection to " + peer_ + " refused by the server: " + r.text});
    }
    if (r.kind != Response::Kind::Untagged ||
        (r.status != ResponseStatus::Ok && r.status != ResponseStatus::Preauth)) {
        return Lost(Error{"Unexpected greeting from " + peer_ + ": " + Dump(r)});
    }
    return greeting;
}

Result<ImapClient::Completion> ImapClient::Execute(const Command& command,
                                                   const UntaggedHandler& on_untagged) {
    if (!channel_) return Error{"Not connected to " + peer_};
    char tag_buffer[16];
    std::snprintf(tag_buffer, sizeof tag_buffer, "A%04u", ++tag_counter_);
    const std::string tag = tag_buffer;
    deadline_ = Deadline::In(command_timeout_);
    running_ = command.name();
    struct EndOfCommand {
        std::optional<Deadline>& deadline;
        ~EndOfCommand() { deadline.reset(); }
    } end_of_command{deadline_};

    // Handles one response while the command runs; returns the completion once it arrives.
    auto dispatch = [&](Response& r, bool& done, Completion& completion) {
        switch (r.kind) {
            case Response::Kind::Tagged:
                if (r.tag == tag) {
                    completion = Completion{r.status, std::move(r.code), std::move(r.text)};
                    done = true;
                }
                break;  // a stray tag belongs to no command of ours
            case Response::Kind::Continuation:
                break;
            case Response::Kind::Untagged:
                if (r.status == ResponseStatus::Bye) bye_text_ = r.text;
                on_untagged(r);
                break;
        }
    };

    std::string out = tag + " ";
    Wiper wiper{out, command.sensitive()};
    // Sends what is gathered and waits for the server's go-ahead; a completion instead means
    // the server declined.
    auto await_continuation = [&](std::optional<Completion>& declined) -> Status {
        if (auto sent = Send(out); !sent) return sent;
        OPENSSL_cleanse(out.data(), out.size());
        out.clear();
        for (;;) {
            auto r = ReadResponse();
            if (!r) return std::move(r).TakeError();
            if (r.value().kind == Response::Kind::Continuation) return {};
            bool done = false;
            Completion refused;
            dispatch(r.value(), done, refused);
            if (done) {
                declined = std::move(refused);
                return {};
            }
        }
    };
    for (const Command::Part& part : command.parts()) {
        if (part.continuation) {
            out += "\r\n";
            std::optional<Completion> declined;
            if (auto ready = await_continuation(declined); !ready) {
                return std::move(ready).TakeError();
            }
            if (declined) return std::move(*declined);
            out += part.text;
            continue;
        }
        if (!part.literal) {
            out += part.text;
            continue;
        }
        out += '{';
        out += std::to_string(part.text.size());
        out += literal_plus_ ? "+}\r\n" : "}\r\n";
        if (!literal_plus_) {
            std::optional<Completion> declined;
            if (auto ready = await_continuation(declined); !ready) {
                return std::move(ready).TakeError();
            }
            if (declined) return std::move(*declined);  // the server declined the literal
        }
        if (part.text.size() <= kInlineLiteral) {
            out += part.text;
        } else {
            if (auto sent = Send(out); !sent) return std::move(sent).TakeError();
            out.clear();
            if (auto sent = Send(part.text); !sent) return std::move(sent).TakeError();
        }
    }
    out += "\r\n";
    if (auto sent = Send(out); !sent) return std::move(sent).TakeError();

    for (;;) {
        auto r = ReadResponse();
        if (!r) return std::move(r).TakeError();
        bool done = false;
        Completion completion;
        dispatch(r.value(), done, completion);
        if (done) return completion;
    }
}

}  // namespace cclient
