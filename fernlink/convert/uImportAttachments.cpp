/*
 * Turns parsed MIME pieces into MAPI attachments on an item. Two helpers read a part's stored file
 * into memory and stream bytes into a stream property. AttachByValue uses them to build a by-value
 * attachment from a MIME attachment part. AttachEmbeddedMessage creates an attachment whose data
 * object is a new message and hands that message to a caller-supplied fill function. In both, the
 * attachment is created, its properties are set and its data is written before its SaveChanges, so
 * an early return skips that save.
 */
#include "fernlink/convert/uImportAttachments.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "fernlink/convert/uImportTextProp.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/mime/text_util.h"

namespace fernlink {
namespace {

// Opens `tag` on `object` as a new writable stream and writes all of `data` in chunks of at most
// 2^30 bytes, so each length fits a ULONG. The count advances by what the stream reports as
// written. It returns false when the open, a write or the commit fails; empty `data` skips the
// loop and only commits.
bool WriteStream(mapi::IMAPIProp* object, mapi::PropTag tag, std::string_view data) {
    com::Ptr<com::IUnknown> unknown;
    if (object->OpenProperty(tag, com::IID_IStream, 0, mapi::MAPI_CREATE | mapi::MAPI_MODIFY,
                             unknown) != mapi::S_OK)
        return false;
    auto stream = unknown.As<com::IStream>();
    if (!stream) return false;
    std::size_t done = 0;
    while (done < data.size()) {
        const auto chunk =
            static_cast<mapi::ULONG>(std::min<std::size_t>(data.size() - done, 1u << 30));
        mapi::ULONG written = 0;
        // A write that reports zero bytes counts as failure, which keeps the loop from spinning on
        // a stream that accepts nothing.
        if (stream->Write(data.data() + done, chunk, &written) != mapi::S_OK || written == 0)
            return false;
        done += written;
    }
    return stream->Commit(com::STGC_DEFAULT) == mapi::S_OK;
}

}  // namespace

// Binary mode returns the bytes as stored, with no newline translation; an empty file gives an
// empty string, not nullopt.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only badbit counts as failure, because reaching the end of input is how the iterator copy
    // normally stops.
    if (in.bad()) return std::nullopt;
    return data;
}

std::string AttachedMessageName(std::string_view subject) {
    return subject.empty() ? std::string("Untitled") : std::string(subject);
}

void AttachByValue(mapi::IMessage* item, const mime::TIdAttachment& part,
                   std::string_view fallbackName) {
    // The part's own file name wins, and `fallbackName` is used only when it is empty. In that
    // case no UTF-8 form is passed, since FileNameUtf8 belongs to the part's name.
    const std::string name(part.FileName.empty() ? fallbackName : part.FileName);
    const std::string_view nameUtf8 =
        part.FileName.empty() ? std::string_view() : std::string_view(part.FileNameUtf8);
    mapi::ULONG number = 0;
    com::Ptr<mapi::IAttach> attach;
    if (item->CreateAttach(nullptr, 0, number, attach) != mapi::S_OK) return;
    const mapi::PropValues props{
        mapi::String8Prop(mapi::PR_ATTACH_MIME_TAG, part.ContentType),
        TextProp(mapi::PR_ATTACH_FILENAME, name, nameUtf8),
        TextProp(mapi::PR_ATTACH_LONG_FILENAME, name, nameUtf8),
        TextProp(mapi::PR_DISPLAY_NAME, name, nameUtf8),
        mapi::LongProp(mapi::PR_ATTACH_METHOD, mapi::ATTACH_BY_VALUE),
        mapi::LongProp(mapi::PR_RENDERING_POSITION, -1),
    };
    // If this first batch cannot be set, nothing else is written and the attachment is never
    // saved.
    if (attach->SetProps(props, nullptr) != mapi::S_OK) return;

    // Data is written only when the stored file can be read; an unreadable file or a failed stream
    // write still leaves the named attachment to be saved below.
    if (const auto data = ReadWholeFile(part.StoredPathName()))
        (void)WriteStream(attach.get(), mapi::PR_ATTACH_DATA_BIN, *data);

    const std::string contentIdHeader = part.Headers.Value("Content-ID");
    // Example: " <img1@x> " trims to "<img1@x>" and then to "img1@x". A lone "<" becomes empty
    // after the first strip, which the second check catches before back() is read.
    std::string_view contentId = mime::TrimBlanks(contentIdHeader);
    if (!contentId.empty()) {
        if (contentId.front() == '<') contentId.remove_prefix(1);
        if (!contentId.empty() && contentId.back() == '>') contentId.remove_suffix(1);
        (void)mapi::HrSetOneProp(
            attach.get(), mapi::String8Prop(mapi::PR_ATTACH_CONTENT_ID, std::string(contentId)));
    }
    const std::string contentType = part.Headers.Value("Content-Type");
    // The text before the first ';' is the bare type, so "text/plain; charset=utf-8" gives
    // "text/plain"; without a ';' the whole value is kept. When not empty, it replaces the MIME
    // tag set from part.ContentType above.
    const std::string_view bareType =
        mime::TrimBlanks(std::string_view(contentType).substr(0, contentType.find(';')));
    if (!bareType.empty())
        (void)mapi::HrSetOneProp(
            attach.get(), mapi::String8Prop(mapi::PR_ATTACH_MIME_TAG, std::string(bareType)));
    (void)attach->SaveChanges(mapi::KEEP_OPEN_READWRITE);
}

void AttachEmbeddedMessage(mapi::IMessage* item, const mapi::PropValues& props,
                           const std::function<void(mapi::IMessage*)>& fill, bool markRead) {
    mapi::ULONG number = 0;
    com::Ptr<mapi::IAttach> attach;
    if (item->CreateAttach(nullptr, 0, number, attach) != mapi::S_OK) return;
    if (attach->SetProps(props, nullptr) != mapi::S_OK) return;
    com::Ptr<com::IUnknown> unknown;
    if (attach->OpenProperty(mapi::PR_ATTACH_DATA_OBJ, mapi::IID_IMessage, 0,
                             mapi::MAPI_CREATE | mapi::MAPI_MODIFY, unknown) != mapi::S_OK)
        return;
    auto embedded = unknown.As<mapi::IMessage>();
    if (!embedded) return;
    // `fill` runs before the read flag is set, so when `markRead` is true any PR_MESSAGE_FLAGS
    // value that `fill` wrote is replaced by MSGFLAG_READ alone.
    fill(embedded.get());
    if (markRead)
        (void)mapi::HrSetOneProp(embedded.get(),
                                 mapi::LongProp(mapi::PR_MESSAGE_FLAGS, mapi::MSGFLAG_READ));
    // The embedded message is saved before its attachment; if that save fails, the attachment is
    // not saved either.
    if (embedded->SaveChanges(mapi::KEEP_OPEN_READWRITE) != mapi::S_OK) return;
    (void)attach->SaveChanges(mapi::KEEP_OPEN_READWRITE);
}

}  // namespace fernlink
