#include "platform/outlook/extensions/extension_library.h"

#include <dlfcn.h>

#include <array>
#include <charconv>

namespace outlook {

std::string ExportNameForEntry(std::string_view entry) {
    static constexpr std::array<std::string_view, 5> kOrdinals = {
        "InitExtensionLibrary", "DllUnregisterServer", "DllRegisterServer", "DllCanUnloadNow",
        "DllGetClassObject"};
    unsigned ordinal = 0;
    const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), ordinal);
    if (error != std::errc{} || end != entry.data() + entry.size()) return std::string(entry);
    if (ordinal < 1 || ordinal > kOrdinals.size()) return {};
    return std::string(kOrdinals[ordinal - 1]);
}

std::unique_ptr<ExtensionLibrary> ExtensionLibrary::Open(const std::string& path,
                                                         std::string_view entry,
                                                         std::string& error) {
    const std::string symbol = ExportNameForEntry(entry);
    if (symbol.empty()) {
        error = "no export has ordinal " + std::string(entry);
        return nullptr;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* message = dlerror();
        error = message != nullptr ? message : "cannot load " + path;
        return nullptr;
    }
    void* address = dlsym(handle, symbol.c_str());
    if (address == nullptr) {
        error = "no export " + symbol + " in " + path;
        dlclose(handle);
        return nullptr;
    }
    return std::unique_ptr<ExtensionLibrary>(
        new ExtensionLibrary(handle, reinterpret_cast<ExtensionEntryPoint>(address)));
}

ExtensionLibrary::~ExtensionLibrary() {
    dlclose(handle_);
}

com::Ptr<IExchExt> ExtensionLibrary::CreateExtension() const {
    return com::Ptr<IExchExt>::Adopt(entry_());
}

}  // namespace outlook
