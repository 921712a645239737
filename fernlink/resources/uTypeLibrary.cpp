/*
 * Builds the description of the COM type library once and hands out that single copy: four
 * enumerations, a dual dispatch interface listing the control's properties, an events interface
 * and one creatable control class tying the two together. MakeLibrary fills every part in turn,
 * and LumoraConnectorLibrary keeps the result in a function-local static, so the first call builds
 * it and every later call returns the same object.
 */
#include "fernlink/resources/uTypeLibrary.h"

namespace fernlink {
namespace {

com::TypeLibraryDescription MakeLibrary() {
    com::TypeLibraryDescription library;
    library.name = "LumoraConnector";
    library.helpString = "Lumora Connector Library";
    library.libid = LIBID_LumoraConnector;
    library.major = 1;
    library.minor = 0;
    // 0x409 is the Windows locale identifier of US English.
    library.lcid = 0x409;
    library.imports = {"stdole2"};
    // Each enumeration's GUID is parsed from text and the result is dereferenced without a check,
    // so every literal here must be a well-formed GUID.
    library.enums = {
        {"TxActiveFormBorderStyle",
         *com::ParseGuid("{44F7F7CD-9AD8-484E-A7AB-D1F46A571B2D}"),
         {"afbNone", "afbSingle", "afbSunken", "afbRaised"}},
        {"TxPrintScale",
         *com::ParseGuid("{878FAAC9-45DE-4FE5-8F23-6A4AEE08F3EF}"),
         {"poNone", "poProportional", "poPrintToFit"}},
        {"TxMouseButton",
         *com::ParseGuid("{F2AD8DBE-B82B-417D-9B16-C5E4C2F649BB}"),
         {"mbLeft", "mbRight", "mbMiddle"}},
        {"TxHelpType",
         *com::ParseGuid("{804AD858-44C3-4FF3-852E-01073D52D287}"),
         {"htKeyword", "htContext"}},
    };

    com::InterfaceDescription control;
    control.name = "IAXMailboxHomePage";
    control.iid = IID_IAXMailboxHomePage;
    control.helpString = "Dispatch interface for AXMailboxHomePage Control";
    control.dual = true;
    // Standard negative DISPIDs sit among the numbered ones 1 to 17; within one interface every
    // DISPID must be distinct.
    control.properties = {
        {1, "Visible", "VARIANT_BOOL"},
        {2, "AutoScroll", "VARIANT_BOOL"},
        {3, "AutoSize", "VARIANT_BOOL"},
        {4, "AxBorderStyle", "TxActiveFormBorderStyle"},
        {DISPID_CAPTION, "Caption", "BSTR"},
        {DISPID_BACKCOLOR, "Color", "OLE_COLOR"},
        {DISPID_FONT, "Font", "IFontDisp*", false, true},
        {5, "KeyPreview", "VARIANT_BOOL"},
        {6, "PixelsPerInch", "long"},
        {7, "PrintScale", "TxPrintScale"},
        {8, "Scaled", "VARIANT_BOOL"},
        {9, "Active", "VARIANT_BOOL", true},
        {10, "DropTarget", "VARIANT_BOOL"},
        {11, "HelpFile", "BSTR"},
        {12, "DoubleBuffered", "VARIANT_BOOL"},
        {13, "AlignDisabled", "VARIANT_BOOL", true},
        {14, "VisibleDockClientCount", "long", true},
        {DISPID_ENABLED, "Enabled", "VARIANT_BOOL"},
        {15, "Cursor", "short"},
        {16, "HelpType", "TxHelpType"},
        {17, "HelpKeyword", "BSTR"},
    };

    com::InterfaceDescription events;
    events.name = "IAXMailboxHomePageEvents";
    events.iid = DIID_IAXMailboxHomePageEvents;
    events.helpString = "Events interface for AXMailboxHomePage Control";
    // The DISPIDs come from the header and are not contiguous (1, 2, 3, 5, 6, 7, 11, 16); only
    // OnKeyPress takes a parameter, the short Key.
    events.methods = {
        {DISPID_OnActivate, "OnActivate", {}},
        {DISPID_OnClick, "OnClick", {}},
        {DISPID_OnCreate, "OnCreate", {}},
        {DISPID_OnDblClick, "OnDblClick", {}},
        {DISPID_OnDestroy, "OnDestroy", {}},
        {DISPID_OnDeactivate, "OnDeactivate", {}},
        {DISPID_OnKeyPress, "OnKeyPress", {{"Key", "short", true}}},
        {DISPID_OnPaint, "OnPaint", {}},
    };
    // After these moves, control and events are moved-from and are not touched again.
    library.interfaces = {std::move(control), std::move(events)};

    com::CoClassDescription coclass;
    coclass.name = "AXMailboxHomePage";
    coclass.clsid = CLSID_AXMailboxHomePage;
    coclass.helpString = "AXMailboxHomePage Control";
    coclass.creatable = true;
    coclass.control = true;
    // The default interface and default source are given by name, so they must match control.name
    // and events.name exactly, or the class points at no interface.
    coclass.defaultInterface = "IAXMailboxHomePage";
    coclass.defaultSource = "IAXMailboxHomePageEvents";
    library.coclasses = {std::move(coclass)};
    return library;
}

}  // namespace

const com::TypeLibraryDescription& LumoraConnectorLibrary() {
    // A function-local static is initialised once, even when the first calls come from several
    // threads at the same time.
    static const com::TypeLibraryDescription library = MakeLibrary();
    return library;
}

}  // namespace fernlink
