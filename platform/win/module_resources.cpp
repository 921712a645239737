#include "platform/win/module_resources.h"

#include <dlfcn.h>
#include <link.h>

#include <map>
#include <mutex>
#include <system_error>

#include "platform/win/module_path.h"

namespace win {
namespace {

struct Registered {
    std::filesystem::path path;
    std::vector<ModuleResource> resources;
};

struct ResourceTable {
    std::mutex mutex;
    std::map<HINSTANCE, Registered> modules;
};

ResourceTable& Table() {
    static ResourceTable table;
    return table;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

ModuleResourceRegistration::ModuleResourceRegistration(const void* anchor,
                                                       std::vector<ModuleResource> resources)
    : module_(ModuleHandleOf(anchor)) {
    std::lock_guard lock(Table().mutex);
    auto& registered = Table().modules[module_];
    registered.path = ModulePathOf(anchor);
    for (auto& resource : resources)
        registered.resources.push_back(std::move(resource));
}

ModuleResourceRegistration::~ModuleResourceRegistration() {
    std::lock_guard lock(Table().mutex);
    Table().modules.erase(module_);
}

std::optional<std::string_view> FindModuleResource(HINSTANCE module, std::string_view type,
                                                   std::string_view name) {
    std::lock_guard lock(Table().mutex);
    auto it = Table().modules.find(module);
    if (it == Table().modules.end()) return std::nullopt;
    for (const auto& resource : it->second.resources) {
        if (SameText(resource.type, type) && SameText(resource.name, name)) return resource.data;
    }
    return std::nullopt;
}

HINSTANCE LoadModule(const std::filesystem::path& path, std::string* error) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (error != nullptr) {
            const char* text = dlerror();
            *error = text != nullptr ? text : "cannot load " + path.string();
        }
        return nullptr;
    }
    {
        std::lock_guard lock(Table().mutex);
        std::error_code ec;
        for (const auto& [module, registered] : Table().modules) {
            if (std::filesystem::equivalent(registered.path, path, ec)) return module;
        }
    }
    // A module without resources: its handle is the address its first segment was mapped at.
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return nullptr;
    return reinterpret_cast<HINSTANCE>(map->l_addr);
}

}  // namespace win
