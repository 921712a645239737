// The greeting proof is the server's text: checking it must take anything, and only the one
// right answer may pass.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fernlink/imap/uIMAPProof.h"

namespace {

constexpr std::string_view kChallenge = "k3J9aQ0pZx7LmN2b";
constexpr std::string_view kRight = "R1e9/T4rP2qVzYzZZEvd9ZU+";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    const bool accepted = fernlink::ServerProofMatches(answer, kChallenge, "GW", "GroupWare");
    if (accepted != (answer == kRight)) std::abort();
    return 0;
}
