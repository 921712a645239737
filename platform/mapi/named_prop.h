#pragma once

#include <cstdint>
#include <string>

#include "platform/com/guid.h"
#include "platform/mapi/prop_tag.h"

namespace mapi {

inline constexpr ULONG MNID_ID = 0;
inline constexpr ULONG MNID_STRING = 1;

// The name of a named property: a property set and either a number (MNID_ID) or a string
// (MNID_STRING, UTF-16 as MAPI keeps it).
struct MAPINAMEID {
    com::GUID guid;
    ULONG kind = MNID_ID;
    std::int32_t id = 0;
    std::u16string name;

    friend bool operator==(const MAPINAMEID&, const MAPINAMEID&) = default;
};

inline MAPINAMEID NamedId(const com::GUID& guid, std::int32_t id) {
    return {guid, MNID_ID, id, {}};
}
inline MAPINAMEID NamedString(const com::GUID& guid, std::u16string name) {
    return {guid, MNID_STRING, 0, std::move(name)};
}

// Property sets of the public MAPI documentation.
inline constexpr com::GUID PS_MAPI{0x00020328, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr com::GUID PS_PUBLIC_STRINGS{0x00020329, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr com::GUID PS_INTERNET_HEADERS{0x00020386, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr com::GUID PSETID_Appointment{0x00062002, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr com::GUID PSETID_Task{0x00062003, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr com::GUID PSETID_Address{0x00062004, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr com::GUID PSETID_Common{0x00062008, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr com::GUID PSETID_Log{0x0006200A, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr com::GUID PSETID_Note{0x0006200E, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

}  // namespace mapi
