#include "platform/mapi/mapi_uid.h"

#include "platform/com/guid.h"

namespace mapi {

MAPIUID NewMapiUid() {
    return com::GuidToBytes(com::NewGuid());
}

}  // namespace mapi
