#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/object.h"

namespace com {

using DWORD = std::uint32_t;

namespace codes {
inline constexpr HRESULT CONNECT_E_NOCONNECTION = Code(0x80040200u);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = Code(0x80040202u);
}  // namespace codes

class IConnectionPointContainer;

// One outgoing (event) interface of an object. A sink is an IDispatch; each event is delivered as
// Invoke(DISPID, DISPATCH_METHOD, params) with params in declaration order and writable by the
// sink, so in/out flags travel back to the source.
class IConnectionPoint : public IUnknown {
public:
    using Base = IUnknown;
    static constexpr IID iid{
        0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

    // The IID of the event interface.
    [[nodiscard]] virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    // Connects `sink` (queried for IDispatch: CONNECT_E_CANNOTCONNECT when it has none); the
    // cookie names the connection for Unadvise.
    [[nodiscard]] virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    // Disconnects; CONNECT_E_NOCONNECTION for an unknown cookie.
    [[nodiscard]] virtual HRESULT Unadvise(DWORD cookie) = 0;
};

class IConnectionPointContainer : public IUnknown {
public:
    using Base = IUnknown;
    static constexpr IID iid{
        0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

    // The connection point of event interface `iid`; CONNECT_E_NOCONNECTION when the object
    // fires no such events.
    [[nodiscard]] virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) = 0;
};

// The source side of one event interface, owned by the object that fires the events.
class ConnectionPoint : public Object<IConnectionPoint> {
public:
    explicit ConnectionPoint(const IID& events) : events_(events) {}

    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;

    // Delivers event `id` to every sink connected when the call starts, in Advise order. A sink
    // may unadvise itself, or release the source's last reference, while the event is delivered:
    // the connection point keeps itself alive until it returns. Sink failures are ignored.
    void Fire(DISPID id, std::span<Variant> params);
    // The number of connected sinks.
    std::size_t SinkCount() const;

private:
    struct Connection {
        DWORD cookie;
        Ptr<IDispatch> sink;
    };
    IID events_;
    mutable std::mutex mutex_;
    std::vector<Connection> connections_;
    DWORD nextCookie_ = 1;
};

}  // namespace com
