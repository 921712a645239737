#include "platform/mime/message_writer.h"

#include <fstream>

#include "platform/mime/header_encoding.h"
#include "platform/mime/rfc822_date.h"
#include "platform/mime/transfer_encoding.h"

namespace mime {

namespace {

constexpr std::string_view kPreamble = "This is a multi-part message in MIME format";
constexpr std::string_view kLibrary = "Corvane Groupware 1.0";
constexpr size_t kBase64LineLength = 76;  // 57 bytes of data

std::string PriorityDigit(MessagePriority priority) {
    switch (priority) {
        case MessagePriority::Highest:
            return "1";
        case MessagePriority::High:
            return "2";
        case MessagePriority::Normal:
            return "3";
        case MessagePriority::Low:
            return "4";
        case MessagePriority::Lowest:
            return "5";
    }
    return "3";
}

// A header name may hold printable ASCII except ":".
std::string SanitizeHeaderName(std::string_view name) {
    std::string out;
    for (unsigned char c : name) {
        if (c > 32 && c < 127 && c != ':') out += static_cast<char>(c);
    }
    return out;
}

// True when a line of the text, once a reader splits it at CR and LF, would begin with the
// boundary delimiter.
bool ClashesWithBoundary(const std::vector<std::string>& lines) {
    const std::string delimiter = "--" + std::string(kFixedBoundary);
    for (const auto& line : lines) {
        size_t start = 0;
        while (true) {
            if (line.compare(start, delimiter.size(), delimiter) == 0) return true;
            size_t next = line.find_first_of("\r\n", start);
            if (next == std::string::npos) break;
            start = next + 1;
        }
    }
    return false;
}

class Writer {
public:
    void Header(std::string_view name, std::string_view value) {
        if (value.empty()) return;
        out_ += FoldHeader(name, value);
        out_ += "\r\n";
    }
    void AddressHeader(std::string_view name, const std::vector<std::string>& mailboxes) {
        if (mailboxes.empty()) return;
        out_ += FoldAddressHeader(name, mailboxes);
        out_ += "\r\n";
    }
    void Line(std::string_view line) {
        out_ += line;
        out_ += "\r\n";
    }
    void Delimiter() {
        Line("");
        Line("--" + std::string(kFixedBoundary));
    }
    void TextPart(std::string_view contentType, const std::vector<std::string>& lines) {
        Delimiter();
        Line("Content-Type: " + std::string(contentType));
        if (ClashesWithBoundary(lines)) {
            Line("Content-Transfer-Encoding: quoted-printable");
            Line("");
            for (const auto& line : QuotedPrintableEncode(lines))
                Line(line);
        } else {
            Line("Content-Transfer-Encoding: 7bit");
            Line("");
            for (const auto& line : lines)
                Line(line);
        }
    }
    void AttachmentPart(std::string_view contentType, std::string_view fileName,
                        std::string_view data) {
        Delimiter();
        if (fileName.empty()) {
            Line("Content-Type: " + std::string(contentType));
        } else {
            Line("Content-Type: " + std::string(contentType) + ";");
            Line("        " + FormatParameter("name", fileName));
        }
        Line("Content-Transfer-Encoding: base64");
        if (fileName.empty()) {
            Line("Content-Disposition: attachment");
        } else {
            Line("Content-Disposition: attachment;");
            Line("        " + FormatParameter("filename", fileName));
        }
        Line("");
        const std::string encoded = Base64Encode(data);
        out_.reserve(out_.size() + encoded.size() + encoded.size() / kBase64LineLength * 2 + 2);
        for (size_t pos = 0; pos < encoded.size(); pos += kBase64LineLength) {
            out_.append(encoded, pos, kBase64LineLength);
            out_ += "\r\n";
        }
    }
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

bool ReadWholeFile(const std::filesystem::path& path, std::string& data) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    data.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(data.data(), size));
}

}  // namespace

WriteResult WriteMessage(const TIdMessage& message, const WriteOptions& options) {
    Writer w;
    w.Header("From", FormatMailbox(message.From));
    w.Header("Subject", EncodeUnstructured(SanitizeHeaderText(message.Subject)));
    w.AddressHeader("To", FormatAddressList(message.Recipients));
    w.AddressHeader("Cc", FormatAddressList(message.CCList));
    w.Header("Content-Type", "multipart/mixed; boundary=\"" + std::string(kFixedBoundary) + "\"");
    w.Header("MIME-Version", "1.0");
    const LocalDateTime date = message.UseNowForDate ? LocalDateTime::Now() : message.Date;
    w.Header("Date",
             FormatRfc822Date(date, options.UtcOffsetMinutes.value_or(CurrentUtcOffsetMinutes())));
    w.Header("X-Priority", PriorityDigit(message.Priority));
    w.Header("X-Library", kLibrary);
    for (const auto& field : message.ExtraHeaders.Fields()) {
        const std::string name = SanitizeHeaderName(field.Name);
        if (!name.empty()) w.Header(name, EncodeUnstructured(SanitizeHeaderText(field.Value)));
    }
    w.Line("");
    w.Line(kPreamble);

    w.TextPart("text/plain", message.Body);
    for (const auto& part : message.MessageParts) {
        const std::string contentType = SanitizeHeaderText(part->ContentType);
        if (const TIdText* text = part->AsText()) {
            w.TextPart(contentType.empty() ? "text/plain" : contentType, text->Lines);
            continue;
        }
        const TIdAttachment& attachment = *part->AsAttachment();
        std::string data;
        if (!attachment.StoredPathName().empty() &&
            !ReadWholeFile(attachment.StoredPathName(), data)) {
            return {{}, "cannot read the attachment file " + attachment.StoredPathName().string()};
        }
        w.AttachmentPart(contentType.empty() ? "application/octet-stream" : contentType,
                         SanitizeHeaderText(attachment.FileName), data);
    }
    w.Line("");
    w.Line("--" + std::string(kFixedBoundary) + "--");
    return {w.Take(), {}};
}

}  // namespace mime
