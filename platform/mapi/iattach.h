#pragma once

#include "platform/mapi/imapi_prop.h"

namespace mapi {

// An attachment of a message. Its changes reach the message on SaveChanges and the store when the
// message is saved. PR_ATTACH_DATA_BIN holds data by value; PR_ATTACH_DATA_OBJ, opened with
// IID_IMessage, an embedded message.
class IAttach : public IMAPIProp {
public:
    using Base = IMAPIProp;
    static constexpr com::IID iid{0x00020308, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
};

inline constexpr const com::IID& IID_IAttachment = IAttach::iid;

}  // namespace mapi
