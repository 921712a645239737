#include "tools/fernlink-sync/sync_run.h"

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fernlink/imap/uIMAPMailboxes.h"
#include "fernlink/resources/uResourceStrings.h"
#include "fernlink/scheduler/uSyncManager.h"
#include "fernlink/store/uPSTStores.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncFolderClass.h"
#include "fernlink/sync/uSyncHierarchyFolders.h"
#include "fernlink/sync/uSyncHierarchyNames.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "fernlink/sync/uSyncStore.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "tools/fernlink-sync/exit_codes.h"
#include "tools/fernlink-sync/sync_list.h"
#include "tools/fernlink-sync/unreadable_stores.h"

namespace fernlink::synccli {

using namespace mapi;
using com::Failed;

namespace {

// A folder to synchronise and the name it is reported under.
struct TRequest {
    com::Ptr<IMAPIFolder> Folder;
    std::string Label;
};

// What the requests of the run reported.
struct TTally {
    bool Errors = false;
    bool Unreachable = false;
};

EntryIdRef RefOf(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// The folders below `parent`, depth first in hierarchy-table order, as the start-up pass of the
// sync manager walks them; `into` gets the GroupWare folders.
void CollectGroupWareFolders(IMsgStore* store, IMAPIFolder* parent, const std::string& path,
                             std::vector<TRequest>& into) {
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
        const std::string childPath = path + "/" + (name ? *name->As<std::string>() : "?");
        if (!IsMailFolder(folder.get())) into.push_back({folder, childPath});
        CollectGroupWareFolders(store, folder.get(), childPath, into);
    }
}

std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out.push_back(c);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string EntryIDOf(IMAPIProp* object) {
    PropValue id;
    if (HrGetOneProp(object, PR_ENTRYID, id) != S_OK || !id.As<Binary>()) return {};
    return {id.As<Binary>()->begin(), id.As<Binary>()->end()};
}

// Runs the requests through the sync manager, one store at a time, with the terminal as the
// progress sink. The manager's window stays hidden.
class TRunner {
public:
    TRunner(IMAPISession* session, TTerminalProgress& progress, std::FILE* err)
        : progress_(progress),
          err_(err),
          manager_(
              com::Ptr<IMAPISession>(session),
              [this](IMsgStore* store, IMAPIFolder* folder, TProgress*, std::int32_t& status,
                     std::vector<std::string>& errors) { Run(store, folder, status, errors); },
              TSyncManagerOptions{.StartupAndExitPasses = false, .TimedSyncs = false}) {
        manager_.OnRequestEnded = [this](TSyncThread& thread) { Ended(thread); };
    }

    // One request; false when the run should not go on with this store.
    bool Sync(IMsgStore* store, const TRequest& request) {
        Queue(store, request);
        manager_.WaitForQueue();
        return !stopStore_;
    }

    // The store's top folder first (the folder tree, and the folders new on the server), then
    // its GroupWare folders.
    void SyncStoreFolders(IMsgStore* store, const std::string& storeName) {
        com::Ptr<IMAPIFolder> top;
        if (Failed(hierarchy::OpenIPMSubtree(store, top))) {
            std::fprintf(err_, "fernlink-sync: %s: the store's folders cannot be opened\n",
                         storeName.c_str());
            tally_.Errors = true;
            return;
        }
        if (!Sync(store, {top, storeName})) return;
        std::vector<TRequest> folders;
        CollectGroupWareFolders(store, top.get(), storeName, folders);
        // The labels are all in place before the first request starts reading them.
        for (const auto& folder : folders)
            labels_[EntryIDOf(folder.Folder.get())] = folder.Label;
        for (const auto& folder : folders)
            Queue(store, folder);
        manager_.WaitForQueue();
    }

    const TTally& Tally() const { return tally_; }

private:
    void Queue(IMsgStore* store, const TRequest& request) {
        stopStore_ = false;
        if (progress_.IsCancelled()) return;
        if (manager_.Queue().empty()) labels_[EntryIDOf(request.Folder.get())] = request.Label;
        manager_.QueueFolderSync(store, request.Folder.get(), false);
    }

    // On the sync thread: the request with the terminal as its progress sink.
    void Run(IMsgStore* store, IMAPIFolder* folder, std::int32_t& status,
             std::vector<std::string>& errors) {
        progress_.ResetRequest();
        if (!progress_.Quiet()) {
            std::printf("Synchronizing %s\n", labels_.at(EntryIDOf(folder)).c_str());
            std::fflush(stdout);
        }
        boxesBefore_ = progress_.BoxesShown();
        try {
            SyncStore(store, folder, &progress_, status, errors);
        } catch (const std::exception& e) {
            errors.push_back(std::string("Error: ") + e.what());
        } catch (...) {
            errors.emplace_back("Error: unexpected failure");
        }
        progress_.EndStatusLine();
    }

