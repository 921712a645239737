#pragma once

#include <filesystem>
#include <string>

namespace swaplet::test {

// Writes an executable installer at `installer` that, when run, writes its arguments one per line
// to `record` and adds "after-host" when `hostEnded` exists by then.
void WriteInstaller(const std::filesystem::path& installer, const std::filesystem::path& record,
                    const std::filesystem::path& hostEnded = {});

std::string ReadFile(const std::filesystem::path& file);

}  // namespace swaplet::test
