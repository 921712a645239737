/*
 * Keeps one process-wide source of Outlook's Application object and uses it, through late-bound
 * automation, to offer a contacts folder as an address book. SetApplicationSource and
 * OutlookApplication share a function object guarded by a mutex. ShowContactsAsAddressBook checks
 * the folder's class and reads its identifiers. It then reaches the folder's automation object
 * through the session's GetFolderFromID, and changes the name and flag only when ShowAsOutlookAB
 * reads false.
 */
#include "fernlink/sync/uSyncHierarchyAddressBook.h"

#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "fernlink/store/uUtilsHex.h"
#include "fernlink/store/uUtilsMapiProps.h"
#include "fernlink/sync/uSyncHierarchyFolders.h"
#include "fernlink/sync/uSyncHierarchyNames.h"
#include "platform/com/late_bound.h"
#include "platform/mapi/codepage.h"
#include "platform/mapi/tags.h"

namespace fernlink {

using namespace mapi;
using namespace hierarchy;

namespace {

// Function-local statics are built on first use, so the lock and the source exist before any
// caller, whatever the order of static initialisation.
std::mutex& SourceLock() {
    static std::mutex lock;
    return lock;
}

TApplicationSource& Source() {
    static TApplicationSource source;
    return source;
}

// The folder's display names from below the IPM subtree down to it, joined with "."; a failed
// step up ends the walk.
std::string AddressBookName(IMAPIFolder* folder, IMsgStore* store) {
    std::string name;
    com::Ptr<IMAPIFolder> current(folder);
    // Names are built from the bottom up. Example: for C inside S inside the IPM subtree, the
    // first pass gives "C", the second gives "S.C", and the walk stops at the subtree.
    while (current && !IsIPMSubtree(current.get(), store)) {
        const std::string display = ReadString(current.get(), PR_DISPLAY_NAME).value_or("");
        name = name.empty() ? display : display + "." + name;
        auto self = ReadBytes(current.get(), PR_ENTRYID);
        auto parentId = ReadBytes(current.get(), PR_PARENT_ENTRYID);
        // A folder whose parent is itself is the top of the store, so stopping there keeps the
        // loop from running forever.
        if (!self || !parentId || SameEntry(store, *self, *parentId)) break;
        com::Ptr<IMAPIFolder> parent;
        if (OpenFolder(store, *parentId, parent) != S_OK) break;
        current = parent;
    }
    return name;
}

}  // namespace

void SetApplicationSource(TApplicationSource source) {
    std::lock_guard guard(SourceLock());
    Source() = std::move(source);
}

com::Ptr<com::IDispatch> OutlookApplication() {
    TApplicationSource source;
    {
        std::lock_guard guard(SourceLock());
        // The source is copied under the lock and called after it is released. A source that
        // itself called SetApplicationSource would otherwise block on the non-recursive mutex.
        source = Source();
    }
    return source ? source() : com::Ptr<com::IDispatch>();
}

void ShowContactsAsAddressBook(IMAPIFolder* folder, IMsgStore* store) {
    try {
        const auto folderClass = ReadString(folder, PR_CONTAINER_CLASS);
        if (!folderClass || !SameName(*folderClass, "IPF.Contact")) return;
        const com::Ptr<com::IDispatch> application = OutlookApplication();
        if (!application) return;
        const auto folderId = ReadBytes(folder, PR_ENTRYID);
        const auto storeId = ReadBytes(folder, PR_STORE_ENTRYID);
        if (!folderId || !storeId) return;

        const com::LateResult session = com::GetProperty(application.get(), "Session");
        const com::Ptr<com::IDispatch> nameSpace = session.Object();
        // GetFolderFromID takes the folder and store entry identifiers as hex strings.
        const com::LateResult found = com::CallMethod(nameSpace.get(), "GetFolderFromID",
                                                      {BinToHex(*folderId), BinToHex(*storeId)});
        const com::Ptr<com::IDispatch> folderObject = found.Object();
        if (!folderObject || !com::HasMember(folderObject.get(), "ShowAsOutlookAB")) return;
        const com::LateResult shown = com::GetProperty(folderObject.get(), "ShowAsOutlookAB");
        // A failed read, or a value that is not a boolean (value_or(true)), counts as already
        // shown, so nothing is changed.
        if (!shown.ok() || shown.value.ToBool().value_or(true)) return;

        // Automation text is UTF-8; the store's names are 8-bit.
        const std::string name = Cp1252ToUtf8(AddressBookName(folder, store));
        (void)com::PutProperty(folderObject.get(), "AddressBookName", name);
        (void)com::PutProperty(folderObject.get(), "ShowAsOutlookAB", true);
    } catch (const std::exception&) {
        // The address book is a convenience; a failing automation call changes nothing else.
    }
}

}  // namespace fernlink
