#include "platform/win/module_path.h"

#include <dlfcn.h>
#include <link.h>

#include <system_error>

namespace win {

std::filesystem::path ModulePathOf(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return {};
    std::filesystem::path path;
    if (map != nullptr && (map->l_name == nullptr || map->l_name[0] == '\0')) {
        // The main program: the loader knows it only by the name it was started with.
        path = "/proc/self/exe";
    } else if (info.dli_fname != nullptr) {
        path = info.dli_fname;
    } else {
        return {};
    }
    std::error_code error;
    auto resolved = std::filesystem::canonical(path, error);
    return error ? std::filesystem::absolute(path, error) : resolved;
}

HINSTANCE ModuleHandleOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0) return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}

}  // namespace win
