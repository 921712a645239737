#include "platform/mime/message.h"

namespace mime {

TIdText& TIdMessage::AddText() {
    auto part = std::make_unique<TIdText>();
    TIdText& ref = *part;
    MessageParts.push_back(std::move(part));
    return ref;
}

TIdAttachment& TIdMessage::AddAttachment() {
    auto part = std::make_unique<TIdAttachment>();
    TIdAttachment& ref = *part;
    MessageParts.push_back(std::move(part));
    return ref;
}

void TIdMessage::Clear() {
    *this = TIdMessage();
}

}  // namespace mime
