#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "platform/mapi/flags.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/pst/pst_provider.h"
#include "platform/mapi/tags.h"
#include "tests/support/temp_dir.h"

namespace mapi::pst::test {

// A fresh store file in a temporary directory, opened for writing, with helpers to fill it.
class StoreTest : public ::testing::Test {
public:
    void SetUp() override;

    // Opens the store file at `path` (the fixture's by default).
    com::Ptr<IMsgStore> OpenAt(const std::filesystem::path& path, ULONG flags = MDB_WRITE);
    com::Ptr<IMAPIFolder> Root(IMsgStore* store = nullptr);
    com::Ptr<IMAPIFolder> MakeFolder(IMAPIFolder* parent, std::string_view name);
    // A message with `props`, saved once and kept open for writing.
    com::Ptr<IMessage> MakeMessage(IMAPIFolder* folder, const PropValues& props, ULONG flags = 0);

    // OpenEntry through `store` and QueryInterface to T; empty on failure (the result in *hr).
    template <class T>
    com::Ptr<T> Open(IMsgStore* store, const Binary& entry_id, ULONG flags = MAPI_BEST_ACCESS,
                     HRESULT* hr = nullptr) {
        ULONG type = 0;
        com::Ptr<com::IUnknown> object;
        HRESULT result = store->OpenEntry(entry_id, nullptr, flags, type, object);
        if (hr) *hr = result;
        return object.As<T>();
    }

    static Binary EntryId(IMAPIProp* object);
    static PropValue Prop(IMAPIProp* object, PropTag tag);
    // The same, read through a stream when the value is too large for GetProps.
    static PropValue WholeProp(IMAPIProp* object, PropTag tag);
    // The rows of a table with the given columns.
    static RowSet Rows(IMAPITable* table, const PropTagArray& columns,
                       const Restriction* restriction = nullptr);

    fl::test::TempDir dir_;
    std::filesystem::path path_;
    com::Ptr<IMsgStore> store_;
};

}  // namespace mapi::pst::test
