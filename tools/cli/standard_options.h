#pragma once

#include <optional>
#include <string_view>

// The options that every program of the project answers in the same way, given as the only
// argument: "--version" prints "NAME (Fernlink) VERSION", and "-h", "--help" or "help" print the
// usage text, both on standard output with status 0. The manual pages are made from that text.
namespace fl::cli {

// The project's version ("0.1.0").
std::string_view ProjectVersion();

// The exit status when the arguments are one of the standard options (after printing what it
// asks for); nothing when the program should go on with its own parsing.
std::optional<int> AnswerStandardOption(int argc, char** argv, std::string_view program,
                                        std::string_view usage);

}  // namespace fl::cli
