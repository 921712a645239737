#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/win/process_handle.h"
#include "platform/win/result.h"

// Starting programs. No shell is ever involved: a command line is split by ParseCommandLine and
// the program (its first argument) is run directly, looked up in PATH when it holds no "/". The
// new process inherits the environment and the working directory, but no open file other than
// standard input, output and error.
namespace win {

template <typename T>
using SysResult = Result<T, std::error_code>;

// Starts a program detached from the caller, as WinExec with a hidden window does: it has its own
// session, its standard streams go to /dev/null, and it is not the caller's child (nobody needs to
// wait for it). Gives its process identifier once it runs, or why it could not be started.
SysResult<ProcessId> StartDetached(std::string_view commandLine);
SysResult<ProcessId> StartDetached(const std::vector<std::string>& argv);

// Starts a program as a child and waits for it to end without a time limit, as CreateProcess
// followed by an infinite wait does. Gives its exit status (128 + the signal number when a signal
// ended it) or why it could not be started.
SysResult<int> RunAndWait(std::string_view commandLine);
SysResult<int> RunAndWait(const std::vector<std::string>& argv);

}  // namespace win
