#include "gwserver/message_sections.h"

#include <strings.h>

namespace gw {
namespace {

// Offset just past the empty line that ends the header, or npos.
std::size_t HeaderEnd(std::string_view m) {
    if (m.substr(0, 2) == "\r\n") return 2;
    if (m.substr(0, 1) == "\n") return 1;
    for (std::size_t i = m.find('\n'); i != std::string_view::npos; i = m.find('\n', i + 1)) {
        if (m.substr(i + 1, 2) == "\r\n") return i + 3;
        if (m.substr(i + 1, 1) == "\n") return i + 2;
    }
    return std::string_view::npos;
}

}  // namespace

std::string_view HeaderSection(std::string_view message) {
    std::size_t end = HeaderEnd(message);
    return end == std::string_view::npos ? message : message.substr(0, end);
}

std::string_view TextSection(std::string_view message) {
    std::size_t end = HeaderEnd(message);
    return end == std::string_view::npos ? std::string_view() : message.substr(end);
}

std::string HeaderFields(std::string_view message, const std::vector<std::string>& names,
                         bool exclude) {
    std::string_view header = HeaderSection(message);
    std::string out;
    bool keep = false;
    std::size_t pos = 0;
    while (pos < header.size()) {
        std::size_t nl = header.find('\n', pos);
        std::size_t next = nl == std::string_view::npos ? header.size() : nl + 1;
        std::string_view line = header.substr(pos, next - pos);
        if (line == "\r\n" || line == "\n") break;
        if (line[0] == ' ' || line[0] == '\t') {
            if (keep) out.append(line);
        } else {
            std::size_t colon = line.find(':');
            std::string_view name = line.substr(0, colon);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
                name.remove_suffix(1);
            bool listed = false;
            for (const std::string& n : names)
                if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0)
                    listed = true;
            keep = colon != std::string_view::npos && listed != exclude;
            if (keep) out.append(line);
        }
        pos = next;
    }
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    return out + "\r\n";
}

}  // namespace gw
