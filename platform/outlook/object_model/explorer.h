#pragma once

#include <functional>

#include "platform/com/connection_point.h"
#include "platform/com/dispatch_members.h"
#include "platform/outlook/object_model/command_bar.h"
#include "platform/outlook/object_model/folder.h"
#include "platform/outlook/object_model/interfaces.h"
#include "platform/outlook/object_model/outlook_bar.h"

namespace outlook {

// The explorer: the main window showing one folder. Members: CommandBars, Panes, CurrentFolder
// (read; writing it shows the folder), Caption, Close(). Events through the connection point of
// ExplorerEvents (DISPIDs in interfaces.h); the explorer's window through IOleWindow.
class Explorer : public com::DispatchObject<_Explorer, com::IConnectionPointContainer, IOleWindow> {
public:
    // `closed` runs once, after the Close event has been delivered.
    Explorer(ModelContextPtr context, com::Ptr<OutlookBarPane> outlookBar,
             std::function<void()> closed);
    ~Explorer() override;

    HRESULT FindConnectionPoint(const com::IID& iid, com::IConnectionPoint** point) override;
    HRESULT GetWindow(HWND* window) override;

    const com::Ptr<CommandBars>& Bars() const { return commandBars_; }
    const com::Ptr<FolderObject>& CurrentFolder() const { return currentFolder_; }
    bool IsClosed() const { return closed_; }

    // Shows `folder`: BeforeFolderSwitch (folder, cancel) goes to the sinks; unless one cancels,
    // the folder becomes current and FolderSwitch follows. False when cancelled or closed.
    bool ShowFolder(com::Ptr<FolderObject> folder);
    // Fires Close, then lets go of the explorer's objects. Closing twice does nothing.
    void Close();
    // Fires an event without parameters (Activate, Deactivate, SelectionChange, ViewSwitch).
    void Fire(com::DISPID event);
    // The window that stands for the explorer (set by the host's window layer).
    void SetWindow(HWND window) { window_ = window; }
    // Forgets the close callback (its owner is going away).
    void DropClosedCallback() { closedCallback_ = nullptr; }

private:
    ModelContextPtr context_;
    com::Ptr<com::ConnectionPoint> events_;
    com::Ptr<CommandBars> commandBars_;
    com::Ptr<Panes> panes_;
    com::Ptr<FolderObject> currentFolder_;
    std::function<void()> closedCallback_;
    HWND window_ = nullptr;
    bool closed_ = false;
};

}  // namespace outlook
