#include "fernlink/sync/uSyncMessages.h"

namespace fernlink {

// The message synchronisation joins here; until it does, a request stops at the folder list.
void SyncFolderMessages(mapi::IMsgStore*, mapi::IMAPIFolder*, std::vector<std::string>&, TProgress*,
                        const TIMAPMailbox&, const std::string&) {}

}  // namespace fernlink
