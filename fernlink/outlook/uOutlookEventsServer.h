#pragma once

#include <span>

#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"
#include "platform/com/ptr.h"

namespace fernlink {

// One attached object of the object model and the connection of its outgoing event interface.
// The object fires events through its connection point into an event sink, which hands each one
// to InvokeEvent. A server may be destroyed from inside one of its own events (the explorer's
// Close frees the explorer object): the sink then forgets its server and touches it no more.
class TOutlookServer {
public:
    // The class of the attached objects: class identifier, default and event interface.
    struct TServerData {
        com::CLSID ClassID;
        com::IID IntfIID;
        com::IID EventIID;
    };

    virtual ~TOutlookServer();
    TOutlookServer(const TOutlookServer&) = delete;
    TOutlookServer& operator=(const TOutlookServer&) = delete;

    // Detaches from any held object, keeps `object` and connects the event sink to its
    // connection point of the class's event interface. An object that offers no such connection
    // point stays attached without events.
    void AttachTo(com::Ptr<com::IDispatch> object);
    // Only when nothing is held: creates the class's default object and attaches to it. The
    // failure of the creation when it fails, S_FALSE when an object was already held.
    [[nodiscard]] com::HRESULT ConnectDefault();
    // Disconnects the event sink and releases the held object; nothing when none is held.
    void Detach();
    // True when the held object answers IConnectionPointContainer; false with none held.
    bool SupportsEvents() const;

    const com::Ptr<com::IDispatch>& DefaultInterface() const { return server_; }
    const TServerData& ServerData() const { return data_; }
    // True while the event sink is connected to the held object.
    bool Connected() const { return cookie_ != 0; }

    // One incoming event: `params` in declaration order, writable (in/out flags go back to the
    // source through them). Events the class does not know are ignored. Must not throw.
    virtual void InvokeEvent(com::DISPID id, std::span<com::Variant> params) = 0;

protected:
    explicit TOutlookServer(const TServerData& data);

private:
    class TEventSink;

    TServerData data_;
    com::Ptr<com::IDispatch> server_;
    com::Ptr<TEventSink> sink_;
    com::Ptr<com::IConnectionPoint> point_;
    com::DWORD cookie_ = 0;
};

}  // namespace fernlink
