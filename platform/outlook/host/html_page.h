#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/guid.h"

// What the host reads of a folder home page. The host has no web engine: it takes the page's
// title, its body margins and its OBJECT elements, and shows each object's control in place.
namespace outlook {

struct HtmlObject {
    std::string id;
    std::string classid;  // as written: "CLSID:79D6B26B-..."
    std::string width;    // "100%", "320", or empty
    std::string height;

    // The class of a "CLSID:..." classid; nullopt for anything else.
    std::optional<com::CLSID> Clsid() const;
};

struct HtmlPage {
    std::string title;
    int topMargin = 0;
    int leftMargin = 0;
    std::vector<HtmlObject> objects;  // in page order
};

// Element and attribute names compare ignoring letter case; attribute values may be double
// quoted, single quoted or bare; comments are skipped. Never fails: what it cannot read it leaves
// out. At most kMaxObjects objects are taken.
inline constexpr std::size_t kMaxObjects = 64;
HtmlPage ParseHtmlPage(std::string_view text);

// A length of an OBJECT element against the room there is: "100%" is all of it, "50%" half,
// "320" or "320px" that many pixels (never more than the room); empty or unreadable: all of it.
int ObjectLength(std::string_view length, int room);

}  // namespace outlook
