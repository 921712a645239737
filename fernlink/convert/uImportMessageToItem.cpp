/*
 * Writes a parsed MIME message into a MAPI item and parses MIME text into a message.
 * MessageToItemAt empties the item's attachments and recipients, writes the header-derived
 * properties in one call, then adds the HTML body, recipients and reply-to. It then walks the
 * parts: TNEF parts are decoded into the item, attached messages become embedded messages
 * converted by the same function one level deeper, and other stored files become by-value
 * attachments. A StoredFilesGuard deletes each part's temporary file however the conversion ends.
 */
#include <optional>
#include <string>

#include "fernlink/convert/uImport.h"
#include "fernlink/convert/uImportAttachments.h"
#include "fernlink/convert/uImportHeaderProps.h"
#include "fernlink/convert/uImportHtmlRtf.h"
#include "fernlink/convert/uImportOneOff.h"
#include "fernlink/convert/uImportRecipients.h"
#include "fernlink/convert/uImportTextProp.h"
#include "fernlink/convert/uImportTnefKey.h"
#include "fernlink/store/uUtilsOutlookVersion.h"
#include "platform/com/file_stream.h"
#include "platform/com/memory_stream.h"
#include "platform/mapi/codec_streams/compressed_rtf_stream.h"
#include "platform/mapi/codec_streams/tnef_stream.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/mime/message_reader.h"
#include "platform/mime/text_util.h"

