#include "platform/com/type_library.h"

#include <cstdio>

#include "platform/win/registry.h"

namespace com {
namespace {

bool SetString(const win::RegKey& key, std::string_view name, std::string_view value) {
    return key.SetString(name, value) == win::ERROR_SUCCESS;
}

// Creates HKEY_CLASSES_ROOT\path and sets its default value (and, when given, one named value).
bool WriteKey(const std::string& path, std::string_view value, std::string_view name = {},
              std::string_view named = {}) {
    auto key = win::RegKey::Create(win::HKEY_CLASSES_ROOT, path, win::KEY_WRITE);
    if (!key) return false;
    if (!SetString(key.value(), "", value)) return false;
    return name.empty() || SetString(key.value(), name, named);
}

bool Gone(win::LSTATUS status) {
    return status == win::ERROR_SUCCESS || status == win::ERROR_FILE_NOT_FOUND;
}

}  // namespace

const PropertyDescription* InterfaceDescription::FindProperty(DISPID id) const {
    for (const auto& property : properties) {
        if (property.id == id) return &property;
    }
    return nullptr;
}

const MethodDescription* InterfaceDescription::FindMethod(DISPID id) const {
    for (const auto& method : methods) {
        if (method.id == id) return &method;
    }
    return nullptr;
}

const InterfaceDescription* TypeLibraryDescription::FindInterface(std::string_view name) const {
    for (const auto& item : interfaces) {
        if (item.name == name) return &item;
    }
    return nullptr;
}

const EnumDescription* TypeLibraryDescription::FindEnum(std::string_view name) const {
    for (const auto& item : enums) {
        if (item.name == name) return &item;
    }
    return nullptr;
}

std::string TypeLibraryDescription::VersionText() const {
    return std::to_string(major) + "." + std::to_string(minor);
}

HRESULT RegisterTypeLib(const TypeLibraryDescription& library, const std::filesystem::path& file,
                        const std::filesystem::path& helpDir) {
    const std::string libid = FormatGuid(library.libid);
    const std::string versionKey = "TypeLib\\" + libid + "\\" + library.VersionText();
    char lcid[16];
    std::snprintf(lcid, sizeof lcid, "%x", static_cast<unsigned>(library.lcid));
    bool ok =
        WriteKey(versionKey, library.helpString.empty() ? library.name : library.helpString) &&
        WriteKey(versionKey + "\\FLAGS", "0") &&
        WriteKey(versionKey + "\\HELPDIR", helpDir.string()) &&
        WriteKey(versionKey + "\\" + lcid + "\\win32", file.string());
    for (const auto& item : library.interfaces) {
        if (!ok) break;
        const std::string key = "Interface\\" + FormatGuid(item.iid);
        ok = WriteKey(key, item.name) &&
             WriteKey(key + "\\ProxyStubClsid", FormatGuid(CLSID_PSOAInterface)) &&
             WriteKey(key + "\\ProxyStubClsid32", FormatGuid(CLSID_PSOAInterface)) &&
             WriteKey(key + "\\TypeLib", libid, "Version", library.VersionText());
    }
    return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT UnRegisterTypeLib(const TypeLibraryDescription& library) {
    auto classes = win::RegKey::Open(win::HKEY_CLASSES_ROOT, "", win::KEY_ALL_ACCESS);
    if (!classes) return TYPE_E_REGISTRYACCESS;
    const auto& root = classes.value();
    const std::string libid = FormatGuid(library.libid);
    bool ok = true;
    for (const auto& item : library.interfaces) {
        const std::string key = "Interface\\" + FormatGuid(item.iid);
        // Only an interface this library registered: another library may own the key now.
        auto typeLib =
            win::RegKey::Open(win::HKEY_CLASSES_ROOT, key + "\\TypeLib", win::KEY_QUERY_VALUE);
        if (!typeLib) continue;
        auto owner = typeLib.value().QueryString("");
        if (owner && ParseGuid(owner.value()) == library.libid) {
            ok = Gone(root.DeleteSubTree(key)) && ok;
        }
    }
    ok = Gone(root.DeleteSubTree("TypeLib\\" + libid + "\\" + library.VersionText())) && ok;
    auto libraryKey =
        win::RegKey::Open(win::HKEY_CLASSES_ROOT, "TypeLib\\" + libid, win::KEY_ENUMERATE_SUB_KEYS);
    if (libraryKey && !libraryKey.value().EnumKey(0)) {
        ok = Gone(root.DeleteSubKey("TypeLib\\" + libid)) && ok;
    }
    return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

}  // namespace com
