#pragma once

// One IMAP command as the client writes it: a name and arguments. Strings go out quoted, or as
// literals when a quoted string cannot carry them, so no argument can change the command's
// meaning; raw arguments are for texts the caller has validated (sequence sets, flag lists).

#include <string>
#include <string_view>
#include <vector>

namespace cclient {

class Command {
public:
    struct Part {
        std::string text;
        bool literal = false;       // text is the literal's content
        bool continuation = false;  // text is a line sent once the server says "+" (SASL)
    };

    explicit Command(std::string_view name);
    ~Command();
    Command(Command&&) = default;
    Command& operator=(Command&&) = default;

    // A validated argument written as it is.
    Command& Raw(std::string_view text);
    // A string argument: quoted, or a literal when it holds CR, LF or 8-bit bytes.
    Command& Astring(std::string_view text);
    // A literal argument (message texts).
    Command& Literal(std::string_view text);
    // A line sent on its own after the server's continuation request (an AUTHENTICATE
    // response); ends the command.
    Command& ContinuationLine(std::string_view text);
    // Marks the command as carrying a secret: its text is wiped from memory once sent.
    Command& Sensitive();

    const std::string& name() const { return name_; }
    const std::vector<Part>& parts() const { return parts_; }
    bool sensitive() const { return sensitive_; }

private:
    void Append(std::string_view text);

    std::string name_;
    std::vector<Part> parts_;  // alternating command text and literal contents
    bool sensitive_ = false;
};

// True when `text` can be sent as a quoted string.
bool FitsQuoted(std::string_view text);

}  // namespace cclient
