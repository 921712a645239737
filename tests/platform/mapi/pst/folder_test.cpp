// Folders: the hierarchy, contents tables, moving, copying and deleting messages and folders.

#include "tests/platform/mapi/pst/store_fixture.h"

namespace mapi::pst::test {
namespace {

// Every test starts with the store's root folder open in root_. The helpers read tables and open
// results without repeating the table plumbing in each test.
class FolderTest : public StoreTest {
public:
    void SetUp() override {
        StoreTest::SetUp();
        root_ = Root();
        // An ASSERT inside SetUp stops the test before its body runs if the root does not open.
        ASSERT_TRUE(root_);
    }

    RowSet Contents(IMAPIFolder* folder, const PropTagArray& columns, ULONG flags = 0,
                    const Restriction* restriction = nullptr) {
        com::Ptr<IMAPITable> table;
        EXPECT_EQ(folder->GetContentsTable(flags, table), S_OK);
        // A failed GetContentsTable is recorded by the EXPECT and yields an empty RowSet, rather
        // than calling Rows on a null table.
        return table ? Rows(table.get(), columns, restriction) : RowSet{};
    }

    RowSet Hierarchy(IMAPIFolder* folder, const PropTagArray& columns, ULONG flags = 0) {
        com::Ptr<IMAPITable> table;
        EXPECT_EQ(folder->GetHierarchyTable(flags, table), S_OK);
        return table ? Rows(table.get(), columns) : RowSet{};
    }

    // The opened object is discarded and only the HRESULT written through the out parameter is
    // returned. Tests can then compare open outcomes such as S_OK or MAPI_E_NOT_FOUND directly.
    HRESULT OpenResult(const Binary& entry_id) {
        HRESULT hr = S_OK;
        Open<IMAPIProp>(store_.get(), entry_id, MAPI_BEST_ACCESS, &hr);
        return hr;
    }

