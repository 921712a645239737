#include "platform/mapi/tnef/code_page.h"

#include <errno.h>
#include <iconv.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace mapi::tnef {
namespace {

// Windows code page numbers and the names iconv knows them by.
struct Page {
    std::uint32_t number;
    const char* iconv_name;
};
constexpr std::array<Page, 28> kPages = {{
    {874, "CP874"},         {932, "CP932"},         {936, "CP936"},        {949, "CP949"},
    {950, "CP950"},         {1250, "CP1250"},       {1251, "CP1251"},      {1252, "CP1252"},
    {1253, "CP1253"},       {1254, "CP1254"},       {1255, "CP1255"},      {1256, "CP1256"},
    {1257, "CP1257"},       {1258, "CP1258"},       {20127, "ASCII"},      {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"}, {38598, "ISO-8859-8"}, {65001, "UTF-8"},
}};

const char* IconvName(std::uint32_t code_page) {
    for (const Page& p : kPages) {
        if (p.number == code_page) return p.iconv_name;
    }
    return nullptr;
}

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using Converter = std::unique_ptr<void, IconvCloser>;

Converter Open(const char* from) {
    iconv_t cd = iconv_open("UTF-16LE", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    return Converter(cd);
}

std::u16string Convert(iconv_t cd, std::string_view text) {
    std::u16string out;
    std::vector<char> buffer(4 * text.size() + 16);
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    auto flush = [&](char* end) {
        for (char* p = buffer.data(); p + 1 < end; p += 2)
            out += static_cast<char16_t>(static_cast<unsigned char>(p[0]) |
                                         static_cast<unsigned char>(p[1]) << 8);
    };
    while (in_left > 0) {
        char* to = buffer.data();
        std::size_t to_left = buffer.size();
        const std::size_t done = iconv(cd, &in, &in_left, &to, &to_left);
        flush(to);
        if (done != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // An invalid or incomplete sequence: one replacement character for its first byte.
        out += u'\uFFFD';
        ++in;
        --in_left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

class StringConverter {
public:
    explicit StringConverter(iconv_t cd) : cd_(cd) {}

    void Props(std::vector<Property>& props) const {
        for (Property& p : props) {
            if (p.type == static_cast<std::uint16_t>(PropType::kString8)) {
                if (auto* s = std::get_if<std::string>(&p.value)) {
                    p.value = Convert(cd_, *s);
                    p.type = static_cast<std::uint16_t>(PropType::kUnicode);
                }
            } else if (p.type == (static_cast<std::uint16_t>(PropType::kString8) | kMultiValued)) {
                if (auto* many = std::get_if<std::vector<std::string>>(&p.value)) {
                    std::vector<std::u16string> converted;
                    converted.reserve(many->size());
                    for (const std::string& s : *many)
                        converted.push_back(Convert(cd_, s));
                    p.value = std::move(converted);
                    p.type = static_cast<std::uint16_t>(PropType::kUnicode) | kMultiValued;
                }
            }
        }
    }

private:
    iconv_t cd_;
};

}  // namespace

bool IsStoreCodePage(std::uint32_t code_page) {
    return code_page == 1252 || code_page == 20127;
}

bool IsConvertibleCodePage(std::uint32_t code_page) {
    return IconvName(code_page) != nullptr;
}

std::optional<std::u16string> CodePageToUtf16(std::string_view text, std::uint32_t code_page) {
    const char* name = IconvName(code_page);
    if (!name) return std::nullopt;
    Converter cd = Open(name);
    if (!cd) return std::nullopt;
    return Convert(static_cast<iconv_t>(cd.get()), text);
}

bool ConvertString8(Message& message, std::uint32_t code_page) {
    if (IsStoreCodePage(code_page)) return true;
    const char* name = IconvName(code_page);
    if (!name) return false;
    Converter cd = Open(name);
    if (!cd) return false;
    const StringConverter convert(static_cast<iconv_t>(cd.get()));
    convert.Props(message.props);
    for (auto& row : message.recipients)
        convert.Props(row);
    for (Attachment& a : message.attachments)
        convert.Props(a.props);
    return true;
}

}  // namespace mapi::tnef
