#pragma once

#include <string>
#include <vector>

namespace gw {

// "gwserver backup --data DIR FILE": a consistent copy of DIR's database while the server may be
// running, through SQLite's online backup (a plain file copy misses what still sits in the
// write-ahead log). The copy is written beside FILE and renamed into place when complete, mode
// 0600. Returns the exit status (0, 1 failure, 2 usage).
int RunBackup(const std::vector<std::string>& args);

}  // namespace gw
