/*
 * SetUp creates a store file in the temporary directory and opens it writable into store_; every
 * other helper works through that store or objects taken from it, so Root needs SetUp to have run
 * first. Helpers record failures with EXPECT and return an empty pointer, an empty Binary or a
 * default value, leaving the calling test to decide whether to stop.
 */
#include "tests/platform/mapi/pst/store_fixture.h"

#include "platform/mapi/streamed_value.h"

namespace mapi::pst::test {

void StoreTest::SetUp() {
    path_ = dir_ / "store.pst";
    std::string error;
    ASSERT_EQ(CreateStore(path_, "Test Store", &error), S_OK) << error;
    store_ = OpenAt(path_);
    ASSERT_TRUE(store_);
}

com::Ptr<IMsgStore> StoreTest::OpenAt(const std::filesystem::path& path, ULONG flags) {
    com::Ptr<IMsgStore> store;
    std::string error;
    HRESULT hr = OpenStore(path, flags, kPersonalFoldersProviderUid, store, &error);
    EXPECT_EQ(hr, S_OK) << error;
    return store;
}

// An empty entry id opens the store's root folder.
com::Ptr<IMAPIFolder> StoreTest::Root(IMsgStore* store) {
    return Open<IMAPIFolder>(store ? store : store_.get(), {});
}

com::Ptr<IMAPIFolder> StoreTest::MakeFolder(IMAPIFolder* parent, std::string_view name) {
    com::Ptr<IMAPIFolder> folder;
    EXPECT_EQ(parent->CreateFolder(FOLDER_GENERIC, name, {}, nullptr, 0, folder), S_OK);
    return folder;
}

com::Ptr<IMessage> StoreTest::MakeMessage(IMAPIFolder* folder, const PropValues& props,
                                          ULONG flags) {
    com::Ptr<IMessage> message;
    EXPECT_EQ(folder->CreateMessage(nullptr, flags, message), S_OK);
    // Stops here when creation failed, so a null message is never used.
    if (!message) return message;
    PropProblems problems;
    EXPECT_EQ(message->SetProps(props, &problems), S_OK);
    // Any property problem counts as a failure even when SetProps returned S_OK.
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    return message;
}

Binary StoreTest::EntryId(IMAPIProp* object) {
    PropValue value;
    EXPECT_EQ(HrGetOneProp(object, PR_ENTRYID, value), S_OK);
    const auto* bytes = value.As<Binary>();
    return bytes ? *bytes : Binary{};
}

PropValue StoreTest::Prop(IMAPIProp* object, PropTag tag) {
    PropTagArray tags{tag};
    PropValues values;
    HRESULT hr = object->GetProps(&tags, 0, values);
    EXPECT_TRUE(com::Succeeded(hr)) << com::HResultName(hr);
    return values.empty() ? PropValue{} : values[0];
}

PropValue StoreTest::WholeProp(IMAPIProp* object, PropTag tag) {
    PropValue value = Prop(object, tag);
    // GetProps puts MAPI_E_NOT_ENOUGH_MEMORY in the slot of an oversized value, so only then is
    // the value read again through a stream.
    if (value.Error() == MAPI_E_NOT_ENOUGH_MEMORY) {
        EXPECT_EQ(ReadStreamedValue(object, tag, value), S_OK);
    }
    return value;
}

RowSet StoreTest::Rows(IMAPITable* table, const PropTagArray& columns,
                       const Restriction* restriction) {
    RowSet rows;
    HRESULT hr = HrQueryAllRows(table, &columns, restriction, nullptr, 0, rows);
    EXPECT_EQ(hr, S_OK) << com::HResultName(hr);
    return rows;
}

}  // namespace mapi::pst::test
