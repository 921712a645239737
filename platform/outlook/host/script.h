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

class ScriptGui;

// What a verb works on: the host, the stream its listings go to and, in the GUI host, its windows.
struct ScriptContext {
    Host& host;
    std::ostream& out;
    ScriptGui* gui = nullptr;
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
// Registering a library and folder home pages (registration_script_verbs.cpp).
std::span<const ScriptVerb> RegistrationScriptVerbs();
// Every verb the runner knows, in the order of the tables.
std::vector<ScriptVerb> AllScriptVerbs();

struct ScriptError {
    std::size_t line = 0;  // 1-based
    std::string message;
};

// The GUI host's side of a script: its own verbs (screenshot, open-item ...) and a chance to show
// what each line changed before the next one runs.
class ScriptGui {
public:
    virtual ~ScriptGui() = default;
    virtual std::span<const ScriptVerb> Verbs() const = 0;
    // After every line that succeeded.
    virtual void LineDone() = 0;
};

// Runs a script one line at a time, so a GUI can let its windows catch up between lines.
class ScriptRunner {
public:
    ScriptRunner(Host& host, std::ostream& out, ScriptGui* gui = nullptr);
    // Runs one line (1-based `number` for the error); nullopt on success, blank and comment lines
    // included.
    std::optional<ScriptError> Step(std::string_view text, std::size_t number);

private:
    std::vector<ScriptVerb> verbs_;
    ScriptContext context_;
};

// Runs the script read from `in` until its end or a `quit`; stops at the first failing line.
std::optional<ScriptError> RunScript(Host& host, std::istream& in, std::ostream& out);

}  // namespace outlook
