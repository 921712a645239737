#pragma once

#include <filesystem>

#include "platform/com/class_registry.h"

// The plug-in as an in-process COM server: the class factories it serves, and the registration
// that pairs the extension half (uInstall) with the COM half (the type library and the home page
// control's class).
namespace fernlink {

// What DllGetClassObject answers: the factory of `clsid` as `riid`, CLASS_E_CLASSNOTAVAILABLE
// for a class the plug-in does not serve.
[[nodiscard]] com::HRESULT GetClassObject(const com::CLSID& clsid, const com::IID& riid,
                                          void** object);

// The type library and the control's class, served by the library at `module`.
[[nodiscard]] com::HRESULT RegisterComServer(const std::filesystem::path& module);
[[nodiscard]] com::HRESULT UnregisterComServer();

// DllRegisterServer: the extension half, then, when it succeeded, the COM half and its result;
// E_FAIL otherwise.
[[nodiscard]] com::HRESULT RegisterServer();
// DllUnregisterServer: the extension half, then, when it succeeded, the COM half and its result;
// S_FALSE otherwise.
[[nodiscard]] com::HRESULT UnregisterServer();

}  // namespace fernlink
