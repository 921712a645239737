#include "platform/mime/charset_decoder.h"

#include <iconv.h>

#include <cerrno>

#include "platform/mime/gmime_support.h"
#include "platform/mime/text_util.h"
#include "platform/mime/windows1252.h"

namespace mime {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsWindows1252Superset(std::string_view charset) {
    for (std::string_view name : {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "l1",
                                  "windows-1252", "cp1252", "x-cp1252"}) {
        if (EqualsIgnoreCase(charset, name)) return true;
    }
    return false;
}

// Undeclared text is UTF-8 when it is valid UTF-8, else Windows-1252.
std::string UndeclaredUtf8(std::string_view bytes) {
    return IsValidUtf8(bytes) ? std::string(bytes) : Windows1252ToUtf8(bytes);
}

class Iconv {
public:
    explicit Iconv(const char* from) : cd_(iconv_open("UTF-8", from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts everything; a byte that cannot be converted becomes U+FFFD and is skipped.
    std::string Convert(std::string_view input) {
        std::string out;
        char buffer[4096];
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, outPtr - buffer);
            if (rc != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (truncated at the end): skip one byte and start afresh.
            out += kReplacement;
            ++in;
            --inLeft;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        return out;
    }

private:
    iconv_t cd_;
};

}  // namespace

std::string DecodeToWindows1252(std::string_view bytes, std::string_view charset) {
    const std::string_view name = TrimBlanks(charset);
    if (IsWindows1252Superset(name)) return std::string(bytes);
    return Utf8ToWindows1252(DecodeToUtf8(bytes, charset));
}

std::string DecodeToUtf8(std::string_view bytes, std::string_view charset) {
    const std::string_view name = TrimBlanks(charset);
    if (name.empty() || EqualsIgnoreCase(name, "us-ascii") || EqualsIgnoreCase(name, "ascii")) {
        return UndeclaredUtf8(bytes);
    }
    if (IsWindows1252Superset(name)) return Windows1252ToUtf8(bytes);
    detail::EnsureGMimeInitialised();
    const bool utf8 = EqualsIgnoreCase(name, "utf-8") || EqualsIgnoreCase(name, "utf8");
    Iconv converter(utf8 ? "UTF-8" : g_mime_charset_iconv_name(std::string(name).c_str()));
    if (!converter.ok()) return UndeclaredUtf8(bytes);
    return converter.Convert(bytes);
}

}  // namespace mime
