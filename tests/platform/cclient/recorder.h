#pragma once

// Test handlers for every callback of the library. Each call is written down as one line of text
// ("gwfolder / Contacts IPF.Contact 0x20"), so tests compare what happened as a list of lines.

#include <string>
#include <vector>

#include "platform/cclient/cclient.h"

namespace cclient::test {

struct Recorder {
    std::vector<std::string> events;  // every callback but MM_LOG, in order
    std::vector<std::string> errors;  // MM_LOG lines at CC_LOG_ERROR
    std::vector<std::string> logins;  // "host orighost user port ssl"
    std::string user = "alice";       // what the login callback answers
    std::string password = "secret";
    std::string installer;  // bytes of the last MM_INSTALLER
};

Recorder& Recorded();

// Clears the recorder, registers the handlers (also as the default ACL and rights handlers) and
// resets the process-wide parameters to their defaults.
void InstallRecorder();

// The events that start with `prefix`.
std::vector<std::string> EventsStartingWith(const std::string& prefix);

}  // namespace cclient::test
