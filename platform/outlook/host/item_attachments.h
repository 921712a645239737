#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mapi/imessage.h"
#include "platform/mapi/prop_value.h"

namespace outlook {

struct AttachmentInfo {
    com::ULONG number = 0;  // PR_ATTACH_NUM, what OpenAttach takes
    std::string name;       // the long file name, else the short one, else "Attachment <n>"
    std::int64_t size = 0;  // bytes of the data
};

// The message's attachments in table order.
[[nodiscard]] com::HRESULT ListAttachments(mapi::IMessage* message,
                                           std::vector<AttachmentInfo>& attachments);
// The data of attachment `number` (attached by value); MAPI_E_NOT_FOUND when it has none.
[[nodiscard]] com::HRESULT ReadAttachment(mapi::IMessage* message, com::ULONG number,
                                          mapi::Binary& data);

}  // namespace outlook
