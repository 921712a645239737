#pragma once

#include <atomic>

#include "platform/com/ptr.h"

namespace outlook {

// Reference counting and QueryInterface for an object that implements several interfaces, each
// a direct child of IUnknown (as the extension interfaces are). IUnknown is answered by the
// first. Made with com::MakeObject.
template <class First, class... Rest>
class ExtensionObject : public First, public Rest... {
public:
    com::HRESULT QueryInterface(const com::IID& riid, void** object) override {
        if (object == nullptr) return com::E_POINTER;
        *object = nullptr;
        if (riid == com::IUnknown::iid) {
            *object = static_cast<First*>(this);
        } else {
            (void)(Match<First>(riid, object) || ... || Match<Rest>(riid, object));
        }
        if (*object == nullptr) return com::E_NOINTERFACE;
        AddRef();
        return com::S_OK;
    }
    com::ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    com::ULONG Release() override {
        com::ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;  // the reference count is the object's one owner
        return left;
    }

protected:
    ExtensionObject() = default;
    virtual ~ExtensionObject() = default;

private:
    template <class I>
    bool Match(const com::IID& riid, void** object) {
        if (riid != I::iid) return false;
        *object = static_cast<I*>(this);
        return true;
    }

    std::atomic<com::ULONG> refs_{0};
};

}  // namespace outlook
