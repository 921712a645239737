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

TEST(DispatchMembers, ParameterHelpersTreatEmptyAsOmitted) {
    Variant params[] = {Variant("x"), Variant(), Variant("12")};
    EXPECT_EQ(StringParam(params, 0), "x");
    EXPECT_EQ(StringParam(params, 1), std::nullopt);
    EXPECT_EQ(Int32Param(params, 2), 12);
    EXPECT_EQ(Int32Param(params, 3), std::nullopt);
}

}  // namespace
}  // namespace com
