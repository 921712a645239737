#include "fernlink/imap/uIMAPLibrary.h"

#include <dlfcn.h>

#include <memory>
#include <string>

#include "fernlink/diag/uDebugLog.h"
#include "platform/win/module_path.h"

namespace fernlink {
namespace {

struct TLoadedLibrary {
    void* Handle = nullptr;
    TIMAPLibrary Entries;
};

std::unique_ptr<TLoadedLibrary> g_library;

// Binds one entry; false (and the entry left null) when the library does not export it.
template <typename F>
bool Bind(void* handle, const char* name, F& entry, std::string& missing) {
    entry = reinterpret_cast<F>(dlsym(handle, name));
    if (entry == nullptr && missing.empty()) missing = name;
    return entry != nullptr;
}

bool BindAll(void* handle, TIMAPLibrary& lib, std::string& missing) {
    bool ok = true;
#define FL_BIND(name) ok = Bind(handle, #name, lib.name, missing) && ok
    FL_BIND(setup_mm_callbacks);
    FL_BIND(mail_parameters);
    FL_BIND(mail_open);
    FL_BIND(mail_close_full);
    FL_BIND(mail_ping);
    FL_BIND(mail_stream_nmsgs);
    FL_BIND(mail_stream_uid_validity);
    FL_BIND(mail_stream_mailbox);
    FL_BIND(mail_stream_local);
    FL_BIND(mail_rename);
    FL_BIND(mail_delete);
    FL_BIND(imap_getacl);
    FL_BIND(imap_myrights);
    FL_BIND(imap_setacl);
    FL_BIND(imap_deleteacl);
    FL_BIND(mail_flag);
    FL_BIND(mail_fetch_flags);
    FL_BIND(mail_elt);
    FL_BIND(mail_fetch_body);
    FL_BIND(mail_gc);
    FL_BIND(mail_append_put);
    FL_BIND(mail_stream_uidplus);
    FL_BIND(mail_gwinit);
    FL_BIND(mail_gwlist);
    FL_BIND(mail_gwcreate);
    FL_BIND(mail_gwuserlist);
    FL_BIND(mail_swaplet);
    FL_BIND(mail_swaplet_signature);
#undef FL_BIND
    return ok;
}

}  // namespace

std::filesystem::path PluginDirectory() {
    const std::filesystem::path module =
        win::ModulePathOf(reinterpret_cast<const void*>(&PluginDirectory));
    return module.empty() ? module : module.parent_path();
}

bool LoadIMAPLibrary(const std::filesystem::path& directory) {
    UnloadIMAPLibrary();
    // A relative or empty directory would let the loader search for the file: never.
    if (directory.empty() || !directory.is_absolute()) {
        LogMessage("IMAP library not loaded: no plug-in directory");
        return false;
    }
    const std::filesystem::path file = directory / kIMAPLibraryFileName;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        LogMessage("IMAP library not loaded: " + std::string(why != nullptr ? why : file.string()));
        return false;
    }
    auto loaded = std::make_unique<TLoadedLibrary>();
    loaded->Handle = handle;
    std::string missing;
    if (!BindAll(handle, loaded->Entries, missing)) {
        LogMessage("IMAP library not loaded: " + file.string() + " has no entry " + missing);
        dlclose(handle);
        return false;
    }
    g_library = std::move(loaded);
    return true;
}

void UnloadIMAPLibrary() {
    if (!g_library) return;
    void* handle = g_library->Handle;
    g_library.reset();
    dlclose(handle);
}

const TIMAPLibrary* IMAPLibrary() {
    return g_library ? &g_library->Entries : nullptr;
}

}  // namespace fernlink
