#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/com/ptr.h"

namespace com {

class IDispatch;

// An automation date: days since 30 December 1899, the fraction being the time of day.
struct Date {
    double days = 0;
    friend bool operator==(const Date&, const Date&) = default;
};

// An error code as a value (VT_ERROR). Automation passes an optional parameter the caller left
// out as the error DISP_E_PARAMNOTFOUND.
struct Scode {
    std::int32_t code = 0;
    friend bool operator==(const Scode&, const Scode&) = default;
};

enum class VarType { Empty, Bool, Int32, Double, String, Date, Dispatch, Error };

// The value of an automation argument or result. Strings are UTF-8. A Dispatch variant may hold
// no object (the automation "Nothing").
class Variant {
public:
    Variant();
    Variant(bool value);
    Variant(std::int32_t value);
    Variant(double value);
    Variant(std::string value);
    Variant(std::string_view value);
    Variant(const char* value);
    Variant(Date value);
    Variant(Ptr<IDispatch> value);
    Variant(Scode value);
    // What automation passes for an optional parameter left out.
    static Variant Missing();
    Variant(const Variant&);
    Variant(Variant&&) noexcept;
    Variant& operator=(const Variant&);
    Variant& operator=(Variant&&) noexcept;
    ~Variant();

    VarType type() const;
    bool IsEmpty() const { return type() == VarType::Empty; }
    // An optional parameter left out; Empty is a value (0, "", false), not an omission.
    bool IsMissing() const;

    // Conversions as automation coerces arguments: numbers and booleans into each other (true is
    // -1, any nonzero number is true), numbers from decimal text, text from numbers ("True" and
    // "False" for booleans), a date from and to a double. nullopt where no conversion exists
    // (empty reads as false, 0 and "" as automation does).
    std::optional<bool> ToBool() const;
    std::optional<std::int32_t> ToInt32() const;
    std::optional<double> ToDouble() const;
    std::optional<std::string> ToString() const;
    std::optional<Date> ToDate() const;
    // The object of a Dispatch variant (possibly empty); nullopt for every other type.
    std::optional<Ptr<IDispatch>> ToDispatch() const;
    // The code of an Error variant; nullopt for every other type.
    std::optional<std::int32_t> ToScode() const;

    friend bool operator==(const Variant& a, const Variant& b);

private:
    std::variant<std::monostate, bool, std::int32_t, double, std::string, Date, Ptr<IDispatch>,
                 Scode>
        value_;
};

// "Empty", "Bool(true)", "Int32(5)", "String(\"x\")": for test messages and logs.
std::string DescribeVariant(const Variant& value);

}  // namespace com
