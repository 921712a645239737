/*
 * Classifies Outlook folders by reading PR_CONTAINER_CLASS and comparing it with known class
 * names, ignoring ASCII letter case. A class that cannot be read counts as a mail folder but as
 * neither a calendar nor a task folder.
 */
#include "fernlink/sync/uSyncFolderClass.h"

#include <optional>
#include <string>

#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"

namespace fernlink {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded, with +32 turning 'N' into 'n'; every other byte is compared as
        // it is.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::optional<std::string> ContainerClass(mapi::IMAPIFolder* folder) {
    if (folder == nullptr) return std::nullopt;
    mapi::PropValue value;
    // Any read failure, including a missing property, gives nothing, as does a value that is not a
    // string.
    if (mapi::HrGetOneProp(folder, mapi::PR_CONTAINER_CLASS, value) != mapi::S_OK) {
        return std::nullopt;
    }
    const auto* text = value.As<std::string>();
    if (text == nullptr) return std::nullopt;
    return *text;
}

}  // namespace

// An empty class counts as mail.
bool IsMailFolderClass(std::string_view folderClass) {
    return folderClass.empty() || EqualsIgnoringCase(folderClass, "IPF.Note") ||
           EqualsIgnoringCase(folderClass, "IPF.Imap");
}

bool IsMailFolder(mapi::IMAPIFolder* folder) {
    auto folderClass = ContainerClass(folder);
    return !folderClass || IsMailFolderClass(*folderClass);
}

bool IsCalendarFolder(mapi::IMAPIFolder* folder) {
    auto folderClass = ContainerClass(folder);
    return folderClass && EqualsIgnoringCase(*folderClass, "IPF.Appointment");
}

bool IsTaskFolder(mapi::IMAPIFolder* folder) {
    auto folderClass = ContainerClass(folder);
    return folderClass && EqualsIgnoringCase(*folderClass, "IPF.Task");
}

}  // namespace fernlink
