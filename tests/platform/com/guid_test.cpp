#include "platform/com/guid.h"

#include <gtest/gtest.h>

namespace com {
namespace {

constexpr GUID kMessage{0x00020307, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kMixed{0x29F3AB56, 0x554D, 0x11D0, {0xA9, 0x7C, 0x00, 0xA0, 0xC9, 0x11, 0xF5, 0x0A}};

TEST(Guid, FormatsWithBracesInUpperCase) {
    EXPECT_EQ(FormatGuid(kMessage), "{00020307-0000-0000-C000-000000000046}");
    EXPECT_EQ(FormatGuid(kMixed), "{29F3AB56-554D-11D0-A97C-00A0C911F50A}");
}

TEST(Guid, ParsesBothFormsInEitherCase) {
    struct Case {
        const char* text;
        std::optional<GUID> expected;
    } cases[] = {
        {"{29F3AB56-554D-11D0-A97C-00A0C911F50A}", kMixed},
        {"{29f3ab56-554d-11d0-a97c-00a0c911f50a}", kMixed},
        {"29F3AB56-554D-11D0-A97C-00A0C911F50A", kMixed},
        {"{29F3AB56-554D-11D0-A97C-00A0C911F50A", std::nullopt},
        {"{29F3AB56-554D-11D0-A97C00A0C911F50A-}", std::nullopt},
        {"{29F3AB56-554D-11D0-A97C-00A0C911F50G}", std::nullopt},
        {"{+9F3AB56-554D-11D0-A97C-00A0C911F50A}", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseGuid(c.text), c.expected);
    }
}

TEST(Guid, WireFormIsLittleEndianInTheFirstThreeFields) {
    auto bytes = GuidToBytes(kMixed);
    std::array<std::uint8_t, 16> expected{0x56, 0xAB, 0xF3, 0x29, 0x4D, 0x55, 0xD0, 0x11,
                                          0xA9, 0x7C, 0x00, 0xA0, 0xC9, 0x11, 0xF5, 0x0A};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(GuidFromBytes(bytes), kMixed);
}

TEST(Guid, NewGuidsAreVersionFourAndDistinct) {
    GUID a = NewGuid();
    GUID b = NewGuid();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.Data3 >> 12, 4);
    EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
    EXPECT_EQ(ParseGuid(FormatGuid(a)), a);
}

}  // namespace
}  // namespace com
