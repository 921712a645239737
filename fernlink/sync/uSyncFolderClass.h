#pragma once

#include <string_view>

#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"

namespace fernlink {

// True for the container classes of mail folders: "", "IPF.Note" and "IPF.Imap", letter case
// ignored. Every other class is a GroupWare folder's.
bool IsMailFolderClass(std::string_view folderClass);

// True when the folder's PR_CONTAINER_CLASS cannot be read or is a mail folder class. Only the
// other folders (GroupWare folders) have their items synchronised.
bool IsMailFolder(mapi::IMAPIFolder* folder);

// Whether the container class is "IPF.Appointment" / "IPF.Task" (letter case ignored); false when
// it cannot be read.
bool IsCalendarFolder(mapi::IMAPIFolder* folder);
bool IsTaskFolder(mapi::IMAPIFolder* folder);

}  // namespace fernlink
