#include "fernlink/convert/uImportOneOff.h"

#include <array>
#include <cstdint>

namespace fernlink {
namespace {

constexpr std::array<std::uint8_t, 16> kOneOffProviderUid{
    0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19, 0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02};

void AppendLe32(mapi::Binary& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A zero byte inside the text would end it early for every reader: the text stops there.
void AppendText(mapi::Binary& out, std::string_view text) {
    text = text.substr(0, text.find('\0'));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

}  // namespace

mapi::Binary OneOffEntryId(std::string_view displayName, std::string_view address) {
    mapi::Binary id(4, 0);
    id.insert(id.end(), kOneOffProviderUid.begin(), kOneOffProviderUid.end());
    id.insert(id.end(), {0x00, 0x00, 0x01, 0x00});
    AppendText(id, displayName);
    AppendText(id, "SMTP");
    AppendText(id, address);
    return id;
}

mapi::Binary FlatEntryList(const mapi::Binary& entryId) {
    mapi::Binary list;
    AppendLe32(list, 1);
    AppendLe32(list, static_cast<std::uint32_t>(entryId.size() + 4));
    AppendLe32(list, static_cast<std::uint32_t>(entryId.size()));
    list.insert(list.end(), entryId.begin(), entryId.end());
    return list;
}

}  // namespace fernlink