    com::Ptr<IMAPIFolder> root_;
};

TEST_F(FolderTest, TheRootFolderIsItsOwnParent) {
    Binary root_id = EntryId(root_.get());
    // The root's PR_PARENT_ENTRYID equals its own entry ID. A child's parent ID names the root,
    // and the child carries the store's entry ID.
    EXPECT_EQ(Prop(root_.get(), PR_PARENT_ENTRYID), BinaryProp(PR_PARENT_ENTRYID, root_id));
    EXPECT_EQ(Prop(root_.get(), PR_OBJECT_TYPE), LongProp(PR_OBJECT_TYPE, MAPI_FOLDER));
    auto child = MakeFolder(root_.get(), "Top of Personal Folders");
    EXPECT_EQ(Prop(child.get(), PR_PARENT_ENTRYID), BinaryProp(PR_PARENT_ENTRYID, root_id));
    EXPECT_EQ(*Prop(child.get(), PR_STORE_ENTRYID).As<Binary>(), EntryId(store_.get()));
}

TEST_F(FolderTest, SubfolderNamesAreUniqueIgnoringCase) {
    auto contacts = MakeFolder(root_.get(), "Contacts");
    com::Ptr<IMAPIFolder> folder;
    // A name that differs from an existing sibling only in case collides with it.
    EXPECT_EQ(root_->CreateFolder(FOLDER_GENERIC, "CONTACTS", {}, nullptr, 0, folder),
              MAPI_E_COLLISION);
    // With OPEN_IF_EXISTS the same collision opens the existing folder instead, so the two entry
    // IDs match.
    ASSERT_EQ(root_->CreateFolder(FOLDER_GENERIC, "contacts", {}, nullptr, OPEN_IF_EXISTS, folder),
              S_OK);
    EXPECT_EQ(EntryId(folder.get()), EntryId(contacts.get()));
    // Only generic folders can be created, and an empty name is refused.
    EXPECT_EQ(root_->CreateFolder(FOLDER_SEARCH, "S", {}, nullptr, 0, folder), MAPI_E_NO_SUPPORT);
    EXPECT_EQ(root_->CreateFolder(FOLDER_GENERIC, "", {}, nullptr, 0, folder),
              MAPI_E_INVALID_PARAMETER);

    // Renaming onto a sibling's name is refused the same way.
    auto tasks = MakeFolder(root_.get(), "Tasks");
    EXPECT_EQ(HrSetOneProp(tasks.get(), String8Prop(PR_DISPLAY_NAME, "contacts")),
              MAPI_E_COLLISION);
    // Renaming a folder to its own name in another case is allowed, because the only folder that
    // name matches is the folder itself.
    EXPECT_EQ(HrSetOneProp(tasks.get(), String8Prop(PR_DISPLAY_NAME, "TASKS")), S_OK);

    // Names given with MAPI_UNICODE are UTF-8.
    ASSERT_EQ(
        root_->CreateFolder(FOLDER_GENERIC, "Caf\xC3\xA9", "note", nullptr, MAPI_UNICODE, folder),
        S_OK);
    // The two-byte UTF-8 é reads back as the single byte \xE9 in the 8-bit property. The ASCII
    // comment reads back the same either way.
    EXPECT_EQ(Prop(folder.get(), PR_DISPLAY_NAME), String8Prop(PR_DISPLAY_NAME, "Caf\xE9"));
    EXPECT_EQ(Prop(folder.get(), PR_COMMENT), String8Prop(PR_COMMENT, "note"));
}

TEST_F(FolderTest, HierarchyTablesListSubfoldersWithComputedColumns) {
    auto top = MakeFolder(root_.get(), "Top");
    auto a = MakeFolder(top.get(), "A");
    auto b = MakeFolder(top.get(), "B");
    auto a1 = MakeFolder(a.get(), "A1");
    ASSERT_EQ(HrSetOneProp(b.get(), String8Prop(PR_CONTAINER_CLASS, "IPF.Contact")), S_OK);
    // A gets one normal and one associated message, so the two counts below can be told apart.
    MakeMessage(a.get(), {});
    MakeMessage(a.get(), {}, MAPI_ASSOCIATED);

    auto rows = Hierarchy(top.get(), {PR_DISPLAY_NAME, PR_CONTAINER_CLASS, PR_SUBFOLDERS,
                                      PR_CONTENT_COUNT, PR_ASSOC_CONTENT_COUNT, PR_ENTRYID});
    // Only the direct children A and B are listed; A1 sits below A.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], String8Prop(PR_DISPLAY_NAME, "A"));
    // A folder with no container class gets an error value in that column; its row is not dropped.
    EXPECT_EQ(rows[0][1], ErrorValue(PR_CONTAINER_CLASS, MAPI_E_NOT_FOUND));
    // PR_SUBFOLDERS is true for A because of A1, and false for B, which has no subfolders.
    EXPECT_EQ(rows[0][2], BoolProp(PR_SUBFOLDERS, true));
    EXPECT_EQ(rows[0][3], LongProp(PR_CONTENT_COUNT, 1));
    EXPECT_EQ(rows[0][4], LongProp(PR_ASSOC_CONTENT_COUNT, 1));
    EXPECT_EQ(rows[0][5], BinaryProp(PR_ENTRYID, EntryId(a.get())));
    EXPECT_EQ(rows[1][1], String8Prop(PR_CONTAINER_CLASS, "IPF.Contact"));
    EXPECT_EQ(rows[1][2], BoolProp(PR_SUBFOLDERS, false));

    // CONVENIENT_DEPTH lists the whole subtree with each folder followed by its subfolders: A at
    // depth 1, then A1 at 2, then B at 1.
    rows = Hierarchy(top.get(), {PR_DISPLAY_NAME, PR_DEPTH}, CONVENIENT_DEPTH);
    EXPECT_EQ(rows, (RowSet{{String8Prop(PR_DISPLAY_NAME, "A"), LongProp(PR_DEPTH, 1)},
                            {String8Prop(PR_DISPLAY_NAME, "A1"), LongProp(PR_DEPTH, 2)},
                            {String8Prop(PR_DISPLAY_NAME, "B"), LongProp(PR_DEPTH, 1)}}));
    // Folder properties are not transacted: the table sees a change at once.
    ASSERT_EQ(HrSetOneProp(a1.get(), String8Prop(PR_DISPLAY_NAME, "A-one")), S_OK);
    rows = Hierarchy(a.get(), {PR_DISPLAY_NAME});
    EXPECT_EQ(rows, (RowSet{{String8Prop(PR_DISPLAY_NAME, "A-one")}}));
}

TEST_F(FolderTest, AssociatedContentsFindHiddenMessagesByClassPrefixIgnoringCase) {
    auto folder = MakeFolder(root_.get(), "Calendar");
    // Each entry gives a message class, its creation flags and whether that message must appear in
    // the restricted associated table.
    struct Message {
        const char* message_class;
        ULONG flags;
        bool found;
    } messages[] = {
        {"IPC.Vesk.SyncLog", MAPI_ASSOCIATED, true},
        {"ipc.vesk.synclog", MAPI_ASSOCIATED, true},
        {"IPC.Vesk.SyncLog.Old", MAPI_ASSOCIATED, true},
        {"IPC.Vesk.Sync", MAPI_ASSOCIATED, false},
        {"IPC.Vesk.FolderOptions", MAPI_ASSOCIATED, false},
        {"IPC.Vesk.SyncLog", 0, false},  // a normal message is not in the associated contents
    };
    std::vector<PropValue> expected;
    for (const auto& m : messages) {
        auto message =
            MakeMessage(folder.get(), {String8Prop(PR_MESSAGE_CLASS, m.message_class)}, m.flags);
        if (m.found) expected.push_back(BinaryProp(PR_ENTRYID, EntryId(message.get())));
    }
    // FL_PREFIX with FL_IGNORECASE matches any class that starts with this string in any case. The
    // first three associated messages match. "IPC.Vesk.Sync" is shorter than the prefix,
    // FolderOptions differs after "IPC.Vesk.", and the normal message is not in this table at all.
    Restriction restriction =
        Content(FL_PREFIX | FL_IGNORECASE, String8Prop(PR_MESSAGE_CLASS, "IPC.Vesk.SyncLog"));
    auto rows = Contents(folder.get(), {PR_ENTRYID}, MAPI_ASSOCIATED, &restriction);
    std::vector<PropValue> found;
    for (const auto& row : rows)
        found.push_back(row[0]);
    // found must list the matching messages in the order they were created.
    EXPECT_EQ(found, expected);
    // The plain contents table holds only the one message created without MAPI_ASSOCIATED.
    EXPECT_EQ(Contents(folder.get(), {PR_ENTRYID}).size(), 1u);
}

TEST_F(FolderTest, ContentsTablesReadMissingAndLargeColumns) {
    auto folder = MakeFolder(root_.get(), "Notes");
    std::string body(5000, 'b');
    MakeMessage(folder.get(), {String8Prop(PR_SUBJECT, "one"), String8Prop(PR_BODY, body)});
    MakeMessage(folder.get(), {String8Prop(PR_SUBJECT, "two")});
    // The restriction tests only whether PR_BODY is present, so only "one" passes.
    Restriction has_body = Exist(PR_BODY);
    auto rows = Contents(folder.get(), {PR_SUBJECT, PR_BODY, PR_HASATTACH}, 0, &has_body);
    ASSERT_EQ(rows.size(), 1u);
    // The 5000-character body comes back cut to kTableStringChars. PR_HASATTACH is filled as false
    // for a message that has no attachments.
    EXPECT_EQ(rows[0], (Row{String8Prop(PR_SUBJECT, "one"),
                            String8Prop(PR_BODY, body.substr(0, kTableStringChars)),
                            BoolProp(PR_HASATTACH, false)}));
    rows = Contents(folder.get(), {PR_BODY, PR_OBJECT_TYPE});
    // Row 1 is "two", which has no body, so that column holds MAPI_E_NOT_FOUND while
    // PR_OBJECT_TYPE is still filled.
    EXPECT_EQ(rows[1][0], ErrorValue(PR_BODY, MAPI_E_NOT_FOUND));
    EXPECT_EQ(rows[1][1], LongProp(PR_OBJECT_TYPE, MAPI_MESSAGE));
}

// Table string columns stop at 255 characters in either form, never inside a UTF-16 pair, while
// restrictions and sorting still see the whole value.
TEST_F(FolderTest, TableStringColumnsAreCutWhileRestrictionsSeeTheWholeValue) {
    auto folder = MakeFolder(root_.get(), "Long");
    // 254 'p' units come first, then a surrogate pair at units 254 and 255. A plain 255-unit cut
    // would split the pair, so the table must stop at 254.
    const std::u16string pairAtTheCut = std::u16string(254, u'p') + u"\xD83D\xDE00" + u"tail";
    // 300 'a' are followed by 'z' at position 300, past the cut. Only the whole value tells this
    // subject apart from a run of 'a'.
    const std::string longSubject = std::string(300, 'a') + "z";
    MakeMessage(folder.get(), {String8Prop(PR_SUBJECT, longSubject)});
    MakeMessage(folder.get(), {UnicodeProp(PR_SUBJECT_W, pairAtTheCut)});
    MakeMessage(folder.get(), {String8Prop(PR_SUBJECT, std::string(255, 'b'))});
    // A 300-character subfolder name shows that hierarchy tables apply the same cut.
    MakeFolder(folder.get(), std::string(300, 'f'));

    struct Case {
        const char* name;
        PropTag column;
        std::size_t row;
        PropValue expected;
    };
    // Each case picks a row and one of the two columns. Row 0, the 301-character subject, is
    // checked both as 8-bit and as UTF-16.
    const Case cases[] = {
        {"8-bit cut", PR_SUBJECT, 0, String8Prop(PR_SUBJECT, std::string(255, 'a'))},
        {"asked as UTF-16", PR_SUBJECT_W, 0, UnicodeProp(PR_SUBJECT_W, std::u16string(255, u'a'))},
        {"pair kept whole", PR_SUBJECT_W, 1, UnicodeProp(PR_SUBJECT_W, std::u16string(254, u'p'))},
        {"exactly 255 stays", PR_SUBJECT, 2, String8Prop(PR_SUBJECT, std::string(255, 'b'))},
    };
    const RowSet rows = Contents(folder.get(), {PR_SUBJECT, PR_SUBJECT_W});
    ASSERT_EQ(rows.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Column 0 is PR_SUBJECT and column 1 is PR_SUBJECT_W, in the order they were passed to
        // Contents.
        EXPECT_EQ(rows[c.row][c.column == PR_SUBJECT ? 0 : 1], c.expected);
    }
    const RowSet names = Hierarchy(folder.get(), {PR_DISPLAY_NAME});
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0][0], String8Prop(PR_DISPLAY_NAME, std::string(255, 'f')));

