#pragma once

// A point in time that a whole exchange must finish by, handed out as the seconds still left so
// that every single wait below it stays within the overall bound.

#include <chrono>

namespace cclient {

class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    static Deadline In(long seconds) {
        return Deadline(Clock::now() + std::chrono::seconds(seconds));
    }

    bool Passed() const { return Clock::now() >= at_; }

    // Whole seconds left, rounded up, at most `cap`; 0 once the deadline has passed.
    long SecondsLeft(long cap) const {
        const auto left = at_ - Clock::now();
        if (left <= Clock::duration::zero()) return 0;
        const long seconds =
            static_cast<long>(std::chrono::ceil<std::chrono::seconds>(left).count());
        return seconds < cap ? seconds : cap;
    }

private:
    explicit Deadline(Clock::time_point at) : at_(at) {}
    Clock::time_point at_;
};

}  // namespace cclient
