/*
 * Connects to an Office command bar button's events and turns its Click into a call of OnClick.
 * The cancel-default flag goes from the button to the handler and back again. Other events are
 * dropped.
 */
#include "fernlink/outlook/uOutlookEventsButton.h"

#include "fernlink/outlook/uOutlookEventsParams.h"

namespace fernlink {

namespace {
// The DISPID of Click in the button's event interface.
constexpr com::DISPID kClick = 1;
}

// AttachTo looks up the connection point by the third identifier, the event interface;
// ConnectDefault creates an object of the first.
const TOutlookServer::TServerData TOutlookCommandBarButton::kServerData{
    // CommandBarButton
    {0x55F88891, 0x7708, 0x11D1, {0xAC, 0xEB, 0x00, 0x60, 0x08, 0x96, 0x1D, 0xA5}},
    // _CommandBarButton
    {0x000C030E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},
    // _CommandBarButtonEvents
    {0x000C0351, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},
};

TOutlookCommandBarButton::TOutlookCommandBarButton(com::Ptr<com::IDispatch> button)
    : TOutlookServer(kServerData) {
    AttachTo(std::move(button));
}

void TOutlookCommandBarButton::InvokeEvent(com::DISPID id, std::span<com::Variant> params) {
    if (id != kClick || !OnClick) return;
    auto handler = OnClick;  // the handler may free this sink
    // params[1] is the by-reference CancelDefault flag, read before the call; it is false when it
    // is absent or not a boolean.
    bool cancelDefault = BoolParamAt(params, 1);
    // params[0] is the clicked button, handed on through the typed button interface.
    auto button = DispatchParamAt(params, 0).As<outlook::_CommandBarButton>();
    handler(*this, std::move(button), cancelDefault);
    // This is safe even when the handler freed this object, because it touches only `params` and
    // no members.
    WriteBoolParam(params, 1, cancelDefault);
}

}  // namespace fernlink
