#pragma once

#include <string>
#include <string_view>

// The GroupWare greeting proves the server: the client sends a random challenge and the server
// answers with Base64 of a two-character tag followed by MD5(challenge + nine-character suffix).
// Tag and suffix are shared by both sides and serve only this proof.
namespace fernlink {

inline constexpr std::size_t kChallengeLength = 16;

// A fresh challenge: kChallengeLength characters drawn at random from ASCII digits and letters
// (from the system's cryptographic random source).
std::string MakeChallenge();

// The 18 bytes a server must prove: `tag` followed by the 16-byte MD5 digest of challenge +
// suffix.
std::string ExpectedProof(std::string_view challenge, std::string_view tag,
                          std::string_view suffix);

// True when `answer` is the Base64 form of ExpectedProof(challenge, tag, suffix). Anything else,
// text that is not Base64 included, is false.
bool ServerProofMatches(std::string_view answer, std::string_view challenge, std::string_view tag,
                        std::string_view suffix);

}  // namespace fernlink
