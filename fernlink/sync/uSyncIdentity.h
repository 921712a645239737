#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/mapi/filetime.h"
#include "platform/mapi/imapi_prop.h"
#include "platform/mapi/imessage.h"
#include "platform/mime/message.h"

namespace fernlink {

// What pairs an Outlook item with a server message when the sync log does not know the pair
// (a run stopped between a transfer and its record, an answer that never came, a damaged log).

// The Outlook item a server message was sent from, as the message's TNEF part carries it.
struct TItemOrigin {
    std::string StoreID;                    // PR_STORE_ENTRYID of the item's store
    std::string EntryID;                    // PR_ENTRYID of the item
    std::optional<mapi::FILETIME> ModTime;  // its PR_LAST_MODIFICATION_TIME when it was sent
    bool Private = false;                   // PR_SENSITIVITY was private
    friend bool operator==(const TItemOrigin&, const TItemOrigin&) = default;
};

// The origin of a parsed message; nothing for a message without a TNEF part that can be read or
// whose TNEF lacks either identifier.
std::optional<TItemOrigin> MessageOrigin(const mime::TIdMessage& msg);

// Whether the message has a TNEF part that cannot be decoded (it is then imported as plain mail).
bool HasUnreadableTnef(const mime::TIdMessage& msg);

// The server message an Outlook item was downloaded from, stamped on the item before its save.
struct TDownloadStamp {
    std::string Mailbox;  // the server folder name
    std::uint32_t UIDValidity = 0;
    std::uint32_t UID = 0;
    friend bool operator==(const TDownloadStamp&, const TDownloadStamp&) = default;
};

// Sets the stamp on `item` (not saved here); false when the store cannot take it.
bool StampDownload(mapi::IMessage* item, const TDownloadStamp& stamp);

// The stamp of `item`; nothing when it has none or it does not read as one.
std::optional<TDownloadStamp> ReadDownloadStamp(mapi::IMAPIProp* item);

}  // namespace fernlink
