/*
 * Turns the Outlook bar pane's folder shortcuts into tab-separated text and back again.
 * OutlookBarText walks the three fixed groups in order and writes one line per shortcut whose
 * target is a folder, with both ids and the icon bytes as hex. RestoreOutlookBar reads such lines,
 * reopens each folder through the model context and adds a shortcut to the named group. Names pass
 * through Clean so that Split on restore finds exactly five fields.
 */
#include "platform/outlook/host/outlook_bar_file.h"

#include <sstream>
#include <vector>

#include "platform/outlook/object_model/folder.h"
#include "platform/outlook/object_model/hex_ids.h"

namespace outlook {
namespace {

// Only these groups are written, in this order; a group the pane does not have is skipped.
const char* const kGroups[] = {"Outlook Shortcuts", "My Shortcuts", "Other Shortcuts"};

// Empty fields are kept: a line ending in a tab gives an empty last field, which is how a shortcut
// without an icon comes back as five fields.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        auto tab = line.find('\t', start);
        // With npos as the length, substr takes the rest of the line.
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

// Names keep no tabs or line breaks, so that a line stays a line.
std::string Clean(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

}  // namespace

std::string OutlookBarText(const OutlookBarPane& pane) {
    std::string text;
    for (const char* group : kGroups) {
        auto shortcuts = pane.GroupShortcuts(group);
        if (!shortcuts) continue;
        for (const auto& shortcut : shortcuts->Items()) {
            // Shortcuts to anything but a folder are left out, since restore can only reopen
            // folders.
            auto* folder = dynamic_cast<FolderObject*>(shortcut->Target().get());
            if (!folder) continue;
            const auto& icon = shortcut->Icon();
            text += std::string(group) + "\t" + Clean(shortcut->Name()) + "\t" +
                    BinToHex(folder->StoreId()) + "\t" + BinToHex(folder->EntryId()) + "\t" +
                    (icon ? BinToHex(mapi::Binary(icon->begin(), icon->end())) : "") + "\n";
        }
    }
    return text;
}

int RestoreOutlookBar(OutlookBarPane& pane, const ModelContextPtr& context,
                      const std::string& text) {
    int added = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        auto fields = Split(line);
        // Blank lines and lines with any other field count are skipped without a word.
        if (fields.size() != 5) continue;
        auto shortcuts = pane.GroupShortcuts(fields[0]);
        auto store = HexToBin(fields[2]);
        auto entry = HexToBin(fields[3]);
        auto icon = HexToBin(fields[4]);
        // A group the pane lacks or any hex field that does not decode drops only this line.
        if (!shortcuts || !store || !entry || !icon) continue;
        com::Ptr<FolderObject> folder;
        if (com::Failed(FolderObject::Open(context, *entry, &*store, folder))) continue;
        auto shortcut = shortcuts->Add(com::Ptr<com::IDispatch>(folder), fields[1], 0);
        if (!shortcut) continue;
        // An empty icon column leaves the shortcut with its default icon.
        if (!icon->empty()) shortcut->RestoreIcon(std::string(icon->begin(), icon->end()));
        ++added;
    }
    return added;
}

}  // namespace outlook
