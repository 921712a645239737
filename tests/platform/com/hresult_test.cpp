#include <gtest/gtest.h>

#include "platform/com/mapi_codes.h"

namespace com {
namespace {

TEST(HResult, NamesKnownCodesAndPrintsOthersInHex) {
    EXPECT_EQ(HResultName(MAPI_E_NOT_FOUND), "MAPI_E_NOT_FOUND");
    EXPECT_EQ(HResultName(MAPI_W_ERRORS_RETURNED), "MAPI_W_ERRORS_RETURNED");
    EXPECT_EQ(HResultName(E_INVALIDARG), "MAPI_E_INVALID_PARAMETER");
    EXPECT_EQ(HResultName(Code(0x80040999u)), "0x80040999");
    EXPECT_EQ(MAPI_E_NOT_FOUND, Code(0x8004010Fu));
    EXPECT_TRUE(Succeeded(MAPI_W_ERRORS_RETURNED));
    EXPECT_TRUE(Failed(MAPI_E_CORRUPT_STORE));
}

}  // namespace
}  // namespace com
