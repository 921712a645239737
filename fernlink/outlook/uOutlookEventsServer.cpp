#include "fernlink/outlook/uOutlookEventsServer.h"

#include "platform/com/class_registry.h"
#include "platform/com/object.h"

namespace fernlink {

// The IDispatch the connection point calls. It lives as long as the source holds it, which may
// be longer than its server: Detach clears `owner` so a late or ongoing event goes nowhere.
class TOutlookServer::TEventSink : public com::Object<com::IDispatch> {
public:
    explicit TEventSink(TOutlookServer* owner) : owner_(owner) {}

    void Forget() { owner_ = nullptr; }

    com::HRESULT GetIDsOfNames(std::string_view, com::DISPID* id) override {
        if (id != nullptr) *id = com::DISPID_UNKNOWN;
        return com::DISP_E_UNKNOWNNAME;
    }

    com::HRESULT Invoke(com::DISPID id, com::WORD, std::span<com::Variant> params,
                        com::Variant*) override {
        com::Ptr<TEventSink> self(this);  // the handler may drop the source's last reference
        TOutlookServer* owner = owner_;
        if (owner == nullptr) return com::S_OK;
        try {
            owner->InvokeEvent(id, params);  // `owner` may be gone once this returns
        } catch (...) {
            // Nothing escapes into the host from an event.
        }
        return com::S_OK;
    }

private:
    TOutlookServer* owner_;
};

TOutlookServer::TOutlookServer(const TServerData& data) : data_(data) {}

TOutlookServer::~TOutlookServer() {
    Detach();
}

void TOutlookServer::AttachTo(com::Ptr<com::IDispatch> object) {
    Detach();
    server_ = std::move(object);
    auto container = server_.As<com::IConnectionPointContainer>();
    if (!container) return;
    com::IConnectionPoint* raw = nullptr;
    if (com::Failed(container->FindConnectionPoint(data_.EventIID, &raw)) || raw == nullptr) {
        return;
    }
    auto point = com::Ptr<com::IConnectionPoint>::Adopt(raw);
    auto sink = com::MakeObject<TEventSink>(this);
    com::DWORD cookie = 0;
    if (com::Failed(point->Advise(sink.get(), &cookie))) {
        sink->Forget();
        return;
    }
    point_ = std::move(point);
    sink_ = std::move(sink);
    cookie_ = cookie;
}

com::HRESULT TOutlookServer::ConnectDefault() {
    if (server_) return com::S_FALSE;
    void* raw = nullptr;
    com::HRESULT hr = com::CoCreateInstance(data_.ClassID, com::IDispatch::iid, &raw);
    if (com::Failed(hr) || raw == nullptr) return com::Failed(hr) ? hr : com::E_FAIL;
    AttachTo(com::Ptr<com::IDispatch>::Adopt(static_cast<com::IDispatch*>(raw)));
    return com::S_OK;
}

void TOutlookServer::Detach() {
    if (sink_) sink_->Forget();
    if (point_ && cookie_ != 0) (void)point_->Unadvise(cookie_);
    cookie_ = 0;
    point_.reset();
    sink_.reset();
    server_.reset();
}

bool TOutlookServer::SupportsEvents() const {
    return static_cast<bool>(server_.As<com::IConnectionPointContainer>());
}

}  // namespace fernlink
