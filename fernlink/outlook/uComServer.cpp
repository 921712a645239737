/*
 * Serves the plug-in's class factories to COM and registers or unregisters the library in two
 * halves. GetClassObject looks the requested CLSID up in a one-entry static table and asks the
 * factory it makes for the requested interface. RegisterServer runs the extension half first and
 * the COM half only after it succeeds; the COM half registers the type library before the
 * control's class. UnregisterServer follows the same order, and its COM half removes the class
 * before the type library.
 */
#include "fernlink/outlook/uComServer.h"

#include <functional>
#include <vector>

#include "fernlink/outlook/fAXMailboxHomePage.h"
#include "fernlink/outlook/uInstall.h"
#include "fernlink/resources/uResourceHtml.h"
#include "fernlink/resources/uTypeLibrary.h"
#include "platform/com/server_registration.h"
#include "platform/com/type_library.h"
#include "platform/win/module_resources.h"

namespace fernlink {
namespace {

constexpr std::string_view kProgId = "LumoraConnector.AXMailboxHomePage";

// Pairs a class identifier with the function that makes its factory; GetClassObject calls make
// anew on every matching request.
struct ClassFactoryEntry {
    com::CLSID clsid;
    std::function<com::Ptr<com::IClassFactory>()> make;
};

// The factories of the server, filled when the library is loaded, before any extension call.
const std::vector<ClassFactoryEntry>& ClassFactories() {
    static const std::vector<ClassFactoryEntry> factories = {
        {CLSID_AXMailboxHomePage, &MakeAXMailboxHomePageFactory},
    };
    return factories;
}
// Touching ClassFactories here builds the table during static initialisation; GetClassObject
// answers E_UNEXPECTED while this flag is false.
const bool kFactoriesReady = !ClassFactories().empty();

// The library's HTML resource, where a host that loads the library by path finds it.
const win::ModuleResourceRegistration kResources(
    reinterpret_cast<const void*>(&GetClassObject),
    {{std::string(win::RT_HTML), std::string(kFolderHomePageResource), FolderHomePageHtml()}});

}  // namespace

com::HRESULT GetClassObject(const com::CLSID& clsid, const com::IID& riid, void** object) {
    // Clears the caller's pointer first, so the early failures below leave it null.
    if (object == nullptr) return com::E_POINTER;
    *object = nullptr;
    if (!kFactoriesReady) return com::E_UNEXPECTED;
    for (const auto& entry : ClassFactories()) {
        if (entry.clsid == clsid) return entry.make()->QueryInterface(riid, object);
    }
    return com::CLASS_E_CLASSNOTAVAILABLE;
}

com::HRESULT RegisterComServer(const std::filesystem::path& module) {
    const auto& library = LumoraConnectorLibrary();
    // The type library goes first; if it fails, the class is never registered and that error is
    // returned.
    com::HRESULT hr = com::RegisterTypeLib(library, module, module.parent_path());
    if (com::Failed(hr)) return hr;
    com::ClassRegistration registration;
    registration.clsid = CLSID_AXMailboxHomePage;
    registration.progid = std::string(kProgId);
    registration.description = "AXMailboxHomePage Control";
    registration.server = module;
    registration.threadingModel = "Apartment";
    registration.control = true;
    registration.miscStatus = com::OLEMISC_SIMPLEFRAME | com::OLEMISC_ACTSLIKELABEL;
    // The module path followed by ",1" names the bitmap at index 1 of the module's resources.
    registration.toolboxBitmap = module.string() + ",1";
    registration.libid = library.libid;
    registration.libraryVersion = library.VersionText();
    return com::RegisterServerClass(registration);
}

com::HRESULT UnregisterComServer() {
    com::HRESULT hr = com::UnregisterServerClass(CLSID_AXMailboxHomePage, std::string(kProgId));
    const com::HRESULT library = com::UnRegisterTypeLib(LumoraConnectorLibrary());
    // Both removals always run; the class's error takes precedence, otherwise the type library's
    // result is returned.
    return com::Failed(hr) ? hr : library;
}

com::HRESULT RegisterServer() {
    const std::string module = GetModuleShortPath();
    // A failed extension registration stops here with E_FAIL, so the COM half is never registered
    // without it.
    if (!RegisterExtension(module)) return com::E_FAIL;
    return RegisterComServer(module);
}

com::HRESULT UnregisterServer() {
    if (!UnregisterExtension()) return com::S_FALSE;
    return UnregisterComServer();
}

}  // namespace fernlink
