#include "fernlink/convert/uImportPrivate.h"

#include <algorithm>

#include "fernlink/convert/uImportNamedProps.h"
#include "fernlink/convert/uImportRecipients.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/mime/text_util.h"

namespace fernlink {

TImportCode ApplyPrivateItemRule(mapi::IMessage* item, bool fullAccess) {
    if (fullAccess) return TImportCode::Converted;
    mapi::PropValue sensitivity;
    if (mapi::HrGetOneProp(item, mapi::PR_SENSITIVITY, sensitivity) != mapi::S_OK)
        return TImportCode::Converted;
    const auto* level = sensitivity.As<std::int32_t>();
    if (!level || *level != 2) return TImportCode::Converted;

    mapi::PropValue messageClass;
    if (mapi::HrGetOneProp(item, mapi::PR_MESSAGE_CLASS, messageClass) == mapi::S_OK) {
        const auto* text = messageClass.As<std::string>();
        if (text && !mime::StartsWithIgnoreCase(*text, "IPM.APPOINTMENT"))
            return TImportCode::PrivateWithheld;
    }

    std::vector<mapi::ULONG> keptIds{
        mapi::PROP_ID(mapi::PR_MESSAGE_CLASS), mapi::PROP_ID(mapi::PR_OBJECT_TYPE),
        mapi::PROP_ID(mapi::PR_SENSITIVITY), mapi::PROP_ID(mapi::PR_SENDER_NAME)};
    for (const TNamedProp& named : {PidLidAppointmentStartWhole, PidLidAppointmentEndWhole,
                                    PidLidAppointmentDuration, PidLidAppointmentSubType}) {
        if (const mapi::PropTag tag = NamedPropTag(item, named))
            keptIds.push_back(mapi::PROP_ID(tag));
    }
    mapi::PropTagArray all;
    if (item->GetPropList(0, all) == mapi::S_OK) {
        mapi::PropTagArray doomed;
        for (const mapi::PropTag tag : all) {
            if (std::find(keptIds.begin(), keptIds.end(), mapi::PROP_ID(tag)) == keptIds.end())
                doomed.push_back(tag);
        }
        if (!doomed.empty()) (void)item->DeleteProps(doomed, nullptr);
    }

    mapi::PropValues reduced{mapi::String8Prop(mapi::PR_SUBJECT, kPrivateAppointmentSubject)};
    if (const mapi::PropTag tag = NamedPropTag(item, PidLidReminderSet))
        reduced.push_back(mapi::BoolProp(tag, false));
    if (const mapi::PropTag tag = NamedPropTag(item, PidLidRecurring))
        reduced.push_back(mapi::BoolProp(tag, false));
    (void)item->SetProps(reduced, nullptr);
    DeleteAllAttachments(item);
    RemoveAllRecipients(item);
    return TImportCode::PrivateAppointment;
}

}  // namespace fernlink
