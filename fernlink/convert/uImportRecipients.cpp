#include "fernlink/convert/uImportRecipients.h"

#include <string>

#include "fernlink/convert/uImportOneOff.h"
#include "fernlink/convert/uImportTextProp.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"

namespace fernlink {

mapi::HRESULT AddSmtpRecipient(mapi::IMessage* item, std::string_view name,
                               std::string_view address, mapi::ULONG recipientType,
                               std::string_view nameUtf8) {
    const std::string displayName(name.empty() ? address : name);
    mapi::Row row{
        TextProp(mapi::PR_DISPLAY_NAME, displayName, name.empty() ? std::string_view() : nameUtf8),
        mapi::String8Prop(mapi::PR_EMAIL_ADDRESS, std::string(address)),
        mapi::String8Prop(mapi::PR_ADDRTYPE, "SMTP"),
        mapi::BinaryProp(mapi::PR_ENTRYID, OneOffEntryId(displayName, address)),
        mapi::LongProp(mapi::PR_RECIPIENT_TYPE, static_cast<std::int32_t>(recipientType)),
    };
    return item->ModifyRecipients(mapi::MODRECIP_ADD, {std::move(row)});
}

void DeleteAllAttachments(mapi::IMessage* item) {
    com::Ptr<mapi::IMAPITable> table;
    if (item->GetAttachmentTable(0, table) != mapi::S_OK) return;
    const mapi::PropTagArray columns{mapi::PR_ATTACH_NUM};
    mapi::RowSet rows;
    if (mapi::HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows) != mapi::S_OK)
        return;
    for (const mapi::Row& row : rows) {
        const auto* num = mapi::FindProp(row, mapi::PR_ATTACH_NUM);
        if (!num) continue;
        (void)item->DeleteAttach(static_cast<mapi::ULONG>(*num->As<std::int32_t>()), 0);
    }
}

mapi::RowSet RecipientRows(mapi::IMessage* item) {
    com::Ptr<mapi::IMAPITable> table;
    if (item->GetRecipientTable(0, table) != mapi::S_OK) return {};
    const mapi::PropTagArray columns{mapi::PR_ROWID};
    mapi::RowSet rows;
    if (mapi::HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows) != mapi::S_OK)
        return {};
    return rows;
}

void RemoveRecipients(mapi::IMessage* item, const mapi::RowSet& rows) {
    if (rows.empty()) return;
    (void)item->ModifyRecipients(mapi::MODRECIP_REMOVE, rows);
}

void RemoveAllRecipients(mapi::IMessage* item) {
    RemoveRecipients(item, RecipientRows(item));
}

}  // namespace fernlink
