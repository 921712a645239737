// An extension for the full update run on the GUI host: the plug-in's own update and sync
// manager, loaded the way the host loads the plug-in. At the session context it starts the sync
// manager, which synchronises the folders marked for start-up; the first connect runs the update.

#include <memory>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uIMAPPluginUpdate.h"
#include "fernlink/imap/uIMAPSession.h"
#include "fernlink/scheduler/uSyncManager.h"
#include "platform/com/object.h"
#include "platform/outlook/extensions/ee_values.h"
#include "platform/outlook/extensions/extension_object.h"
#include "platform/outlook/extensions/iexchext.h"

namespace {

using com::HRESULT;

class TUpdateRunExtension;
TUpdateRunExtension* g_extension = nullptr;

class TUpdateRunExtension final : public outlook::ExtensionObject<outlook::IExchExt> {
public:
    TUpdateRunExtension() {
        fernlink::StartLog();
        fernlink::InitializeIMAP();
        fernlink::InstallPluginUpdate();  // the updater next to this library, started for real
    }

    ~TUpdateRunExtension() override {
        manager_.reset();
        fernlink::RemovePluginUpdate();
        fernlink::FinalizeIMAP();
        fernlink::EndLog();
        g_extension = nullptr;
    }

    HRESULT Install(outlook::IExchExtCallback* callback, com::ULONG context, com::ULONG) override {
        if (context != outlook::EECONTEXT_SESSION) return com::S_FALSE;
        com::Ptr<mapi::IMAPISession> session;
        com::Ptr<mapi::IAddrBook> book;
        if (manager_ || com::Failed(callback->GetSession(session, book)) || !session)
            return com::S_OK;
        manager_ = std::make_unique<fernlink::TSyncManager>(session);
        return com::S_OK;
    }

private:
    std::unique_ptr<fernlink::TSyncManager> manager_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) outlook::IExchExt* InitExtensionLibrary() {
    if (g_extension == nullptr) {
        g_extension = com::MakeObject<TUpdateRunExtension>().detach();
        return g_extension;
    }
    g_extension->AddRef();
    return g_extension;
}
