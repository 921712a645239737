#pragma once

#include "platform/com/hresult.h"

namespace mapi {

// Each thread that uses a session brackets its work with these; calls nest per thread.
[[nodiscard]] com::HRESULT MAPIInitialize(void* init = nullptr);
void MAPIUninitialize();

// Whether the calling thread is between MAPIInitialize and its MAPIUninitialize.
bool MAPIInitializedOnThisThread();

}  // namespace mapi
