/*
 * Builds a fresh personal-folders store file in the fixture's temporary root for each test. It
 * gives tests helpers to create and reopen folders, associated (hidden) messages and byte streams
 * held in attachments. SetUp creates the file, opens it writable through Reopen and lays down the
 * default folders. Every later helper works through store_, so it needs SetUp to have run.
 * PutStreamBytes stores bytes as the binary data of a new attachment, and StreamBytes reads the
 * first attachment's data back.
 */
#include "tests/fernlink/sync/sync_state_fixture.h"

#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/pst/pst_provider.h"
#include "platform/mapi/session/default_layout.h"
#include "platform/mapi/tags.h"

namespace fernlink::test {

using namespace mapi;

namespace {

// Every open of the fixture goes to this one file, so SetUp and Reopen always agree on the path.
std::filesystem::path StorePath(const fl::test::TempDir& root) {
    return root / "Box.pst";
}

}  // namespace

void SyncStateTest::SetUp() {
    std::string error;
    ASSERT_EQ(pst::CreateStore(StorePath(root_), "Box", &error), S_OK) << error;
    // An ASSERT that fails inside Reopen only returns from Reopen, so the null check below is what
    // stops SetUp.
    Reopen();
    ASSERT_TRUE(store_);
    ASSERT_EQ(session::EnsureDefaultLayout(store_.get()), S_OK);
}

void SyncStateTest::Reopen() {
    // Releases the previous store reference before the file is opened again.
    store_.reset();
    std::string error;
    ASSERT_EQ(pst::OpenStore(StorePath(root_), MDB_WRITE, pst::kPersonalFoldersProviderUid, store_,
                             &error),
              S_OK)
        << error;
}

com::Ptr<IMAPIFolder> SyncStateTest::Subtree() {
    PropValue id;
    EXPECT_EQ(HrGetOneProp(store_.get(), PR_IPM_SUBTREE_ENTRYID, id), S_OK);
    const auto& bytes = *id.As<Binary>();
    return OpenFolder(std::string(bytes.begin(), bytes.end()));
}

com::Ptr<IMAPIFolder> SyncStateTest::OpenFolder(const std::string& entryId) {
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    EXPECT_EQ(store_->OpenEntry(Binary(entryId.begin(), entryId.end()), nullptr, MAPI_BEST_ACCESS,
                                type, object),
              S_OK);
    return object.As<IMAPIFolder>();
}

com::Ptr<IMAPIFolder> SyncStateTest::MakeFolder(std::string_view name,
                                                std::optional<std::string> folderClass) {
    com::Ptr<IMAPIFolder> folder;
    EXPECT_EQ(Subtree()->CreateFolder(FOLDER_GENERIC, name, {}, nullptr, 0, folder), S_OK);
    // The class is set only when the folder was created and a class was given, so a folder made
    // with nullopt has no container class at all.
    if (folder && folderClass) {
        EXPECT_EQ(HrSetOneProp(folder.get(), String8Prop(PR_CONTAINER_CLASS, *folderClass)), S_OK);
    }
    return folder;
}

std::vector<std::string> SyncStateTest::HiddenClasses(IMAPIFolder* folder) {
    com::Ptr<IMAPITable> table;
    EXPECT_EQ(folder->GetContentsTable(MAPI_ASSOCIATED, table), S_OK);
    const PropTagArray columns{PR_MESSAGE_CLASS};
    RowSet rows;
    EXPECT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
    std::vector<std::string> classes;
    for (const auto& row : rows) {
        const auto* value = FindProp(row, PR_MESSAGE_CLASS);
        // A row without a message class still adds an entry, an empty string, so the result has
        // one element per associated message.
        classes.push_back(value ? *value->As<std::string>() : "");
    }
    return classes;
}

com::Ptr<IMessage> SyncStateTest::MakeHiddenMessage(IMAPIFolder* folder,
                                                    std::string_view messageClass) {
    com::Ptr<IMessage> message;
    EXPECT_EQ(folder->CreateMessage(nullptr, MAPI_ASSOCIATED, message), S_OK);
    EXPECT_EQ(HrSetOneProp(message.get(), String8Prop(PR_MESSAGE_CLASS, std::string(messageClass))),
              S_OK);
    EXPECT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    return message;
}

std::optional<Bytes> SyncStateTest::StreamBytes(IMessage* message) {
    com::Ptr<IMAPITable> table;
    EXPECT_EQ(message->GetAttachmentTable(0, table), S_OK);
    const PropTagArray columns{PR_ATTACH_NUM};
    RowSet rows;
    EXPECT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
    // Three outcomes: nullopt when the message has no attachment, an empty vector when the first
    // attachment's data can't be read, and the data otherwise.
    if (rows.empty()) return std::nullopt;
    com::Ptr<IAttach> attach;
    EXPECT_EQ(
        message->OpenAttach(static_cast<ULONG>(*rows[0][0].As<std::int32_t>()), nullptr, 0, attach),
        S_OK);
    PropValue data;
    if (HrGetOneProp(attach.get(), PR_ATTACH_DATA_BIN, data) != S_OK) return Bytes{};
    return *data.As<Binary>();
}

void SyncStateTest::PutStreamBytes(IMessage* message, const Bytes& bytes) {
    ULONG number = 0;
    com::Ptr<IAttach> attach;
    ASSERT_EQ(message->CreateAttach(nullptr, 0, number, attach), S_OK);
    ASSERT_EQ(HrSetOneProp(attach.get(), BinaryProp(PR_ATTACH_DATA_BIN, bytes)), S_OK);
    // The attachment is saved first and then the message, so the new attachment goes into the
    // store along with the message.
    ASSERT_EQ(attach->SaveChanges(0), S_OK);
    ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
}

std::string SyncStateTest::EntryIdOf(IMAPIProp* object) {
    PropValue id;
    EXPECT_EQ(HrGetOneProp(object, PR_ENTRYID, id), S_OK);
    const auto* bytes = id.As<Binary>();
    // Returns an empty string when the property yields no binary value.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace fernlink::test
