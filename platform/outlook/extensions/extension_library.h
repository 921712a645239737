#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/outlook/extensions/iexchext.h"

namespace outlook {

// Entry points named by export ordinal, as registrations name them ("1"). Shared libraries have
// no ordinals, so an ordinal stands for a fixed export name: 1 InitExtensionLibrary,
// 2 DllUnregisterServer, 3 DllRegisterServer, 4 DllCanUnloadNow, 5 DllGetClassObject. An entry
// that is not a number is the export's name itself. Empty for an unknown ordinal.
std::string ExportNameForEntry(std::string_view entry);

// A loaded extension library and its entry point. The library stays mapped for the rest of the
// process (hooks and window procedures it installed may outlive its objects), so unloading only
// drops the reference.
class ExtensionLibrary {
public:
    // Opens the library at `path` and finds `entry`. On failure `error` says why (the loader's
    // message, or the missing export).
    static std::unique_ptr<ExtensionLibrary> Open(const std::string& path, std::string_view entry,
                                                  std::string& error);
    ~ExtensionLibrary();
    ExtensionLibrary(const ExtensionLibrary&) = delete;
    ExtensionLibrary& operator=(const ExtensionLibrary&) = delete;

    // Calls the entry point: a new reference to an extension object, empty when it gave none.
    com::Ptr<IExchExt> CreateExtension() const;

private:
    ExtensionLibrary(void* handle, ExtensionEntryPoint entry) : handle_(handle), entry_(entry) {}

    void* handle_;
    ExtensionEntryPoint entry_;
};

}  // namespace outlook
