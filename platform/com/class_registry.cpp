#include "platform/com/class_registry.h"

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win/registry.h"

namespace com {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

struct ActiveEntry {
    unsigned long cookie;
    std::string progid;  // lower case
    Ptr<IDispatch> object;
};

struct RunningObjects {
    std::mutex mutex;
    std::vector<ActiveEntry> entries;
    unsigned long nextCookie = 1;
};

RunningObjects& Running() {
    static RunningObjects running;
    return running;
}

// Libraries of in-process servers stay loaded for the life of the process, as objects they made
// may outlive any one caller.
struct LoadedLibraries {
    std::mutex mutex;
    std::map<std::string, void*> handles;
};

LoadedLibraries& Libraries() {
    static LoadedLibraries libraries;
    return libraries;
}

void RevokeCookie(unsigned long cookie) {
    Ptr<IDispatch> released;
    {
        auto& running = Running();
        std::lock_guard lock(running.mutex);
        auto it = std::find_if(running.entries.begin(), running.entries.end(),
                               [cookie](const ActiveEntry& e) { return e.cookie == cookie; });
        if (it == running.entries.end()) return;
        released = std::move(it->object);
        running.entries.erase(it);
    }
}

}  // namespace

ActiveObjectRegistration::ActiveObjectRegistration(ActiveObjectRegistration&& other) noexcept
    : cookie_(std::exchange(other.cookie_, 0)) {}

ActiveObjectRegistration& ActiveObjectRegistration::operator=(
    ActiveObjectRegistration&& other) noexcept {
    if (this != &other) {
        Revoke();
        cookie_ = std::exchange(other.cookie_, 0);
    }
    return *this;
}

ActiveObjectRegistration::~ActiveObjectRegistration() {
    Revoke();
}

void ActiveObjectRegistration::Revoke() {
    if (cookie_ != 0) RevokeCookie(std::exchange(cookie_, 0));
}

ActiveObjectRegistration RegisterActiveObject(std::string_view progid, Ptr<IDispatch> object) {
    auto& running = Running();
    std::lock_guard lock(running.mutex);
    unsigned long cookie = running.nextCookie++;
    running.entries.push_back(ActiveEntry{cookie, Lower(progid), std::move(object)});
    return ActiveObjectRegistration(cookie);
}

HRESULT GetActiveObject(std::string_view progid, Ptr<IDispatch>* object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    auto& running = Running();
    std::lock_guard lock(running.mutex);
    std::string key = Lower(progid);
    for (auto it = running.entries.rbegin(); it != running.entries.rend(); ++it) {
        if (it->progid == key && it->object) {
            *object = it->object;
            return S_OK;
        }
    }
    return MK_E_UNAVAILABLE;
}

HRESULT CLSIDFromProgID(std::string_view progid, CLSID* clsid) {
    if (clsid == nullptr) return E_POINTER;
    *clsid = GUID_NULL;
    if (progid.empty() || progid.find('\\') != std::string_view::npos) return CO_E_CLASSSTRING;
    auto key = win::RegKey::Open(win::HKEY_CLASSES_ROOT, std::string(progid) + "\\CLSID",
                                 win::KEY_QUERY_VALUE);
    if (!key) return CO_E_CLASSSTRING;
    auto text = key.value().QueryString("");
    if (!text) return CO_E_CLASSSTRING;
    auto parsed = ParseGuid(text.value());
    if (!parsed) return CO_E_CLASSSTRING;
    *clsid = *parsed;
    return S_OK;
}

HRESULT CoCreateInstance(const CLSID& clsid, const IID& riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    auto key =
        win::RegKey::Open(win::HKEY_CLASSES_ROOT,
                          "CLSID\\" + FormatGuid(clsid) + "\\InprocServer32", win::KEY_QUERY_VALUE);
    if (!key) return REGDB_E_CLASSNOTREG;
    auto path = key.value().QueryString("");
    if (!path || path.value().empty()) return REGDB_E_CLASSNOTREG;
    const std::string library = path.value();

    void* handle = nullptr;
    {
        auto& libraries = Libraries();
        std::lock_guard lock(libraries.mutex);
        auto found = libraries.handles.find(library);
        if (found != libraries.handles.end()) {
            handle = found->second;
        } else {
            handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) return CO_E_DLLNOTFOUND;
            libraries.handles.emplace(library, handle);
        }
    }
    auto entry = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    if (entry == nullptr) return CO_E_ERRORINDLL;

    void* raw = nullptr;
    HRESULT hr = entry(clsid, IClassFactory::iid, &raw);
    if (Failed(hr)) return hr;
    if (raw == nullptr) return E_UNEXPECTED;
    auto factory = Ptr<IClassFactory>::Adopt(static_cast<IClassFactory*>(raw));
    return factory->CreateInstance(nullptr, riid, object);
}

HRESULT CreateOleObject(std::string_view progid, Ptr<IDispatch>* object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    HRESULT hr = GetActiveObject(progid, object);
    if (Succeeded(hr)) return hr;
    if (Lower(progid) == "outlook.application") return MK_E_UNAVAILABLE;
    CLSID clsid;
    hr = CLSIDFromProgID(progid, &clsid);
    if (Failed(hr)) return hr;
    void* raw = nullptr;
    hr = CoCreateInstance(clsid, IDispatch::iid, &raw);
    if (Failed(hr)) return hr;
    *object = Ptr<IDispatch>::Adopt(static_cast<IDispatch*>(raw));
    return S_OK;
}

}  // namespace com
