#pragma once

#include <string>
#include <string_view>

#include "platform/mapi/session/imapi_session.h"
#include "platform/win/window_types.h"

namespace fernlink {

// Whether the wizard is offered: HKEY_CURRENT_USER "Software\Tarnwell\Corvane GroupWare Plugin",
// string "SkipWizard"; "1" means it is not, anything else (a missing value too) that it is.
inline constexpr std::string_view kSkipWizardKey = "Software\\Tarnwell\\Corvane GroupWare Plugin";
inline constexpr std::string_view kSkipWizardValue = "SkipWizard";

// Offers the setup wizard, owned by `ownerWindow` (a window of the host; nullptr for none), on
// `session`. Without `force` it is offered only while "SkipWizard" is not "1" and the profile has
// no GroupWare mailbox yet (a mailbox found sets "SkipWizard" to "1"). Finishing maps a new or an
// existing PST store to the account and sets "SkipWizard"; a set-up that fails is reported in an
// error box and leaves "SkipWizard" alone, so the wizard comes again. Cancelling asks whether to
// offer it next time. `storeEntryId` gets the entry identifier of the store mapped, or empty.
// Runs on the user-interface thread and blocks until the wizard is closed. Without a QApplication
// (a headless host) the wizard is not shown and "SkipWizard" stays as it was.
void RunSetupWizard(win::HWND ownerWindow, mapi::IMAPISession* session, bool force,
                    std::string& storeEntryId);

}  // namespace fernlink
