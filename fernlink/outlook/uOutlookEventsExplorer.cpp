/*
 * Maps the DISPIDs of the explorer's events onto TOutlookExplorer's handler members. Plain
 * notifications pass only the sender. The two Before…Switch events also pass the target object and
 * a cancel flag that is written back to the source after the handler returns. Every handler is
 * copied before it runs, so an explorer freed by its own handler, as on Close, does not destroy
 * the function being executed.
 */
#include "fernlink/outlook/uOutlookEventsExplorer.h"

#include "fernlink/outlook/uOutlookEventsParams.h"

namespace fernlink {

namespace {

// The event DISPIDs of the explorer's event interface, switched on by InvokeEvent.
constexpr com::DISPID kActivate = 0xF001;
constexpr com::DISPID kFolderSwitch = 0xF002;
constexpr com::DISPID kBeforeFolderSwitch = 0xF003;
constexpr com::DISPID kViewSwitch = 0xF004;
constexpr com::DISPID kBeforeViewSwitch = 0xF005;
constexpr com::DISPID kDeactivate = 0xF006;
constexpr com::DISPID kSelectionChange = 0xF007;
constexpr com::DISPID kClose = 0xF008;

// Handlers are copied before the call: the one that frees the explorer object also destroys the
// member it is stored in.
void Notify(TOutlookExplorer& sender, const TOutlookExplorer::TNotifyEvent& member) {
    if (!member) return;
    auto handler = member;
    handler(sender);
}

// params[0] is the new folder or view and params[1] the by-reference cancel flag. The flag is read
// before the call and written after it, so the handler's choice reaches the source.
void Switch(TOutlookExplorer& sender, const TOutlookExplorer::TSwitchEvent& member,
            std::span<com::Variant> params) {
    if (!member) return;
    auto handler = member;
    bool cancel = BoolParamAt(params, 1);
    handler(sender, DispatchParamAt(params, 0), cancel);
    // Only `params` is used after the handler, which may have freed `sender`.
    WriteBoolParam(params, 1, cancel);
}

}  // namespace

// AttachTo finds the connection point by the third identifier, the event interface.
const TOutlookServer::TServerData TOutlookExplorer::kServerData{
    // Explorer
    {0x00063050, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},
    // _Explorer
    {0x00063003, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},
    // ExplorerEvents
    {0x0006304F, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},
};

TOutlookExplorer::TOutlookExplorer(com::Ptr<com::IDispatch> explorer)
    : TOutlookServer(kServerData) {
    AttachTo(std::move(explorer));
}

// No case reads a member after its handler returns, so a handler may free this object.
void TOutlookExplorer::InvokeEvent(com::DISPID id, std::span<com::Variant> params) {
    switch (id) {
        case kClose:
            Notify(*this, OnClose);
            break;
        case kBeforeFolderSwitch:
            Switch(*this, OnBeforeFolderSwitch, params);
            break;
        case kBeforeViewSwitch:
            Switch(*this, OnBeforeViewSwitch, params);
            break;
        case kSelectionChange:
            Notify(*this, OnSelectionChange);
            break;
        case kDeactivate:
            Notify(*this, OnDeactivate);
            break;
        case kFolderSwitch:
            Notify(*this, OnFolderSwitch);
            break;
        case kViewSwitch:
            Notify(*this, OnViewSwitch);
            break;
        case kActivate:
            Notify(*this, OnActivate);
            break;
        default:
            break;
    }
}

}  // namespace fernlink
