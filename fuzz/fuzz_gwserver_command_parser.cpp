// The IMAP command parser on arbitrary bytes, fed in pieces whose sizes come from the input too;
// small limits so the limit paths are reached. Every command it accepts must survive a second
// parse of its own canonical form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "gwserver/command_parser.h"
#include "gwserver/imap_text.h"

namespace {

std::string Write(const gw::Token& t) {
    switch (t.kind) {
        case gw::Token::Kind::Atom:
            return t.text;
        case gw::Token::Kind::String:
            return "{" + std::to_string(t.text.size()) + "+}\r\n" + t.text;
        case gw::Token::Kind::List: {
            std::string s = "(";
            for (std::size_t i = 0; i < t.items.size(); ++i)
                s += (i ? " " : "") + Write(t.items[i]);
            return s + ")";
        }
    }
    return {};
}

// Strings come back as literals whatever form they arrived in.
void ForgetForm(std::vector<gw::Token>& tokens) {
    for (gw::Token& t : tokens) {
        t.literal = false;
        ForgetForm(t.items);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    gw::ParserLimits limits;
    limits.max_line = 512;
    limits.max_literal = 4096;
    limits.max_depth = 4;
    limits.max_tokens = 200;
    gw::CommandParser parser(limits);
    std::size_t chunk = 1 + data[0] % 64;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (std::size_t i = 0; i < input.size(); i += chunk) {
        parser.Feed(input.substr(i, chunk));
        for (;;) {
            gw::ParseEvent e = parser.Next();
            if (std::holds_alternative<gw::NeedMore>(e)) break;
            auto* cmd = std::get_if<gw::Command>(&e);
            if (!cmd) continue;
            // Atoms holding bracketed sections are written back as they came, so the round trip
            // holds for every accepted command.
            std::string again = cmd->tag + " " + cmd->name;
            for (const gw::Token& t : cmd->args)
                again += " " + Write(t);
            again += "\r\n";
            gw::CommandParser second;
            second.Feed(again);
            gw::ParseEvent e2 = second.Next();
            auto* cmd2 = std::get_if<gw::Command>(&e2);
            if (!cmd2) __builtin_trap();
            ForgetForm(cmd->args);
            ForgetForm(cmd2->args);
            if (!(*cmd2 == *cmd)) __builtin_trap();
        }
    }
    (void)gw::AString(input);
    (void)gw::ParseInternalDate(input);
    return 0;
}
