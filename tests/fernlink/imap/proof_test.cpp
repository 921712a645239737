#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fernlink/imap/uIMAPProof.h"

namespace fernlink {
namespace {

// Base64 of "GW" + MD5("k3J9aQ0pZx7LmN2bGroupWare"), worked out independently with
// `printf GW; printf k3J9aQ0pZx7LmN2bGroupWare | openssl md5 -binary` piped into `base64`.
constexpr char kChallenge[] = "k3J9aQ0pZx7LmN2b";

TEST(ServerProof, OnlyTheExactAnswerIsAccepted) {
    const std::string right = "R1e9/T4rP2qVzYzZZEvd9ZU+";
    EXPECT_TRUE(ServerProofMatches(right, kChallenge, "GW", "GroupWare"));
    const std::string wrong[] = {
        "",
        "R1e9/T4rP2qVzYzZZEvd9ZU/",      // last character changed
        "R1e9/T4rP2qVzYzZZEvd9ZU",       // one character short
        "R1e9/T4rP2qVzYzZZEvd9ZU+AA==",  // a byte more
        "R1e9/T4rP2qVzYzZ-Evd9ZU+",      // not Base64
        "R1e9,T4rP2qVzYzZZEvd9ZU+",      // the folder-name alphabet is not Base64
        "R1e9/T4rP2qVzYzZZEvd9ZU+\n",
    };
    for (const std::string& answer : wrong) {
        SCOPED_TRACE(answer);
        EXPECT_FALSE(ServerProofMatches(answer, kChallenge, "GW", "GroupWare"));
    }
    // Tag and suffix are part of what is proved.
    EXPECT_FALSE(ServerProofMatches(right, kChallenge, "XY", "GroupWare"));
    EXPECT_FALSE(ServerProofMatches(right, kChallenge, "GW", "Elsewhere"));
    EXPECT_FALSE(ServerProofMatches(right, "k3J9aQ0pZx7LmN2c", "GW", "GroupWare"));
}

TEST(ServerProof, ChallengesAreSixteenDigitsAndLettersAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string challenge = MakeChallenge();
        ASSERT_EQ(challenge.size(), 16u);
        for (char c : challenge) {
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                << challenge;
        }
        seen.insert(challenge);
    }
    EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace fernlink
