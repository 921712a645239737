#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/window_types.h"

// Typed data resources of a module (an HTML page, a type library): what FindResource and
// LoadResource give on Windows. A library registers its resources once, from a static object,
// under its own module handle; a host that loads the library by path finds them here.
// Types and names are text: a numbered type or name is written "#23"; they compare ignoring
// ASCII letter case, as resource names do.
namespace win {

inline constexpr std::string_view RT_HTML = "#23";

struct ModuleResource {
    std::string type;
    std::string name;
    std::string_view data;  // static data of the module
};

// Registers the resources of the module that contains `anchor` for as long as the object lives.
class ModuleResourceRegistration {
public:
    ModuleResourceRegistration(const void* anchor, std::vector<ModuleResource> resources);
    ~ModuleResourceRegistration();
    ModuleResourceRegistration(const ModuleResourceRegistration&) = delete;
    ModuleResourceRegistration& operator=(const ModuleResourceRegistration&) = delete;

private:
    HINSTANCE module_;
};

// The data of resource `name` of `type` in `module`; nullopt when it has none.
std::optional<std::string_view> FindModuleResource(HINSTANCE module, std::string_view type,
                                                   std::string_view name);

// The module loaded from `path`, loading it when needed (it stays loaded for the process, as the
// objects it hands out may outlive any caller). nullptr when it does not load; `error` (optional)
// says why.
HINSTANCE LoadModule(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace win
