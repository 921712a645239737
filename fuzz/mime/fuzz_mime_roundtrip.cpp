// Parse, write, parse again: what the writer makes of a parsed message reads back the same.
// Compared are the subject, the kinds and order of the parts, attachment names and data, and the
// lines of text parts (ASCII lines only: 8-bit text goes out without a character set label).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/mime/fuzz_temp_dir.h"
#include "platform/mime/message_reader.h"
#include "platform/mime/message_writer.h"
#include "platform/mime/text_util.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsAscii(const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        for (unsigned char c : line) {
            if (c >= 0x80) return false;
        }
    }
    return true;
}

// What a header text can carry: CR, LF and NUL go out as blanks, the five bytes Windows-1252
// leaves undefined have no character to travel as, and outer blanks are not kept.
std::string HeaderForm(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
        if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) c = '?';
        out += static_cast<char>(c);
    }
    return std::string(mime::TrimBlanks(out));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& dir = fl::fuzz::FuzzTempDir();
    {
        mime::TIdMessage parsed;
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        if (!mime::ReadMessage(text, dir, parsed, {16}).ok()) return 0;

        // The same content as a message to write: text parts as plain text, attachments as
        // octet streams (their own type may claim to be multipart).
        mime::TIdMessage outgoing;
        outgoing.UseNowForDate = false;
        outgoing.Subject = parsed.Subject;
        outgoing.Body = parsed.Body;
        for (const auto& part : parsed.MessageParts) {
            if (const mime::TIdText* t = part->AsText()) {
                mime::TIdText& copy = outgoing.AddText();
                copy.ContentType = "text/plain";
                copy.Lines = t->Lines;
            } else {
                mime::TIdAttachment& copy = outgoing.AddAttachment();
                copy.ContentType = "application/octet-stream";
                copy.FileName = part->AsAttachment()->FileName;
                copy.SetStoredFile(part->AsAttachment()->StoredPathName());
                part->AsAttachment()->ReleaseStoredFile();  // now owned by the copy
            }
        }
        const mime::WriteResult written = mime::WriteMessage(outgoing, {0});
        Require(written.ok());

        mime::TIdMessage reread;
        Require(mime::ReadMessage(written.Text, dir, reread, {32}).ok());
        Require(HeaderForm(reread.Subject) == HeaderForm(outgoing.Subject));
        Require(reread.MessageParts.size() == outgoing.MessageParts.size() + 1);
        const mime::TIdText* body = reread.MessageParts[0]->AsText();
        Require(body != nullptr);
        if (IsAscii(outgoing.Body)) Require(body->Lines == outgoing.Body);
        for (size_t i = 0; i < outgoing.MessageParts.size(); ++i) {
            const mime::TIdMessagePart& before = *outgoing.MessageParts[i];
            const mime::TIdMessagePart& after = *reread.MessageParts[i + 1];
            Require(before.IsAttachment() == after.IsAttachment());
            if (const mime::TIdText* t = before.AsText()) {
                if (IsAscii(t->Lines)) Require(after.AsText()->Lines == t->Lines);
            } else {
                const mime::TIdAttachment& a = *before.AsAttachment();
                const mime::TIdAttachment& b = *after.AsAttachment();
                Require(HeaderForm(b.FileName) == HeaderForm(a.FileName));
                Require(ReadFile(b.StoredPathName()) == ReadFile(a.StoredPathName()));
            }
        }
    }
    fl::fuzz::RequireEmpty(dir);
    return 0;
}
