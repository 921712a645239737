#pragma once

#include <functional>

#include "platform/com/dispatch_members.h"
#include "platform/outlook/object_model/explorer.h"
#include "platform/outlook/object_model/name_space.h"

namespace outlook {

// The root of the object model. Members: Name, Version, ActiveExplorer (Nothing while no
// explorer is open), Session and GetNamespace("MAPI") (the one NameSpace), Quit().
class Application : public com::DispatchObject<_Application> {
public:
    Application(ModelContextPtr context, std::string version);
    ~Application() override;

    const ModelContextPtr& Context() const { return context_; }
    // The open explorer; null when none.
    com::Ptr<Explorer> ActiveExplorer() const { return explorer_; }
    // Opens the explorer when none is open, and returns it.
    com::Ptr<Explorer> OpenExplorer();
    const com::Ptr<NameSpace>& Session() const { return nameSpace_; }
    // The shortcuts of an Outlook bar group, shared by every explorer of the run.
    const com::Ptr<OutlookBarPane>& OutlookBar() const { return outlookBar_; }

    // Closes the explorer (its Close event fires) and then asks the host to end through the
    // quit handler.
    void Quit();
    bool QuitRequested() const { return quitRequested_; }
    void SetQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }

private:
    ModelContextPtr context_;
    std::string version_;
    com::Ptr<NameSpace> nameSpace_;
    com::Ptr<OutlookBarPane> outlookBar_;
    com::Ptr<Explorer> explorer_;
    std::function<void()> quitHandler_;
    bool quitRequested_ = false;
};

}  // namespace outlook
