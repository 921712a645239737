#pragma once

// The library's process-wide state: the callbacks registered by setup_mm_callbacks and the
// defaults set by mail_parameters without a stream. Nothing else is global.

#include <cstddef>
#include <string>

#include "platform/cclient/cclient.h"

namespace cclient {

struct Callbacks {
    mm_login_t login = nullptr;
    mm_notify_t notify = nullptr;
    mm_exists_t exists = nullptr;
    mm_expunged_t expunged = nullptr;
    mm_list_t list = nullptr;
    mm_gwfolder_t gwfolder = nullptr;
    mm_installer_t installer = nullptr;
    mm_user_t user = nullptr;
    mm_log_t log = nullptr;
    mm_status_t status = nullptr;
};

// Settings a stream starts from; a stream may change its own copy.
struct Parameters {
    bool close_on_error = false;
    cc_acl_t acl = nullptr;
    cc_myrights_t myrights = nullptr;
    cc_gets_t gets = nullptr;
    long open_timeout = 15;
    long read_timeout = 60;
    long command_timeout = 300;
    size_t max_literal = 64u << 20;
    std::string tls_ca_file;         // PEM certificates trusted besides the system store
    std::string tls_fingerprint;     // SHA-256 of the server's certificate, trusted instead
    bool clear_credentials = false;  // credentials may cross a non-loopback link without TLS
};

Callbacks& RegisteredCallbacks();
Parameters& DefaultParameters();

// Sends a line to the log callback, when one is registered.
void Log(const std::string& text, long level);

}  // namespace cclient
