#pragma once

#include <utility>
#include <variant>

namespace mapi {

// Either a value or the error that prevented it; the result type of the stream codecs, each of
// which brings its own error type.
template <typename T, typename E>
class [[nodiscard]] CodecResult {
public:
    CodecResult(T value) : v_(std::move(value)) {}
    CodecResult(E error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &std::get<0>(v_); }
    const T* operator->() const { return &std::get<0>(v_); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    const E& error() const { return std::get<1>(v_); }

private:
    std::variant<T, E> v_;
};

// A codec result without a value.
template <typename E>
class [[nodiscard]] CodecStatus {
public:
    CodecStatus() = default;
    CodecStatus(E error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const E& error() const { return error_; }

private:
    E error_{};
    bool failed_ = false;
};

}  // namespace mapi
