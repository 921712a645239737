#include "fernlink/diag/uDebugSaveMessages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>

#include "fernlink/diag/uDebugLog.h"
#include "platform/win/module_path.h"
#include "platform/win/registry.h"

namespace fernlink {
namespace {

constexpr std::string_view kPluginKey = "Software\\Tarnwell\\Corvane GroupWare Plugin";

std::mutex g_optionsMutex;
bool g_enabled = false;
std::filesystem::path g_dir;

// A relative path whose every component stays below its base: no NUL, no leading "/", no "..".
bool StaysInside(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return false;
    if (!path.empty() && path.front() == '/') return false;
    while (true) {
        const auto slash = path.find('/');
        if (path.substr(0, slash) == "..") return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

// Control characters (a NUL above all) shown as "?", so the log line stays one readable line.
std::string Printable(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    }
    return shown;
}

// Opens (creating when missing) the directory `relative` below `base`, one component at a time
// and never through a symbolic link, so a link planted under the save folder cannot send the file
// elsewhere. -1 when a component is a link or cannot be made.
int OpenDirectoryBelow(const std::filesystem::path& base, std::string_view relative) {
    int dir = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (dir >= 0 && !relative.empty()) {
        const auto slash = relative.find('/');
        const std::string part(relative.substr(0, slash));
        relative.remove_prefix(slash == std::string_view::npos ? relative.size() : slash + 1);
        if (part.empty() || part == ".") continue;
        if (mkdirat(dir, part.c_str(), 0700) != 0 && errno != EEXIST) {
            close(dir);
            return -1;
        }
        const int next = openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(dir);
        dir = next;
    }
    return dir;
}

void WriteNewFile(int dir, const std::string& name, std::string_view text) {
    // O_EXCL: an existing file (or anything else by that name, a link included) is never
    // touched. The messages are other users' private items: for the owner's eyes only.
    const int fd =
        openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::string data(text);
    data += "\r\n";
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    close(fd);
}

}  // namespace

void LoadDebugOptions() {
    std::lock_guard lock(g_optionsMutex);
    if (g_enabled) return;
    auto key = win::RegKey::Open(win::HKEY_LOCAL_MACHINE, kPluginKey, win::KEY_READ);
    if (!key) return;
    if (key.value().QueryDword("SaveMessages").value_or(0) == 0) return;
    std::filesystem::path dir = key.value().QueryString("SaveMessagesDir").value_or("");
    if (dir.empty()) {
        dir = win::ModulePathOf(reinterpret_cast<const void*>(&LoadDebugOptions)).parent_path();
    }
    std::error_code error;
    if (dir.empty() || !std::filesystem::is_directory(dir, error)) return;
    g_dir = dir / "";  // ends with the separator
    g_enabled = true;
}

void ResetDebugOptions() {
    std::lock_guard lock(g_optionsMutex);
    g_enabled = false;
    g_dir.clear();
}

bool SaveMessagesEnabled() {
    std::lock_guard lock(g_optionsMutex);
    return g_enabled;
}

std::filesystem::path SaveMessagesDir() {
    std::lock_guard lock(g_optionsMutex);
    return g_dir;
}

void SaveMessage(std::uint32_t uid, std::string_view mailboxName, std::string_view login,
                 std::string_view text) {
    const std::filesystem::path base = SaveMessagesDir();
    if (base.empty()) return;
    try {
        // The server folder name as the library writes it after the server specification.
        const auto brace = mailboxName.find('}');
        const std::string_view folder =
            brace == std::string_view::npos ? mailboxName : mailboxName.substr(brace + 1);
        if (!StaysInside(login) || !StaysInside(folder)) {
            LogMessage("SaveMessage: not saving UID " + std::to_string(uid) +
                       ": unsafe folder name \"" + Printable(login) + "/" + Printable(folder) +
                       "\"");
            return;
        }
        const int dir = OpenDirectoryBelow(base, std::string(login) + "/" + std::string(folder));
        if (dir < 0) {
            LogMessage("SaveMessage: not saving UID " + std::to_string(uid) + ": cannot make \"" +
                       Printable(login) + "/" + Printable(folder) +
                       "\" below the save folder without following a link");
            return;
        }
        WriteNewFile(dir, std::to_string(uid) + ".eml", text);
        close(dir);
    } catch (...) {
        // A debugging aid: it never disturbs the fetch.
    }
}

}  // namespace fernlink
