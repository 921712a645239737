// The exports of libfernlink.so and its load and unload hooks. Only the five entry points leave
// the library (fernlink.map); the host finds them by name, an ordinal standing for each.

#include <memory>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uIMAPPluginUpdate.h"
#include "fernlink/imap/uIMAPSession.h"
#include "fernlink/outlook/uComServer.h"
#include "fernlink/outlook/uExtension.h"
#include "fernlink/scheduler/uSynchronize.h"
#include "platform/com/class_registry.h"

namespace {

// Runs the sync thread's calls on the loading thread, the client's user-interface thread, for as
// long as the library is loaded.
std::unique_ptr<fernlink::TSynchronizeHook> synchronizeHook;

}  // namespace

// The work of the load and unload hooks (uExtensionLoadHooks.cpp). Nothing may escape a hook; an
// IMAP library that cannot be bound leaves every connection failing, as documented.
extern "C" void FernlinkLoad() {
    try {
        fernlink::StartLog();  // first, so that the IMAP session's start can be logged
        fernlink::InitializeIMAP();
        synchronizeHook = std::make_unique<fernlink::TSynchronizeHook>();
        fernlink::InstallPluginUpdate();
    } catch (...) {
    }
}

extern "C" void FernlinkUnload() {
    try {
        fernlink::RemovePluginUpdate();
        synchronizeHook.reset();
        fernlink::FinalizeIMAP();
        fernlink::EndLog();
    } catch (...) {
    }
}

extern "C" {

// Ordinal 1: the one extension object, with one more reference for the caller.
__attribute__((visibility("default"))) outlook::IExchExt* InitExtensionLibrary() {
    try {
        return fernlink::InitExtensionLibrary();
    } catch (...) {
        return nullptr;
    }
}

// Ordinal 2.
__attribute__((visibility("default"))) com::HRESULT DllUnregisterServer() {
    try {
        return fernlink::UnregisterServer();
    } catch (...) {
        return com::E_FAIL;
    }
}

// Ordinal 3.
__attribute__((visibility("default"))) com::HRESULT DllRegisterServer() {
    try {
        return fernlink::RegisterServer();
    } catch (...) {
        return com::E_FAIL;
    }
}

// Ordinal 4: S_FALSE keeps the library loaded; hooks and objects of the plug-in may outlive
// every reference the host counts.
__attribute__((visibility("default"))) com::HRESULT DllCanUnloadNow() {
    return com::S_FALSE;
}

// Ordinal 5.
__attribute__((visibility("default"))) com::HRESULT DllGetClassObject(const com::CLSID& clsid,
                                                                      const com::IID& riid,
                                                                      void** object) {
    try {
        return fernlink::GetClassObject(clsid, riid, object);
    } catch (...) {
        if (object != nullptr) *object = nullptr;
        return com::E_UNEXPECTED;
    }
}

}  // extern "C"