    // On the main thread, once a request has ended: its report, and whether the store's other
    // requests are dropped.
    void Ended(TSyncThread& thread) {
        const std::string& label = labels_.at(thread.FolderEntryID);
        for (const auto& error : thread.Errors)
            std::fprintf(err_, "fernlink-sync: %s: %s\n", label.c_str(), Printable(error).c_str());
        if (!thread.Errors.empty() || progress_.BoxesShown() != boxesBefore_) tally_.Errors = true;
        if (thread.ConnectStatus == CONNECT_UNREACHABLE) tally_.Unreachable = true;
        bool stop = false;
        if (progress_.PromptDeclined()) {
            std::fprintf(err_, "fernlink-sync: %s: no password given, nothing synchronised\n",
                         label.c_str());
            tally_.Errors = true;
            stop = true;
        } else if (progress_.CancelledByEngine()) {
            // The library's own words say what happened (a silent server, an answer over a
            // limit); without them the user would have to dig in Fernlink.log.
            std::string reason;
            {
                std::lock_guard lock(IMAPLock());
                if (TIMAPMailboxes* registry = IMAPMailboxes(); registry != nullptr) {
                    // Calls after the loss only say that the connection is gone; the line
                    // before them says why it went.
                    const std::vector<std::string> library = registry->Errors();
                    auto why = std::find_if(library.rbegin(), library.rend(), [](const auto& e) {
                        return !e.starts_with("Not connected to ");
                    });
                    if (why == library.rend()) why = library.rbegin();
                    if (why != library.rend()) reason = ": " + Printable(*why);
                }
            }
            std::fprintf(err_,
                         "fernlink-sync: %s: cancelled, the connection to the server was lost%s\n",
                         label.c_str(), reason.c_str());
            tally_.Errors = true;
            stop = true;
        } else if (progress_.IsCancelled()) {
            stop = true;
        } else if (thread.ConnectStatus == CONNECT_UNREACHABLE ||
                   progress_.LastStatus().starts_with(LoadResString(IDS_FAILED_TO_CONNECT))) {
            // Without a connection the other folders of the store would fail the same way; a
            // password typed for it may be wrong, so another store asks afresh.
            progress_.ForgetAnswers();
            stop = true;
        }
        if (!stop) return;
        stopStore_ = true;
        std::vector<TSyncThread*> others = manager_.Queue();
        std::erase(others, &thread);
        manager_.CancelRequests(others);
    }

    TTerminalProgress& progress_;
    std::FILE* err_;
    TSyncManager manager_;
    // Written on the main thread before a request is queued, read while it runs.
    std::map<std::string, std::string> labels_;
    int boxesBefore_ = 0;
    bool stopStore_ = false;
    TTally tally_;
};

// After a --folder that names nothing: the folders that can be named.
void PrintKnownFolders(TDesktopSession& session, std::FILE* err) {
    std::vector<std::string> paths;
    for (const auto& store : ListStores(session)) {
        for (const auto& folder : store.Folders)
            paths.push_back(folder.Path);
    }
    PrintKnownNames(err, "The folders of the stores set up for the server:", paths);
}

}  // namespace

int RunSync(const TRunArguments& args, TDesktopSession& session, TTerminalProgress& progress,
            std::FILE* err) {
    IMAPISession* mapiSession = session.Session();
    // The manager puts right what an interrupted run left behind before anything else happens.
    TRunner runner(mapiSession, progress, err);
    bool unreadableStores = false;
    if (args.Folder) {
        com::Ptr<IMsgStore> store;
        com::Ptr<IMAPIFolder> folder;
        if (auto status = session.Host().OpenFolder(*args.Folder, store, folder); !status.ok()) {
            std::fprintf(err, "fernlink-sync: no folder '%s': %s\n", args.Folder->c_str(),
                         status.error.c_str());
            PrintKnownFolders(session, err);
            return kExitErrors;
        }
        if (!IsGroupWareStore(store.get())) {
            std::fprintf(err,
                         "fernlink-sync: the store of '%s' is not set up for the server "
                         "(see 'fernlink-sync setup')\n",
                         args.Folder->c_str());
            return kExitErrors;
        }
        runner.Sync(store.get(), {folder, *args.Folder});
    } else {
        TPSTStoreList stores;
        if (Failed(ListPSTStores(mapiSession, stores, PST_KIND_MAPPED))) {
            std::fprintf(err, "fernlink-sync: the stores of the profile cannot be read\n");
            return kExitErrors;
        }
        std::vector<std::string> storeNames;
        for (const auto& store : stores)
            storeNames.push_back(store.DisplayName);
        if (args.Store) {
            std::erase_if(
                stores, [&](const TPSTStore& s) { return !SameName(s.DisplayName, *args.Store); });
        }
        // A store whose file cannot be opened is not in the list; it is named, since it may
        // well be the one the user expects to be synchronised.
        for (const TUnreadableStore& bad : UnreadableStores(mapiSession)) {
            if (args.Store && !SameName(bad.DisplayName, *args.Store)) continue;
            std::fprintf(err, "fernlink-sync: %s\n", Describe(bad).c_str());
            unreadableStores = true;
        }
        if (unreadableStores && stores.empty()) return kExitErrors;
        if (stores.empty()) {
            if (args.Store) {
                std::fprintf(err,
                             "fernlink-sync: no store '%s' set up for the server in profile '%s'\n",
                             args.Store->c_str(), session.ProfileName().c_str());
                PrintKnownNames(err, "The stores set up for the server:", storeNames);
            } else {
                std::fprintf(err,
                             "fernlink-sync: no store of profile '%s' is set up for the server "
                             "(see 'fernlink-sync setup')\n",
                             session.ProfileName().c_str());
            }
            return kExitErrors;
        }
        for (const TPSTStore& entry : stores) {
            if (progress.IsCancelled()) break;
            com::Ptr<IMsgStore> store;
            if (Failed(mapiSession->OpenMsgStore(0, RefOf(entry.EntryID), nullptr, MAPI_BEST_ACCESS,
                                                 store))) {
                std::fprintf(err, "fernlink-sync: the store '%s' cannot be opened\n",
                             entry.DisplayName.c_str());
                continue;
            }
            runner.SyncStoreFolders(store.get(), entry.DisplayName);
        }
    }

    progress.EndStatusLine();
    if (progress.IsCancelled() && !progress.CancelledByEngine()) {
        std::fprintf(err, "fernlink-sync: cancelled\n");
        return kExitCancelled;
    }
    if (runner.Tally().Unreachable) return kExitUnreachable;
    if (runner.Tally().Errors || unreadableStores) return kExitErrors;
    return kExitOk;
}

}  // namespace fernlink::synccli
