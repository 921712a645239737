#pragma once

// The protocol engine of one connection: tags commands, writes them (waiting for the server's
// go-ahead before synchronising literals), reads responses through the tokenizer and hands every
// untagged one to the caller until the command's completion arrives. Knows nothing of mailboxes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cclient/channel.h"
#include "platform/cclient/command.h"
#include "platform/cclient/deadline.h"
#include "platform/cclient/response.h"
#include "platform/cclient/response_parser.h"
#include "platform/cclient/result.h"

namespace cclient {

class ImapClient {
public:
    struct Completion {
        ResponseStatus status = ResponseStatus::None;
        std::vector<Value> code;
        std::string text;
    };
    using UntaggedHandler = std::function<void(const Response&)>;

    ImapClient(std::unique_ptr<Channel> channel, ParserLimits limits, long read_timeout_seconds);

    // Reads the server's greeting (an untagged OK, PREAUTH or BYE).
    Result<Response> ReadGreeting();

    // Sends `command` and returns its completion; untagged responses on the way go to
    // `on_untagged`. An error means the connection is gone (timeout, closed, unreadable answer).
    Result<Completion> Execute(const Command& command, const UntaggedHandler& on_untagged);

    // Whether literals may be sent without waiting (the server announced LITERAL+).
    void set_literal_plus(bool on) { literal_plus_ = on; }
    void set_read_timeout(long seconds) { read_timeout_ = seconds; }
    // Seconds a whole command (or the greeting) may take, however the server paces its bytes.
    void set_command_timeout(long seconds) { command_timeout_ = seconds; }
    long read_timeout() const { return read_timeout_; }
    void set_limits(const ParserLimits& limits) { parser_.set_limits(limits); }

    bool connected() const { return channel_ != nullptr; }
    const std::string& peer() const { return peer_; }

    // Drops the connection; later commands fail with "Not connected to host,port".
    void Disconnect();

    // Hands the connection out to be wrapped (STARTTLS) and takes the wrapped one back. Bytes the
    // server sent beyond its answer before the handshake would be read as if protected, so they
    // fail the connection.
    Result<std::unique_ptr<Channel>> TakeChannel();
    void Resume(std::unique_ptr<Channel> channel);

private:
    Result<Response> ReadResponse();
    Error Lost(Error error);
    Status Send(std::string_view bytes);
    // Seconds the next wait may take: the read timeout, cut to what the running command has left.
    long WaitSeconds() const;
    Error OutOfTime();

    std::unique_ptr<Channel> channel_;
    std::string peer_;
    ResponseParser parser_;
    long read_timeout_;
    long command_timeout_ = 300;
    std::optional<Deadline> deadline_;  // of the running command
    std::string running_;               // its name, for the error text
    bool literal_plus_ = false;
    unsigned tag_counter_ = 0;
    std::vector<char> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    std::string bye_text_;  // last untagged BYE: why the server is about to close
};

}  // namespace cclient
