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

Status ImapClient::Send(std::string_view bytes) {
    if (auto written = channel_->Write(bytes, read_timeout_); !written) {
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
        auto n = channel_->Read(buffer_.data(), buffer_.size(), read_timeout_);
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
    auto greeting = ReadResponse();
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
    for (const Command::Part& part : command.parts()) {
        if (!part.literal) {
            out += part.text;
            continue;
        }
        out += '{';
        out += std::to_string(part.text.size());
        out += literal_plus_ ? "+}\r\n" : "}\r\n";
        if (!literal_plus_) {
            if (auto sent = Send(out); !sent) return std::move(sent).TakeError();
            OPENSSL_cleanse(out.data(), out.size());
            out.clear();
            for (;;) {
                auto r = ReadResponse();
                if (!r) return std::move(r).TakeError();
                if (r.value().kind == Response::Kind::Continuation) break;
                bool done = false;
                Completion refused;
                dispatch(r.value(), done, refused);
                if (done) return refused;  // the server declined the literal
            }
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
