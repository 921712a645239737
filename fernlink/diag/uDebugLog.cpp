#include "fernlink/diag/uDebugLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "fernlink/diag/uDebugDataFolder.h"

namespace fernlink {
namespace {

// The lock around every line and the file it writes to (empty: not started or already ended).
std::mutex g_logMutex;
std::filesystem::path g_logPath;

std::string FormatLine(std::string_view text) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d: ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string line(stamp);
    line += text;
    line += "\r\n";
    return line;
}

// One write of the whole line with O_APPEND, so that lines of other processes writing the same
// log never interleave with it.
void AppendLine(const std::filesystem::path& file, const std::string& line) {
    // The log names other users' folders and items: for the owner's eyes only, also when an
    // older version created it readable by all.
    const int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    fchmod(fd, 0600);
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = write(fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    close(fd);
}

// 512 whole blocks of 1024 bytes or more: from exactly 512 KiB on.
void RotateWhenFull(const std::filesystem::path& log) {
    std::error_code error;
    const auto size = std::filesystem::file_size(log, error);
    if (error || size < kLogRotationSize) return;
    // The same name with its last three characters replaced: "Fernlink.log" -> "Fernlink.old".
    std::string name = log.string();
    const std::filesystem::path rotated = name.replace(name.size() - 3, 3, "old");
    std::filesystem::remove(rotated, error);
    std::filesystem::rename(log, rotated, error);
    if (error) return;
    std::filesystem::permissions(
        rotated, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
}

TLogEcho g_logEcho = nullptr;

}  // namespace

void SetLogEcho(TLogEcho echo) {
    std::lock_guard lock(g_logMutex);
    g_logEcho = echo;
}

void LogMessage(std::string_view text) {
    try {
        const std::string line = FormatLine(text);
        std::lock_guard lock(g_logMutex);
        if (!g_logPath.empty()) AppendLine(g_logPath, line);
        if (g_logEcho) g_logEcho(text);
    } catch (...) {
        // Logging must never take its caller down.
    }
}

void StartLog() {
    try {
        std::lock_guard lock(g_logMutex);
        g_logPath = LogFilePath();
        if (!g_logPath.empty()) RotateWhenFull(g_logPath);
    } catch (...) {
    }
    LogMessage("----- Log file starting -----");
}

void EndLog() {
    LogMessage("----- Log file stopping -----");
    std::lock_guard lock(g_logMutex);
    g_logPath.clear();
}

}  // namespace fernlink
