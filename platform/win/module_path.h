#pragma once

#include <filesystem>

#include "platform/win/window_types.h"

namespace win {

// The absolute path of the program or shared library that contains `address` (a function or
// object of that module, e.g. reinterpret_cast<const void*>(&SomeFunction)), as GetModuleFileName
// gives it for the module's handle. Empty when no loaded module contains the address. Short (8.3)
// paths do not exist here: a short path is this path.
std::filesystem::path ModulePathOf(const void* address);

// The handle of the loaded module that contains `address` (its load address, as a module handle
// is on Windows); nullptr when no loaded module contains it. What an extension puts in
// PROPSHEETPAGE.hInstance and what dialog templates are looked up by.
HINSTANCE ModuleHandleOf(const void* address);

}  // namespace win
