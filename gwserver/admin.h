#pragma once

#include <string>
#include <vector>

namespace gw {

// Runs one administration subcommand ("useradd", "passwd", ... see docs/gwserver.md) with its
// arguments; returns the process exit status (0 success, 1 failure, 2 usage error). Messages go to
// standard error, listings to standard output.
int RunAdmin(const std::string& command, const std::vector<std::string>& args);

// Whether `command` names an administration subcommand.
bool IsAdminCommand(const std::string& command);

}  // namespace gw
