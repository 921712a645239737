#pragma once

#include <stdexcept>
#include <utility>
#include <variant>

namespace win {

// The failure half of a Result: `return win::Failed{ERROR_ACCESS_DENIED};`.
template <typename E>
struct Failed {
    E error;
};
template <typename E>
Failed(E) -> Failed<E>;  // clang 14 does not deduce aggregates by itself

// A value or the reason there is none. Used where failing is an ordinary outcome the caller must
// look at (a missing registry key, a program that does not start).
template <typename T, typename E>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failed<E> failed) : state_(std::in_place_index<1>, std::move(failed.error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; calling these on a failure is a programming error and throws std::logic_error.
    T& value() & { return Checked(), std::get<0>(state_); }
    const T& value() const& { return Checked(), std::get<0>(state_); }
    T&& value() && { return Checked(), std::get<0>(std::move(state_)); }
    T value_or(T fallback) const& { return ok() ? std::get<0>(state_) : std::move(fallback); }

    // The reason of a failure; E{} when there is a value.
    E error() const { return ok() ? E{} : std::get<1>(state_); }

private:
    void Checked() const {
        if (!ok()) throw std::logic_error("value() of a failed result");
    }

    std::variant<T, E> state_;
};

}  // namespace win
