/*
 * Implements the explorer: the constructor registers its dispatch members and creates the
 * connection point for ExplorerEvents. ShowFolder lets sinks veto a switch before currentFolder_
 * changes. Close fires the Close event, marks the object closed and runs the owner's callback.
 * Once closed_ is set, ShowFolder, Fire and GetWindow stop acting.
 */
#include "platform/outlook/object_model/explorer.h"

#include "platform/outlook/object_model/member_helpers.h"

namespace outlook {

Explorer::Explorer(ModelContextPtr context, com::Ptr<OutlookBarPane> outlookBar,
                   std::function<void()> closed)
    : context_(std::move(context)),
      events_(com::MakeObject<com::ConnectionPoint>(DIID_ExplorerEvents)),
      commandBars_(com::MakeObject<CommandBars>(context_)),
      panes_(com::MakeObject<Panes>(std::move(outlookBar))),
      closedCallback_(std::move(closed)) {
    members()
        .Property("CommandBars",
                  members::GetObject([this] { return com::Ptr<com::IDispatch>(commandBars_); }))
        .Property("Panes", members::GetObject([this] { return com::Ptr<com::IDispatch>(panes_); }))
        .Property(
            "CurrentFolder",
            [this](std::span<com::Variant>, com::Variant& out) {
                out = com::Ptr<com::IDispatch>(currentFolder_);
                return com::S_OK;
            },
            [this](std::span<com::Variant>, const com::Variant& value) {
                auto object = value.ToDispatch();
                if (!object || !*object) return com::DISP_E_TYPEMISMATCH;
                // Only FolderObject instances are accepted; any other dispatch object fails the
                // dynamic_cast and gets the same type mismatch as a non-object argument.
                auto folder = com::Ptr<FolderObject>(dynamic_cast<FolderObject*>(object->get()));
                if (!folder) return com::DISP_E_TYPEMISMATCH;
                // A switch that was cancelled, or an explorer that is closed, turns into E_ABORT
                // for the caller.
                return ShowFolder(folder) ? com::S_OK : com::E_ABORT;
            })
        .Property("Caption",
                  [this](std::span<com::Variant>, com::Variant& out) {
                      // For a current folder named Inbox this gives Inbox followed by the fixed
                      // suffix. Before any folder is shown, or after Close, it gives only the
                      // suffix.
                      out = currentFolder_ ? currentFolder_->Name() + " - Microsoft Outlook"
                                           : std::string("Microsoft Outlook");
                      return com::S_OK;
                  })
        .Method("Close", [this](std::span<com::Variant>, com::Variant&) {
            Close();
            return com::S_OK;
        });
}

Explorer::~Explorer() = default;

HRESULT Explorer::FindConnectionPoint(const com::IID& iid, com::IConnectionPoint** point) {
    if (point == nullptr) return com::E_POINTER;
    *point = nullptr;
    // Only ExplorerEvents is offered. The AddRef gives the caller its own reference, as the out
    // parameter requires.
    if (iid != DIID_ExplorerEvents) return com::CONNECT_E_NOCONNECTION;
    events_->AddRef();
    *point = events_.get();
    return com::S_OK;
}

HRESULT Explorer::GetWindow(HWND* window) {
    if (window == nullptr) return com::E_POINTER;
    *window = closed_ ? nullptr : window_;
    return *window ? com::S_OK : com::E_FAIL;
}

bool Explorer::ShowFolder(com::Ptr<FolderObject> folder) {
    if (closed_ || !folder) return false;
    com::Ptr<Explorer> self(this);
    // The second element is the cancel flag and starts false. A sink sets it through the array,
    // and it is read back below.
    com::Variant before[2] = {com::Variant(com::Ptr<com::IDispatch>(folder)), com::Variant(false)};
    events_->Fire(DISPID_ExplorerBeforeFolderSwitch, before);
    // closed_ is checked again because a sink may have closed the explorer while handling
    // BeforeFolderSwitch.
    if (before[1].ToBool().value_or(false) || closed_) return false;
    // The folder is assigned only after the veto, so sinks of BeforeFolderSwitch still see the
    // previous folder as current.
    currentFolder_ = std::move(folder);
    Fire(DISPID_ExplorerFolderSwitch);
    return true;
}

void Explorer::Fire(com::DISPID event) {
    if (closed_) return;
    events_->Fire(event, {});
}

void Explorer::Close() {
    if (closed_) return;
    com::Ptr<Explorer> self(this);  // a sink may release its reference while Close is delivered
    events_->Fire(DISPID_ExplorerClose, {});
    closed_ = true;
    currentFolder_ = nullptr;
    if (auto callback = std::move(closedCallback_)) callback();
}

}  // namespace outlook
