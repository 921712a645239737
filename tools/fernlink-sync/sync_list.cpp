/*
 * Lists what the mapped stores of the session's profile hold for the synchroniser, for the list
 * command, without connecting to the server. ListStores opens each mapped store and reads its
 * account. It then walks the IPM subtree with CollectFolders, keeping every folder that is not a
 * mail folder along with its server name, container class and last synchronisation time. RunList
 * can narrow the result to one store by name, then prints a header line per store and a table of
 * its folders with columns sized to the longest entry. PrintKnownNames is also used by the run
 * command to show valid names after a mismatch.
 */
#include "tools/fernlink-sync/sync_list.h"

#include <algorithm>
#include <ctime>

#include "fernlink/store/uPSTStores.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncFolderClass.h"
#include "fernlink/sync/uSyncHierarchyFolders.h"
#include "fernlink/sync/uSyncHierarchyNames.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "tools/fernlink-sync/exit_codes.h"

namespace fernlink::synccli {

using namespace mapi;
using com::Failed;

namespace {

// Views the entry ID bytes held in a std::string as the byte span OpenMsgStore takes; the span
// points into `bytes`, so it must not outlive it.
EntryIdRef RefOf(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Returns an empty string when the property is missing or is not a string, so callers cannot tell
// "absent" from "empty".
std::string StringProp(IMAPIProp* object, PropTag tag) {
    PropValue value;
    if (HrGetOneProp(object, tag, value) != S_OK || !value.As<std::string>()) return {};
    return *value.As<std::string>();
}

// A UTC FILETIME as local "YYYY-MM-DD HH:MM:SS"; empty for none.
std::string LocalTimeText(IMAPIProp* object, PropTag tag) {
    PropValue value;
    if (HrGetOneProp(object, tag, value) != S_OK || !value.As<FILETIME>()) return {};
    // FILETIME counts 100-nanosecond ticks, so subtracting this offset and dividing by 10,000,000
    // gives Unix seconds. For example, kUnixEpoch + 10,000,000 ticks becomes second 1.
    constexpr std::int64_t kUnixEpoch = 116'444'736'000'000'000;
    const std::int64_t ticks = static_cast<std::int64_t>(value.As<FILETIME>()->Ticks());
    // Times at or before the offset would give a zero or negative time_t, so they are shown as no
    // time at all.
    if (ticks <= kUnixEpoch) return {};
    const std::time_t seconds = static_cast<std::time_t>((ticks - kUnixEpoch) / 10'000'000);
    std::tm local{};
    if (!::localtime_r(&seconds, &local)) return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Depth first: each child is appended before its own children, so a parent path always precedes
// the paths below it. A table or query failure silently ends that branch only.
void CollectFolders(IMsgStore* store, IMAPIFolder* parent, const std::string& path,
                    std::vector<TListedFolder>& into) {
    com::Ptr<IMAPITable> table;
    if (Failed(parent->GetHierarchyTable(0, table)) || !table) return;
    const PropTagArray columns{PR_ENTRYID, PR_DISPLAY_NAME};
    RowSet rows;
    if (Failed(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows))) return;
    for (const auto& row : rows) {
        const PropValue* id = FindProp(row, PR_ENTRYID);
        if (!id) continue;
        const Binary& bytes = *id->As<Binary>();
        com::Ptr<IMAPIFolder> folder;
        if (Failed(hierarchy::OpenFolder(store, std::string(bytes.begin(), bytes.end()), folder)))
            continue;
        const PropValue* name = FindProp(row, PR_DISPLAY_NAME);
        // A row without a display name still gets a path segment, "?", so its children keep a
        // usable path.
        const std::string childPath = path + "/" + (name ? *name->As<std::string>() : "?");
        // Mail folders are left out of the listing, but recursion below still runs for them, so
        // GroupWare folders nested under a mail folder are found.
        if (!IsMailFolder(folder.get())) {
            into.push_back({childPath, StringProp(folder.get(), PR_SYNC_SERVER_NAME),
                            StringProp(folder.get(), PR_CONTAINER_CLASS),
                            LocalTimeText(folder.get(), PR_SYNC_LAST_SYNC_TIME)});
        }
        CollectFolders(store, folder.get(), childPath, into);
    }
}

}  // namespace

std::vector<TListedStore> ListStores(TDesktopSession& session) {
    std::vector<TListedStore> listed;
    IMAPISession* mapiSession = session.Session();
    TPSTStoreList stores;
    // If the store list cannot be read, the result is empty, and RunList then reports "no store"
    // with a success exit status.
    if (Failed(ListPSTStores(mapiSession, stores, PST_KIND_MAPPED))) return listed;
    for (const TPSTStore& entry : stores) {
        TListedStore item;
        item.Name = entry.DisplayName;
        com::Ptr<IMsgStore> store;
        // A store that cannot be opened is still listed, with only its name, an empty account and
        // port 0.
        if (Failed(mapiSession->OpenMsgStore(0, RefOf(entry.EntryID), nullptr, MAPI_BEST_ACCESS,
                                             store))) {
            listed.push_back(std::move(item));
            continue;
        }
        TStoreAccount account;
        if (!Failed(ReadStoreAccount(store.get(), account))) {
            item.Host = account.Host;
            item.Port = account.Port;
            item.Login = account.Login;
            item.TLS = account.UseSSL;
            // Reported as remembered only when a password is actually stored, not just when the
            // flag is set.
            item.RememberPassword = account.RememberPassword && !account.Password.empty();
        }
        com::Ptr<IMAPIFolder> top;
        if (!Failed(hierarchy::OpenIPMSubtree(store.get(), top)))
            CollectFolders(store.get(), top.get(), entry.DisplayName, item.Folders);
        listed.push_back(std::move(item));
    }
    return listed;
}

void PrintKnownNames(std::FILE* err, const std::string& heading,
                     const std::vector<std::string>& names) {
    if (names.empty()) return;
    std::fprintf(err, "%s\n", heading.c_str());
    for (const auto& name : names)
        std::fprintf(err, "  %s\n", name.c_str());
}

int RunList(const TListArguments& args, TDesktopSession& session, std::FILE* out, std::FILE* err) {
    std::vector<TListedStore> stores = ListStores(session);
    if (args.Store) {
        // All names are gathered before filtering, so the error below can show every store that
        // exists.
        std::vector<std::string> names;
        for (const auto& store : stores)
            names.push_back(store.Name);
        std::erase_if(stores,
                      [&](const TListedStore& s) { return !SameName(s.Name, *args.Store); });
        if (stores.empty()) {
            std::fprintf(err,
                         "fernlink-sync: no store '%s' set up for the server in profile '%s'\n",
                         args.Store->c_str(), session.ProfileName().c_str());
            PrintKnownNames(err, "The stores set up for the server:", names);
            return kExitErrors;
        }
    }
    // Reached only without --store (a failed filter returned above): no mapped store is not an
    // error here.
    if (stores.empty()) {
        std::fprintf(out,
                     "No store of profile '%s' is set up for the server (see 'fernlink-sync "
                     "setup').\n",
                     session.ProfileName().c_str());
        return kExitOk;
    }
    for (const auto& store : stores) {
        std::fprintf(out, "%s  %s@%s:%d%s%s\n", store.Name.c_str(), store.Login.c_str(),
                     store.Host.c_str(), store.Port, store.TLS ? " TLS" : "",
                     store.RememberPassword ? ", password remembered" : "");
        // The minimum widths are the lengths of the header words "Folder", "Server" and "Class".
        std::size_t pathWidth = 6, serverWidth = 6, classWidth = 5;
        for (const auto& folder : store.Folders) {
            // Paths begin with "<store>/", so the column measures the rest. Store "Work" with path
            // "Work/Contacts" (13 characters) gives 13 - 4 - 1 = 8.
            pathWidth = std::max(pathWidth, folder.Path.size() - store.Name.size() - 1);
            serverWidth = std::max(serverWidth, folder.ServerName.size());
            classWidth = std::max(classWidth, folder.Class.size());
        }
        std::fprintf(out, "  %-*s  %-*s  %-*s  %s\n", static_cast<int>(pathWidth), "Folder",
                     static_cast<int>(serverWidth), "Server", static_cast<int>(classWidth), "Class",
                     "Last synchronised");
        for (const auto& folder : store.Folders) {
            // Drops the "<store>/" prefix, matching the width computed above.
            const std::string below = folder.Path.substr(store.Name.size() + 1);
            std::fprintf(out, "  %-*s  %-*s  %-*s  %s\n", static_cast<int>(pathWidth),
                         below.c_str(), static_cast<int>(serverWidth),
                         folder.ServerName.empty() ? "-" : folder.ServerName.c_str(),
                         static_cast<int>(classWidth), folder.Class.c_str(),
                         folder.LastSync.empty() ? "never" : folder.LastSync.c_str());
        }
    }
    return kExitOk;
}

}  // namespace fernlink::synccli
