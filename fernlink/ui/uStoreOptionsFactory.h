#pragma once

#include <functional>
#include <memory>

#include "fernlink/ui/fPropPage.h"
#include "platform/mapi/imsg_store.h"

namespace fernlink {

// Makes the store options page of `store` (the account settings of a mailbox). The mailbox
// management and folder options pages open it in a placeholder dialog; whoever creates those pages
// supplies it. Empty: the pages do not offer it.
using TStoreOptionsPageFactory = std::function<std::unique_ptr<TPropPage>(mapi::IMsgStore* store)>;

}  // namespace fernlink
