#include <gtest/gtest.h>

#include "platform/mapi/flags.h"
#include "platform/mapi/prop_convert.h"
#include "platform/mapi/property_bag.h"
#include "platform/mapi/tags.h"

namespace mapi {
namespace {

TEST(PropValue, RepresentationMustMatchTheTagType) {
    struct Case {
        PropValue value;
        bool matches;
    } cases[] = {
        {LongProp(PR_IMPORTANCE, 2), true},
        {PropValue{PR_IMPORTANCE, std::int64_t{2}}, false},
        {String8Prop(PR_SUBJECT, "x"), true},
        {PropValue{PR_SUBJECT, std::u16string(u"x")}, false},
        {PropValue{CHANGE_PROP_TYPE(PR_SUBJECT, PT_MV_STRING8), std::vector<std::string>{"a"}},
         true},
        {PropValue{PROP_TAG(PT_APPTIME, 0x8001), 1.5}, true},
        {PropValue{PROP_TAG(PT_CURRENCY, 0x8001), std::int64_t{7}}, true},
        {BinaryProp(PR_ENTRYID, {1, 2}), true},
        {PropValue{PR_ENTRYID, std::vector<Binary>{}}, false},
        {PropValue{PROP_TAG(PT_UNSPECIFIED, 0x8001), 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToString(c.value));
        EXPECT_EQ(ValueMatchesTag(c.value), c.matches);
    }
}

TEST(PropValue, PrintsReadably) {
    EXPECT_EQ(ToString(String8Prop(PR_SUBJECT, "Hi")), "0x0037001E=\"Hi\"");
    EXPECT_EQ(ToString(ErrorValue(PR_SUBJECT, MAPI_E_NOT_FOUND)), "0x0037000A=MAPI_E_NOT_FOUND");
    EXPECT_EQ(ToString(BinaryProp(PR_ENTRYID, {0xAB, 0x01})), "0x0FFF0102=<AB01>");
}

TEST(ResolveRequest, ConvertsStringsToTheFormAskedFor) {
    PropValue ansi = String8Prop(PR_SUBJECT, "Caf\xE9");
    PropValue wide = UnicodeProp(PR_SUBJECT_W, u"Caf\u00E9 \u4E2D");
    PropValue mv_ansi{CHANGE_PROP_TYPE(PR_SUBJECT, PT_MV_STRING8),
                      std::vector<std::string>{"a", "\xE9"}};
    struct Case {
        const char* name;
        const PropValue* stored;
        PropTag requested;
        ULONG flags;
        PropValue expected;
    } cases[] = {
        {"same", &ansi, PR_SUBJECT, 0, ansi},
        {"8-bit as Unicode", &ansi, PR_SUBJECT_W, 0, UnicodeProp(PR_SUBJECT_W, u"Caf\u00E9")},
        {"Unicode as 8-bit", &wide, PR_SUBJECT, 0, String8Prop(PR_SUBJECT, "Caf\xE9 ?")},
        {"unspecified, ANSI", &wide, CHANGE_PROP_TYPE(PR_SUBJECT, PT_UNSPECIFIED), 0,
         String8Prop(PR_SUBJECT, "Caf\xE9 ?")},
        {"unspecified, MAPI_UNICODE", &ansi, CHANGE_PROP_TYPE(PR_SUBJECT, PT_UNSPECIFIED),
         MAPI_UNICODE, UnicodeProp(PR_SUBJECT_W, u"Caf\u00E9")},
        {"multi-valued", &mv_ansi, CHANGE_PROP_TYPE(PR_SUBJECT, PT_MV_UNICODE), 0,
         PropValue{CHANGE_PROP_TYPE(PR_SUBJECT, PT_MV_UNICODE),
                   std::vector<std::u16string>{u"a", u"\u00E9"}}},
        {"single asked of multi", &mv_ansi, PR_SUBJECT, 0,
         ErrorValue(PR_SUBJECT, MAPI_E_NOT_FOUND)},
        {"other type", &ansi, CHANGE_PROP_TYPE(PR_SUBJECT, PT_LONG), 0,
         ErrorValue(PR_SUBJECT, MAPI_E_NOT_FOUND)},
        {"missing", nullptr, PR_SUBJECT, 0, ErrorValue(PR_SUBJECT, MAPI_E_NOT_FOUND)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResolveRequest(c.stored, c.requested, c.flags), c.expected);
        std::optional<PropValue> moved;
        if (c.stored) moved = *c.stored;
        EXPECT_EQ(ResolveRequest(std::move(moved), c.requested, c.flags), c.expected);
    }
}

TEST(PropertyBag, OneValuePerIdentifierWhateverItsType) {
    PropertyBag bag;
    bag.Set(String8Prop(PR_SUBJECT, "one"));
    bag.Set(UnicodeProp(PR_SUBJECT_W, u"two"));
    EXPECT_EQ(bag.size(), 1u);
    EXPECT_EQ(bag.Get(PR_SUBJECT), String8Prop(PR_SUBJECT, "two"));
    EXPECT_TRUE(bag.Erase(PR_SUBJECT));
    EXPECT_FALSE(bag.Erase(PR_SUBJECT));
    EXPECT_TRUE(bag.Get(PR_SUBJECT).IsError());
}

}  // namespace
}  // namespace mapi
