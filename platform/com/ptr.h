#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "platform/com/unknown.h"

namespace com {

// An owning interface reference: AddRef on copy, Release on destruction. Constructing from a raw
// pointer adds a reference; Adopt takes over one the caller already owns.
template <class T>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    explicit Ptr(T* raw) : p_(raw) {
        if (p_) p_->AddRef();
    }
    Ptr(const Ptr& other) : Ptr(other.p_) {}
    Ptr(Ptr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ptr(const Ptr<U>& other) : Ptr(static_cast<T*>(other.get())) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ptr(Ptr<U>&& other) noexcept : p_(other.detach()) {}
    ~Ptr() { reset(); }

    Ptr& operator=(Ptr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }

    static Ptr Adopt(T* raw) {
        Ptr p;
        p.p_ = raw;
        return p;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    void reset() {
        if (T* old = std::exchange(p_, nullptr)) old->Release();
    }
    // Gives up ownership without releasing.
    T* detach() { return std::exchange(p_, nullptr); }

    // The interface U of the same object through QueryInterface; empty when not implemented.
    template <class U>
    Ptr<U> As() const {
        if (!p_) return {};
        void* out = nullptr;
        if (p_->QueryInterface(U::iid, &out) < 0 || out == nullptr) return {};
        return Ptr<U>::Adopt(static_cast<U*>(out));
    }

    friend bool operator==(const Ptr& a, const Ptr& b) { return a.p_ == b.p_; }
    friend bool operator==(const Ptr& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// QueryInterface of `object` for interface T.
template <class T, class U>
Ptr<T> QueryInterface(const Ptr<U>& object) {
    return object.template As<T>();
}

}  // namespace com
