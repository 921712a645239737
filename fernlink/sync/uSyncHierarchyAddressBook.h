#pragma once

#include <functional>

#include "platform/com/dispatch.h"
#include "platform/com/ptr.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"

namespace fernlink {

// Where the engine finds Outlook's Application object: the extension installs a source that
// gives its Application (empty until it has one). Without a source there is none.
using TApplicationSource = std::function<com::Ptr<com::IDispatch>()>;
void SetApplicationSource(TApplicationSource source);
// The Application object, or empty.
com::Ptr<com::IDispatch> OutlookApplication();

// Offers a contacts folder ("IPF.Contact") as an Outlook address book, named by its path below
// the IPM subtree with "." between the names (S.C for C inside S), unless the user's Outlook
// already shows it. Does nothing without the Application object; automation errors are ignored.
void ShowContactsAsAddressBook(mapi::IMAPIFolder* folder, mapi::IMsgStore* store);

}  // namespace fernlink
