#include "fernlink/store/uStoreSetup.h"

#include "fernlink/store/uPSTStores.h"
#include "fernlink/store/uPSTStoresMapped.h"
#include "platform/mapi/flags.h"

namespace fernlink {

using namespace mapi;

namespace {

EntryIdRef RefOf(std::string_view bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

TStoreSetupResult Failure(TStoreSetupStep step, HRESULT hr, TStoreSetupResult result) {
    result.FailedStep = step;
    result.Result = com::Failed(hr) ? hr : com::MAPI_E_CALL_FAILED;
    return result;
}

}  // namespace

TStoreAccount AccountToStore(std::string_view host, std::int32_t port, std::string_view login,
                             std::string_view password, bool rememberPassword) {
    TStoreAccount account;
    account.Mapped = true;
    account.Host = host;
    account.Login = login;
    if (rememberPassword) account.Password = password;
    account.RememberPassword = rememberPassword;
    account.UseSSL = false;
    account.Port = port;
    return account;
}

std::string NewMailboxStoreName(std::string_view host, std::string_view login) {
    return std::string(host) + " - " + std::string(login);
}

TStoreSetupResult CreateMailboxStore(IMAPISession* session, const TStoreAccount& account) {
    TStoreSetupResult result;
    result.StoreFile = NewPSTFileName();
    if (result.StoreFile.empty()) return Failure(TStoreSetupStep::NoStoreFile, S_OK, result);
    const HRESULT hr = CreatePSTStore(session, NewMailboxStoreName(account.Host, account.Login),
                                      result.StoreFile, result.EntryID);
    if (com::Failed(hr) || result.EntryID.empty())
        return Failure(TStoreSetupStep::CreateStore, hr, result);
    TStoreSetupResult mapped = MapStoreToAccount(session, result.EntryID, account);
    mapped.StoreFile = result.StoreFile;
    return mapped;
}

TStoreSetupResult MapStoreToAccount(IMAPISession* session, std::string_view storeEntryId,
                                    const TStoreAccount& account) {
    TStoreSetupResult result;
    result.EntryID = storeEntryId;
    if (!session || storeEntryId.empty())
        return Failure(TStoreSetupStep::OpenStore, MAPI_E_INVALID_PARAMETER, result);
    HRESULT hr = SetStoreMapped(session, storeEntryId, true, account.Host);
    if (com::Failed(hr)) return Failure(TStoreSetupStep::MarkMapped, hr, result);

    // A store left marked mapped without its account would count as a mailbox that is set up,
    // and the wizard would not be offered again: a failure from here on takes the mark back.
    auto unmapped = [&](TStoreSetupStep step, HRESULT failure) {
        (void)SetStoreMapped(session, storeEntryId, false, "");
        return Failure(step, failure, result);
    };
    com::Ptr<IMsgStore> store;
    com::Ptr<IMAPIFolder> root;
    hr = session->OpenMsgStore(0, RefOf(storeEntryId), nullptr, MAPI_BEST_ACCESS, store);
    if (com::Failed(hr) || (hr = OpenRootFolder(store.get(), MAPI_BEST_ACCESS, root)) != S_OK)
        return unmapped(TStoreSetupStep::OpenStore, hr);
    TStoreAccount written = account;
    written.Mapped = true;
    if ((hr = WriteStoreAccount(root.get(), written)) != S_OK)
        return unmapped(TStoreSetupStep::WriteAccount, hr);
    return result;
}

std::string DescribeSetupFailure(const TStoreSetupResult& result) {
    switch (result.FailedStep) {
        case TStoreSetupStep::None:
            return {};
        case TStoreSetupStep::NoStoreFile:
            return "no folder for a new PST file could be had";
        case TStoreSetupStep::CreateStore:
            return "the PST file " + result.StoreFile.string() + " could not be created";
        case TStoreSetupStep::MarkMapped:
            return "the PST file could not be marked as a GroupWare mailbox";
        case TStoreSetupStep::OpenStore:
            return "the PST file could not be opened";
        case TStoreSetupStep::WriteAccount:
            return "the account settings could not be written to the PST file";
    }
    return {};
}

}  // namespace fernlink
