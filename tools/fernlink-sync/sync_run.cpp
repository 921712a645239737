#include "tools/fernlink-sync/sync_run.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "fernlink/imap/uIMAPMailboxes.h"
#include "fernlink/resources/uResourceStrings.h"
#include "fernlink/store/uPSTStores.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uRecoveryLog.h"
#include "fernlink/sync/uSyncFolderClass.h"
#include "fernlink/sync/uSyncHierarchyFolders.h"
#include "fernlink/sync/uSyncHierarchyNames.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "fernlink/sync/uSyncStore.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "tools/fernlink-sync/exit_codes.h"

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

// The store guards against a folder being synchronised twice within a second by requests queued
// together. A run of this program is one request per folder, so a run that follows the previous
// one that closely is moved just out of the guard's reach.
void LeaveTheQueueGuard(IMAPIFolder* folder) {
    constexpr std::uint64_t kTwoSeconds = 2 * 10'000'000ULL;
    PropValue last;
    if (HrGetOneProp(folder, PR_SYNC_LAST_SYNC_TIME, last) != S_OK || !last.As<FILETIME>()) return;
    const std::uint64_t now = FileTimeNow().Ticks();
    const std::uint64_t then = last.As<FILETIME>()->Ticks();
    if (then + kTwoSeconds < now || then > now + kTwoSeconds) return;
    (void)HrSetOneProp(folder,
                       TimeProp(PR_SYNC_LAST_SYNC_TIME, FILETIME::FromTicks(now - kTwoSeconds)));
}

std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out.push_back(c);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class TRunner {
public:
    TRunner(TTerminalProgress& progress, std::FILE* err) : progress_(progress), err_(err) {}

    // One request, as the sync thread carries it out; false when the run should not go on with
    // this store (no connection, a prompt left unanswered, cancelled).
    bool Sync(IMsgStore* store, const TRequest& request) {
        progress_.ResetRequest();
        std::printf("Synchronizing %s\n", request.Label.c_str());
        std::fflush(stdout);
        LeaveTheQueueGuard(request.Folder.get());
        std::int32_t status = CONNECT_NONE;
        std::vector<std::string> errors;
        const int boxesBefore = progress_.BoxesShown();
        try {
            SyncStore(store, request.Folder.get(), &progress_, status, errors);
        } catch (const std::exception& e) {
            errors.push_back(std::string("Error: ") + e.what());
        } catch (...) {
            errors.emplace_back("Error: unexpected failure");
        }
        progress_.EndStatusLine();
        for (const auto& error : errors)
            std::fprintf(err_, "fernlink-sync: %s: %s\n", request.Label.c_str(),
                         Printable(error).c_str());
        if (!errors.empty() || progress_.BoxesShown() != boxesBefore) tally_.Errors = true;
        if (status == CONNECT_UNREACHABLE) tally_.Unreachable = true;
        if (progress_.PromptDeclined()) {
            std::fprintf(err_, "fernlink-sync: %s: no password given, nothing synchronised\n",
                         request.Label.c_str());
            tally_.Errors = true;
            return false;
        }
        if (progress_.CancelledByEngine()) {
            // The library's own words say what happened (a silent server, an answer over a
            // limit); without them the user would have to dig in Fernlink.log.
            std::string reason;
            {
                std::lock_guard lock(IMAPLock());
                if (TIMAPMailboxes* registry = IMAPMailboxes(); registry != nullptr) {
                    const std::vector<std::string> library = registry->Errors();
                    if (!library.empty()) reason = ": " + Printable(library.back());
                }
            }
            std::fprintf(err_,
                         "fernlink-sync: %s: cancelled, the connection to the server was lost%s\n",
                         request.Label.c_str(), reason.c_str());
            tally_.Errors = true;
            return false;
        }
        if (progress_.IsCancelled()) return false;
        // Without a connection the other folders of the store would fail the same way; a
        // password typed for it may be wrong, so another store asks afresh.
        if (status == CONNECT_UNREACHABLE ||
            progress_.LastStatus().starts_with(LoadResString(IDS_FAILED_TO_CONNECT))) {
            progress_.ForgetAnswers();
            return false;
        }
        return true;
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
        for (const auto& folder : folders) {
            if (progress_.IsCancelled()) return;
            if (!Sync(store, folder)) return;
        }
    }

    const TTally& Tally() const { return tally_; }

private:
    TTerminalProgress& progress_;
    std::FILE* err_;
    TTally tally_;
};

}  // namespace

int RunSync(const TRunArguments& args, TDesktopSession& session, TTerminalProgress& progress,
            std::FILE* err) {
    IMAPISession* mapiSession = session.Session();
    // What an interrupted run left behind is put right before anything else happens.
    ProcessRecoveryLog(mapiSession);

    TRunner runner(progress, err);
    if (args.Folder) {
        com::Ptr<IMsgStore> store;
        com::Ptr<IMAPIFolder> folder;
        if (auto status = session.Host().OpenFolder(*args.Folder, store, folder); !status.ok()) {
            std::fprintf(err, "fernlink-sync: no folder '%s': %s\n", args.Folder->c_str(),
                         status.error.c_str());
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
        if (args.Store) {
            std::erase_if(
                stores, [&](const TPSTStore& s) { return !SameName(s.DisplayName, *args.Store); });
        }
        if (stores.empty()) {
            if (args.Store) {
                std::fprintf(err,
                             "fernlink-sync: no store '%s' set up for the server in profile '%s'\n",
                             args.Store->c_str(), session.ProfileName().c_str());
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
    if (runner.Tally().Errors) return kExitErrors;
    return kExitOk;
}

}  // namespace fernlink::synccli
