#include "platform/com/connection_point.h"

#include <algorithm>

namespace com {

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (iid == nullptr) return E_POINTER;
    *iid = events_;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (sink == nullptr || cookie == nullptr) return E_POINTER;
    *cookie = 0;
    void* raw = nullptr;
    if (Failed(sink->QueryInterface(IDispatch::iid, &raw)) || raw == nullptr) {
        return CONNECT_E_CANNOTCONNECT;
    }
    auto dispatch = Ptr<IDispatch>::Adopt(static_cast<IDispatch*>(raw));
    std::lock_guard lock(mutex_);
    *cookie = nextCookie_++;
    connections_.push_back(Connection{*cookie, std::move(dispatch)});
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
    Ptr<IDispatch> released;  // released outside the lock: the sink may call back
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(connections_.begin(), connections_.end(),
                               [cookie](const Connection& c) { return c.cookie == cookie; });
        if (it == connections_.end()) return CONNECT_E_NOCONNECTION;
        released = std::move(it->sink);
        connections_.erase(it);
    }
    return S_OK;
}

void ConnectionPoint::Fire(DISPID id, std::span<Variant> params) {
    Ptr<ConnectionPoint> keepAlive(this);
    std::vector<Connection> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = connections_;
    }
    for (const Connection& connection : snapshot) {
        {
            // A sink unadvised by an earlier one in this same event gets nothing more.
            std::lock_guard lock(mutex_);
            bool still =
                std::any_of(connections_.begin(), connections_.end(),
                            [&](const Connection& c) { return c.cookie == connection.cookie; });
            if (!still) continue;
        }
        (void)connection.sink->Invoke(id, DISPATCH_METHOD, params, nullptr);
    }
}

std::size_t ConnectionPoint::SinkCount() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

}  // namespace com
