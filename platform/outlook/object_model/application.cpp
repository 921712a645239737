/*
 * Builds the root scriptable object. Its constructor creates the run's single NameSpace and the
 * shared Outlook bar pane and registers the dispatch members. The explorer is created only when
 * asked for and is forgotten again through a closed callback. Quit closes that explorer, marks the
 * quit and calls the host's handler.
 */
#include "platform/outlook/object_model/application.h"

#include "platform/outlook/object_model/member_helpers.h"

namespace outlook {

Application::Application(ModelContextPtr context, std::string version)
    : context_(std::move(context)),
      version_(std::move(version)),
      nameSpace_(com::MakeObject<NameSpace>(context_)),
      outlookBar_(com::MakeObject<OutlookBarPane>()) {
    // Shared by the Session property and GetNamespace, so both hand out the same NameSpace.
    auto session = [this](std::span<com::Variant>, com::Variant& out) {
        out = com::Ptr<com::IDispatch>(nameSpace_);
        return com::S_OK;
    };
    members()
        .Property("Name",
                  [](std::span<com::Variant>, com::Variant& out) {
                      out = "Outlook";
                      return com::S_OK;
                  })
        .Property("Version", members::Get(version_))
        .Property("ActiveExplorer",
                  [this](std::span<com::Variant>, com::Variant& out) {
                      out = com::Ptr<com::IDispatch>(explorer_);
                      return com::S_OK;
                  })
        .Property("Session", session)
        .Method("GetNamespace",
                [session](std::span<com::Variant> params, com::Variant& out) {
                    auto type = com::StringParam(params, 0);
                    if (!type) return com::DISP_E_PARAMNOTOPTIONAL;
                    // The comparison is case-sensitive, and every other namespace type is refused.
                    if (*type != "MAPI") return com::E_INVALIDARG;
                    return session(params, out);
                })
        .Method("Quit", [this](std::span<com::Variant>, com::Variant&) {
            Quit();
            return com::S_OK;
        });
}

Application::~Application() {
    // The explorer's closed callback captures this, so the callback is dropped before the
    // application goes away.
    if (explorer_) explorer_->DropClosedCallback();
}

com::Ptr<Explorer> Application::OpenExplorer() {
    if (!explorer_) {
        // The callback clears explorer_ when the explorer closes, so the next call makes a new
        // one.
        explorer_ =
            com::MakeObject<Explorer>(context_, outlookBar_, [this] { explorer_ = nullptr; });
    }
    return explorer_;
}

void Application::Quit() {
    // Holds a reference so the object survives Close and the handler even if they release the last
    // other reference.
    com::Ptr<Application> self(this);
    // A local copy keeps the explorer alive while its closed callback nulls explorer_ during
    // Close.
    if (auto explorer = explorer_) explorer->Close();
    quitRequested_ = true;
    if (quitHandler_) quitHandler_();
}

}  // namespace outlook
