#include "fernlink/convert/uImport.h"

#include <utility>

#include "platform/win/known_folders.h"

namespace fernlink {

TMsgImport::TMsgImport(mapi::IAddrBook* addressBook, std::filesystem::path tempDir)
    : addressBook_(addressBook), tempDir_(std::move(tempDir)) {}

std::filesystem::path TMsgImport::TempDir() const {
    if (!tempDir_.empty()) return tempDir_;
    return win::GetKnownFolder(win::KnownFolder::Temp);
}

}  // namespace fernlink
