/*
 * Turns a MAPI item back into a MIME message and that message into text. ItemToMessage copies
 * subject, creation date, sender and importance, adds start and recurrence headers for
 * appointments, then fills the plain body and To, Cc and Bcc recipients. The whole item is also
 * encoded as TNEF into a temporary file, which is attached as winmail.dat. Each error path returns
 * after Clear, so the message is never left half-filled. MessageToText then serializes a filled
 * message.
 */
#include <cstring>
#include <string>
#include <vector>

#include "fernlink/convert/uImport.h"
#include "fernlink/convert/uImportDates.h"
#include "fernlink/convert/uImportNamedProps.h"
#include "fernlink/convert/uImportTnefKey.h"
#include "platform/com/file_stream.h"
#include "platform/mapi/codec_streams/tnef_stream.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/mime/message_writer.h"
#include "platform/mime/temp_file.h"
#include "platform/mime/text_util.h"

namespace fernlink {
namespace {

constexpr const char* kTnefFileName = "winmail.dat";
constexpr const char* kTnefContentType = "application/ms-tnef";

std::string HResultText(mapi::HRESULT hr) {
    return com::HResultName(hr);
}

// Reverses the import mapping: 0 gives Lowest, 2 gives Highest, and anything else, including 1,
// gives Normal.
mime::MessagePriority PriorityOf(std::int32_t importance) {
    switch (importance) {
        case 0:
            return mime::MessagePriority::Lowest;
        case 2:
            return mime::MessagePriority::Highest;
        default:
            return mime::MessagePriority::Normal;
    }
}

// The item's body in one piece; empty when it cannot be read. Text ends at a zero byte, as the
// body is handed on as a C string.
std::string ReadBody(mapi::IMessage* item) {
    com::Ptr<com::IUnknown> unknown;
    if (item->OpenProperty(mapi::PR_BODY, com::IID_IStream, 0, 0, unknown) != mapi::S_OK) return {};
    auto stream = unknown.As<com::IStream>();
    com::STATSTG stat;
    if (!stream || stream->Stat(&stat, com::STATFLAG_NONAME) != mapi::S_OK || stat.cbSize == 0)
        return {};
    // Reading starts from offset 0 wherever the opened stream's position stands.
    if (stream->Seek(0, com::STREAM_SEEK_SET, nullptr) != mapi::S_OK) return {};
    std::string text(static_cast<std::size_t>(stat.cbSize), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        mapi::ULONG read = 0;
        // Chunks of at most 2^30 bytes keep each count within a ULONG. A failed or empty read ends
        // the loop, and the text is then cut to what was read.
        const auto chunk =
            static_cast<mapi::ULONG>(std::min<std::size_t>(text.size() - done, 1u << 30));
        if (stream->Read(text.data() + done, chunk, &read) != mapi::S_OK || read == 0) break;
        done += read;
    }
    text.resize(done);
    // Example: a 12-byte stream "Hello world" followed by a zero byte becomes the 11-character
    // "Hello world".
    text.resize(std::strlen(text.c_str()));
    return text;
}

void ReadRecipients(mapi::IMessage* item, mime::TIdMessage& msg) {
    com::Ptr<mapi::IMAPITable> table;
    if (item->GetRecipientTable(0, table) != mapi::S_OK) return;
    const mapi::PropTagArray columns{mapi::PR_DISPLAY_NAME, mapi::PR_EMAIL_ADDRESS,
                                     mapi::PR_RECIPIENT_TYPE};
    mapi::RowSet rows;
    if (mapi::HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows) != mapi::S_OK)
        return;
    // Rows without a recipient type, or with a type other than To, Cc or Bcc, are skipped. A
    // missing name or address leaves that field empty.
    for (const mapi::Row& row : rows) {
        const auto* type = mapi::FindProp(row, mapi::PR_RECIPIENT_TYPE);
        if (!type) continue;
        mime::EmailAddressList* list = nullptr;
        switch (*type->As<std::int32_t>()) {
            case mapi::MAPI_TO:
                list = &msg.Recipients;
                break;
            case mapi::MAPI_CC:
                list = &msg.CCList;
                break;
            case mapi::MAPI_BCC:
                list = &msg.BccList;
                break;
            default:
                continue;
        }
        mime::EmailAddress entry;
        if (const auto* name = mapi::FindProp(row, mapi::PR_DISPLAY_NAME))
            entry.Name = *name->As<std::string>();
        if (const auto* address = mapi::FindProp(row, mapi::PR_EMAIL_ADDRESS))
            entry.Address = *address->As<std::string>();
        list->push_back(std::move(entry));
    }
}

void AddCalendarHeaders(mapi::IMessage* item, mime::TIdMessage& msg) {
    // `value` is reused for both lookups. Each header is added only when the named property
    // resolves to a tag, reading it succeeds and it holds the expected type.
    mapi::PropValue value;
    if (const mapi::PropTag tag = NamedPropTag(item, PidLidAppointmentStartWhole);
        tag && mapi::HrGetOneProp(item, tag, value) == mapi::S_OK) {
        if (const auto* start = value.As<mapi::FILETIME>())
            msg.ExtraHeaders.Add("X-StartDateTime",
                                 FormatStartDateTime(UtcToLocalDateTime(*start)));
    }
    if (const mapi::PropTag tag = NamedPropTag(item, PidLidRecurring);
        tag && mapi::HrGetOneProp(item, tag, value) == mapi::S_OK) {
        if (const auto* recurring = value.As<bool>())
            msg.ExtraHeaders.Add("X-IsRecurring", *recurring ? "Yes" : "No");
    }
}

// Writes the whole item as TNEF into `path`.
TImportStatus WriteTnef(mapi::IMessage* item, mapi::IAddrBook* addressBook,
                        const std::filesystem::path& path) {
    com::Ptr<com::IStream> file;
    mapi::HRESULT hr = com::OpenFileStream(path, com::FileStreamMode::kReadWrite, file);
    if (hr != mapi::S_OK) return {"the TNEF file cannot be opened: " + HResultText(hr)};
    com::Ptr<mapi::ITnef> tnef;
    std::string error;
    // The item is encoded into `file` with a fresh key from NextTnefKey, and the library's error
    // text is added to the status only when it is not empty.
    hr = mapi::OpenTnefStreamEx(nullptr, file.get(), kTnefFileName, mapi::TNEF_ENCODE, item,
                                NextTnefKey(), addressBook, tnef, &error);
    if (hr != mapi::S_OK) {
        return {"the TNEF stream cannot be opened: " + HResultText(hr) +
                (error.empty() ? "" : " (" + error + ")")};
    }
    // Excluding an empty tag list means every property of the item is encoded.
    const mapi::PropTagArray none;
    hr = tnef->AddProps(mapi::TNEF_PROP_EXCLUDE, 0, nullptr, &none);
    if (hr != mapi::S_OK) return {"the item's properties cannot be encoded: " + HResultText(hr)};
    hr = tnef->Finish(0, nullptr, nullptr);
    if (hr != mapi::S_OK) return {"the TNEF stream cannot be finished: " + HResultText(hr)};
    // Finish completes the encoding into the stream, and the file stream's own Commit follows;
    // either failure is reported with its HRESULT name.
    hr = file->Commit(com::STGC_DEFAULT);
    if (hr != mapi::S_OK) return {"the TNEF file cannot be written: " + HResultText(hr)};
    return {};
}

}  // namespace

