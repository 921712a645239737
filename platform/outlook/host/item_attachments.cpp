/*
 * Reads a message's attachments through MAPI. ListAttachments queries the attachment table for
 * each row's number and file names and opens each listed attachment to measure its data, while
 * ReadAttachment opens one attachment by number and reads its data through a stream. Both clear
 * their output first, so it is empty whenever they fail.
 */
#include "platform/outlook/host/item_attachments.h"

#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/streamed_value.h"
#include "platform/mapi/tags.h"

namespace outlook {

com::HRESULT ListAttachments(mapi::IMessage* message, std::vector<AttachmentInfo>& attachments) {
    attachments.clear();
    if (message == nullptr) return com::E_POINTER;
    com::Ptr<mapi::IMAPITable> table;
    com::HRESULT hr = message->GetAttachmentTable(0, table);
    if (com::Failed(hr)) return hr;
    mapi::PropTagArray columns{mapi::PR_ATTACH_NUM, mapi::PR_ATTACH_LONG_FILENAME,
                               mapi::PR_ATTACH_FILENAME, mapi::PR_ATTACH_SIZE};
    mapi::RowSet rows;
    hr = mapi::HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows);
    if (com::Failed(hr)) return hr;
    for (const auto& row : rows) {
        const auto* number = mapi::FindProp(row, mapi::PR_ATTACH_NUM);
        // Rows without an attachment number are skipped, since nothing could open them.
        if (!number) continue;
        AttachmentInfo info;
        info.number = static_cast<com::ULONG>(*number->As<std::int32_t>());
        // The long file name is tried first, and the first non-empty name wins.
        for (auto tag : {mapi::PR_ATTACH_LONG_FILENAME, mapi::PR_ATTACH_FILENAME}) {
            const auto* name = mapi::FindProp(row, tag);
            if (info.name.empty() && name && !name->As<std::string>()->empty())
                info.name = *name->As<std::string>();
        }
        // Numbers start at 0, so attachment 0 without a name becomes "Attachment 1".
        if (info.name.empty()) info.name = "Attachment " + std::to_string(info.number + 1);
        com::Ptr<mapi::IAttach> attach;
        mapi::PropValue data;
        // The size is the length of the data read in full. If the attachment cannot be opened or
        // its data cannot be read, the size stays 0 and the entry is still listed.
        if (com::Succeeded(message->OpenAttach(info.number, nullptr, 0, attach)) &&
            com::Succeeded(mapi::ReadStreamedValue(attach.get(), mapi::PR_ATTACH_DATA_BIN, data)))
            info.size = static_cast<std::int64_t>(data.As<mapi::Binary>()->size());
        attachments.push_back(std::move(info));
    }
    return com::S_OK;
}

com::HRESULT ReadAttachment(mapi::IMessage* message, com::ULONG number, mapi::Binary& data) {
    data.clear();
    if (message == nullptr) return com::E_POINTER;
    com::Ptr<mapi::IAttach> attach;
    com::HRESULT hr = message->OpenAttach(number, nullptr, 0, attach);
    if (com::Failed(hr)) return hr;
    mapi::PropValue value;
    // Through a stream: GetProps refuses values as large as most attachments.
    hr = mapi::ReadStreamedValue(attach.get(), mapi::PR_ATTACH_DATA_BIN, value);
    if (com::Failed(hr)) return hr;
    data = *value.As<mapi::Binary>();
    return com::S_OK;
}

}  // namespace outlook