    // The "z" past the cut still matches, and GetProps gives the whole subject.
    const Restriction whole = Content(FL_FULLSTRING, String8Prop(PR_SUBJECT, longSubject));
    const RowSet found = Contents(folder.get(), {PR_ENTRYID}, 0, &whole);
    ASSERT_EQ(found.size(), 1u);
    auto message = Open<IMessage>(store_.get(), *found[0][0].As<Binary>());
    ASSERT_TRUE(message);
    // GetProps on the opened message returns the subject without any cut.
    EXPECT_EQ(Prop(message.get(), PR_SUBJECT), String8Prop(PR_SUBJECT, longSubject));
}

TEST_F(FolderTest, DeletedFoldersAndMessagesNoLongerOpen) {
    auto parent = MakeFolder(root_.get(), "Parent");
    auto child = MakeFolder(parent.get(), "Child");
    auto message = MakeMessage(parent.get(), {});
    Binary child_id = EntryId(child.get());
    Binary message_id = EntryId(message.get());
    ASSERT_EQ(OpenResult(child_id), S_OK);
    // Both objects open before the deletions, so the NOT_FOUND results below come from the
    // deletes.
    ASSERT_EQ(OpenResult(message_id), S_OK);

    ASSERT_EQ(parent->DeleteMessages({message_id}, 0), S_OK);
    ASSERT_EQ(parent->DeleteFolder(child_id, 0), S_OK);
    EXPECT_EQ(OpenResult(message_id), MAPI_E_NOT_FOUND);
    EXPECT_EQ(OpenResult(child_id), MAPI_E_NOT_FOUND);

    // The open folder object itself now reports its deletion.
    PropValues values;
    PropTagArray tags{PR_DISPLAY_NAME};
    // An object opened before its deletion answers MAPI_E_OBJECT_DELETED instead of returning old
    // values.
    EXPECT_EQ(child->GetProps(&tags, 0, values), MAPI_E_OBJECT_DELETED);
    com::Ptr<IMAPITable> table;
    EXPECT_EQ(child->GetContentsTable(0, table), MAPI_E_OBJECT_DELETED);
    com::Ptr<IMessage> created;
    // Creating a message in the deleted folder still succeeds; only saving it fails, and with this
    // error.
    ASSERT_EQ(child->CreateMessage(nullptr, 0, created), S_OK);
    EXPECT_EQ(created->SaveChanges(0), MAPI_E_OBJECT_DELETED);

    // Identifiers that are not this store's are refused, not looked up.
    Binary foreign = child_id;
    // Flipping one byte of a valid identifier is enough for it to be refused as not this store's.
    // A three-byte value is refused the same way.
    foreign[5] ^= 0xFF;
    EXPECT_EQ(OpenResult(foreign), MAPI_E_INVALID_ENTRYID);
    EXPECT_EQ(OpenResult({1, 2, 3}), MAPI_E_INVALID_ENTRYID);
    // Deleting a message that is already gone reports partial completion rather than an error.
    EXPECT_EQ(parent->DeleteMessages({message_id}, 0), MAPI_W_PARTIAL_COMPLETION);
}

