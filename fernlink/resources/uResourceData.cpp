/*
 * Finds compiled-in icon files by name. Each resource is an extern byte array with its size,
 * declared by FL_RESOURCE. LoadResData matches the requested name against a fixed table and
 * returns a span over those bytes.
 */
#include "fernlink/resources/uResourceData.h"

#include <cstddef>

namespace fernlink {
namespace resource_data {
// Drawn at build time by images/make_images.py.
#define FL_RESOURCE(name)                \
    extern const std::uint8_t k##name[]; \
    extern const std::size_t k##name##Size;
// Each name gets one declaration pair here. A row added to the table below needs a matching line
// here.
FL_RESOURCE(VeskLogoIcon)
FL_RESOURCE(MailboxesIcon)
FL_RESOURCE(MailboxIcon)
FL_RESOURCE(FolderIcon)
FL_RESOURCE(SyncIcon)
FL_RESOURCE(HelpIcon)
#undef FL_RESOURCE
}  // namespace resource_data

std::span<const std::uint8_t> LoadResData(std::string_view name) {
    using namespace resource_data;
    const struct {
        std::string_view name;
        const std::uint8_t* data;
        std::size_t size;
    } resources[] = {
        {"VeskLogoIcon", kVeskLogoIcon, kVeskLogoIconSize},
        {"MailboxesIcon", kMailboxesIcon, kMailboxesIconSize},
        {"MailboxIcon", kMailboxIcon, kMailboxIconSize},
        {"FolderIcon", kFolderIcon, kFolderIconSize},
        {"SyncIcon", kSyncIcon, kSyncIconSize},
        {"HelpIcon", kHelpIcon, kHelpIconSize},
    };
    // The search is linear and case-sensitive, so "foldericon" finds nothing.
    for (const auto& resource : resources)
        if (resource.name == name) return {resource.data, resource.size};
    // An unknown name gives an empty span, so callers detect failure by a size of zero.
    return {};
}

}  // namespace fernlink
