#include "platform/outlook/host/folder_home_page.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/outlook/object_model/hex_ids.h"
#include "platform/win/desktop_root.h"
#include "platform/win/module_resources.h"

namespace outlook {
namespace {

constexpr std::size_t kMaxPageBytes = 4 * 1024 * 1024;

std::filesystem::path PagesFile() {
    const auto roaming = win::DesktopDir("roaming");
    // An empty path means the roaming directory is unknown; both callers test for it.
    return roaming.empty() ? std::filesystem::path() : roaming / "outlook-host" / "home-pages";
}

// A missing file gives an empty map. A line with no tab, an empty identifier or an empty URL is
// skipped, the split happens at the first tab, and a later line with the same identifier overrides
// an earlier one.
std::map<std::string, std::string> ReadPages(const std::filesystem::path& file) {
    std::map<std::string, std::string> pages;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
        pages[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return pages;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string FolderHomePageUrl(const mapi::Binary& folderId) {
    const auto file = PagesFile();
    // An unknown desktop root and a folder with no identifier both read as "no home page", not as
    // an error.
    if (file.empty() || folderId.empty()) return {};
    const auto pages = ReadPages(file);
    auto it = pages.find(BinToHex(folderId));
    return it == pages.end() ? std::string() : it->second;
}

HostStatus SetFolderHomePageUrl(const mapi::Binary& folderId, std::string_view url) {
    const auto file = PagesFile();
    if (file.empty()) return HostStatus::Fail("the desktop root is unknown");
    if (folderId.empty()) return HostStatus::Fail("the folder has no entry identifier");
    // A tab or line break would break the one-line-per-folder format of the file.
    if (url.find_first_of("\t\r\n") != std::string_view::npos) {
        return HostStatus::Fail("a URL holds no tabs or line breaks");
    }
    auto pages = ReadPages(file);
    // An empty URL removes the folder's line; removing a line that does not exist is not an error.
    if (url.empty()) {
        pages.erase(BinToHex(folderId));
    } else {
        pages[BinToHex(folderId)] = std::string(url);
    }
    std::error_code error;
    // A failure here is ignored; it shows up as a failed write below.
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::trunc);
    for (const auto& [id, page] : pages)
        out << id << '\t' << page << '\n';
    out.close();
    // The stream is checked after close, which catches a failed open, write or flush.
    if (!out) return HostStatus::Fail("cannot write " + file.string());
    return HostStatus::Ok();
}

HostStatus LoadPage(std::string_view url, std::string& text) {
    // Cleared first, so a failure always leaves the text empty.
    text.clear();
    if (StartsWith(url, "file://")) {
        const std::filesystem::path file(std::string(url.substr(7)));
        std::ifstream in(file, std::ios::binary);
        if (!in) return HostStatus::Fail("cannot open " + file.string());
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The whole file is read before the size check, and an oversized page is cleared before
        // returning.
        if (text.size() > kMaxPageBytes) {
            text.clear();
            return HostStatus::Fail("the page is too large: " + file.string());
        }
        return HostStatus::Ok();
    }
    if (!StartsWith(url, "res://")) {
        return HostStatus::Fail("not a page the host can show: " + std::string(url));
    }
    std::string_view rest = url.substr(6);
    const auto slash = rest.rfind('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == rest.size()) {
        return HostStatus::Fail("expected res://<library>/<name>: " + std::string(url));
    }
    const std::string name(rest.substr(slash + 1));
    std::string_view library = rest.substr(0, slash);
    std::string type(win::RT_HTML);
    // A numbered type between the library and the name.
    if (const auto typeSlash = library.rfind('/'); typeSlash != std::string_view::npos) {
        const std::string_view number = library.substr(typeSlash + 1);
        unsigned value = 0;
        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (!number.empty() && ec == std::errc() && end == number.data() + number.size()) {
            type = "#" + std::to_string(value);
            library = library.substr(0, typeSlash);
        }
    }
    std::string error;
    const win::HINSTANCE module = win::LoadModule(std::string(library), &error);
    if (module == nullptr)
        return HostStatus::Fail("cannot load " + std::string(library) + ": " + error);
    const auto data = win::FindModuleResource(module, type, name);
    if (!data) {
        return HostStatus::Fail(std::string(library) + " has no resource " + name);
    }
    // The resource bytes are copied, so the text does not depend on the module's memory.
    text = std::string(*data);
    return HostStatus::Ok();
}

}  // namespace outlook