TEST_F(FolderTest, MovedMessagesLeaveTheSourceAndKeepTheirEntryId) {
    auto inbox = MakeFolder(root_.get(), "Inbox");
    auto deleted = MakeFolder(root_.get(), "Deleted Items");
    auto keep = MakeMessage(inbox.get(), {String8Prop(PR_SUBJECT, "keep")});
    auto move = MakeMessage(inbox.get(), {String8Prop(PR_SUBJECT, "move")});
    Binary move_id = EntryId(move.get());

    // MESSAGE_MOVE takes the message out of the source, and the destination lists it under the
    // same entry ID.
    ASSERT_EQ(inbox->CopyMessages({move_id}, nullptr, deleted.get(), MESSAGE_MOVE), S_OK);
    EXPECT_EQ(Contents(inbox.get(), {PR_SUBJECT}), (RowSet{{String8Prop(PR_SUBJECT, "keep")}}));
    EXPECT_EQ(Contents(deleted.get(), {PR_ENTRYID, PR_SUBJECT}),
              (RowSet{{BinaryProp(PR_ENTRYID, move_id), String8Prop(PR_SUBJECT, "move")}}));
    auto moved = Open<IMessage>(store_.get(), move_id);
    // A move sets PR_PARENT_ENTRYID to the destination folder.
    EXPECT_EQ(Prop(moved.get(), PR_PARENT_ENTRYID),
              BinaryProp(PR_PARENT_ENTRYID, EntryId(deleted.get())));

    // The message is no longer the source's to move or delete; the destination can delete it.
    EXPECT_EQ(inbox->CopyMessages({move_id}, nullptr, deleted.get(), MESSAGE_MOVE),
              MAPI_W_PARTIAL_COMPLETION);
    // After the move the source no longer holds the message, so both the second move and this
    // delete complete only partially.
    EXPECT_EQ(inbox->DeleteMessages({move_id}, 0), MAPI_W_PARTIAL_COMPLETION);
    EXPECT_EQ(deleted->DeleteMessages({move_id}, 0), S_OK);
    EXPECT_TRUE(Contents(deleted.get(), {PR_ENTRYID}).empty());
}

