#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "platform/mapi/prop_source.h"
#include "platform/mapi/prop_value.h"

namespace mapi {

inline constexpr ULONG RES_AND = 0;
inline constexpr ULONG RES_OR = 1;
inline constexpr ULONG RES_NOT = 2;
inline constexpr ULONG RES_CONTENT = 3;
inline constexpr ULONG RES_PROPERTY = 4;
inline constexpr ULONG RES_BITMASK = 6;
inline constexpr ULONG RES_EXIST = 8;

inline constexpr ULONG FL_FULLSTRING = 0x00000000;
inline constexpr ULONG FL_SUBSTRING = 0x00000001;
inline constexpr ULONG FL_PREFIX = 0x00000002;
inline constexpr ULONG FL_IGNORECASE = 0x00010000;
inline constexpr ULONG FL_IGNORENONSPACE = 0x00020000;
inline constexpr ULONG FL_LOOSE = 0x00040000;

inline constexpr ULONG RELOP_LT = 0;
inline constexpr ULONG RELOP_LE = 1;
inline constexpr ULONG RELOP_GT = 2;
inline constexpr ULONG RELOP_GE = 3;
inline constexpr ULONG RELOP_EQ = 4;
inline constexpr ULONG RELOP_NE = 5;

inline constexpr ULONG BMR_EQZ = 0;
inline constexpr ULONG BMR_NEZ = 1;

struct Restriction;

struct AndRestriction {
    std::vector<Restriction> terms;
};
struct OrRestriction {
    std::vector<Restriction> terms;
};
struct NotRestriction {
    std::shared_ptr<const Restriction> term;
};
// The property's text (or bytes) holds `value`: whole (FL_FULLSTRING), at its start (FL_PREFIX)
// or anywhere (FL_SUBSTRING), optionally ignoring letter case (FL_IGNORECASE).
struct ContentRestriction {
    ULONG fuzzy_level = FL_FULLSTRING;
    PropTag tag = PR_NULL;
    PropValue value;
};
// The property compares with `value` as `relop` says (RELOP_LT ... RELOP_NE).
struct PropertyRestriction {
    ULONG relop = RELOP_EQ;
    PropTag tag = PR_NULL;
    PropValue value;
};
struct ExistRestriction {
    PropTag tag = PR_NULL;
};
// The PT_LONG property ANDed with `mask` is zero (BMR_EQZ) or not (BMR_NEZ).
struct BitMaskRestriction {
    ULONG rel = BMR_NEZ;
    PropTag tag = PR_NULL;
    ULONG mask = 0;
};

// A condition on the properties of a row. A property restriction, content restriction or bit mask
// on a property the row lacks is false.
struct Restriction {
    std::variant<AndRestriction, OrRestriction, NotRestriction, ContentRestriction,
                 PropertyRestriction, ExistRestriction, BitMaskRestriction>
        r;
};

Restriction And(std::vector<Restriction> terms);
Restriction Or(std::vector<Restriction> terms);
Restriction Not(Restriction term);
Restriction Content(ULONG fuzzy_level, PropValue value);
Restriction Property(ULONG relop, PropValue value);
Restriction Exist(PropTag tag);
Restriction BitMask(ULONG rel, PropTag tag, ULONG mask);

bool Evaluate(const Restriction& restriction, const PropSource& row);

// Orders two values as tables sort them: numbers and times by value, strings ignoring letter
// case, binaries byte by byte (a prefix first). Strings of the two forms compare by their text.
// nullopt when the two cannot be compared (different types, errors).
std::optional<int> CompareValues(const PropValue& a, const PropValue& b);

}  // namespace mapi
