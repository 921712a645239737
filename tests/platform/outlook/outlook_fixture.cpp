/*
 * Implements the fixture helpers: FolderIds reads hex entry identifiers through the host, and
 * Connect attaches a sink to a source's connection point.
 */
#include "tests/platform/outlook/outlook_fixture.h"

#include "platform/com/connection_point.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/outlook/object_model/hex_ids.h"

namespace outlook::test {

// Opens the folder by path through the host and reads PR_ENTRYID from both the folder and its
// store, returning each as hex.
std::pair<std::string, std::string> OutlookFixture::FolderIds(std::string_view path) {
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> folder;
    auto status = host_->OpenFolder(path, store, folder);
    EXPECT_TRUE(status.ok()) << status.error;
    // If the folder cannot be opened, the failure is recorded and two empty strings are returned.
    if (!status.ok()) return {};
    mapi::PropValue entry;
    mapi::PropValue storeId;
    EXPECT_EQ(mapi::HrGetOneProp(folder.get(), mapi::PR_ENTRYID, entry), com::S_OK);
    EXPECT_EQ(mapi::HrGetOneProp(store.get(), mapi::PR_ENTRYID, storeId), com::S_OK);
    return {BinToHex(*entry.As<mapi::Binary>()), BinToHex(*storeId.As<mapi::Binary>())};
}

// Each step must succeed in order: container query, FindConnectionPoint, then Advise. Any failure
// returns 0, which callers treat as "not connected".
com::DWORD Connect(com::IDispatch* source, const com::IID& iid, RecordingSink* sink) {
    auto container = com::Ptr<com::IDispatch>(source).As<com::IConnectionPointContainer>();
    if (!container) return 0;
    com::IConnectionPoint* raw = nullptr;
    if (container->FindConnectionPoint(iid, &raw) != com::S_OK) return 0;
    auto point = com::Ptr<com::IConnectionPoint>::Adopt(raw);
    com::DWORD cookie = 0;
    if (point->Advise(sink, &cookie) != com::S_OK) return 0;
    return cookie;
}

}  // namespace outlook::test
