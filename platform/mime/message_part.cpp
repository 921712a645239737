#include "platform/mime/message_part.h"

#include <system_error>

namespace mime {

TIdText* TIdMessagePart::AsText() {
    return IsAttachment() ? nullptr : static_cast<TIdText*>(this);
}

const TIdText* TIdMessagePart::AsText() const {
    return IsAttachment() ? nullptr : static_cast<const TIdText*>(this);
}

TIdAttachment* TIdMessagePart::AsAttachment() {
    return IsAttachment() ? static_cast<TIdAttachment*>(this) : nullptr;
}

const TIdAttachment* TIdMessagePart::AsAttachment() const {
    return IsAttachment() ? static_cast<const TIdAttachment*>(this) : nullptr;
}

TIdAttachment::~TIdAttachment() {
    DeleteStoredFile();
}

void TIdAttachment::SetStoredFile(std::filesystem::path path) {
    DeleteStoredFile();
    storedPath_ = std::move(path);
    ownsFile_ = !storedPath_.empty();
}

std::filesystem::path TIdAttachment::ReleaseStoredFile() {
    ownsFile_ = false;
    return storedPath_;
}

void TIdAttachment::DeleteStoredFile() {
    if (ownsFile_) {
        std::error_code ignored;  // a file someone else already removed is no failure here
        std::filesystem::remove(storedPath_, ignored);
    }
    ownsFile_ = false;
    storedPath_.clear();
}

}  // namespace mime
