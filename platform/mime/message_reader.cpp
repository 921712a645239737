#include "platform/mime/message_reader.h"

#include <algorithm>
#include <vector>

#include "platform/mime/charset_decoder.h"
#include "platform/mime/gmime_support.h"
#include "platform/mime/priority.h"
#include "platform/mime/temp_file.h"
#include "platform/mime/text_util.h"
#include "platform/mime/windows1252.h"

namespace mime {

using detail::GPtr;

namespace {

// Groups inside groups are not valid mail syntax; a few levels are followed, no more.
constexpr int kMaxGroupDepth = 4;

std::string ToText(const char* utf8) {
    return utf8 ? Utf8ToWindows1252(utf8) : std::string();
}

// Address names and addresses as GMime hands them out may still hold the line breaks of a folded
// header; unfolding removes them.
std::string Unfolded(const char* utf8) {
    std::string text = ToText(utf8);
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

std::string UnfoldedUtf8(const char* utf8) {
    std::string text = utf8 ? utf8 : "";
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

GPtr<GMimeMessage> Parse(std::string_view text, GMimeParserOptions* options, gint64& headersEnd) {
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(text.data(), text.size()));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options));
    headersEnd = g_mime_parser_get_headers_end(parser.get());
    return message;
}

// The header block as received: up to where the parser found its end, or, when the text ends
// inside the header, the whole text.
std::string_view HeaderBlock(std::string_view text, gint64 headersEnd) {
    if (headersEnd < 0 || static_cast<size_t>(headersEnd) > text.size()) return text;
    return text.substr(0, static_cast<size_t>(headersEnd));
}

struct PositionedField {
    gint64 offset;
    HeaderField field;
};

void CollectFields(GMimeObject* object, std::vector<PositionedField>& out) {
    GMimeHeaderList* list = g_mime_object_get_header_list(object);
    if (!list) return;
    const int count = g_mime_header_list_get_count(list);
    for (int i = 0; i < count; ++i) {
        GMimeHeader* header = g_mime_header_list_get_header_at(list, i);
        out.push_back(
            {g_mime_header_get_offset(header),
             {ToText(g_mime_header_get_name(header)), ToText(g_mime_header_get_value(header))}});
    }
}

void FillHeaderFields(HeaderList& headers, std::vector<PositionedField> fields) {
    std::stable_sort(fields.begin(), fields.end(),
                     [](const auto& a, const auto& b) { return a.offset < b.offset; });
    for (auto& f : fields)
        headers.Add(std::move(f.field.Name), std::move(f.field.Value));
}

// A part's header lines as received: the parser keeps each field's raw name and raw value.
std::vector<std::string> PartRawLines(GMimeObject* object) {
    std::vector<std::string> lines;
    GMimeHeaderList* list = g_mime_object_get_header_list(object);
    if (!list) return lines;
    const int count = g_mime_header_list_get_count(list);
    for (int i = 0; i < count; ++i) {
        GMimeHeader* header = g_mime_header_list_get_header_at(list, i);
        const char* name = g_mime_header_get_raw_name(header);
        const char* value = g_mime_header_get_raw_value(header);
        std::string field = std::string(name ? name : "") + ":" + (value ? value : "");
        for (auto& line : SplitLines(field))
            lines.push_back(std::move(line));
    }
    return lines;
}

void AppendAddresses(InternetAddressList* list, EmailAddressList& out, int depth = 0) {
    if (!list) return;
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
            const char* name = internet_address_get_name(address);
            out.push_back(
                {Unfolded(name),
                 Unfolded(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address))),
                 UnfoldedUtf8(name)});
        } else if (INTERNET_ADDRESS_IS_GROUP(address) && depth < kMaxGroupDepth) {
            AppendAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)),
                            out, depth + 1);
        }
    }
}

