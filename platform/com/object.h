#pragma once

#include <atomic>
#include <type_traits>
#include <utility>

#include "platform/com/ptr.h"

namespace com {

namespace detail {

// Walks the interface chain of I up to IUnknown and hands out the matching level.
template <class I, class Self>
bool FindInterface(Self* self, const IID& riid, void** object) {
    if (riid == I::iid) {
        *object = static_cast<I*>(self);
        return true;
    }
    if constexpr (!std::is_void_v<typename I::Base>) {
        return FindInterface<typename I::Base>(self, riid, object);
    } else {
        return false;
    }
}

}  // namespace detail

// Reference counting and QueryInterface for an implementation of the interfaces I... (and of
// every interface each derives from). IUnknown is answered through the first of them.
// Implementations derive from Object<I...> and are made with MakeObject.
template <class... I>
class Object : public I... {
    static_assert(sizeof...(I) >= 1, "an object implements at least one interface");

public:
    HRESULT QueryInterface(const IID& riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (!(detail::FindInterface<I>(static_cast<I*>(this), riid, object) || ...)) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override {
        ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;  // the one owner of every COM object is its reference count
        return left;
    }

protected:
    Object() = default;

private:
    std::atomic<ULONG> refs_{0};
};

// Creates an implementation object and returns the first reference to it.
template <class Impl, class... Args>
Ptr<Impl> MakeObject(Args&&... args) {
    return Ptr<Impl>(new Impl(std::forward<Args>(args)...));
}

}  // namespace com