TImportStatus TMsgImport::ItemToMessage(mapi::IMessage* item, mime::TIdMessage& msg) {
    // Cleared first so no field from an earlier use of `msg` survives into this conversion.
    msg.Clear();
    msg.UseNowForDate = false;
    if (!item) return {"no item"};

    const mapi::PropTagArray tags{mapi::PR_SUBJECT,     mapi::PR_CREATION_TIME,
                                  mapi::PR_SENDER_NAME, mapi::PR_SENDER_EMAIL_ADDRESS,
                                  mapi::PR_IMPORTANCE,  mapi::PR_MESSAGE_CLASS};
    mapi::PropValues values;
    const mapi::HRESULT hr = item->GetProps(&tags, 0, values);
    // Only a failed HRESULT stops here, so a warning result still lets the properties that were
    // found be copied below.
    if (com::Failed(hr)) return {"the item's properties cannot be read: " + HResultText(hr)};

    if (const auto* v = mapi::FindProp(values, mapi::PR_SUBJECT))
        msg.Subject = *v->As<std::string>();
    if (const auto* v = mapi::FindProp(values, mapi::PR_CREATION_TIME))
        msg.Date = UtcToLocalDateTime(*v->As<mapi::FILETIME>());
    if (const auto* v = mapi::FindProp(values, mapi::PR_SENDER_NAME))
        msg.From.Name = *v->As<std::string>();
    if (const auto* v = mapi::FindProp(values, mapi::PR_SENDER_EMAIL_ADDRESS))
        msg.From.Address = *v->As<std::string>();
    if (const auto* v = mapi::FindProp(values, mapi::PR_IMPORTANCE))
        msg.Priority = PriorityOf(*v->As<std::int32_t>());
    const auto* messageClass = mapi::FindProp(values, mapi::PR_MESSAGE_CLASS);
    // Calendar headers are added for any class that starts with IPM.APPOINTMENT, in any letter
    // case.
    if (messageClass &&
        mime::StartsWithIgnoreCase(*messageClass->As<std::string>(), "IPM.APPOINTMENT"))
        AddCalendarHeaders(item, msg);

    msg.Body = mime::SplitLines(ReadBody(item));
    ReadRecipients(item, msg);

    const std::filesystem::path dir = TempDir();
    if (dir.empty()) {
        msg.Clear();
        return {"there is no temporary directory"};
    }
    std::filesystem::path path;
    std::string error;
    // The empty temporary file is created before it is attached, so its path exists when WriteTnef
    // opens it read-write.
    if (!mime::WriteTempFile(dir, {}, path, error)) {
        msg.Clear();
        return {"the TNEF file cannot be created: " + error};
    }
    // From here on the part owns the file, so every way out of here deletes it with the message.
    mime::TIdAttachment& part = msg.AddAttachment();
    part.SetStoredFile(path);
    part.FileName = kTnefFileName;
    part.ContentType = kTnefContentType;
    // A TNEF failure clears the message, which also deletes the file that the part owns.
    if (TImportStatus status = WriteTnef(item, addressBook_, path); !status.ok()) {
        msg.Clear();
        return status;
    }
    return {};
}

TImportStatus TMsgImport::MessageToText(const mime::TIdMessage& msg, std::string& text) {
    mime::WriteResult written = mime::WriteMessage(msg);
    // On a writer error the output is emptied, so the caller never keeps text from an earlier
    // call.
    if (!written.ok()) {
        text.clear();
        return {written.Error};
    }
    text = std::move(written.Text);
    return {};
}

}  // namespace fernlink
