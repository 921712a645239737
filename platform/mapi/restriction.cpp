#include "platform/mapi/restriction.h"

#include <algorithm>
#include <cstring>

#include "platform/mapi/codepage.h"
#include "platform/mapi/prop_convert.h"

namespace mapi {
namespace {

template <class T>
int Order(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

std::u16string Folded(std::u16string text) {
    for (auto& c : text)
        c = FoldCase(c);
    return text;
}

// The text of a single string value as UTF-16, or nullopt.
std::optional<std::u16string> Text(const PropValue& value) {
    if (const auto* s = value.As<std::string>()) return Cp1252ToUtf16(*s);
    if (const auto* u = value.As<std::u16string>()) return *u;
    return std::nullopt;
}

int CompareBytes(const Binary& a, const Binary& b) {
    std::size_t n = std::min(a.size(), b.size());
    if (n > 0) {
        int c = std::memcmp(a.data(), b.data(), n);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    return Order(a.size(), b.size());
}

int CompareTexts(const std::u16string& a, const std::u16string& b) {
    return Order(Folded(a), Folded(b));
}

// Compares two values of the same representation.
struct SameTypeCompare {
    template <class T>
    std::optional<int> operator()(const T& a, const T& b) const {
        if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, PropError> ||
                      std::is_same_v<T, ObjectValue>) {
            return std::nullopt;
        } else if constexpr (std::is_same_v<T, Binary>) {
            return CompareBytes(a, b);
        } else if constexpr (std::is_same_v<T, std::string>) {
            return CompareTexts(Cp1252ToUtf16(a), Cp1252ToUtf16(b));
        } else if constexpr (std::is_same_v<T, std::u16string>) {
            return CompareTexts(a, b);
        } else if constexpr (std::is_same_v<T, com::GUID>) {
            auto x = com::GuidToBytes(a), y = com::GuidToBytes(b);
            return CompareBytes(Binary(x.begin(), x.end()), Binary(y.begin(), y.end()));
        } else if constexpr (requires {
                                 typename T::value_type;
                                 a.size();
                             }) {
            std::size_t n = std::min(a.size(), b.size());
            for (std::size_t i = 0; i < n; ++i) {
                auto c = (*this)(a[i], b[i]);
                if (!c) return std::nullopt;
                if (*c != 0) return c;
            }
            return Order(a.size(), b.size());
        } else {
            return Order(a, b);
        }
    }
    template <class T, class U>
    std::optional<int> operator()(const T&, const U&) const {
        return std::nullopt;
    }
};

bool Matches(ULONG relop, int order) {
    switch (relop) {
        case RELOP_LT:
            return order < 0;
        case RELOP_LE:
            return order <= 0;
        case RELOP_GT:
            return order > 0;
        case RELOP_GE:
            return order >= 0;
        case RELOP_EQ:
            return order == 0;
        case RELOP_NE:
            return order != 0;
        default:
            return false;
    }
}

template <class T>
bool HasPart(const T& hay, const T& needle, ULONG fuzzy) {
    switch (fuzzy & 0xFFFF) {
        case FL_FULLSTRING:
            return hay == needle;
        case FL_PREFIX:
            return hay.size() >= needle.size() &&
                   std::equal(needle.begin(), needle.end(), hay.begin());
        case FL_SUBSTRING:
            return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
        default:
            return false;
    }
}

bool ContentMatches(const ContentRestriction& c, const PropValue& stored) {
    if (const auto* needle = c.value.As<Binary>()) {
        const auto* hay = stored.As<Binary>();
        return hay != nullptr && HasPart(*hay, *needle, c.fuzzy_level);
    }
    auto needle = Text(c.value);
    if (!needle) return false;
    bool fold = (c.fuzzy_level & (FL_IGNORECASE | FL_LOOSE)) != 0;
    if (fold) needle = Folded(*needle);
    auto test = [&](std::u16string hay) {
        if (fold) hay = Folded(std::move(hay));
        return HasPart(hay, *needle, c.fuzzy_level);
    };
    if (auto single = Text(stored)) return test(std::move(*single));
    if (const auto* many = stored.As<std::vector<std::string>>()) {
        return std::any_of(many->begin(), many->end(),
                           [&](const std::string& s) { return test(Cp1252ToUtf16(s)); });
    }
    if (const auto* many = stored.As<std::vector<std::u16string>>()) {
        return std::any_of(many->begin(), many->end(), test);
    }
    return false;
}

struct Evaluator {
    const PropSource& row;

    bool operator()(const AndRestriction& r) const {
        return std::all_of(r.terms.begin(), r.terms.end(),
                           [&](const Restriction& t) { return Evaluate(t, row); });
    }
    bool operator()(const OrRestriction& r) const {
        return std::any_of(r.terms.begin(), r.terms.end(),
                           [&](const Restriction& t) { return Evaluate(t, row); });
    }
    bool operator()(const NotRestriction& r) const { return r.term && !Evaluate(*r.term, row); }
    bool operator()(const ContentRestriction& r) const {
        auto stored = row.Lookup(r.tag);
        return stored && ContentMatches(r, *stored);
    }
    bool operator()(const PropertyRestriction& r) const {
        auto stored = row.Lookup(r.tag);
        if (!stored) return false;
        auto order = CompareValues(*stored, r.value);
        return order && Matches(r.relop, *order);
    }
    bool operator()(const ExistRestriction& r) const { return row.Lookup(r.tag).has_value(); }
    bool operator()(const BitMaskRestriction& r) const {
        auto stored = row.Lookup(r.tag);
        const auto* value = stored ? stored->As<std::int32_t>() : nullptr;
        if (value == nullptr) return false;
        bool zero = (static_cast<ULONG>(*value) & r.mask) == 0;
        return r.rel == BMR_EQZ ? zero : !zero;
    }
};

}  // namespace

Restriction And(std::vector<Restriction> terms) {
    return {AndRestriction{std::move(terms)}};
}
Restriction Or(std::vector<Restriction> terms) {
    return {OrRestriction{std::move(terms)}};
}
Restriction Not(Restriction term) {
    return {NotRestriction{std::make_shared<const Restriction>(std::move(term))}};
}
Restriction Content(ULONG fuzzy_level, PropValue value) {
    PropTag tag = value.tag;
    return {ContentRestriction{fuzzy_level, tag, std::move(value)}};
}
Restriction Property(ULONG relop, PropValue value) {
    PropTag tag = value.tag;
    return {PropertyRestriction{relop, tag, std::move(value)}};
}
Restriction Exist(PropTag tag) {
    return {ExistRestriction{tag}};
}
Restriction BitMask(ULONG rel, PropTag tag, ULONG mask) {
    return {BitMaskRestriction{rel, tag, mask}};
}

bool Evaluate(const Restriction& restriction, const PropSource& row) {
    return std::visit(Evaluator{row}, restriction.r);
}

std::optional<int> CompareValues(const PropValue& a, const PropValue& b) {
    if (a.IsError() || b.IsError()) return std::nullopt;
    if (PROP_TYPE(a.tag) != PROP_TYPE(b.tag)) {
        // The two forms of a string compare by their text.
        auto converted = ConvertString(b, PROP_TYPE(a.tag));
        if (!converted) return std::nullopt;
        return std::visit(SameTypeCompare{}, a.value, converted->value);
    }
    return std::visit(SameTypeCompare{}, a.value, b.value);
}

}  // namespace mapi
