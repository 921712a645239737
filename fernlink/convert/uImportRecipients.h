#pragma once

#include <string_view>

#include "platform/mapi/imessage.h"

namespace fernlink {

// Adds one SMTP recipient (MODRECIP_ADD) with PR_DISPLAY_NAME (the name, or the address when the
// name is empty), PR_EMAIL_ADDRESS, PR_ADDRTYPE "SMTP", PR_ENTRYID (the one-off identifier of the
// same display name and address) and PR_RECIPIENT_TYPE.
[[nodiscard]] mapi::HRESULT AddSmtpRecipient(mapi::IMessage* item, std::string_view name,
                                             std::string_view address, mapi::ULONG recipientType);

// Deletes every attachment of the item (unsaved ones are not in the table and stay).
void DeleteAllAttachments(mapi::IMessage* item);

// Removes every recipient of the item in one call.
void RemoveAllRecipients(mapi::IMessage* item);

}  // namespace fernlink
