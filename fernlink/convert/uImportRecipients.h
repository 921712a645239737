#pragma once

#include <string_view>

#include "platform/mapi/imessage.h"
#include "platform/mapi/row.h"

namespace fernlink {

// Adds one SMTP recipient (MODRECIP_ADD) with PR_DISPLAY_NAME (the name, or the address when the
// name is empty), PR_EMAIL_ADDRESS, PR_ADDRTYPE "SMTP", PR_ENTRYID (the one-off identifier of the
// same display name and address) and PR_RECIPIENT_TYPE. `nameUtf8`, the name as a parsed message
// holds it in UTF-8, makes PR_DISPLAY_NAME Unicode where the 8-bit name lost characters.
[[nodiscard]] mapi::HRESULT AddSmtpRecipient(mapi::IMessage* item, std::string_view name,
                                             std::string_view address, mapi::ULONG recipientType,
                                             std::string_view nameUtf8 = {});

// Deletes every attachment of the item (unsaved ones are not in the table and stay).
void DeleteAllAttachments(mapi::IMessage* item);

// The PR_ROWID of every recipient of the item (none when the table cannot be read).
mapi::RowSet RecipientRows(mapi::IMessage* item);

// Removes the recipients of these rows (PR_ROWID) in one call.
void RemoveRecipients(mapi::IMessage* item, const mapi::RowSet& rows);

// Removes every recipient of the item in one call.
void RemoveAllRecipients(mapi::IMessage* item);

}  // namespace fernlink