LocalDateTime ReadDate(GMimeMessage* message) {
    GDateTime* date = g_mime_message_get_date(message);
    if (!date) return {};
    GDateTime* local = g_date_time_to_local(date);
    if (!local) return {};
    LocalDateTime result{g_date_time_get_year(local),         g_date_time_get_month(local),
                         g_date_time_get_day_of_month(local), g_date_time_get_hour(local),
                         g_date_time_get_minute(local),       g_date_time_get_second(local)};
    g_date_time_unref(local);
    return result;
}

std::string ByteArrayText(GMimeStream* stream) {
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

// The decoded content of a leaf; for an embedded message, its text with CR LF line ends.
std::string LeafData(GMimeObject* object) {
    GPtr<GMimeStream> memory(g_mime_stream_mem_new());
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (inner) {
            GMimeFormatOptions* format = g_mime_format_options_new();
            g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
            g_mime_object_write_to_stream(GMIME_OBJECT(inner), format, memory.get());
            g_mime_format_options_free(format);
        }
    } else if (GMIME_IS_PART(object)) {
        GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object));
        if (content) g_mime_data_wrapper_write_to_stream(content, memory.get());
    }
    return ByteArrayText(memory.get());
}

bool IsTextType(GMimeObject* object) {
    GMimeContentType* type = g_mime_object_get_content_type(object);
    return type && g_mime_content_type_is_type(type, "text", "*");
}

// Lines of the content: text/* is decoded from its character set, anything else split as it is.
std::vector<std::string> ContentLines(GMimeObject* object, std::string_view data) {
    if (!IsTextType(object)) return SplitLines(data);
    const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
    return SplitLines(DecodeToWindows1252(data, charset ? charset : ""));
}

// The same lines in UTF-8; none for content that is not text.
std::vector<std::string> ContentLinesUtf8(GMimeObject* object, std::string_view data) {
    if (!IsTextType(object)) return {};
    const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
    return SplitLines(DecodeToUtf8(data, charset ? charset : ""));
}

class TreeReader {
public:
    TreeReader(const std::filesystem::path& tempDir, const ReadLimits& limits, TIdMessage& message)
        : tempDir_(tempDir), limits_(limits), message_(message) {}

    const std::string& error() const { return error_; }

    // Reads the body: the leaves of a multipart depth first, or the single part.
    bool ReadBody(GMimeObject* root) {
        if (!root) return true;
        if (!GMIME_IS_MULTIPART(root)) {
            std::string fileName;
            std::string fileNameUtf8;
            if (IsTextType(root) && !IsAttachment(root, fileName, fileNameUtf8)) {
                const std::string data = LeafData(root);
                message_.Body = ContentLines(root, data);
                message_.BodyUtf8 = ContentLinesUtf8(root, data);
                return true;
            }
            return AddLeaf(root);
        }
        // An explicit stack: the parser bounds nesting, but our own walk needs no recursion.
        std::vector<GMimeObject*> pending{root};
        while (!pending.empty()) {
            GMimeObject* object = pending.back();
            pending.pop_back();
            if (GMIME_IS_MULTIPART(object)) {
                GMimeMultipart* multipart = GMIME_MULTIPART(object);
                for (int i = g_mime_multipart_get_count(multipart) - 1; i >= 0; --i) {
                    pending.push_back(g_mime_multipart_get_part(multipart, i));
                }
            } else if (!AddLeaf(object)) {
                return false;
            }
        }
        return true;
    }

private:
    // GMime decodes encoded words and RFC 2231 values of both parameters into UTF-8.
    static bool IsAttachment(GMimeObject* object, std::string& fileName,
                             std::string& fileNameUtf8) {
        const char* name = g_mime_object_get_content_disposition_parameter(object, "filename");
        if (!name || !*name) name = g_mime_object_get_content_type_parameter(object, "name");
        fileName = ToText(name);
        fileNameUtf8 = name ? name : "";
        GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
        return (disposition && g_mime_content_disposition_is_attachment(disposition)) ||
               !fileName.empty();
    }

