#pragma once

#include <cstdint>

#include "platform/com/guid.h"
#include "platform/mapi/imapi_prop.h"
#include "platform/mapi/named_prop.h"

namespace fernlink {

// Named properties the converters read and write: a property set and a numeric name.
struct TNamedProp {
    com::GUID PropertySet;
    std::int32_t Id = 0;
    mapi::ULONG Type = mapi::PT_UNSPECIFIED;
};

inline constexpr TNamedProp PidLidAppointmentStartWhole{mapi::PSETID_Appointment, 0x820D,
                                                        mapi::PT_SYSTIME};
inline constexpr TNamedProp PidLidAppointmentEndWhole{mapi::PSETID_Appointment, 0x820E,
                                                      mapi::PT_SYSTIME};
inline constexpr TNamedProp PidLidAppointmentDuration{mapi::PSETID_Appointment, 0x8213,
                                                      mapi::PT_LONG};
inline constexpr TNamedProp PidLidAppointmentSubType{mapi::PSETID_Appointment, 0x8215,
                                                     mapi::PT_BOOLEAN};
inline constexpr TNamedProp PidLidRecurring{mapi::PSETID_Appointment, 0x8223, mapi::PT_BOOLEAN};
inline constexpr TNamedProp PidLidReminderSet{mapi::PSETID_Common, 0x8503, mapi::PT_BOOLEAN};
inline constexpr TNamedProp PidLidPrivate{mapi::PSETID_Common, 0x8506, mapi::PT_BOOLEAN};

// The tag `item`'s store gives the named property (MNID_ID, mapped when not yet known), with a
// zero type: the caller ORs in the type. 0 when the store cannot map the name.
mapi::PropTag GetNamedPropTag(mapi::IMAPIProp* item, const com::GUID& propertySet, std::int32_t id);

// The full tag of `prop` (its type included); 0 when the name cannot be mapped.
mapi::PropTag NamedPropTag(mapi::IMAPIProp* item, const TNamedProp& prop);

}  // namespace fernlink
