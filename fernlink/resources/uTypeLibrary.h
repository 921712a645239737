#pragma once

#include "platform/com/type_library.h"

// The type library of the plug-in's COM server (the TYPELIB resource 1 of the Windows DLL): the
// home page control's class, its dual interface with the form's properties, its events and the
// enumerations they use.
namespace fernlink {

inline constexpr com::GUID LIBID_LumoraConnector{
    0xE47D1F17, 0xBB97, 0x4BFF, {0x9B, 0x17, 0x16, 0x67, 0x4E, 0x34, 0x59, 0x37}};
inline constexpr com::CLSID CLSID_AXMailboxHomePage{
    0x79D6B26B, 0xB81B, 0x4B1B, {0x9B, 0x6F, 0x93, 0xFA, 0x81, 0x18, 0x92, 0x25}};
inline constexpr com::IID IID_IAXMailboxHomePage{
    0xFEE5BB7F, 0x458B, 0x446D, {0xB9, 0x37, 0x46, 0xEB, 0xF9, 0x70, 0x03, 0xCC}};
inline constexpr com::IID DIID_IAXMailboxHomePageEvents{
    0x40AE0D48, 0x2E6F, 0x4034, {0xAA, 0x55, 0xC1, 0xAD, 0x3C, 0x18, 0xB2, 0x4D}};

// Standard DISPIDs of the interface.
inline constexpr com::DISPID DISPID_BACKCOLOR = -501;
inline constexpr com::DISPID DISPID_FONT = -512;
inline constexpr com::DISPID DISPID_ENABLED = -514;
inline constexpr com::DISPID DISPID_CAPTION = -517;

// Events of IAXMailboxHomePageEvents.
inline constexpr com::DISPID DISPID_OnActivate = 1;
inline constexpr com::DISPID DISPID_OnClick = 2;
inline constexpr com::DISPID DISPID_OnCreate = 3;
inline constexpr com::DISPID DISPID_OnDblClick = 5;
inline constexpr com::DISPID DISPID_OnDestroy = 6;
inline constexpr com::DISPID DISPID_OnDeactivate = 7;
inline constexpr com::DISPID DISPID_OnKeyPress = 11;
inline constexpr com::DISPID DISPID_OnPaint = 16;

// "LumoraConnector", version 1.0, locale 0x409.
const com::TypeLibraryDescription& LumoraConnectorLibrary();

}  // namespace fernlink
