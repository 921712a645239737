#include "fernlink/outlook/uExtension.h"
#include "fernlink/outlook/uExtensionCommands.h"
#include "fernlink/ui/fStoreOptions.h"

namespace fernlink {

// The store options page for the toolbar's Mailbox button, the store property sheet and the
// pages' Options buttons. It marks the store mapped through the extension object's session.
TStoreOptionsPageFactory StoreOptionsPageFactory() {
    return [](mapi::IMsgStore* store) -> std::unique_ptr<TPropPage> {
        auto page = std::make_unique<TStoreOptionsPage>();
        page->Store = com::Ptr<mapi::IMsgStore>(store);
        if (const TExchangeExtension* extension = ExchangeExtension()) {
            page->Session = extension->Session;
        }
        return page;
    };
}

}  // namespace fernlink
