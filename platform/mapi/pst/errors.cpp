#include "platform/mapi/pst/errors.h"

namespace mapi::pst {

void ThrowCorrupt(const std::string& what) {
    throw ProviderError(MAPI_E_CORRUPT_STORE, "the store file is damaged: " + what);
}

}  // namespace mapi::pst
