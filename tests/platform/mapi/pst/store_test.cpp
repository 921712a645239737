// Store files: opening and refusing them, store properties, entry identifiers, named properties.

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <map>

#include "platform/mapi/pst/entry_ids.h"
#include "platform/mapi/pst/store_file.h"
#include "tests/platform/mapi/pst/store_fixture.h"

namespace mapi::pst::test {
namespace {

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RunSql(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Rewrites a closed store file in the first layout: one content row per message.
void ToFirstLayout(const std::filesystem::path& path) {
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "BEGIN; CREATE TABLE message_content(id INTEGER PRIMARY KEY, "
                               "data BLOB NOT NULL);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, data FROM message_parts ORDER BY id, part", -1, &read,
                           nullptr);
        std::map<std::int64_t, std::string> content;
        while (sqlite3_step(read) == SQLITE_ROW) {
            content[sqlite3_column_int64(read, 0)].append(
                static_cast<const char*>(sqlite3_column_blob(read, 1)),
                static_cast<std::size_t>(sqlite3_column_bytes(read, 1)));
        }
        sqlite3_finalize(read);
        for (const auto& [id, data] : content) {
            sqlite3_stmt* write = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO message_content VALUES(?1, ?2)", -1, &write,
                               nullptr);
            sqlite3_bind_int64(write, 1, id);
            sqlite3_bind_blob(write, 2, data.data(), static_cast<int>(data.size()),
                              SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(write), SQLITE_DONE);
            sqlite3_finalize(write);
        }
        EXPECT_EQ(sqlite3_exec(db, "DROP TABLE message_parts; PRAGMA user_version=1; COMMIT;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
}

TEST_F(StoreTest, FilesThatAreNotHealthyStoresAreRefusedAndLeftAlone) {
    // A store with some content, closed, to damage below.
    {
        auto folder = MakeFolder(Root().get(), "F");
        for (int i = 0; i < 200; ++i)
            MakeMessage(folder.get(), {String8Prop(PR_BODY, std::string(300, 'x'))});
    }
    store_.reset();
    auto damaged = dir_ / "damaged.pst";
    std::filesystem::copy_file(path_, damaged);
    {
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096 * 3);
        std::string junk(4096 * 4, '\x5A');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    auto newer = dir_ / "newer.pst";
    std::filesystem::copy_file(path_, newer);
    RunSql(newer, ("PRAGMA user_version=" + std::to_string(kSchemaVersion + 1)).c_str());
    auto altered = dir_ / "altered.pst";
    std::filesystem::copy_file(path_, altered);
    RunSql(altered, "DROP INDEX messages_by_folder");
    auto old_altered = dir_ / "old-altered.pst";
    std::filesystem::copy_file(path_, old_altered);
    ToFirstLayout(old_altered);
    RunSql(old_altered, "DROP INDEX messages_by_folder");
    auto foreign = dir_ / "other.sqlite";
    RunSql(foreign, "CREATE TABLE t(x)");
    std::ofstream(dir_ / "text.pst") << "Just some text, not a store at all.\n";
    std::ofstream(dir_ / "empty.pst");
    std::filesystem::create_directory(dir_ / "folder.pst");

    struct Case {
        const char* name;
        std::filesystem::path path;
        HRESULT expected;
        const char* says;
    } cases[] = {
        {"missing", dir_ / "missing.pst", MAPI_E_NOT_FOUND, "not found"},
        {"text", dir_ / "text.pst", MAPI_E_CORRUPT_STORE, "is not a personal-folders store"},
        {"empty", dir_ / "empty.pst", MAPI_E_CORRUPT_STORE, "is not a personal-folders store"},
        {"directory", dir_ / "folder.pst", MAPI_E_CORRUPT_STORE, "is not a personal-folders store"},
        {"other database", foreign, MAPI_E_CORRUPT_STORE, "is not a personal-folders store"},
        {"damaged", damaged, MAPI_E_CORRUPT_STORE, "is damaged"},
        {"tables changed", altered, MAPI_E_CORRUPT_STORE, "is damaged (unexpected tables)"},
        {"earlier layout, tables changed", old_altered, MAPI_E_CORRUPT_STORE,
         "is damaged (unexpected tables)"},
        {"newer layout", newer, MAPI_E_VERSION, "newer version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string before = std::filesystem::is_regular_file(c.path) ? FileBytes(c.path) : "";
        com::Ptr<IMsgStore> store;
        std::string error;
        EXPECT_EQ(OpenStore(c.path, MDB_WRITE, kPersonalFoldersProviderUid, store, &error),
                  c.expected);
        EXPECT_FALSE(store);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        if (std::filesystem::is_regular_file(c.path)) {
            EXPECT_EQ(FileBytes(c.path), before);
        }
    }
    // The healthy original still opens.
    EXPECT_TRUE(OpenAt(path_));
}

// A binary value of `size` bytes that differs with `seed`.
Binary Pattern(std::size_t size, int seed) {
    Binary bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(seed) * 13 + i / 509);
    return bytes;
}

constexpr PropTag kLarge = PROP_TAG(PT_BINARY, 0x6701);

TEST_F(StoreTest, ALargeValueGrowingAndShrinkingReadsBackAfterEverySave) {
    auto folder = MakeFolder(Root().get(), "F");
    auto message = MakeMessage(folder.get(), {String8Prop(PR_SUBJECT, "log")}, KEEP_OPEN_READWRITE);
    const Binary id = EntryId(message.get());
    int seed = 0;
    // Around the part size, appended to at the end, changed in the middle, cut back.
    for (std::size_t size : {100, 300, 8191, 8192, 8193, 20000, 20001, 40000, 20000, 300, 50}) {
        SCOPED_TRACE("size " + std::to_string(size));
        Binary value = Pattern(size, ++seed % 2);
        ASSERT_EQ(message->SetProps({BinaryProp(kLarge, value)}, nullptr), S_OK);
        ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
        store_.reset();
        store_ = OpenAt(path_);
        auto again = Open<IMessage>(store_.get(), id);
        ASSERT_TRUE(again);
        EXPECT_EQ(WholeProp(again.get(), kLarge), BinaryProp(kLarge, value));
        com::Ptr<IMAPITable> table;
        ASSERT_EQ(
            Open<IMAPIFolder>(store_.get(), EntryId(folder.get()))->GetContentsTable(0, table),
            S_OK);
        auto rows = Rows(table.get(), {kLarge});
        ASSERT_EQ(rows.size(), 1u);
        const auto* column = FindProp(rows[0], kLarge);
        ASSERT_TRUE(column && column->As<Binary>());
        EXPECT_EQ(*column->As<Binary>(), value);
        message = again;
    }
}

TEST_F(StoreTest, AStoreOfTheFirstLayoutIsUpgradedKeepingItsMessages) {
    auto folder = MakeFolder(Root().get(), "F");
    const Binary small_id =
        EntryId(MakeMessage(folder.get(), {String8Prop(PR_SUBJECT, "small")}).get());
    const Binary large_id =
        EntryId(MakeMessage(folder.get(), {String8Prop(PR_SUBJECT, "large"),
                                           BinaryProp(kLarge, Pattern(30000, 1))})
                    .get());
    folder.reset();
    store_.reset();
    ToFirstLayout(path_);
    store_ = OpenAt(path_);
    ASSERT_TRUE(store_);
    auto small = Open<IMessage>(store_.get(), small_id);
    auto large = Open<IMessage>(store_.get(), large_id);
    ASSERT_TRUE(small && large);
    EXPECT_EQ(*Prop(small.get(), PR_SUBJECT).As<std::string>(), "small");
    EXPECT_EQ(WholeProp(large.get(), kLarge), BinaryProp(kLarge, Pattern(30000, 1)));
    // Upgraded once: the file now has the current layout and takes changes.
    ASSERT_EQ(large->SetProps({BinaryProp(kLarge, Pattern(30001, 2))}, nullptr), S_OK);
    EXPECT_EQ(large->SaveChanges(0), S_OK);
    store_.reset();
    store_ = OpenAt(path_);
    EXPECT_EQ(*WholeProp(Open<IMessage>(store_.get(), large_id).get(), kLarge).As<Binary>(),
              Pattern(30001, 2));
}

TEST_F(StoreTest, CreatingAStoreOverAnExistingFileIsRefused) {
    std::string error;
    EXPECT_EQ(CreateStore(path_, "again", &error), MAPI_E_COLLISION);
    EXPECT_NE(error.find(path_.string()), std::string::npos);
    EXPECT_NE(CreateStore(dir_ / "no" / "such" / "dir.pst", "x", &error), S_OK);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no"));
}

TEST_F(StoreTest, StorePropertiesDescribeTheStoreAndPersist) {
    Binary store_id = EntryId(store_.get());
    auto parsed = ParseStoreEntryId(store_id);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->provider_uid, kPersonalFoldersProviderUid);
    EXPECT_EQ(parsed->path, std::filesystem::absolute(path_).string());
    EXPECT_EQ(Prop(store_.get(), PR_MDB_PROVIDER),
              BinaryProp(PR_MDB_PROVIDER, ToBinary(kPersonalFoldersProviderUid)));
    EXPECT_EQ(Prop(store_.get(), PR_DISPLAY_NAME), String8Prop(PR_DISPLAY_NAME, "Test Store"));
    EXPECT_EQ(Prop(store_.get(), PR_OBJECT_TYPE), LongProp(PR_OBJECT_TYPE, MAPI_STORE));

    auto subtree = MakeFolder(Root().get(), "Top of Personal Folders");
    ASSERT_EQ(
        HrSetOneProp(store_.get(), BinaryProp(PR_IPM_SUBTREE_ENTRYID, EntryId(subtree.get()))),
        S_OK);
    ASSERT_EQ(store_->SaveChanges(0), S_OK);
    subtree.reset();
    store_.reset();
    auto reopened = OpenAt(path_);
    EXPECT_EQ(Prop(reopened.get(), PR_IPM_SUBTREE_ENTRYID).tag, PR_IPM_SUBTREE_ENTRYID);
    EXPECT_EQ(EntryId(reopened.get()), store_id);

    // The same file opened as another provider kind carries that provider's identifier.
    MAPIUID other{1, 2, 3};
    com::Ptr<IMsgStore> as_other;
    ASSERT_EQ(OpenStore(path_, MDB_WRITE, other, as_other), S_OK);
    EXPECT_EQ(Prop(as_other.get(), PR_MDB_PROVIDER), BinaryProp(PR_MDB_PROVIDER, ToBinary(other)));
}

TEST_F(StoreTest, CompareEntryIDsComparesMeaningNotBytes) {
    auto folder = MakeFolder(Root().get(), "F");
    auto message = MakeMessage(folder.get(), {});
    Binary folder_id = EntryId(folder.get());
    Binary flagged = folder_id;
    flagged[0] = 0x80;  // flag bytes do not change what an identifier names
    Binary store_id = EntryId(store_.get());
    Binary other_path_store = MakeStoreEntryId(
        {kPersonalFoldersProviderUid, ParseStoreEntryId(store_id)->store_uid, "/elsewhere"});
    Binary other_store = MakeStoreEntryId({kPersonalFoldersProviderUid, NewMapiUid(), "/x"});
    struct Case {
        const char* name;
        Binary a, b;
        HRESULT hr;
        ULONG result;
    } cases[] = {
        {"same bytes", folder_id, folder_id, S_OK, MAPI_TRUE},
        {"other flag bytes", folder_id, flagged, S_OK, MAPI_TRUE},
        {"folder and message", folder_id, EntryId(message.get()), S_OK, MAPI_FALSE},
        {"store under another path", store_id, other_path_store, S_OK, MAPI_TRUE},
        {"another store", store_id, other_store, S_OK, MAPI_FALSE},
        {"store and folder", store_id, folder_id, S_OK, MAPI_FALSE},
        {"not an identifier", folder_id, Binary{1, 2}, MAPI_E_INVALID_ENTRYID, MAPI_FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ULONG result = 7;
        EXPECT_EQ(store_->CompareEntryIDs(c.a, c.b, 0, result), c.hr);
        EXPECT_EQ(result, c.result);
    }
    auto reopened = Open<IMAPIFolder>(store_.get(), flagged);
    EXPECT_TRUE(reopened);
}

TEST_F(StoreTest, NamedPropertyIdsAreStablePerStoreAcrossReopening) {
    const auto kStart = NamedId(PSETID_Appointment, 0x820D);
    const auto kPrivate = NamedId(PSETID_Common, 0x8506);
    const auto kKeywords = NamedString(PS_PUBLIC_STRINGS, u"Keywords");
    auto root = Root();
    PropTagArray tags;
    ASSERT_EQ(root->GetIDsFromNames({kStart, kKeywords}, 0, tags), MAPI_W_ERRORS_RETURNED);
    EXPECT_EQ(tags, (PropTagArray{PROP_TAG(PT_ERROR, 0), PROP_TAG(PT_ERROR, 0)}));

    ASSERT_EQ(root->GetIDsFromNames({kStart, kKeywords, kPrivate}, MAPI_CREATE, tags), S_OK);
    ASSERT_EQ(tags.size(), 3u);
    for (PropTag tag : tags) {
        EXPECT_EQ(PROP_TYPE(tag), PT_UNSPECIFIED);
        EXPECT_GE(PROP_ID(tag), 0x8000u);
    }
    EXPECT_EQ(std::set<PropTag>(tags.begin(), tags.end()).size(), 3u);
    PropTagArray first = tags;

    // A PS_MAPI number is the property of that identifier.
    ASSERT_EQ(root->GetIDsFromNames({NamedId(PS_MAPI, 0x0037)}, 0, tags), S_OK);
    EXPECT_EQ(tags, (PropTagArray{PROP_TAG(PT_UNSPECIFIED, 0x0037)}));

    // Any object of the store, and the store after reopening, maps the same names the same way.
    auto message = MakeMessage(root.get(), {});
    ASSERT_EQ(message->GetIDsFromNames({kKeywords, kStart}, 0, tags), S_OK);
    EXPECT_EQ(tags, (PropTagArray{first[1], first[0]}));
    root.reset();
    message.reset();
    store_.reset();
    store_ = OpenAt(path_);
    ASSERT_EQ(store_->GetIDsFromNames({kStart, kKeywords, kPrivate}, 0, tags), S_OK);
    EXPECT_EQ(tags, first);

    std::vector<std::optional<MAPINAMEID>> names;
    PropTagArray ids{first[1] | PT_MV_UNICODE, PROP_TAG(PT_LONG, 0x9999)};
    ASSERT_EQ(store_->GetNamesFromIDs(ids, nullptr, 0, names), MAPI_W_ERRORS_RETURNED);
    EXPECT_EQ(names, (std::vector<std::optional<MAPINAMEID>>{kKeywords, std::nullopt}));
    PropTagArray all;
    ASSERT_EQ(store_->GetNamesFromIDs(all, &PSETID_Common, 0, names), S_OK);
    EXPECT_EQ(all, (PropTagArray{first[2]}));
    EXPECT_EQ(names, (std::vector<std::optional<MAPINAMEID>>{kPrivate}));

    // Another store numbers its names on its own.
    ASSERT_EQ(CreateStore(dir_ / "second.pst", "Second"), S_OK);
    auto second = OpenAt(dir_ / "second.pst");
    ASSERT_EQ(second->GetIDsFromNames({kPrivate}, MAPI_CREATE, tags), S_OK);
    EXPECT_EQ(tags, (PropTagArray{PROP_TAG(PT_UNSPECIFIED, 0x8000)}));

    // A read-only store can look names up but not create them.
    auto read_only = OpenAt(path_, 0);
    EXPECT_EQ(read_only->GetIDsFromNames({NamedId(PSETID_Task, 1)}, MAPI_CREATE, tags),
              MAPI_E_NO_ACCESS);
}

TEST_F(StoreTest, CopiesToAnotherStoreCarryNamedPropertiesByName) {
    ASSERT_EQ(CreateStore(dir_ / "target.pst", "Target"), S_OK);
    auto target = OpenAt(dir_ / "target.pst");
    auto target_folder = MakeFolder(Root(target.get()).get(), "In");
    // The target already uses 0x8000 for another name, so the ids must be translated.
    PropTagArray tags;
    ASSERT_EQ(target->GetIDsFromNames({NamedId(PSETID_Task, 1)}, MAPI_CREATE, tags), S_OK);

    auto source_folder = MakeFolder(Root().get(), "Out");
    ASSERT_EQ(store_->GetIDsFromNames({NamedId(PSETID_Common, 0x8506)}, MAPI_CREATE, tags), S_OK);
    PropTag source_private = tags[0] | PT_BOOLEAN;
    auto message = MakeMessage(source_folder.get(),
                               {String8Prop(PR_SUBJECT, "s"), BoolProp(source_private, true)});
    Binary id = EntryId(message.get());
    message.reset();

    ASSERT_EQ(source_folder->CopyMessages({id}, nullptr, target_folder.get(), MESSAGE_MOVE), S_OK);
    com::Ptr<IMAPITable> table;
    ASSERT_EQ(source_folder->GetContentsTable(0, table), S_OK);
    EXPECT_TRUE(Rows(table.get(), {PR_ENTRYID}).empty());

    ASSERT_EQ(target->GetIDsFromNames({NamedId(PSETID_Common, 0x8506)}, 0, tags), S_OK);
    PropTag target_private = tags[0] | PT_BOOLEAN;
    EXPECT_NE(PROP_ID(target_private), PROP_ID(source_private));
    ASSERT_EQ(target_folder->GetContentsTable(0, table), S_OK);
    auto rows = Rows(table.get(), {PR_SUBJECT, target_private, PR_ENTRYID});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], String8Prop(PR_SUBJECT, "s"));
    EXPECT_EQ(rows[0][1], BoolProp(target_private, true));
    EXPECT_NE(rows[0][2], BinaryProp(PR_ENTRYID, id));
}

}  // namespace
}  // namespace mapi::pst::test
