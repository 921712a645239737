#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

// The registration of an in-process server's class under HKEY_CLASSES_ROOT, where
// CoCreateInstance and CLSIDFromProgID look (class_registry.h).
namespace com {

namespace codes {
inline constexpr HRESULT SELFREG_E_TYPELIB = Code(0x80040200u);
inline constexpr HRESULT SELFREG_E_CLASS = Code(0x80040201u);
}  // namespace codes

// OLEMISC flags a control announces.
inline constexpr std::uint32_t OLEMISC_ACTSLIKELABEL = 0x00002000;
inline constexpr std::uint32_t OLEMISC_SIMPLEFRAME = 0x00010000;

struct ClassRegistration {
    CLSID clsid;
    std::string progid;       // "Library.Class"
    std::string description;  // the class key's default value
    std::filesystem::path server;
    std::string threadingModel = "Apartment";
    bool control = false;
    std::uint32_t miscStatus = 0;  // for the content aspect
    std::string toolboxBitmap;     // "<module>,<resource id>"; empty: none
    GUID libid = GUID_NULL;        // the type library describing the class; GUID_NULL: none
    std::string libraryVersion;    // "1.0"
};

// Writes
//   CLSID\{clsid}           default: description
//     InprocServer32        default: server; ThreadingModel
//     ProgID                default: progid
//     Control, MiscStatus ("0"), MiscStatus\1 (miscStatus in decimal)     for a control
//     ToolboxBitmap32, TypeLib, Version                                     when given
//   <progid>                default: description
//     CLSID                 default: {clsid}
// SELFREG_E_CLASS when a key cannot be written.
[[nodiscard]] HRESULT RegisterServerClass(const ClassRegistration& registration);

// Deletes both keys with everything below them; keys already gone are no error. The ProgID key
// goes only while it still names this class.
[[nodiscard]] HRESULT UnregisterServerClass(const CLSID& clsid, const std::string& progid);

}  // namespace com
