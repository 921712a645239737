#pragma once

#include "platform/mapi/imessage.h"

namespace fernlink {

// The subject a private appointment of another user is reduced to.
inline constexpr const char* kPrivateAppointmentSubject = "<private appointment>";

// What MessageToItem gives back besides a failure.
enum class TImportCode : int {
    Converted = 0,           // the caller saves the item
    PrivateAppointment = 1,  // reduced to a busy block; the caller saves the item
    PrivateWithheld = 2,     // a private item that is not an appointment; not to be saved
};

// The rule for private items of other users, applied once the item's own properties are in it.
// Nothing happens with full access or when the item is not private (PR_SENSITIVITY 2). A private
// item whose class is known and is not an appointment is withheld. A private appointment (or one
// whose class cannot be read) keeps its class, object type, sensitivity, sender name, start, end,
// duration and all-day flag, is titled "<private appointment>", has no reminder and no
// recurrence, and loses its attachments and recipients.
TImportCode ApplyPrivateItemRule(mapi::IMessage* item, bool fullAccess);

}  // namespace fernlink
