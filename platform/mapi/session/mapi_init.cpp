#include "platform/mapi/session/mapi_init.h"

namespace mapi {
namespace {

thread_local int t_init_count = 0;

}  // namespace

com::HRESULT MAPIInitialize(void*) {
    ++t_init_count;
    return com::S_OK;
}

void MAPIUninitialize() {
    if (t_init_count > 0) --t_init_count;
}

bool MAPIInitializedOnThisThread() {
    return t_init_count > 0;
}

}  // namespace mapi
