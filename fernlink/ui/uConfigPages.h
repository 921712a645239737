#pragma once

#include <memory>

#include "fernlink/ui/fFolderOptions.h"
#include "fernlink/ui/fPropPage.h"
#include "fernlink/ui/uStoreOptionsFactory.h"
#include "platform/com/ptr.h"
#include "platform/mapi/session/imapi_session.h"

// The pages the plug-in adds to the host's property sheets and shows from its toolbar. Whoever
// hosts a page (a property sheet page or ShowPageInDialog) owns it and frees it afterwards.
namespace fernlink {

// The mailbox management page of Tools | Options ("Corvane GroupWare Options"). `session` is the
// extension's MAPI session (null: the page lists nothing); `storeOptions` makes the store options
// page that Options and a new mailbox open.
std::unique_ptr<TPropPage> CreateToolsOptionsPage(com::Ptr<mapi::IMAPISession> session,
                                                  TStoreOptionsPageFactory storeOptions);

// The folder options page of a folder's properties ("Corvane GroupWare Folder Options"), for the
// extension's target folder and store. A missing folder or store leaves every control disabled.
std::unique_ptr<TPropPage> CreateFolderOptionsPage(TFolderOptionsTarget target);

}  // namespace fernlink
