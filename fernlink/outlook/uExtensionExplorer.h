#pragma once

#include <memory>
#include <vector>

#include "fernlink/outlook/uOutlookEventsButton.h"
#include "fernlink/outlook/uOutlookEventsExplorer.h"

namespace fernlink {

// The explorer that carries the plug-in's toolbar, with the event sinks of the toolbar's
// buttons in the toolbar's order. Destroying it disconnects and frees the button sinks first.
class TAddinExplorer : public TOutlookExplorer {
public:
    explicit TAddinExplorer(com::Ptr<com::IDispatch> explorer);
    ~TAddinExplorer() override;

    std::vector<std::unique_ptr<TOutlookCommandBarButton>> Buttons;
};

}  // namespace fernlink