TEST_F(FolderTest, CopiedMessagesAreNewMessages) {
    auto a = MakeFolder(root_.get(), "A");
    auto b = MakeFolder(root_.get(), "B");
    auto original = MakeMessage(a.get(), {String8Prop(PR_SUBJECT, "s")});
    ULONG num = 0;
    com::Ptr<IAttach> attach;
    ASSERT_EQ(original->CreateAttach(nullptr, 0, num, attach), S_OK);
    ASSERT_EQ(attach->SaveChanges(0), S_OK);
    // The save stores the attachment with the message before it is copied. KEEP_OPEN_READWRITE
    // keeps original open so its entry ID can be read below.
    ASSERT_EQ(original->SaveChanges(KEEP_OPEN_READWRITE), S_OK);

    ASSERT_EQ(a->CopyMessages({EntryId(original.get())}, nullptr, b.get(), 0), S_OK);
    auto rows = Contents(b.get(), {PR_ENTRYID, PR_SUBJECT, PR_HASATTACH});
    ASSERT_EQ(rows.size(), 1u);
    // The copy gets a new entry ID but keeps the subject and the attachment.
    EXPECT_NE(rows[0][0], BinaryProp(PR_ENTRYID, EntryId(original.get())));
    EXPECT_EQ(rows[0][1], String8Prop(PR_SUBJECT, "s"));
    EXPECT_EQ(rows[0][2], BoolProp(PR_HASATTACH, true));
    // The source folder still holds its own message after the copy.
    EXPECT_EQ(Contents(a.get(), {PR_ENTRYID}).size(), 1u);
}

