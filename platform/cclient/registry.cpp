#include "platform/cclient/registry.h"

namespace cclient {

Callbacks& RegisteredCallbacks() {
    static Callbacks callbacks;
    return callbacks;
}

Parameters& DefaultParameters() {
    static Parameters parameters;
    return parameters;
}

void Log(const std::string& text, long level) {
    if (mm_log_t log = RegisteredCallbacks().log) log(text.c_str(), level);
}

}  // namespace cclient
