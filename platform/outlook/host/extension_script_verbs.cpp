/*
 * Script verbs that load extensions, register them, open and drive property sheets, switch the
 * app's active state and script message boxes. Each handler matches its words against fixed names
 * without regard to case, calls the host's HostExtensions through the script context, and writes
 * what it learns to the context's output. The kVerbs table gives each verb's name, its least and
 * most argument counts, its usage text and its handler. The handlers index a[0] and a[1] without
 * checking, because the table's counts guarantee that those arguments are there.
 */
#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/outlook/host/host_extensions.h"
#include "platform/outlook/host/script.h"
#include "platform/win/message_box.h"
#include "platform/win/registry.h"

namespace outlook {
namespace {

using Args = std::span<const std::string>;

// Lowercases byte by byte through unsigned char, so bytes above 127 are not passed to tolower as
// negative values; only ASCII letters change.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Takes a context name or its decimal number. For example "Viewer" gives EECONTEXT_VIEWER, and "2"
// gives 2 as long as kContextCount is at least 2. "0", "2x" and " 2" are rejected.
std::optional<ULONG> ParseContext(const std::string& word) {
    static const std::pair<std::string_view, ULONG> kNames[] = {
        {"session", EECONTEXT_SESSION},
        {"viewer", EECONTEXT_VIEWER},
        {"property-sheets", EECONTEXT_PROPERTYSHEETS},
        {"task", EECONTEXT_TASK},
    };
    const std::string lower = Lower(word);
    for (const auto& [name, value] : kNames) {
        if (lower == name) return value;
    }
    ULONG number = 0;
    // from_chars accepts no sign and no space, and the end check rejects anything left after the
    // digits.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (error == std::errc{} && end == word.data() + word.size() && number >= 1 &&
        number <= kContextCount) {
        return number;
    }
    return std::nullopt;
}

HostStatus LoadExtensions(ScriptContext& c, Args a) {
    std::vector<ULONG> order;
    // Checks every word before loading, so one bad context fails the verb and nothing is loaded.
    // Order and repeats are kept as the script gave them.
    for (const auto& word : a) {
        auto context = ParseContext(word);
        if (!context) return HostStatus::Fail("not an extension context: \"" + word + "\"");
        order.push_back(*context);
    }
    // With no words, the host's default order is loaded.
    if (order.empty()) order = HostExtensions::DefaultContextOrder();
    auto& extensions = c.host.Extensions();
    auto status = extensions.Load(order);
    if (!status.ok()) return status;
    // The loaded names and the log are printed only when loading succeeded.
    for (const auto& name : extensions.Extensions()->LoadedNames()) {
        c.out << "extension " << name << "\n";
    }
    for (const auto& line : extensions.LogLines())
        c.out << line << "\n";
    return status;
}

HostStatus OpenPropertySheet(ScriptContext& c, Args a) {
    // Only the kind is lowercased; a folder path or store name goes on as the script wrote it.
    const std::string kind = Lower(a[0]);
    ULONG value = 0;
    if (kind == "tools-options") {
        value = EEPS_TOOLSOPTIONS;
    } else if (kind == "folder") {
        value = EEPS_FOLDER;
    } else if (kind == "store") {
        value = EEPS_STORE;
    } else {
        return HostStatus::Fail("not a property sheet: \"" + a[0] +
                                "\" (tools-options, folder PATH, store NAME)");
    }
    // folder and store need a second argument; tools-options does not, though a second argument
    // given to it is still passed on.
    if (value != EEPS_TOOLSOPTIONS && a.size() < 2) {
        return HostStatus::Fail("open-property-sheet " + kind + " needs a path");
    }
    auto& extensions = c.host.Extensions();
    auto status = extensions.OpenPropertySheet(value, a.size() > 1 ? a[1] : std::string());
    if (!status.ok()) return status;
    // After a successful open, the pages are listed with the extension that added each one.
    for (const auto& page : extensions.Sheet()->Pages()) {
        c.out << "page \"" << page.title << "\" (" << page.extension << ")\n";
    }
    return status;
}

HostStatus EditPage(ScriptContext& c, Args a) {
    // Pages are numbered from 1 in scripts and from 0 in EditPage, so "edit-page" alone means the
    // first page and "edit-page 3" calls EditPage(2).
    std::size_t index = 1;
    if (!a.empty()) {
        const auto [end, error] = std::from_chars(a[0].data(), a[0].data() + a[0].size(), index);
        // Zero is rejected here because index - 1 would wrap around to the largest size_t.
        if (error != std::errc{} || end != a[0].data() + a[0].size() || index == 0) {
            return HostStatus::Fail("not a page number: \"" + a[0] + "\"");
        }
    }
    return c.host.Extensions().EditPage(index - 1);
}

HostStatus PressSheet(ScriptContext& c, Args a) {
    const std::string button = Lower(a[0]);
    if (button == "ok") return c.host.Extensions().PressSheet(SheetButton::Ok);
    if (button == "apply") return c.host.Extensions().PressSheet(SheetButton::Apply);
    if (button == "cancel") return c.host.Extensions().PressSheet(SheetButton::Cancel);
    return HostStatus::Fail("not a sheet button: \"" + a[0] + "\" (ok, apply, cancel)");
}

HostStatus ActivateApp(ScriptContext& c, Args a) {
    const std::string state = Lower(a[0]);
    if (state != "on" && state != "off") {
        return HostStatus::Fail("expected on or off, found \"" + a[0] + "\"");
    }
    return c.host.Extensions().ActivateApp(state == "on");
}

// Null when the installed provider is not the scripted kind, which both box verbs report as a
// failure.
std::shared_ptr<win::ScriptedMessageBoxes> ScriptedBoxes() {
    return std::dynamic_pointer_cast<win::ScriptedMessageBoxes>(win::GetMessageBoxProvider());
}

HostStatus AnswerBox(ScriptContext&, Args a) {
    static const std::pair<std::string_view, int> kAnswers[] = {
        {"ok", win::IDOK},       {"cancel", win::IDCANCEL}, {"abort", win::IDABORT},
        {"retry", win::IDRETRY}, {"ignore", win::IDIGNORE}, {"yes", win::IDYES},
        {"no", win::IDNO},
    };
    auto boxes = ScriptedBoxes();
    if (!boxes) return HostStatus::Fail("message boxes are not scripted in this host");
    const std::string lower = Lower(a[0]);
    for (const auto& [name, answer] : kAnswers) {
        if (lower == name) {
            // The answer is queued for a box that has not been shown yet.
            boxes->QueueAnswer(answer);
            return HostStatus::Ok();
        }
    }
    return HostStatus::Fail("not a message box answer: \"" + a[0] +
                            "\" (ok, cancel, abort, retry, ignore, yes, no)");
}

HostStatus ShowBoxes(ScriptContext& c, Args) {
    auto boxes = ScriptedBoxes();
    if (!boxes) return HostStatus::Fail("message boxes are not scripted in this host");
    for (const auto& shown : boxes->Boxes()) {
        // Boxes that had no queued answer are marked "(default)".
        c.out << "box \"" << shown.request.caption << "\": \"" << shown.request.text << "\" -> "
              << shown.answer << (shown.scripted ? "" : " (default)") << "\n";
    }
    return HostStatus::Ok();
}

// What an installer writes to make the client load an extension: the value NAME under the
// extensions key, checked as the loader reads it.
HostStatus RegisterExtension(ScriptContext&, Args a) {
    // The name and value pass the same check the loader uses before anything is written. The value
    // is then stored as a string under kExtensionsKey in HKEY_LOCAL_MACHINE, and the key is
    // created when it is missing.
    const auto parse = ParseExtensionRegistration(a[0], a[1]);
    if (!parse.ok) return HostStatus::Fail(parse.error);
    auto key = win::RegKey::Create(win::HKEY_LOCAL_MACHINE, kExtensionsKey, win::KEY_ALL_ACCESS);
    if (!key.ok() || key.value().SetString(a[0], a[1]) != win::ERROR_SUCCESS)
        return HostStatus::Fail("cannot write the registration of \"" + a[0] + "\"");
    return HostStatus::Ok();
}

// The columns are the verb name, least and most argument counts (kAnyNumber for no upper limit),
// usage text and handler.
constexpr ScriptVerb kVerbs[] = {
    {"register-extension", 2, 2, "register-extension NAME \"4.0;LIBRARY;1;CONTEXTS;INTERFACES\"",
     RegisterExtension},
    {"load-extensions", 0, kAnyNumber, "load-extensions [CONTEXT...]", LoadExtensions},
    {"open-property-sheet", 1, 2, "open-property-sheet tools-options|folder PATH|store NAME",
     OpenPropertySheet},
    {"edit-page", 0, 1, "edit-page [N]", EditPage},
    {"press-sheet", 1, 1, "press-sheet ok|apply|cancel", PressSheet},
    {"activate-app", 1, 1, "activate-app on|off", ActivateApp},
    {"answer-box", 1, 1, "answer-box ok|cancel|abort|retry|ignore|yes|no", AnswerBox},
    {"show-boxes", 0, 0, "show-boxes", ShowBoxes},
};

}  // namespace

// The span views the static table, so it stays valid for the life of the program.
std::span<const ScriptVerb> ExtensionScriptVerbs() {
    return kVerbs;
}

}  // namespace outlook
