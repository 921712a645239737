#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outlook/host/host.h"

namespace outlook {

// The host's script language. One command per line: a verb and its arguments, separated by
// blanks. An argument holding blanks is quoted ("Team meeting", or subject="Team meeting");
// inside quotes \" and \\ stand for " and \. A line that is empty or starts with # is skipped.

// The words of one line; an error text for an unterminated quote or a dangling backslash.
struct ScriptLine {
    std::vector<std::string> words;
    std::string error;
};
ScriptLine SplitScriptLine(std::string_view line);

// What a verb works on: the host and the stream its listings go to.
struct ScriptContext {
    Host& host;
    std::ostream& out;
};

// One verb of the language. `run` gets the arguments after the verb (between minArgs and maxArgs
// of them: the runner checks) and returns an error text, empty on success.
struct ScriptVerb {
    std::string_view name;
    std::size_t minArgs;
    std::size_t maxArgs;
    std::string_view usage;  // "create-folder PATH [CLASS]"
    HostStatus (*run)(ScriptContext& context, std::span<const std::string> args);
};

inline constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);

// The verbs of the host core (script_verbs.cpp). Other parts of the host add their own table and
// list it in AllScriptVerbs.
std::span<const ScriptVerb> CoreScriptVerbs();
// The verbs of the extension side (extension_script_verbs.cpp).
std::span<const ScriptVerb> ExtensionScriptVerbs();
// Every verb the runner knows, in the order of the tables.
std::vector<ScriptVerb> AllScriptVerbs();

struct ScriptError {
    std::size_t line = 0;  // 1-based
    std::string message;
};

// Runs the script read from `in` until its end or a `quit`; stops at the first failing line.
std::optional<ScriptError> RunScript(Host& host, std::istream& in, std::ostream& out);

}  // namespace outlook
