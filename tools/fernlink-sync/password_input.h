#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// Reading a password without showing it.
namespace fernlink::synccli {

// Asks on the controlling terminal (/dev/tty, so that redirected standard streams do not matter)
// with echo off, and gives the line typed without its line end. Nothing when there is no
// terminal, at end of input, or when a cancel signal arrives while waiting.
std::optional<std::string> ReadPasswordFromTerminal(std::string_view prompt);

// Runs `command` with /bin/sh -c (as mbsync's PassCmd), standard input from /dev/null: the first
// line of its output is the password. Nothing, and in `error` why, when it cannot run, exits
// with a status other than 0, or prints nothing.
std::optional<std::string> RunPasswordCommand(const std::string& command, std::string& error);

// One line of `in` without its line end (LF or CR LF); nothing at end of input.
std::optional<std::string> ReadLine(std::FILE* in);

}  // namespace fernlink::synccli