namespace fernlink {
namespace {

constexpr const char* kHtmlAttachmentName = "message.htm";

// Properties an item keeps from before the TNEF data is applied: the read state and flags the
// caller set.
const mapi::PropTagArray kKeptFromTnef{mapi::PR_MESSAGE_FLAGS, mapi::PR_ICON_INDEX,
                                       mapi::PR_LAST_VERB_EXECUTED, mapi::PR_FLAG_STATUS};

// Outlook 8.0 to 8.4 cannot show an RTF body made from HTML; it gets the HTML as an attachment.
bool HtmlGoesIntoAttachment() {
    TOutlookVersion version;
    // HTML goes into an attachment only when the version can be read and is major 8 with minor
    // below 5; if the version cannot be read, the RTF route is used.
    return GetOutlookVersion(version) && version.Major == 8 && version.Minor < 5;
}

bool IsTnefPart(const mime::TIdMessagePart& part) {
    // A part counts as TNEF by its content type or, for an attachment part, by the file name
    // winmail.dat in any letter case.
    if (IsContentType(part.ContentType, "application/ms-tnef")) return true;
    const mime::TIdAttachment* attachment = part.AsAttachment();
    return attachment && mime::EqualsIgnoreCase(attachment->FileName, "winmail.dat");
}

// Writes the TNEF data of `part` into the item; the item stays as it is when the data cannot be
// decoded. Streams of other programs may carry a recipient table: its rows replace the
// recipients built from the header, which name the same people less completely.
void ExtractTnef(mime::TIdMessagePart& part, mapi::IMessage* item, mapi::IAddrBook* addressBook) {
    com::Ptr<com::IStream> data;
    if (mime::TIdAttachment* attachment = part.AsAttachment()) {
        // An attachment part supplies its stored file and a text part supplies its raw bytes in
        // memory. Any other part, a text part with no lines, or a file that cannot be opened
        // leaves the item untouched.
        if (attachment->StoredPathName().empty() ||
            com::OpenFileStream(attachment->StoredPathName(), com::FileStreamMode::kRead, data) !=
                mapi::S_OK)
            return;
    } else if (const mime::TIdText* text = part.AsText(); text && !text->Lines.empty()) {
        data = com::CreateMemoryStream({text->Bytes.begin(), text->Bytes.end()});
    } else {
        return;
    }
    com::Ptr<mapi::ITnef> tnef;
    if (mapi::OpenTnefStreamEx(nullptr, data.get(), "winmail.dat", mapi::TNEF_DECODE, item,
                               NextTnefKey(), addressBook, tnef) != mapi::S_OK)
        return;
    // Recipient rows are captured before decoding. The extract skips kKeptFromTnef, so the flags
    // and read state the caller set survive the TNEF values.
    const mapi::RowSet fromHeader = RecipientRows(item);
    (void)tnef->ExtractProps(mapi::TNEF_PROP_EXCLUDE, &kKeptFromTnef, nullptr);
    // Example: the header gave 2 rows and the stream added 3, so 5 > 2 and the 2 header rows are
    // removed, leaving 3. When the stream adds none, the header rows stay.
    if (RecipientRows(item).size() > fromHeader.size()) RemoveRecipients(item, fromHeader);
}

void DeleteStoredFile(mime::TIdMessagePart& part) {
    if (mime::TIdAttachment* attachment = part.AsAttachment()) attachment->DeleteStoredFile();
}

// Deletes the stored file of every part when the conversion of a message is over, however it
// ends.
class StoredFilesGuard {
public:
    // Holds a reference, so the message must outlive the guard.
    explicit StoredFilesGuard(mime::TIdMessage& msg) : msg_(msg) {}
    ~StoredFilesGuard() {
        for (auto& part : msg_.MessageParts)
            DeleteStoredFile(*part);
    }
    StoredFilesGuard(const StoredFilesGuard&) = delete;
    StoredFilesGuard& operator=(const StoredFilesGuard&) = delete;

private:
    mime::TIdMessage& msg_;
};

// Only the first Reply-To address is written. Its name falls back to the address, and the entry
// list holds a single one-off entry ID.
void WriteReplyTo(const mime::TIdMessage& msg, mapi::IMessage* item) {
    if (msg.ReplyTo.empty()) return;
    const mime::EmailAddress& first = msg.ReplyTo.front();
    const std::string name = first.Name.empty() ? first.Address : first.Name;
    const mapi::PropValues props{
        mapi::BinaryProp(mapi::PR_REPLY_RECIPIENT_ENTRIES,
                         FlatEntryList(OneOffEntryId(name, first.Address))),
        mapi::String8Prop(mapi::PR_REPLY_RECIPIENT_NAMES, name),
    };
    (void)item->SetProps(props, nullptr);
}

void AddRecipients(const mime::TIdMessage& msg, mapi::IMessage* item) {
    // Lists are added in the order Bcc, Cc, To; each address is added on its own, and a failed add
    // is ignored.
    const std::pair<const mime::EmailAddressList*, mapi::ULONG> lists[] = {
        {&msg.BccList, mapi::MAPI_BCC},
        {&msg.CCList, mapi::MAPI_CC},
        {&msg.Recipients, mapi::MAPI_TO}};
    for (const auto& [list, type] : lists) {
        for (const mime::EmailAddress& entry : *list)
            (void)AddSmtpRecipient(item, entry.Name, entry.Address, type, entry.NameUtf8);
    }
}

// The attachment of an embedded message, named after the message's subject.
mapi::PropValues EmbeddedAttachProps(std::string_view mimeTag, const mime::TIdMessage& nested) {
    // PR_RENDERING_POSITION -1 places the attachment at no position in the body, and the MIME tag
    // is whatever the caller passes.
    return {
        mapi::String8Prop(mapi::PR_ATTACH_MIME_TAG, std::string(mimeTag)),
        mapi::LongProp(mapi::PR_ATTACH_METHOD, mapi::ATTACH_EMBEDDED_MSG),
        mapi::LongProp(mapi::PR_RENDERING_POSITION, -1),
        TextProp(mapi::PR_DISPLAY_NAME, AttachedMessageName(nested.Subject), nested.SubjectUtf8),
    };
}

}  // namespace

TImportStatus TMsgImport::TextToMessage(std::string_view text, mime::TIdMessage& msg) {
    const std::filesystem::path dir = TempDir();
    if (dir.empty()) {
        // Without a temporary directory the message is cleared; a read failure returns the
        // reader's error and leaves `msg` as the reader left it.
        msg.Clear();
        return {"there is no temporary directory"};
    }
    mime::ReadResult read = mime::ReadMessage(text, dir, msg);
    if (!read.ok()) return {read.Error};
    return {};
}

TImportResult TMsgImport::MessageToItem(mime::TIdMessage& msg, mapi::IMessage* item,
                                        bool fullAccess) {
    return MessageToItemAt(msg, item, fullAccess, 0);
}

void TMsgImport::WriteHtmlBody(const std::string& html, mapi::IMessage* item) {
    // The HTML is stored either as a text/html attachment named message.htm or as RTF wrapping the
    // HTML in PR_RTF_COMPRESSED. Both routes stop without a report when a step fails.
    if (HtmlGoesIntoAttachment()) {
        mapi::ULONG number = 0;
        com::Ptr<mapi::IAttach> attach;
        if (item->CreateAttach(nullptr, 0, number, attach) != mapi::S_OK) return;
        const mapi::PropValues props{
            mapi::String8Prop(mapi::PR_ATTACH_FILENAME, kHtmlAttachmentName),
            mapi::String8Prop(mapi::PR_ATTACH_LONG_FILENAME, kHtmlAttachmentName),
            mapi::LongProp(mapi::PR_ATTACH_METHOD, mapi::ATTACH_BY_VALUE),
            mapi::String8Prop(mapi::PR_DISPLAY_NAME, kHtmlAttachmentName),
            mapi::LongProp(mapi::PR_RENDERING_POSITION, -1),
            mapi::String8Prop(mapi::PR_ATTACH_MIME_TAG, "text/html"),
        };
        if (attach->SetProps(props, nullptr) != mapi::S_OK) return;
        com::Ptr<com::IUnknown> unknown;
        if (attach->OpenProperty(mapi::PR_ATTACH_DATA_BIN, com::IID_IStream, 0,
                                 mapi::MAPI_CREATE | mapi::MAPI_MODIFY, unknown) == mapi::S_OK) {
            if (auto stream = unknown.As<com::IStream>()) {
                mapi::ULONG written = 0;
                if (stream->Write(html.data(), static_cast<mapi::ULONG>(html.size()), &written) ==
                    mapi::S_OK)
                    (void)stream->Commit(com::STGC_DEFAULT);
            }
        }
        (void)attach->SaveChanges(mapi::KEEP_OPEN_READWRITE);
        return;
    }
    com::Ptr<com::IUnknown> unknown;
    if (item->OpenProperty(mapi::PR_RTF_COMPRESSED, com::IID_IStream, 0,
                           mapi::MAPI_CREATE | mapi::MAPI_MODIFY, unknown) != mapi::S_OK)
        return;
    auto compressed = unknown.As<com::IStream>();
    com::Ptr<com::IStream> rtf;
    // The compressed property is wrapped, so plain RTF written to `rtf` is compressed into
    // `compressed`. The wrapper is committed first and the underlying stream after it.
    if (!compressed ||
        mapi::WrapCompressedRTFStream(compressed.get(), mapi::MAPI_MODIFY, rtf) != mapi::S_OK)
        return;
    const std::string text = HtmlToEncapsulatedRtf(html);
    mapi::ULONG written = 0;
    // SetSize(0) empties any RTF already stored before the new text is written.
    if (rtf->SetSize(0) != mapi::S_OK ||
        rtf->Write(text.data(), static_cast<mapi::ULONG>(text.size()), &written) != mapi::S_OK ||
        rtf->Commit(com::STGC_DEFAULT) != mapi::S_OK)
        return;
    (void)compressed->Commit(com::STGC_DEFAULT);
}

void TMsgImport::ImportTextAsEmbedded(std::string_view text, std::string_view mimeTag,
                                      mapi::IMessage* item, int depth) {
    mime::TIdMessage nested;
    // Text that does not parse as a message adds no attachment.
    if (!TextToMessage(text, nested).ok()) return;
    AttachEmbeddedMessage(
        item, EmbeddedAttachProps(mimeTag, nested),
        [&](mapi::IMessage* embedded) { (void)MessageToItemAt(nested, embedded, true, depth + 1); },
        false);
}

void TMsgImport::ImportAttachedMessage(mime::TIdMessage& nested, mapi::IMessage* item, int depth) {
    // Kept whole as an embedded message whatever its structure: handing an inner multipart's
    // attachments to the outer item instead would lose its header, its body and its other parts.
    mapi::PropValues props = EmbeddedAttachProps(nested.ContentType, nested);
    // The nested message's envelope properties also go onto the attachment itself, after the
    // attachment's own properties.
    for (mapi::PropValue& value : EnvelopeProps(nested, true))
        props.push_back(std::move(value));
    AttachEmbeddedMessage(
        item, props,
        [&](mapi::IMessage* embedded) { (void)MessageToItemAt(nested, embedded, true, depth + 1); },
        true);
}

TImportResult TMsgImport::MessageToItemAt(mime::TIdMessage& msg, mapi::IMessage* item,
                                          bool fullAccess, int depth) {
    // Declared before any return, so every part's stored file is deleted on each exit, including
    // the early ones below.
    const StoredFilesGuard cleanup(msg);
    if (!item) return {TImportCode::Converted, "no item"};

    // The item is emptied first, so converting into an existing item replaces its attachments and
    // recipients instead of adding to them.
    DeleteAllAttachments(item);
    RemoveAllRecipients(item);

    mapi::PropProblems problems;
    const mapi::HRESULT hr = item->SetProps(HeaderDerivedProps(msg), &problems);
    if (hr != mapi::S_OK || !problems.empty()) {
        // A call that succeeds but reports a property problem also fails here; the reason given is
        // the call's own code, else the first problem's code.
        const mapi::HRESULT why = hr != mapi::S_OK ? hr : problems.front().scode;
        return {TImportCode::Converted,
                "the properties of the message header cannot be written: " + com::HResultName(why)};
    }

    if (const auto html = HtmlBodyText(msg)) WriteHtmlBody(*html, item);
    AddRecipients(msg, item);
    WriteReplyTo(msg, item);

    // The top call runs at depth 0 and its embedded messages at 1. Once depth reaches kMaxNesting,
    // a message/rfc822 attachment falls to the by-value branch and a message/rfc822 text part is
    // skipped.
    const bool unpackMessages = depth < kMaxNesting;
    for (auto& part : msg.MessageParts) {
        mime::TIdAttachment* attachment = part->AsAttachment();
        const bool isMessage = IsContentType(part->ContentType, "message/rfc822");
        // TNEF data is applied after the header, body and recipients, so the values it carries
        // replace theirs, except those in kKeptFromTnef.
        if (IsTnefPart(*part)) {
            ExtractTnef(*part, item, addressBook_);
            DeleteStoredFile(*part);
            // Any code other than Converted ends the walk, and the remaining parts are not
            // imported.
            const TImportCode code = ApplyPrivateItemRule(item, fullAccess);
            if (code != TImportCode::Converted) return {code, {}};
        } else if (attachment && isMessage && unpackMessages) {
            if (const auto text = ReadWholeFile(attachment->StoredPathName())) {
                mime::TIdMessage nested;
                // A separate reader with the same address book and temporary directory parses the
                // attached text. If it does not parse, nothing is attached, but the file is still
                // deleted.
                TMsgImport reader(addressBook_, tempDir_);
                if (reader.TextToMessage(*text, nested).ok())
                    reader.ImportAttachedMessage(nested, item, depth);
            }
            attachment->DeleteStoredFile();
        } else if (attachment) {
            // Multipart containers and parts without a stored file are not attached, and the
            // message subject serves as the name of a part that has none.
            if (!attachment->StoredPathName().empty() &&
                !IsContentType(attachment->ContentType, "multipart/"))
                AttachByValue(item, *attachment, msg.Subject);
            attachment->DeleteStoredFile();
        } else if (isMessage && unpackMessages) {
            // A message/rfc822 part that is not an attachment is parsed from its raw bytes and
            // embedded with its content type as the MIME tag.
            ImportTextAsEmbedded(part->AsText()->Bytes, part->ContentType, item, depth);
        }
    }
    return {};
}

}  // namespace fernlink
