#include "fernlink/store/uUtilsRegistry.h"

namespace fernlink {

std::string RegReadString(win::RootKey root, std::string_view keyPath, std::string_view valueName) {
    auto key = win::RegKey::Open(root, keyPath, win::KEY_READ);
    if (!key) return {};
    return key.value().QueryString(valueName).value_or("");
}

std::int32_t RegReadInteger(win::RootKey root, std::string_view keyPath,
                            std::string_view valueName) {
    auto key = win::RegKey::Open(root, keyPath, win::KEY_READ);
    if (!key) return 0;
    return static_cast<std::int32_t>(key.value().QueryDword(valueName).value_or(0));
}

bool RegWriteString(win::RootKey root, std::string_view keyPath, std::string_view valueName,
                    std::string_view text) {
    auto key = win::RegKey::Create(root, keyPath, win::KEY_ALL_ACCESS);
    return key && key.value().SetString(valueName, text) == win::ERROR_SUCCESS;
}

}  // namespace fernlink
