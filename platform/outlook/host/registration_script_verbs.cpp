// Verbs for what an installer and a user do around a plug-in: registering a library as regsvr32
// does, and giving a folder a home page.
#include <dlfcn.h>

#include <cstdio>

#include "platform/com/hresult.h"
#include "platform/outlook/host/folder_home_page.h"
#include "platform/outlook/host/script.h"

namespace outlook {
namespace {

using Args = std::span<const std::string>;

std::string Hex(com::HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// regsvr [/u] LIBRARY: loads the library and calls its DllRegisterServer (DllUnregisterServer).
HostStatus Regsvr(ScriptContext& c, Args a) {
    const bool unregister = a.size() == 2;
    if (unregister && a[0] != "/u") return HostStatus::Fail("usage: regsvr [/u] LIBRARY");
    const std::string& library = a.back();
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    // Kept loaded: what it registered may be served from it in this process.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        return HostStatus::Fail("cannot load " + library + ": " + (why ? why : "unknown error"));
    }
    using Entry = com::HRESULT (*)();
    auto call = reinterpret_cast<Entry>(dlsym(handle, entry));
    if (call == nullptr) {
        return HostStatus::Fail(library + " has no entry point " + entry);
    }
    const com::HRESULT hr = call();
    if (com::Failed(hr)) {
        return HostStatus::Fail(std::string(entry) + " in " + library + " failed with error " +
                                Hex(hr));
    }
    c.out << entry << " in " << library << " succeeded";
    if (hr != com::S_OK) c.out << " (" << Hex(hr) << ")";
    c.out << ".\n";
    return HostStatus::Ok();
}

// homepage FOLDER [URL|off]: shows, sets or takes away the folder's home page.
HostStatus HomePage(ScriptContext& c, Args a) {
    const std::string& path = a[0];
    const auto store = path.substr(0, path.find('/'));
    std::vector<FolderInfo> folders;
    if (auto status = c.host.ListFolders(store, folders); !status.ok()) return status;
    mapi::Binary id;
    for (const auto& folder : folders) {
        if (folder.path.size() == path.size() &&
            std::equal(path.begin(), path.end(), folder.path.begin(), [](char x, char y) {
                return std::tolower(static_cast<unsigned char>(x)) ==
                       std::tolower(static_cast<unsigned char>(y));
            })) {
            id = folder.entryId;
        }
    }
    if (id.empty()) return HostStatus::Fail("no folder " + path);
    if (a.size() == 1) {
        c.out << path << ": " << FolderHomePageUrl(id) << "\n";
        return HostStatus::Ok();
    }
    return SetFolderHomePageUrl(id, a[1] == "off" ? std::string() : a[1]);
}

constexpr ScriptVerb kVerbs[] = {
    {"regsvr", 1, 2, "regsvr [/u] LIBRARY", Regsvr},
    {"homepage", 1, 2, "homepage FOLDER [URL|off]", HomePage},
};

}  // namespace

std::span<const ScriptVerb> RegistrationScriptVerbs() {
    return kVerbs;
}

}  // namespace outlook
