/*
 * Checks ParseExtensionRegistration, which splits a registry value of the form version;path;entry
 * with an optional context map and interface map into a registration that answers InContext and
 * OffersInterface. It also checks ExportNameForEntry, which turns the entry field into the name of
 * the export to call.
 */
#include "platform/outlook/extensions/extension_registration.h"

#include <gtest/gtest.h>

#include "platform/outlook/extensions/extension_library.h"

namespace outlook {
namespace {

// Context map character n-1 stands for context n. 11000000000101 has ones at positions 0, 1, 11
// and 13, so contexts 1, 2, 12 and 14 are in: SESSION, VIEWER, PROPERTYSHEETS and TASK.
TEST(ExtensionRegistrationTest, ParsesTheFieldsAndMaps) {
    auto parsed = ParseExtensionRegistration(
        "Corvane GroupWare", "4.0;/opt/fernlink/libfernlink.so;1;11000000000101;1100010");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const auto& reg = parsed.registration;
    EXPECT_EQ(reg.path, "/opt/fernlink/libfernlink.so");
    EXPECT_EQ(reg.entry, "1");
    // Context 0 has no character and context 15 lies beyond the 14-character map, so both must be
    // out.
    for (ULONG context = 0; context <= 15; ++context) {
        SCOPED_TRACE(context);
        const bool expected = context == EECONTEXT_SESSION || context == EECONTEXT_VIEWER ||
                              context == EECONTEXT_PROPERTYSHEETS || context == EECONTEXT_TASK;
        EXPECT_EQ(reg.InContext(context), expected);
    }
    // Interface map 1100010 turns on positions 0, 1 and 5: Commands, UserEvents and
    // PropertySheets.
    EXPECT_TRUE(reg.OffersInterface(ExtensionInterface::Commands));
    EXPECT_TRUE(reg.OffersInterface(ExtensionInterface::UserEvents));
    EXPECT_FALSE(reg.OffersInterface(ExtensionInterface::SessionEvents));
    EXPECT_FALSE(reg.OffersInterface(ExtensionInterface::MessageEvents));
    EXPECT_TRUE(reg.OffersInterface(ExtensionInterface::PropertySheets));
    EXPECT_FALSE(reg.OffersInterface(ExtensionInterface::AdvancedCriteria));
}

// A value with no maps is in every context and offers every interface. A map that is too short
// counts each missing character as 0: the map 01 leaves SESSION out, puts VIEWER in, and leaves
// TASK, past its end, out.
TEST(ExtensionRegistrationTest, MissingMapsAnnounceEverythingShortOnesNothingBeyond) {
    auto all = ParseExtensionRegistration("A", "4.0;/x.so;1");
    ASSERT_TRUE(all.ok);
    EXPECT_TRUE(all.registration.InContext(EECONTEXT_TASK));
    EXPECT_TRUE(all.registration.OffersInterface(ExtensionInterface::AdvancedCriteria));
    auto short_maps = ParseExtensionRegistration("B", "4.0;/x.so;1;01;1");
    ASSERT_TRUE(short_maps.ok);
    EXPECT_FALSE(short_maps.registration.InContext(EECONTEXT_SESSION));
    EXPECT_TRUE(short_maps.registration.InContext(EECONTEXT_VIEWER));
    EXPECT_FALSE(short_maps.registration.InContext(EECONTEXT_TASK));
    EXPECT_FALSE(short_maps.registration.OffersInterface(ExtensionInterface::UserEvents));
    // Outlook's own setup value carries a longer map and a sixth field.
    EXPECT_TRUE(ParseExtensionRegistration("Outlook Setup Extension",
                                           "4.0;Outxxx.dll;7;000000000000000;0000000000;OutXXX")
                    .ok);
}

// Each value lacks a required field, has an empty path or entry, carries a version other than 4.0,
// or has a map character other than 0 or 1. Every refusal must also say why.
TEST(ExtensionRegistrationTest, RefusesValuesThatAreNoRegistration) {
    for (const char* data : {"", "4.0", "4.0;/x.so", "5.0;/x.so;1", "4.0;;1", "4.0;/x.so;",
                             "4.0;/x.so;1;12", "4.0;/x.so;1;1;x"}) {
        SCOPED_TRACE(data);
        auto parsed = ParseExtensionRegistration("X", data);
        EXPECT_FALSE(parsed.ok);
        EXPECT_FALSE(parsed.error.empty());
    }
}

// Entries 1, 3 and 5 are ordinals with fixed export names. Other numbers have none and give an
// empty name, while any other text is used as the export name itself.
TEST(ExtensionRegistrationTest, OrdinalsMapToFixedExportNames) {
    EXPECT_EQ(ExportNameForEntry("1"), "InitExtensionLibrary");
    EXPECT_EQ(ExportNameForEntry("3"), "DllRegisterServer");
    EXPECT_EQ(ExportNameForEntry("5"), "DllGetClassObject");
    EXPECT_EQ(ExportNameForEntry("7"), "");
    EXPECT_EQ(ExportNameForEntry("0"), "");
    EXPECT_EQ(ExportNameForEntry("MyEntry"), "MyEntry");
}

}  // namespace
}  // namespace outlook
