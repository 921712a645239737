#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fernlink/store/uUtilsStoreAccount.h"
#include "platform/com/hresult.h"
#include "platform/mapi/session/imapi_session.h"

// Setting a store up as a GroupWare mailbox: what the setup wizard does when it finishes and what
// `fernlink-sync setup` does, in one place so that the two never disagree.
namespace fernlink {

// The account as it is written to the store: mapped, SSL off (the transport settings live beside
// the account, not in it), and the password only when it is to be remembered. A password the user
// did not ask to keep is never stored; the synchronisation asks for it each time instead.
TStoreAccount AccountToStore(std::string_view host, std::int32_t port, std::string_view login,
                             std::string_view password, bool rememberPassword);

// The display name of a new mailbox store: the host, " - " and the login.
std::string NewMailboxStoreName(std::string_view host, std::string_view login);

// Which step of the set-up failed.
enum class TStoreSetupStep {
    None,          // everything was done
    NoStoreFile,   // no file name for a new store could be had
    CreateStore,   // the new store could not be added to the profile
    MarkMapped,    // the store could not be marked as mapped
    OpenStore,     // the store or its root folder could not be opened
    WriteAccount,  // the seven account properties could not be written
};

struct TStoreSetupResult {
    TStoreSetupStep FailedStep = TStoreSetupStep::None;
    com::HRESULT Result = com::S_OK;
    std::string EntryID;              // of the store set up (also of one created before a failure)
    std::filesystem::path StoreFile;  // of a new store

    bool Succeeded() const { return FailedStep == TStoreSetupStep::None; }
};

// Adds a new personal-folders store named NewMailboxStoreName(host, login) in a new file of the
// plug-in's "Mailboxes" folder (NewPSTFileName), then maps it to `account` as MapStoreToAccount
// does.
TStoreSetupResult CreateMailboxStore(mapi::IMAPISession* session, const TStoreAccount& account);

// Marks the store as mapped (SetStoreMapped, with the host as the Outlook bar shortcut's caption)
// and writes the seven account properties of `account` onto its root folder in one call. When the
// properties cannot be written the store is unmarked again, so that it does not pass for a mailbox
// that is set up.
TStoreSetupResult MapStoreToAccount(mapi::IMAPISession* session, std::string_view storeEntryId,
                                    const TStoreAccount& account);

// What failed, in a few words for a message or a log line ("the account settings could not be
// written to the store"); empty for success.
std::string DescribeSetupFailure(const TStoreSetupResult& result);

}  // namespace fernlink
