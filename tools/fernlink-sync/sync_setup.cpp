#include "tools/fernlink-sync/sync_setup.h"

#include <algorithm>
#include <optional>
#include <string>

#include "fernlink/store/uPSTStores.h"
#include "fernlink/store/uStoreSetup.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncHierarchyNames.h"
#include "platform/mapi/flags.h"
#include "tools/fernlink-sync/exit_codes.h"
#include "tools/fernlink-sync/password_input.h"
#include "tools/fernlink-sync/setup_check.h"

namespace fernlink::synccli {

using namespace mapi;
using com::Failed;

namespace {

EntryIdRef RefOf(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

std::optional<TPSTStore> FindStore(IMAPISession* session, std::string_view name) {
    TPSTStoreList stores;
    if (Failed(ListPSTStores(session, stores, PST_KIND_MAPPED | PST_KIND_UNMAPPED))) return {};
    for (auto& store : stores)
        if (SameName(store.DisplayName, name)) return store;
    return std::nullopt;
}

int Fail(std::FILE* err, const std::string& text) {
    std::fprintf(err, "fernlink-sync setup: %s\n", text.c_str());
    return kExitErrors;
}

// A store that is mapped already may only be set up again for the same account: another
// account's server would not know the UIDs its sync logs pair with its items, and the next run
// would take them for messages deleted there and delete the items.
std::optional<std::string> RefusalToRemap(IMAPISession* session, const TPSTStore& store,
                                          const TSetupArguments& args) {
    com::Ptr<IMsgStore> opened;
    if (Failed(session->OpenMsgStore(0, RefOf(store.EntryID), nullptr, MAPI_BEST_ACCESS, opened)))
        return "the store '" + store.DisplayName + "' cannot be opened";
    if (!IsGroupWareStore(opened.get())) return std::nullopt;
    TStoreAccount account;
    if (Failed(ReadStoreAccount(opened.get(), account)))
        return "the settings of the store '" + store.DisplayName + "' cannot be read";
    if (SameName(account.Host, args.Host) && account.Login == args.Login) return std::nullopt;
    return "the store '" + store.DisplayName + "' is set up for " + account.Login + " on " +
           account.Host + " already; use a new store (--new-store) for another account";
}

// The transport settings, and with the check a login with them; nothing else is written yet. A
// failed login takes the settings back.
int CheckBeforeWriting(const TSetupArguments& args, TDesktopSession& session,
                       const std::string& password, std::FILE* err) {
    TTransportSettings transport(args);
    std::string error;
    if (!transport.Apply(error)) return Fail(err, error);
    if (!args.Check) return kExitOk;
    if (!session.StartIMAP(error)) {
        transport.Revert();
        return Fail(err, error);
    }
    const TAccountCheck check = CheckAccount(args, password);
    if (check.Ok) return kExitOk;
    transport.Revert();
    Fail(err, "cannot log in to " + args.Host + ":" + std::to_string(args.Port) + " as " +
                  args.Login + ": " + check.Error +
                  "; nothing was set up (--no-check skips this check)");
    return check.Unreachable ? kExitUnreachable : kExitErrors;
}

}  // namespace

int RunSetup(const TSetupArguments& args, TDesktopSession& session, std::FILE* in, std::FILE* out,
             std::FILE* err) {
    IMAPISession* mapiSession = session.Session();

    std::string password;
    if (args.RememberPassword || args.Check) {
        std::string error;
        const auto answer = args.PasswordCommand ? RunPasswordCommand(*args.PasswordCommand, error)
                            : args.PasswordStdin
                                ? ReadLine(in)
                                : ReadPasswordFromTerminal("Password for " + args.Login + " on " +
                                                           args.Host + ": ");
        if (!answer) {
            return Fail(err,
                        (error.empty() ? "" : error + "; ") + "no password given, nothing set up");
        }
        password = *answer;
    }
    if (const int status = CheckBeforeWriting(args, session, password, err); status != kExitOk)
        return status;
    if (!args.RememberPassword) password.clear();

    // The same set-up as the wizard's Finish.
    TStoreAccount account =
        AccountToStore(args.Host, args.Port, args.Login, password, args.RememberPassword);
    account.UseSSL = args.ImplicitTLS;
    TPSTStore target;
    TStoreSetupResult result;
    if (args.NewStore) {
        target.DisplayName = NewMailboxStoreName(args.Host, args.Login);
        if (FindStore(mapiSession, target.DisplayName)) {
            return Fail(err, "a store named '" + target.DisplayName +
                                 "' exists already; use --store '" + target.DisplayName + "'");
        }
        result = CreateMailboxStore(mapiSession, account);
    } else {
        const auto found = FindStore(mapiSession, *args.Store);
        if (!found) {
            return Fail(err, "no personal-folders store named '" + *args.Store + "' in profile '" +
                                 session.ProfileName() + "'");
        }
        target = *found;
        if (auto refusal = RefusalToRemap(mapiSession, target, args)) return Fail(err, *refusal);
        result = MapStoreToAccount(mapiSession, target.EntryID, account);
    }
    if (!result.Succeeded())
        return Fail(err, "store '" + target.DisplayName + "': " + DescribeSetupFailure(result));

    std::fprintf(out, "%s\n", target.DisplayName.c_str());
    return kExitOk;
}

}  // namespace fernlink::synccli
