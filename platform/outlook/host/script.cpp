/*
 * Splits script lines into words and runs them against a table of verbs. SplitScriptLine handles
 * blanks, quotes and backslash escapes. ScriptRunner collects the verb tables once and appends any
 * GUI verbs after them; Step looks up a line's first word, checks the argument count and calls the
 * verb with the shared context. RunScript feeds a stream to a runner line by line and stops at the
 * first error or once the host asks to quit.
 */
#include "platform/outlook/host/script.h"

namespace outlook {

ScriptLine SplitScriptLine(std::string_view line) {
    ScriptLine result;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    // A quote can start mid-word: subject="Team meeting" becomes the single word subject=Team
    // meeting. Outside quotes a backslash is an ordinary character.
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '\\') {
                if (i + 1 == line.size()) {
                    result.error = "a backslash ends the line";
                    return result;
                }
                // The character after the backslash is taken as it is, whichever it is, so \n
                // gives n.
                word.push_back(line[++i]);
            } else if (c == '"') {
                quoted = false;
            } else {
                word.push_back(c);
            }
        } else if (c == '"') {
            // Setting inWord here keeps "" as an empty word instead of dropping it.
            quoted = true;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) result.words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (quoted) {
        result.error = "a quote is not closed";
        return result;
    }
    if (inWord) result.words.push_back(std::move(word));
    return result;
}

ScriptRunner::ScriptRunner(Host& host, std::ostream& out, ScriptGui* gui)
    : verbs_(AllScriptVerbs()), context_{host, out, gui} {
    if (gui) {
        auto extra = gui->Verbs();
        verbs_.insert(verbs_.end(), extra.begin(), extra.end());
    }
}

std::optional<ScriptError> ScriptRunner::Step(std::string_view text, std::size_t number) {
    auto start = text.find_first_not_of(" \t\r");
    // Any line that gets past this has a non-blank character, so the split yields at least one
    // word and front() below has one to return.
    if (start == std::string_view::npos || text[start] == '#') return std::nullopt;
    auto line = SplitScriptLine(text);
    if (!line.error.empty()) return ScriptError{number, line.error};
    const std::string& name = line.words.front();
    const ScriptVerb* verb = nullptr;
    // The search does not stop at the first match, so the last verb of a name wins and a GUI verb
    // replaces a core verb of the same name.
    for (const auto& candidate : verbs_) {
        if (candidate.name == name) verb = &candidate;
    }
    if (verb == nullptr) {
        if (name == "screenshot" || name == "open-item" || name == "close-window")
            return ScriptError{number, "\"" + name + "\" needs the GUI (run without --headless)"};
        return ScriptError{number, "unknown verb \"" + name + "\""};
    }
    std::span<const std::string> args(line.words.data() + 1, line.words.size() - 1);
    // kAnyNumber is the largest size_t, so no argument count exceeds it.
    if (args.size() < verb->minArgs || args.size() > verb->maxArgs) {
        return ScriptError{number, "usage: " + std::string(verb->usage)};
    }
    HostStatus status = verb->run(context_, args);
    if (!status.ok()) return ScriptError{number, status.error};
    // The GUI hears only about lines that succeeded.
    if (context_.gui) context_.gui->LineDone();
    return std::nullopt;
}

std::optional<ScriptError> RunScript(Host& host, std::istream& in, std::ostream& out) {
    ScriptRunner runner(host, out);
    std::string text;
    std::size_t number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (auto error = runner.Step(text, number)) return error;
        // Checked after each successful line, so nothing after a quit runs.
        if (host.QuitRequested()) break;
    }
    return std::nullopt;
}

}  // namespace outlook
