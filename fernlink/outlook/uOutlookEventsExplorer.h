#pragma once

#include <functional>

#include "fernlink/outlook/uOutlookEventsServer.h"

namespace fernlink {

// The events of an Outlook explorer. Each handler is empty until set; an event without handler
// is skipped. A handler may destroy the explorer object it was called by.
class TOutlookExplorer : public TOutlookServer {
public:
    using TNotifyEvent = std::function<void(TOutlookExplorer& sender)>;
    // `cancel` comes in as the source sent it and goes back to the source as left.
    using TSwitchEvent = std::function<void(TOutlookExplorer& sender,
                                            com::Ptr<com::IDispatch> target, bool& cancel)>;

    // Attaches to `explorer` (an Explorer of the object model) and connects to its events.
    explicit TOutlookExplorer(com::Ptr<com::IDispatch> explorer);

    TNotifyEvent OnClose;
    TSwitchEvent OnBeforeFolderSwitch;
    TSwitchEvent OnBeforeViewSwitch;
    TNotifyEvent OnSelectionChange;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnFolderSwitch;
    TNotifyEvent OnViewSwitch;
    TNotifyEvent OnActivate;

    // By DISPID (0xF001 Activate to 0xF008 Close); other DISPIDs are ignored.
    void InvokeEvent(com::DISPID id, std::span<com::Variant> params) override;

    static const TServerData kServerData;
};

}  // namespace fernlink
