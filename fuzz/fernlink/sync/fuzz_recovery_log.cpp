// A recovery log that survives a crash is read back at the next start; it may be cut off or
// damaged anywhere. Every record read must write back to a line that reads as the same record,
// and replaying any file into a log may only clear identifiers and append pairs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fernlink/sync/uRecoveryLogFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fernlink;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = SplitRecoveryLines(text);
    if (lines.size() >= 2) (void)ParseRecoveryHeader(lines[0], lines[1]);

    const TSyncEntries before{{"\x01\x02", 5, {}, 0}, {"", 6, {}, 0x40}, {"\xAB", 7, {}, 0x60}};
    TSyncEntries log = before;
    const std::size_t known = log.size();
    const TItemModTime modTime = [](const std::string& id) -> std::optional<mapi::FILETIME> {
        if (id.size() % 2) return std::nullopt;
        return mapi::FILETIME::FromTicks(id.size());
    };
    for (const auto& line : lines) {
        const auto record = ParseRecoveryLine(line);
        if (!record) continue;
        if (record->UID == 0 || record->EntryID.empty()) std::abort();
        const std::string again = record->Action == TRecoveryAction::Upload
                                      ? FormatUploadLine(record->EntryID, record->UID)
                                      : FormatDeleteLine(record->EntryID, record->UID);
        if (ParseRecoveryLine(again) != record) std::abort();
        ApplyRecoveryRecord(*record, log, known, modTime);
    }
    if (log.size() < known) std::abort();
    for (std::size_t i = 0; i < known; ++i) {
        if (log[i].UID != before[i].UID || log[i].Flags != before[i].Flags) std::abort();
        if (!log[i].EntryID.empty() && log[i].EntryID != before[i].EntryID) std::abort();
    }
    return 0;
}
