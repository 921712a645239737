#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include "platform/com/dispatch_members.h"

namespace com {
namespace {

TEST(Variant, ConvertsAsAutomationCoercesArguments) {
    struct Case {
        Variant value;
        std::optional<bool> asBool;
        std::optional<std::int32_t> asInt;
        std::optional<std::string> asString;
    };
    const Case cases[] = {
        {Variant(), false, 0, ""},
        {Variant(true), true, -1, "True"},
        {Variant(false), false, 0, "False"},
        {Variant(std::int32_t{42}), true, 42, "42"},
        {Variant(2.5), true, 2, "2.5"},  // banker's rounding
        {Variant(3.5), true, 4, "3.5"},
        {Variant("17"), true, 17, "17"},
        {Variant("True"), true, std::nullopt, "True"},
        {Variant("abc"), std::nullopt, std::nullopt, "abc"},
        {Variant(""), std::nullopt, std::nullopt, ""},
        {Variant(5e10), true, std::nullopt, "50000000000"},  // out of int32 range
        {Variant(Ptr<IDispatch>()), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DescribeVariant(c.value));
        EXPECT_EQ(c.value.ToBool(), c.asBool);
        EXPECT_EQ(c.value.ToInt32(), c.asInt);
        EXPECT_EQ(c.value.ToString(), c.asString);
    }
}

TEST(Variant, KeepsItsTypeAndComparesByTypeAndValue) {
    EXPECT_EQ(Variant(std::int32_t{1}).type(), VarType::Int32);
    EXPECT_EQ(Variant(Date{45000.5}).type(), VarType::Date);
    EXPECT_EQ(Variant(Date{45000.5}).ToDate()->days, 45000.5);
    EXPECT_EQ(Variant("x"), Variant(std::string("x")));
    EXPECT_FALSE(Variant(std::int32_t{1}) == Variant(true));  // same number, other type
    EXPECT_FALSE(Variant(std::int32_t{1}).ToDispatch().has_value());
}

// Automation leaves an optional parameter out by passing fewer parameters or VT_ERROR with
// DISP_E_PARAMNOTFOUND; Empty is a value and converts like one.
TEST(DispatchMembers, ParameterHelpersTellOmittedParametersFromEmptyOnes) {
    Variant params[] = {Variant("x"), Variant(), Variant("12"), Variant::Missing(),
                        Variant(Scode{codes::DISP_E_TYPEMISMATCH})};
    struct Case {
        std::size_t index;
        std::optional<std::string> text;
        std::optional<std::int32_t> number;
        std::optional<bool> flag;
    };
    const Case cases[] = {
        {0, "x", std::nullopt, std::nullopt},
        {1, "", 0, false},  // Empty
        {2, "12", 12, true},
        {3, std::nullopt, std::nullopt, std::nullopt},  // left out
        {4, std::nullopt, std::nullopt, std::nullopt},  // another error converts to nothing
        {5, std::nullopt, std::nullopt, std::nullopt},  // past the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(StringParam(params, c.index), c.text);
        EXPECT_EQ(Int32Param(params, c.index), c.number);
        EXPECT_EQ(BoolParam(params, c.index), c.flag);
    }
    EXPECT_TRUE(Variant::Missing().IsMissing());
    EXPECT_FALSE(Variant().IsMissing());
    EXPECT_FALSE(Variant(Scode{codes::DISP_E_TYPEMISMATCH}).IsMissing());
    EXPECT_EQ(DescribeVariant(Variant::Missing()), "Error(0x80020004)");
}

}  // namespace
}  // namespace com