    bool AddLeaf(GMimeObject* object) {
        if (message_.MessageParts.size() >= limits_.MaxParts) {
            error_ = "the message has more than " + std::to_string(limits_.MaxParts) + " parts";
            return false;
        }
        std::string fileName, fileNameUtf8;
        const bool attachment = IsAttachment(object, fileName, fileNameUtf8);
        std::string data = LeafData(object);
        TIdMessagePart* part = nullptr;
        if (attachment) {
            std::filesystem::path path;
            if (!WriteTempFile(tempDir_, data, path, error_)) return false;
            TIdAttachment& added = message_.AddAttachment();
            added.SetStoredFile(std::move(path));
            added.FileName = std::move(fileName);
            added.FileNameUtf8 = std::move(fileNameUtf8);
            part = &added;
        } else {
            TIdText& added = message_.AddText();
            added.Lines = ContentLines(object, data);
            added.LinesUtf8 = ContentLinesUtf8(object, data);
            added.Bytes = std::move(data);
            part = &added;
        }
        std::vector<PositionedField> fields;
        CollectFields(object, fields);
        FillHeaderFields(part->Headers, std::move(fields));
        part->Headers.SetRawLines(PartRawLines(object));
        part->ContentType = part->Headers.Value("Content-Type");
        // A part of a multipart/digest is a message even without a Content-Type of its own.
        if (part->ContentType.empty() && GMIME_IS_MESSAGE_PART(object)) {
            part->ContentType = "message/rfc822";
        }
        return true;
    }

    const std::filesystem::path& tempDir_;
    const ReadLimits& limits_;
    TIdMessage& message_;
    std::string error_;
};

}  // namespace

ReadResult ReadMessage(std::string_view text, const std::filesystem::path& tempDir,
                       TIdMessage& message, const ReadLimits& limits) {
    message.Clear();
    const detail::ParserOptionsPtr options = detail::MakeParserOptions();

    gint64 headersEnd = -1;
    GPtr<GMimeMessage> parsed = Parse(text, options.get(), headersEnd);
    bool headerless = false;
    if (!parsed) {
        // No header block at all: read the whole text as the body of a message without header.
        headerless = true;
        parsed = Parse("\r\n" + std::string(text), options.get(), headersEnd);
        if (!parsed) return {"the text is not a MIME message"};
    }

    TIdMessage result;
    GMimeObject* body = g_mime_message_get_mime_part(parsed.get());
    if (!headerless) {
        std::vector<PositionedField> fields;
        CollectFields(GMIME_OBJECT(parsed.get()), fields);
        if (body) CollectFields(body, fields);
        FillHeaderFields(result.Headers, std::move(fields));
        result.Headers.SetRawLines(SplitLines(HeaderBlock(text, headersEnd)));
    }
    const char* subject = g_mime_message_get_subject(parsed.get());
    result.Subject = ToText(subject);
    result.SubjectUtf8 = subject ? subject : "";
    EmailAddressList from;
    AppendAddresses(g_mime_message_get_from(parsed.get()), from);
    if (!from.empty()) result.From = from.front();
    AppendAddresses(g_mime_message_get_to(parsed.get()), result.Recipients);
    AppendAddresses(g_mime_message_get_cc(parsed.get()), result.CCList);
    AppendAddresses(g_mime_message_get_bcc(parsed.get()), result.BccList);
    AppendAddresses(g_mime_message_get_reply_to(parsed.get()), result.ReplyTo);
    result.Date = ReadDate(parsed.get());
    std::string priority = result.Headers.Value("Priority");
    if (TrimBlanks(priority).empty()) priority = result.Headers.Value("X-Priority");
    result.Priority = ParsePriority(priority);
    result.ContentType = result.Headers.Value("Content-Type");

    TreeReader reader(tempDir, limits, result);
    if (!reader.ReadBody(body)) return {reader.error()};
    message = std::move(result);
    return {};
}

}  // namespace mime
