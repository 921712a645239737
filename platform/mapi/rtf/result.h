#pragma once

#include <string>
#include <utility>
#include <variant>

namespace mapi::rtf {

// Why a compressed-RTF operation failed.
enum class Errc {
    kTooShort,     // fewer bytes than the 16-byte header
    kUnknownType,  // neither "LZFu" nor "MELA"
    kBadSize,      // header sizes that cannot be right
    kCrcMismatch,  // contents do not match the header CRC
    kTruncated,    // the contents end before the header says they do
    kBadEnd,       // the end marker is missing or the output is shorter than announced
    kTooLarge,     // the text cannot be described by a 32-bit header
};

struct Error {
    Errc code;
    std::string message;
};

// Either a value or the error that prevented it.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &std::get<0>(v_); }
    const T* operator->() const { return &std::get<0>(v_); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

// A result without a value.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }

private:
    Error error_{};
    bool failed_ = false;
};

}  // namespace mapi::rtf
