#include "fernlink/outlook/uExtensionCommands.h"

namespace fernlink {

// The store options page joins here once the plug-in has it; until then the toolbar's Mailbox
// button, the store property sheet and the pages' Options buttons offer no page.
TStoreOptionsPageFactory StoreOptionsPageFactory() {
    return {};
}

}  // namespace fernlink
