/*
 * Low-level access to the sync log attachment and its stream: finds or creates the attachment on a
 * message, reads a stream whole from its start, and writes bytes at an offset in pieces until all
 * are taken.
 */
#include "fernlink/sync/uSyncLogStream.h"

#include <string>

#include "fernlink/sync/uSyncStateTags.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"

namespace fernlink::syncstate {

using namespace mapi;

com::Ptr<IAttach> OpenSyncLogAttachment(IMessage* message, bool create) {
    if (message == nullptr) return {};
    com::Ptr<IMAPITable> table;
    if (message->GetAttachmentTable(0, table) != S_OK || !table) return {};
    const PropTagArray columns{PR_ATTACH_NUM};
    RowSet rows;
    if (HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows) != S_OK) return {};
    com::Ptr<IAttach> attach;
    // Only the first row is used: an existing attachment is opened whatever its name, and a row
    // without a number gives nothing rather than a new attachment.
    if (!rows.empty()) {
        const auto* number = rows[0].empty() ? nullptr : FindProp(rows[0], PR_ATTACH_NUM);
        if (number == nullptr) return {};
        if (message->OpenAttach(static_cast<ULONG>(*number->As<std::int32_t>()), nullptr,
                                MAPI_BEST_ACCESS, attach) != S_OK) {
            return {};
        }
        return attach;
    }
    // Reads never create; a write creates the attachment when the message has none.
    if (!create) return {};
    ULONG number = 0;
    if (message->CreateAttach(nullptr, 0, number, attach) != S_OK || !attach) return {};
    PropProblems problems;
    const PropValues props{LongProp(PR_ATTACH_METHOD, ATTACH_BY_VALUE),
                           String8Prop(PR_DISPLAY_NAME, kSyncLogAttachmentName),
                           String8Prop(PR_ATTACH_FILENAME, kSyncLogAttachmentFile),
                           LongProp(PR_RENDERING_POSITION, -1)};
    // A property problem counts as failure, so no half-described attachment is returned.
    if (attach->SetProps(props, &problems) != S_OK || !problems.empty()) return {};
    return attach;
}

std::optional<std::vector<std::uint8_t>> ReadWholeStream(com::IStream* stream) {
    constexpr ULONG kChunk = 64 * 1024;
    if (stream->Seek(0, com::STREAM_SEEK_SET, nullptr) != S_OK) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (;;) {
        const std::size_t at = bytes.size();
        // Grows by 64 KiB, then trims to what was read; a read of 0 bytes ends the stream, and a
        // claim of more than was asked is refused.
        bytes.resize(at + kChunk);
        ULONG read = 0;
        if (com::Failed(stream->Read(bytes.data() + at, kChunk, &read)) || read > kChunk) {
            return std::nullopt;
        }
        bytes.resize(at + read);
        if (read == 0) return bytes;
    }
}

com::HRESULT WriteAll(com::IStream* stream, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // Each Write takes at most 1 GiB so the size fits a ULONG; a write of nothing is a fault,
        // which keeps the loop from spinning forever.
        const auto size = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1u << 30));
        ULONG written = 0;
        const HRESULT hr = stream->Write(bytes.data(), size, &written);
        if (com::Failed(hr)) return hr;
        if (written == 0 || written > size) return com::STG_E_WRITEFAULT;
        bytes = bytes.subspan(written);
    }
    return S_OK;
}

com::HRESULT WriteAt(com::IStream* stream, std::uint64_t offset,
                     std::span<const std::uint8_t> bytes) {
    const HRESULT hr =
        stream->Seek(static_cast<std::int64_t>(offset), com::STREAM_SEEK_SET, nullptr);
    if (com::Failed(hr)) return hr;
    return WriteAll(stream, bytes);
}

}  // namespace fernlink::syncstate
