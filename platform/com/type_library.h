#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"

// Type libraries. A library's description is data its module carries (the TYPELIB resource of a
// Windows DLL); registering it writes the keys automation clients look in: HKEY_CLASSES_ROOT
// "TypeLib\{libid}\<major>.<minor>" and "Interface\{iid}" for each interface.
namespace com {

namespace codes {
inline constexpr HRESULT TYPE_E_REGISTRYACCESS = Code(0x8002801Cu);
}  // namespace codes

struct EnumDescription {
    std::string name;
    GUID guid;
    std::vector<std::string> values;  // 0 upwards
};

// A property of a dispatch interface: `type` names an automation type ("VARIANT_BOOL", "long",
// "short", "BSTR", "OLE_COLOR", "IFontDisp*") or an enumeration of the library.
struct PropertyDescription {
    DISPID id = 0;
    std::string name;
    std::string type;
    bool readOnly = false;
    bool putByReference = false;  // also a "put by reference" (an object property)
};

struct ParameterDescription {
    std::string name;
    std::string type;
    bool byReference = false;
};

// A method; an event of a source interface is one too, without a result.
struct MethodDescription {
    DISPID id = 0;
    std::string name;
    std::vector<ParameterDescription> parameters;
};

struct InterfaceDescription {
    std::string name;
    IID iid;
    std::string helpString;
    bool dual = false;  // dual and OLE automation compatible; else a pure dispatch interface
    std::vector<PropertyDescription> properties;
    std::vector<MethodDescription> methods;

    const PropertyDescription* FindProperty(DISPID id) const;
    const MethodDescription* FindMethod(DISPID id) const;
};

struct CoClassDescription {
    std::string name;
    CLSID clsid;
    std::string helpString;
    bool creatable = true;
    bool control = false;
    std::string defaultInterface;
    std::string defaultSource;
};

struct TypeLibraryDescription {
    std::string name;
    std::string helpString;
    GUID libid;
    std::uint16_t major = 1;
    std::uint16_t minor = 0;
    std::uint32_t lcid = 0;
    std::vector<std::string> imports;
    std::vector<EnumDescription> enums;
    std::vector<InterfaceDescription> interfaces;
    std::vector<CoClassDescription> coclasses;

    const InterfaceDescription* FindInterface(std::string_view name) const;
    const EnumDescription* FindEnum(std::string_view name) const;
    // "<major>.<minor>" as the registry spells versions.
    std::string VersionText() const;
};

// Registers `library`, loaded from `file` (its module), with `helpDir` as help folder:
//   TypeLib\{libid}\<version>          default: help string; FLAGS "0"; HELPDIR
//   TypeLib\{libid}\<version>\<lcid>\win32   default: the file
//   Interface\{iid}                     default: the interface name; ProxyStubClsid and
//                                       ProxyStubClsid32: the automation marshaller;
//                                       TypeLib: {libid}, with "Version"
// TYPE_E_REGISTRYACCESS when a key cannot be written (a read-only HKEY_LOCAL_MACHINE).
[[nodiscard]] HRESULT RegisterTypeLib(const TypeLibraryDescription& library,
                                      const std::filesystem::path& file,
                                      const std::filesystem::path& helpDir);

// Removes what RegisterTypeLib wrote: the version key (the library key too once no version is
// left) and the interface keys that name this library. Keys already gone are no error.
[[nodiscard]] HRESULT UnRegisterTypeLib(const TypeLibraryDescription& library);

// The marshaller of dispatch and dual interfaces ({00020424-0000-0000-C000-000000000046}).
inline constexpr CLSID CLSID_PSOAInterface{
    0x00020424, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

}  // namespace com
