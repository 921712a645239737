#pragma once

#include "fernlink/store/uPSTStoresOutlookBar.h"
#include "platform/com/dispatch.h"
#include "platform/com/ptr.h"

namespace fernlink {

// The Outlook bar reached late-bound from the Outlook Application object: ActiveExplorer, Panes
// Item "OutlookBar", Contents, Groups Item "Outlook Shortcuts", Shortcuts; folders through
// Session GetFolderFromID. A failing call raises EOleError.
TOutlookBarSource OutlookBarFromApplication(com::Ptr<com::IDispatch> application);

}  // namespace fernlink
