// The sync log stream is read back from a store file that other programs, crashes and damage may
// have left in any state.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fernlink/sync/uSyncLogFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto content = fernlink::ParseSyncLog(bytes);
    if (content.Used > size || content.Entries.size() != content.Offsets.size()) std::abort();
    if (size >= 4 && content.Used < 4) std::abort();

    // What was read writes back to a canonical stream that reads the same.
    const auto written = fernlink::EncodeSyncLog(content.Entries);
    const auto again = fernlink::ParseSyncLog(written);
    if (!again.Canonical || again.Entries != content.Entries) std::abort();
    for (std::size_t i = 0; i < content.Entries.size(); ++i) {
        // An entry without identifier carries no modification time.
        if (content.Entries[i].EntryID.empty() && content.Entries[i].ModTime.Ticks() != 0) {
            std::abort();
        }
    }
    // A canonical input is exactly what the writer produces.
    if (content.Canonical && std::span<const std::uint8_t>(written).size() != size) std::abort();
    if (content.Canonical && !std::equal(written.begin(), written.end(), data)) std::abort();
    return 0;
}
