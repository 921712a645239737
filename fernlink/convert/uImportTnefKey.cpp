#include "fernlink/convert/uImportTnefKey.h"

#include <chrono>
#include <mutex>
#include <random>

namespace fernlink {

std::uint16_t NextTnefKey() {
    static std::mutex lock;
    static std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    const std::lock_guard guard(lock);
    return static_cast<std::uint16_t>(generator() & 0xFFFF);
}

}  // namespace fernlink