TEST_F(FolderTest, DeleteFolderNeedsFlagsForWhatTheFolderHolds) {
    // Each case builds a folder holding what the case names, tries to delete it, then checks that
    // the folder and everything in it either all open or all fail to open.
    struct Case {
        const char* name;
        bool messages, subfolders, hidden;
        ULONG flags;
        HRESULT expected;
    } cases[] = {
        {"empty", false, false, false, 0, S_OK},
        {"hidden messages go with the folder", false, false, true, 0, S_OK},
        {"subfolders without DEL_FOLDERS", false, true, false, 0, MAPI_E_HAS_FOLDERS},
        // Bit 1 is no DeleteFolder flag: refused before anything is looked at.
        {"subfolders with flags 5", false, true, true, DEL_FOLDERS | 1, MAPI_E_UNKNOWN_FLAGS},
        {"messages without DEL_MESSAGES", true, false, false, DEL_FOLDERS, MAPI_E_HAS_MESSAGES},
        {"items and subfolders with flags 5", true, true, true, DEL_FOLDERS | 1,
         MAPI_E_UNKNOWN_FLAGS},
        {"items and subfolders with both flags", true, true, true, DEL_FOLDERS | DEL_MESSAGES,
         S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the folder name, so folders left behind by refused cases never
        // collide with the folders of later cases.
        auto victim = MakeFolder(root_.get(), c.name);
        std::vector<Binary> inside;
        com::Ptr<IMAPIFolder> sub;
        if (c.subfolders) {
            sub = MakeFolder(victim.get(), "sub");
            inside.push_back(EntryId(sub.get()));
            // Messages below a subfolder count as well.
            if (c.messages) inside.push_back(EntryId(MakeMessage(sub.get(), {}).get()));
        }
        if (c.messages) inside.push_back(EntryId(MakeMessage(victim.get(), {}).get()));
        if (c.hidden)
            inside.push_back(EntryId(MakeMessage(victim.get(), {}, MAPI_ASSOCIATED).get()));

        Binary victim_id = EntryId(victim.get());
        EXPECT_EQ(root_->DeleteFolder(victim_id, c.flags), c.expected);
        // A successful delete must make every entry NOT_FOUND, while a refused one leaves them all
        // openable. For example, "messages without DEL_MESSAGES" expects MAPI_E_HAS_MESSAGES, so
        // the victim and its message must still open with S_OK.
        HRESULT open = c.expected == S_OK ? MAPI_E_NOT_FOUND : S_OK;
        EXPECT_EQ(OpenResult(victim_id), open);
        for (const auto& id : inside)
            EXPECT_EQ(OpenResult(id), open);
    }
    // Only a direct subfolder can be deleted through its parent.
    auto outer = MakeFolder(root_.get(), "outer");
    auto inner = MakeFolder(outer.get(), "inner");
    // inner is a grandchild of the root, so the root refuses to delete it even with both flags.
    EXPECT_EQ(root_->DeleteFolder(EntryId(inner.get()), DEL_FOLDERS | DEL_MESSAGES),
              MAPI_E_NOT_FOUND);
}

TEST_F(FolderTest, EmptyFolderRemovesMessagesAndSubfolders) {
    auto folder = MakeFolder(root_.get(), "Deleted Items");
    MakeMessage(folder.get(), {});
    auto hidden = MakeMessage(folder.get(), {}, MAPI_ASSOCIATED);
    auto sub = MakeFolder(folder.get(), "sub");
    // EmptyFolder without DEL_ASSOCIATED removes normal messages and subfolders but leaves
    // associated messages.
    ASSERT_EQ(folder->EmptyFolder(0), S_OK);
    EXPECT_TRUE(Contents(folder.get(), {PR_ENTRYID}).empty());
    EXPECT_TRUE(Hierarchy(folder.get(), {PR_ENTRYID}).empty());
    // The associated message survives the first EmptyFolder; the call with DEL_ASSOCIATED then
    // removes it.
    EXPECT_EQ(Contents(folder.get(), {PR_ENTRYID}, MAPI_ASSOCIATED).size(), 1u);
    ASSERT_EQ(folder->EmptyFolder(DEL_ASSOCIATED), S_OK);
    EXPECT_TRUE(Contents(folder.get(), {PR_ENTRYID}, MAPI_ASSOCIATED).empty());
}

TEST_F(FolderTest, FoldersMoveAndCopyButNeverBelowThemselves) {
    auto a = MakeFolder(root_.get(), "A");
    auto b = MakeFolder(root_.get(), "B");
    auto a1 = MakeFolder(a.get(), "A1");
    MakeMessage(a1.get(), {String8Prop(PR_SUBJECT, "m")});
    Binary a_id = EntryId(a.get());

    // Moving A below its own child A1, or into itself, would make a cycle and is refused.
    EXPECT_EQ(root_->CopyFolder(a_id, nullptr, a1.get(), {}, FOLDER_MOVE), MAPI_E_FOLDER_CYCLE);
    EXPECT_EQ(root_->CopyFolder(a_id, nullptr, a.get(), {}, FOLDER_MOVE), MAPI_E_FOLDER_CYCLE);
    // A move with a new name keeps the entry ID, and the hierarchy shows the folder under B as
    // "Renamed".
    ASSERT_EQ(root_->CopyFolder(a_id, nullptr, b.get(), "Renamed", FOLDER_MOVE), S_OK);
    EXPECT_EQ(Hierarchy(b.get(), {PR_ENTRYID, PR_DISPLAY_NAME}),
              (RowSet{{BinaryProp(PR_ENTRYID, a_id), String8Prop(PR_DISPLAY_NAME, "Renamed")}}));
    // A is no longer a child of root_, so root_ cannot move it a second time.
    EXPECT_EQ(root_->CopyFolder(a_id, nullptr, b.get(), {}, FOLDER_MOVE), MAPI_E_NOT_FOUND);

    // A copy with its subfolders gets new identifiers and copies of the messages.
    ASSERT_EQ(b->CopyFolder(a_id, nullptr, root_.get(), {}, COPY_SUBFOLDERS), S_OK);
    // A second copy collides with the "Renamed" folder already in root_.
    EXPECT_EQ(b->CopyFolder(a_id, nullptr, root_.get(), {}, 0), MAPI_E_COLLISION);
    auto top = Hierarchy(root_.get(), {PR_DISPLAY_NAME, PR_ENTRYID});
    // root_ now holds B and the copy, with the copy listed second. The copy's entry ID differs
    // from A's.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[1][0], String8Prop(PR_DISPLAY_NAME, "Renamed"));
    EXPECT_NE(top[1][1], BinaryProp(PR_ENTRYID, a_id));
    auto copy = Open<IMAPIFolder>(store_.get(), *top[1][1].As<Binary>());
    auto copied_children = Hierarchy(copy.get(), {PR_ENTRYID});
    ASSERT_EQ(copied_children.size(), 1u);
    auto copied_a1 = Open<IMAPIFolder>(store_.get(), *copied_children[0][0].As<Binary>());
    EXPECT_EQ(Contents(copied_a1.get(), {PR_SUBJECT}), (RowSet{{String8Prop(PR_SUBJECT, "m")}}));
}

}  // namespace
}  // namespace mapi::pst::test
