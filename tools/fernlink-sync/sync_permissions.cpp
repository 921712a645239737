/*
 * Carries out the permissions command. It resolves the host folder path to a store and folder,
 * checks that the store carries a server account and that the folder has a server name, and gets a
 * password. It then opens one IMAP connection, optionally sets or deletes one user's ACL entry,
 * and lists all entries and the caller's own rights. Each failure goes through Fail, which prints
 * one prefixed line and yields kExitErrors. Library failures append the text taken by
 * TakeLibraryError.
 */
#include "tools/fernlink-sync/sync_permissions.h"

#include <memory>
#include <string>
#include <vector>

#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uIMAPMailboxes.h"
#include "fernlink/imap/uObjectsRightsRules.h"
#include "fernlink/resources/uResourceStrings.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "platform/mapi/mapi_util.h"
#include "tools/fernlink-sync/exit_codes.h"

namespace fernlink::synccli {

namespace {

// Returns the error exit status so each failure site can be a single `return Fail(...)`.
int Fail(std::FILE* err, const std::string& text) {
    std::fprintf(err, "fernlink-sync permissions: %s\n", text.c_str());
    return kExitErrors;
}

// The library's reason for the last failure, cleared for the next call.
std::string TakeLibraryError() {
    std::string text = IMAPMailboxes()->ErrorText();
    IMAPMailboxes()->ClearError();
    // Falls back to a generic reason when the library recorded none.
    return text.empty() ? std::string("the server refused") : text;
}

}  // namespace

int RunPermissions(const TPermissionsArguments& args, TDesktopSession& session,
                   TTerminalProgress& progress, std::FILE* out, std::FILE* err) {
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> folder;
    if (auto status = session.Host().OpenFolder(args.Folder, store, folder); !status.ok())
        return Fail(err, "no folder '" + args.Folder + "': " + status.error);

    TStoreAccount account;
    // The checks short-circuit: the account is read only for a GroupWare store, and HasServer is
    // asked only of an account that was read.
    if (!IsGroupWareStore(store.get()) || com::Failed(ReadStoreAccount(store.get(), account)) ||
        !account.HasServer()) {
        return Fail(err, "the store of '" + args.Folder +
                             "' is not set up for the server (see 'fernlink-sync setup')");
    }
    mapi::PropValue serverName;
    // An empty server name means the folder has never been synchronised, so there is no mailbox to
    // address yet.
    if (com::Failed(mapi::HrGetOneProp(folder.get(), PR_SYNC_SERVER_NAME, serverName)) ||
        serverName.As<std::string>()->empty()) {
        return Fail(err,
                    "'" + args.Folder + "' has no folder on the server yet; synchronise it first");
    }
    const std::string name = *serverName.As<std::string>();

    std::string password = account.Password;
    // The stored password is used only when remembering is on and it is not empty; otherwise the
    // user is prompted, and declining ends the command.
    if (!account.RememberPassword || password.empty()) {
        if (!progress.PromptPassword(
                std::string(LoadResString(IDS_PASSWORD_REQUIRED)),
                std::string(LoadResString(IDS_ENTER_PASSWORD_FOR)) + " " + account.Login, true,
                password)) {
            return Fail(err, "no password given");
        }
    }

    // Clears older library errors so that a failure text taken below belongs to this connection.
    IMAPMailboxes()->ClearError();
    TIMAPMailbox connection(account.Host, static_cast<std::uint16_t>(account.Port), account.Login,
                            password, account.UseSSL, "");
    if (!connection.Connect(false)) {
        return Fail(err, "cannot connect to " + account.Host + ":" + std::to_string(account.Port) +
                             ": " + TakeLibraryError());
    }

    if (args.User) {
        // Granted as the folder options page grants them.
        const TIMAPRights rights = GrantedRights(ParseRights(args.Rights));
        // When the granted rights come to zero the entry is deleted instead of set.
        const bool done = rights == 0 ? connection.DeleteACL(name, *args.User)
                                      : connection.SetACL(name, *args.User, rights);
        if (!done) {
            return Fail(err, "cannot change the rights of " + *args.User + " on '" + args.Folder +
                                 "': " + TakeLibraryError());
        }
    }

    // The list is read after any change, so it shows the entry as the server now holds it.
    std::vector<TFolderUser> users;
    if (!connection.GetACL(name, users)) {
        return Fail(err,
                    "cannot read the permissions of '" + args.Folder + "': " + TakeLibraryError());
    }
    for (const auto& user : users)
        std::fprintf(out, "%s\t%s\n", user.UserName.c_str(), FormatRights(user.Rights).c_str());
    std::fprintf(out, "(your rights: %s)\n", FormatRights(connection.GetMyRights(name)).c_str());
    return kExitOk;
}

}  // namespace fernlink::synccli
