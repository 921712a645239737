#include "fernlink/resources/uResourceData.h"

#include <cstddef>

namespace fernlink {
namespace resource_data {
// Drawn at build time by images/make_images.py.
extern const std::uint8_t kVeskLogoIcon[];
extern const std::size_t kVeskLogoIconSize;
}  // namespace resource_data

std::span<const std::uint8_t> LoadResData(std::string_view name) {
    if (name == "VeskLogoIcon")
        return {resource_data::kVeskLogoIcon, resource_data::kVeskLogoIconSize};
    return {};
}

}  // namespace fernlink
