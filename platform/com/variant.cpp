#include "platform/com/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/com/dispatch.h"

namespace com {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

std::optional<double> ParseNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string FormatDouble(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

}  // namespace

Variant::Variant() = default;
Variant::Variant(bool value) : value_(value) {}
Variant::Variant(std::int32_t value) : value_(value) {}
Variant::Variant(double value) : value_(value) {}
Variant::Variant(std::string value) : value_(std::move(value)) {}
Variant::Variant(std::string_view value) : value_(std::string(value)) {}
Variant::Variant(const char* value) : value_(std::string(value)) {}
Variant::Variant(Date value) : value_(value) {}
Variant::Variant(Ptr<IDispatch> value) : value_(std::move(value)) {}
Variant::Variant(Scode value) : value_(value) {}

Variant Variant::Missing() {
    return Variant(Scode{codes::DISP_E_PARAMNOTFOUND});
}

bool Variant::IsMissing() const {
    return type() == VarType::Error && std::get<Scode>(value_).code == codes::DISP_E_PARAMNOTFOUND;
}

std::optional<std::int32_t> Variant::ToScode() const {
    if (type() != VarType::Error) return std::nullopt;
    return std::get<Scode>(value_).code;
}
Variant::Variant(const Variant&) = default;
Variant::Variant(Variant&&) noexcept = default;
Variant& Variant::operator=(const Variant&) = default;
Variant& Variant::operator=(Variant&&) noexcept = default;
Variant::~Variant() = default;

VarType Variant::type() const {
    return static_cast<VarType>(value_.index());
}

std::optional<double> Variant::ToDouble() const {
    switch (type()) {
        case VarType::Empty:
            return 0.0;
        case VarType::Bool:
            return std::get<bool>(value_) ? -1.0 : 0.0;
        case VarType::Int32:
            return static_cast<double>(std::get<std::int32_t>(value_));
        case VarType::Double:
            return std::get<double>(value_);
        case VarType::Date:
            return std::get<Date>(value_).days;
        case VarType::String:
            return ParseNumber(std::get<std::string>(value_));
        case VarType::Dispatch:
        case VarType::Error:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<bool> Variant::ToBool() const {
    if (type() == VarType::Bool) return std::get<bool>(value_);
    if (type() == VarType::String) {
        const auto& text = std::get<std::string>(value_);
        if (EqualsNoCase(text, "true")) return true;
        if (EqualsNoCase(text, "false")) return false;
    }
    if (type() == VarType::Date || type() == VarType::Dispatch || type() == VarType::Error)
        return std::nullopt;
    auto number = ToDouble();
    if (!number) return std::nullopt;
    return *number != 0;
}

std::optional<std::int32_t> Variant::ToInt32() const {
    if (type() == VarType::Int32) return std::get<std::int32_t>(value_);
    if (type() == VarType::Date) return std::nullopt;
    auto number = ToDouble();
    if (!number || !std::isfinite(*number)) return std::nullopt;
    double rounded = std::nearbyint(*number);  // banker's rounding, as automation rounds
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(rounded);
}

std::optional<std::string> Variant::ToString() const {
    switch (type()) {
        case VarType::Empty:
            return std::string();
        case VarType::Bool:
            return std::string(std::get<bool>(value_) ? "True" : "False");
        case VarType::Int32:
            return std::to_string(std::get<std::int32_t>(value_));
        case VarType::Double:
            return FormatDouble(std::get<double>(value_));
        case VarType::Date:
            return FormatDouble(std::get<Date>(value_).days);
        case VarType::String:
            return std::get<std::string>(value_);
        case VarType::Dispatch:
        case VarType::Error:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Date> Variant::ToDate() const {
    if (type() == VarType::Date) return std::get<Date>(value_);
    if (type() == VarType::Dispatch || type() == VarType::Bool) return std::nullopt;
    auto number = ToDouble();
    if (!number) return std::nullopt;
    return Date{*number};
}

std::optional<Ptr<IDispatch>> Variant::ToDispatch() const {
    if (type() != VarType::Dispatch) return std::nullopt;
    return std::get<Ptr<IDispatch>>(value_);
}

bool operator==(const Variant& a, const Variant& b) {
    return a.value_ == b.value_;
}

std::string DescribeVariant(const Variant& value) {
    switch (value.type()) {
        case VarType::Empty:
            return "Empty";
        case VarType::Bool:
            return std::string("Bool(") + (*value.ToBool() ? "true" : "false") + ")";
        case VarType::Int32:
            return "Int32(" + *value.ToString() + ")";
        case VarType::Double:
            return "Double(" + *value.ToString() + ")";
        case VarType::Date:
            return "Date(" + *value.ToString() + ")";
        case VarType::String:
            return "String(\"" + *value.ToString() + "\")";
        case VarType::Dispatch:
            return (*value.ToDispatch()) ? "Dispatch" : "Dispatch(Nothing)";
        case VarType::Error: {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(*value.ToScode()));
            return std::string("Error(") + code + ")";
        }
    }
    return "?";
}

}  // namespace com
