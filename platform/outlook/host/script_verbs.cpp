/*
 * Defines the core verbs of the script language. Each one is a thin adapter that maps its
 * arguments onto a single Host call, and the list verbs print what the host returned to the
 * context's output stream. The runner has already checked argument counts against the table at the
 * bottom, so the verbs index a[0] and a[1] directly wherever the minimum allows it. Item verbs
 * first turn FIELD=VALUE words into an ItemFields map; the expect verbs fail the script when the
 * store does not match what they state.
 */
#include <charconv>

#include "platform/outlook/host/script.h"

namespace outlook {
namespace {

using Args = std::span<const std::string>;

// Each word splits at its first '=', so "body=a=b" gives body and "a=b". An empty value
// ("subject=") is allowed and an empty name is not; a later word with the same name overwrites the
// earlier one.
HostStatus ParseFields(Args args, ItemFields& fields) {
    for (const auto& arg : args) {
        auto equals = arg.find('=');
        if (equals == std::string::npos || equals == 0) {
            return HostStatus::Fail("expected field=value, found \"" + arg + "\"");
        }
        fields[arg.substr(0, equals)] = arg.substr(equals + 1);
    }
    return HostStatus::Ok();
}

HostStatus Profile(ScriptContext& c, Args a) {
    return c.host.OpenProfile(a[0]);
}

HostStatus Version(ScriptContext& c, Args a) {
    return c.host.SetOutlookVersion(a[0]);
}

HostStatus AddStore(ScriptContext& c, Args a) {
    return c.host.AddStore(a[0],
                           a.size() > 1 ? std::filesystem::path(a[1]) : std::filesystem::path());
}

HostStatus ListStores(ScriptContext& c, Args) {
    std::vector<StoreInfo> stores;
    auto status = c.host.ListStores(stores);
    // The listing verbs print whatever entries the host filled in even when its status is a
    // failure, then return that status.
    for (const auto& store : stores)
        c.out << store.name << "\n";
    return status;
}

HostStatus ListFolders(ScriptContext& c, Args a) {
    std::vector<FolderInfo> folders;
    auto status = c.host.ListFolders(a[0], folders);
    for (const auto& folder : folders) {
        c.out << folder.path << " [" << folder.containerClass << "] " << folder.itemCount << "\n";
    }
    return status;
}

HostStatus ListItems(ScriptContext& c, Args a) {
    std::vector<ItemInfo> items;
    auto status = c.host.ListItems(a[0], items);
    for (const auto& item : items) {
        c.out << item.subject << " [" << item.messageClass << "]"
              << (item.sensitivity == 2 ? " (private)" : "") << "\n";
    }
    return status;
}

HostStatus CreateFolder(ScriptContext& c, Args a) {
    return c.host.CreateFolder(a[0], a.size() > 1 ? a[1] : std::string());
}

HostStatus RenameFolder(ScriptContext& c, Args a) {
    return c.host.RenameFolder(a[0], a[1]);
}

HostStatus MoveFolder(ScriptContext& c, Args a) {
    return c.host.MoveFolder(a[0], a[1]);
}

HostStatus DeleteFolder(ScriptContext& c, Args a) {
    return c.host.DeleteFolder(a[0]);
}

HostStatus CreateItem(ScriptContext& c, Args a) {
    ItemFields fields;
    // subspan(2) skips the folder and kind words, which the table's minimum of two guarantees.
    if (auto status = ParseFields(a.subspan(2), fields); !status.ok()) return status;
    return c.host.CreateItem(a[0], a[1], fields);
}

HostStatus ChangeItem(ScriptContext& c, Args a) {
    ItemFields fields;
    // The table's minimum of three means at least one field word follows the folder and subject.
    if (auto status = ParseFields(a.subspan(2), fields); !status.ok()) return status;
    return c.host.ChangeItem(a[0], a[1], fields);
}

HostStatus DeleteItem(ScriptContext& c, Args a) {
    return c.host.DeleteItem(a[0], a[1]);
}

HostStatus ShowFolder(ScriptContext& c, Args a) {
    return c.host.ShowFolder(a[0]);
}

HostStatus Click(ScriptContext& c, Args a) {
    return c.host.ClickButton(a[0]);
}

HostStatus CloseExplorer(ScriptContext& c, Args) {
    return c.host.CloseExplorer();
}

HostStatus Quit(ScriptContext& c, Args) {
    return c.host.Quit();
}

HostStatus ButtonEvents(ScriptContext& c, Args a) {
    // The table checks only the count, so the value itself is checked here.
    if (a[0] != "on" && a[0] != "off") return HostStatus::Fail("usage: button-events on|off");
    c.host.SetButtonConnectionPoints(a[0] == "on");
    return HostStatus::Ok();
}

HostStatus ExpectItems(ScriptContext& c, Args a) {
    std::size_t expected = 0;
    // from_chars takes only digits: "-1", "+3" and " 3" fail outright, "3x" stops early and the
    // end check rejects it, and a count too large for size_t gives result_out_of_range.
    auto [end, ec] = std::from_chars(a[1].data(), a[1].data() + a[1].size(), expected);
    if (ec != std::errc() || end != a[1].data() + a[1].size()) {
        return HostStatus::Fail("not a count: \"" + a[1] + "\"");
    }
    std::size_t count = 0;
    if (auto status = c.host.CountItems(a[0], count); !status.ok()) return status;
    if (count != expected) {
        // The expected count is echoed as written, so "007" stays "007" in the message.
        return HostStatus::Fail("expected " + a[1] + " items in \"" + a[0] + "\", found " +
                                std::to_string(count));
    }
    return HostStatus::Ok();
}

HostStatus ExpectFolder(ScriptContext& c, Args a) {
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> folder;
    // The verb succeeds exactly when the host can open the folder; the opened pointers are dropped
    // on return.
    return c.host.OpenFolder(a[0], store, folder);
}

HostStatus ExpectNoFolder(ScriptContext& c, Args a) {
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> folder;
    // Any failure to open counts as the folder being absent, not only a missing folder.
    if (c.host.OpenFolder(a[0], store, folder).ok()) {
        return HostStatus::Fail("folder \"" + a[0] + "\" exists");
    }
    return HostStatus::Ok();
}

HostStatus Echo(ScriptContext& c, Args a) {
    // Words are joined with single spaces, so runs of blanks between words collapse while quoted
    // blanks stay.
    for (std::size_t i = 0; i < a.size(); ++i)
        c.out << (i ? " " : "") << a[i];
    c.out << "\n";
    return HostStatus::Ok();
}

// The runner checks each argument count against minArgs and maxArgs before calling run.
constexpr ScriptVerb kCoreVerbs[] = {
    {"profile", 1, 1, "profile NAME", Profile},
    {"version", 1, 1, "version MAJOR.MINOR[.RELEASE[.BUILD]]", Version},
    {"button-events", 1, 1, "button-events on|off", ButtonEvents},
    {"add-store", 1, 2, "add-store NAME [FILE]", AddStore},
    {"list-stores", 0, 0, "list-stores", ListStores},
    {"list-folders", 1, 1, "list-folders STORE", ListFolders},
    {"list-items", 1, 1, "list-items FOLDER", ListItems},
    {"create-folder", 1, 2, "create-folder PATH [CONTAINER-CLASS]", CreateFolder},
    {"rename-folder", 2, 2, "rename-folder PATH NEW-NAME", RenameFolder},
    {"move-folder", 2, 2, "move-folder PATH NEW-PARENT-PATH", MoveFolder},
    {"delete-folder", 1, 1, "delete-folder PATH", DeleteFolder},
    {"create-item", 2, kAnyNumber, "create-item FOLDER KIND [FIELD=VALUE...]", CreateItem},
    {"change-item", 3, kAnyNumber, "change-item FOLDER SUBJECT FIELD=VALUE...", ChangeItem},
    {"delete-item", 2, 2, "delete-item FOLDER SUBJECT", DeleteItem},
    {"show-folder", 1, 1, "show-folder PATH", ShowFolder},
    {"click", 1, 1, "click CAPTION", Click},
    {"close-explorer", 0, 0, "close-explorer", CloseExplorer},
    {"quit", 0, 0, "quit", Quit},
    {"expect-items", 2, 2, "expect-items FOLDER COUNT", ExpectItems},
    {"expect-folder", 1, 1, "expect-folder PATH", ExpectFolder},
    {"expect-no-folder", 1, 1, "expect-no-folder PATH", ExpectNoFolder},
    {"echo", 0, kAnyNumber, "echo [TEXT...]", Echo},
};

}  // namespace

std::span<const ScriptVerb> CoreScriptVerbs() {
    return kCoreVerbs;
}

}  // namespace outlook
