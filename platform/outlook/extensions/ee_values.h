#pragma once

#include "platform/com/hresult.h"

// The numbers of the Exchange client extension interfaces, with their public values.
namespace outlook {

using com::ULONG;

// Extension contexts: what IExchExt::Install is told, and the positions (from 1) of the context
// map of a registration.
inline constexpr ULONG EECONTEXT_SESSION = 1;
inline constexpr ULONG EECONTEXT_VIEWER = 2;
inline constexpr ULONG EECONTEXT_REMOTEVIEWER = 3;
inline constexpr ULONG EECONTEXT_SEARCHVIEWER = 4;
inline constexpr ULONG EECONTEXT_ADDRBOOK = 5;
inline constexpr ULONG EECONTEXT_SENDNOTEMESSAGE = 6;
inline constexpr ULONG EECONTEXT_READNOTEMESSAGE = 7;
inline constexpr ULONG EECONTEXT_SENDPOSTMESSAGE = 8;
inline constexpr ULONG EECONTEXT_READPOSTMESSAGE = 9;
inline constexpr ULONG EECONTEXT_READREPORTMESSAGE = 10;
inline constexpr ULONG EECONTEXT_SENDRESENDMESSAGE = 11;
inline constexpr ULONG EECONTEXT_PROPERTYSHEETS = 12;
inline constexpr ULONG EECONTEXT_ADVANCEDCRITERIA = 13;
inline constexpr ULONG EECONTEXT_TASK = 14;
inline constexpr ULONG kContextCount = 14;

// Install flags.
inline constexpr ULONG EE_MODAL = 0x00000001;

// Property sheet kinds, passed to IExchExtPropertySheets in its flags.
inline constexpr ULONG EEPS_MESSAGE = 1;
inline constexpr ULONG EEPS_FOLDER = 2;
inline constexpr ULONG EEPS_STORE = 3;
inline constexpr ULONG EEPS_TOOLSOPTIONS = 4;

// Positions (from 0) of the interface map of a registration.
enum class ExtensionInterface {
    Commands = 0,
    UserEvents = 1,
    SessionEvents = 2,
    MessageEvents = 3,
    AttachedFileEvents = 4,
    PropertySheets = 5,
    AdvancedCriteria = 6,
};
inline constexpr int kInterfaceCount = 7;

}  // namespace outlook
