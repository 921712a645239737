#include "platform/com/server_registration.h"

#include "platform/win/registry.h"

namespace com {
namespace {

bool WriteKey(const std::string& path, std::string_view value, std::string_view name = {},
              std::string_view named = {}) {
    auto key = win::RegKey::Create(win::HKEY_CLASSES_ROOT, path, win::KEY_WRITE);
    if (!key) return false;
    if (key.value().SetString("", value) != win::ERROR_SUCCESS) return false;
    return name.empty() || key.value().SetString(name, named) == win::ERROR_SUCCESS;
}

bool Gone(win::LSTATUS status) {
    return status == win::ERROR_SUCCESS || status == win::ERROR_FILE_NOT_FOUND;
}

}  // namespace

HRESULT RegisterServerClass(const ClassRegistration& registration) {
    const std::string clsid = FormatGuid(registration.clsid);
    const std::string key = "CLSID\\" + clsid;
    bool ok = WriteKey(key, registration.description) &&
              WriteKey(key + "\\InprocServer32", registration.server.string(), "ThreadingModel",
                       registration.threadingModel) &&
              WriteKey(key + "\\ProgID", registration.progid) &&
              WriteKey(registration.progid, registration.description) &&
              WriteKey(registration.progid + "\\CLSID", clsid);
    if (ok && registration.control) {
        ok = WriteKey(key + "\\Control", "") && WriteKey(key + "\\MiscStatus", "0") &&
             WriteKey(key + "\\MiscStatus\\1", std::to_string(registration.miscStatus));
    }
    if (ok && !registration.toolboxBitmap.empty()) {
        ok = WriteKey(key + "\\ToolboxBitmap32", registration.toolboxBitmap);
    }
    if (ok && registration.libid != GUID_NULL) {
        ok = WriteKey(key + "\\TypeLib", FormatGuid(registration.libid)) &&
             WriteKey(key + "\\Version", registration.libraryVersion);
    }
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterServerClass(const CLSID& clsid, const std::string& progid) {
    auto classes = win::RegKey::Open(win::HKEY_CLASSES_ROOT, "", win::KEY_ALL_ACCESS);
    if (!classes) return SELFREG_E_CLASS;
    bool ok = Gone(classes.value().DeleteSubTree("CLSID\\" + FormatGuid(clsid)));
    if (!progid.empty()) {
        auto named =
            win::RegKey::Open(win::HKEY_CLASSES_ROOT, progid + "\\CLSID", win::KEY_QUERY_VALUE);
        if (named) {
            auto text = named.value().QueryString("");
            if (text && ParseGuid(text.value()) == clsid) {
                ok = Gone(classes.value().DeleteSubTree(progid)) && ok;
            }
        }
    }
    return ok ? S_OK : SELFREG_E_CLASS;
}

}  // namespace com
