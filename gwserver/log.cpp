#include "gwserver/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace gw {

void LogLine(std::string_view text) {
    static std::mutex mutex;
    std::string line = "gwserver: " + std::string(text) + "\n";
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace gw
