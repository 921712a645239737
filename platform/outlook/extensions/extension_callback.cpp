#include "platform/outlook/extensions/extension_callback.h"

#include "platform/com/object.h"
#include "platform/outlook/extensions/extension_object.h"

namespace outlook {
namespace {

class ExtensionCallback final : public ExtensionObject<IExchExtCallback, IOutlookExtCallback> {
public:
    explicit ExtensionCallback(std::shared_ptr<CallbackSite> site) : site_(std::move(site)) {}

    HRESULT GetVersion(ULONG& version, ULONG) override {
        version = site_->version;
        return com::S_OK;
    }

    HRESULT GetWindow(win::HWND& window) override {
        window = site_->window;
        return window != nullptr ? com::S_OK : com::E_FAIL;
    }

    HRESULT GetSession(com::Ptr<mapi::IMAPISession>& session,
                       com::Ptr<mapi::IAddrBook>& address_book) override {
        if (!site_->session) return com::E_FAIL;
        session = site_->session;
        address_book = site_->address_book;
        return com::S_OK;
    }

    HRESULT GetObject(com::Ptr<mapi::IMsgStore>& store,
                      com::Ptr<mapi::IMAPIProp>& object) override {
        if (!site_->store && !site_->object) return com::E_FAIL;
        store = site_->store;
        object = site_->object;
        return com::S_OK;
    }

    HRESULT GetObject(com::Ptr<com::IUnknown>& object) override {
        if (!site_->application) return com::E_FAIL;
        object = site_->application;
        return com::S_OK;
    }

private:
    std::shared_ptr<CallbackSite> site_;
};

}  // namespace

com::Ptr<IExchExtCallback> MakeExtensionCallback(std::shared_ptr<CallbackSite> site) {
    return com::MakeObject<ExtensionCallback>(std::move(site));
}

}  // namespace outlook
