#pragma once

#include <functional>

#include "fernlink/outlook/uOutlookEventsServer.h"
#include "platform/outlook/object_model/interfaces.h"

namespace fernlink {

// The Click event of an Office command bar button.
class TOutlookCommandBarButton : public TOutlookServer {
public:
    // `cancelDefault` comes in as the source sent it and goes back to the source as left.
    using TClickEvent =
        std::function<void(TOutlookCommandBarButton& sender,
                           com::Ptr<outlook::_CommandBarButton> button, bool& cancelDefault)>;

    // Attaches to `button` and connects to its events when it offers them.
    explicit TOutlookCommandBarButton(com::Ptr<com::IDispatch> button);

    TClickEvent OnClick;

    // Click (DISPID 1) runs OnClick when set; everything else is ignored.
    void InvokeEvent(com::DISPID id, std::span<com::Variant> params) override;

    static const TServerData kServerData;
};

}  // namespace fernlink
