#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "fernlink/resources/uResourceData.h"
#include "fernlink/store/uPSTStores.h"
#include "fernlink/store/uPSTStoresMapped.h"
#include "fernlink/store/uPSTStoresOutlookBar.h"
#include "fernlink/store/uUtilsHex.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "tests/fernlink/store/profile_fixture.h"

namespace fernlink {
namespace {

using namespace mapi;

std::vector<std::string> Names(const TPSTStoreList& stores) {
    std::vector<std::string> names;
    for (const TPSTStore& store : stores)
        names.push_back(store.DisplayName);
    return names;
}

class PSTStores : public test::ProfileFixture {
protected:
    void MarkMapped(const std::string& entryId, bool mapped) {
        com::Ptr<IMAPIFolder> root;
        ASSERT_EQ(OpenRootFolder(OpenStore(entryId).get(), MAPI_MODIFY, root), S_OK);
        ASSERT_EQ(HrSetOneProp(root.get(), BoolProp(PR_ACCOUNT_MAPPED, mapped)), S_OK);
    }
};

TEST_F(PSTStores, ListedByKind) {
    const std::string mapped = AddService("MSPST MS", "a.pst", "Mapped");
    AddService("INTERSTOR", "b.pst", "Plain");
    const std::string hidden = AddService("MSPST MS", "c.pst", "Hidden");
    const std::string other = AddService("FLOTHER MS", "d.pst", "Other provider");
    MarkMapped(mapped, true);
    MarkMapped(other, true);
    {
        // The mark of stores Outlook keeps out of sight.
        com::Ptr<IMAPIFolder> root;
        ASSERT_EQ(OpenRootFolder(OpenStore(hidden).get(), MAPI_MODIFY, root), S_OK);
        const com::GUID set{
            0x29F3AB56, 0x554D, 0x11D0, {0xA9, 0x7C, 0x00, 0xA0, 0xC9, 0x11, 0xF5, 0x0A}};
        PropTagArray tags;
        ASSERT_EQ(root->GetIDsFromNames({NamedId(set, 0xA000)}, MAPI_CREATE, tags), S_OK);
        ASSERT_EQ(HrSetOneProp(root.get(), LongProp(CHANGE_PROP_TYPE(tags[0], PT_LONG), 1)), S_OK);
    }

    struct Case {
        unsigned kinds;
        std::vector<std::string> names;
    };
    for (const Case& c :
         {Case{1, {"Mapped"}}, Case{2, {"Plain"}}, Case{3, {"Mapped", "Plain"}}, Case{0, {}}}) {
        SCOPED_TRACE(c.kinds);
        TPSTStoreList stores{{"x", "kept"}};  // the list is appended to
        ASSERT_EQ(ListPSTStores(session_.get(), stores, c.kinds), S_OK);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(Names(stores), expected);
    }
    TPSTStoreList stores;
    ASSERT_EQ(ListPSTStores(session_.get(), stores, PST_KIND_MAPPED), S_OK);
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0].EntryID, mapped);
}

TEST_F(PSTStores, AStoreWhoseFileWentAwayIsSkipped) {
    AddService("MSPST MS", "gone.pst", "Gone");
    AddService("MSPST MS", "here.pst", "Here");
    std::filesystem::remove(dir_ / "gone.pst");
    TPSTStoreList stores;
    ASSERT_EQ(ListPSTStores(session_.get(), stores, PST_KIND_MAPPED | PST_KIND_UNMAPPED), S_OK);
    EXPECT_EQ(Names(stores), std::vector<std::string>{"Here"});
}

TEST_F(PSTStores, CreateChoosesTheServiceKind) {
    struct Case {
        std::vector<std::string> existing;
        std::string created;
    };
    const Case cases[] = {
        {{}, "MSPST MS"},
        {{"INTERSTOR"}, "INTERSTOR"},
        {{"INTERSTOR", "MSPST MS"}, "MSPST MS"},
        {{"FLOTHER MS"}, "MSPST MS"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.created + " after " + std::to_string(c.existing.size()));
        ASSERT_EQ(DeleteProfile("Outlook"), S_OK);
        ASSERT_EQ(CreateProfile("Outlook"), S_OK);
        ASSERT_EQ(MAPILogonEx(0, "Outlook", "", 0, session_), S_OK);
        for (const std::string& kind : c.existing) {
            ++n;
            AddService(kind, "old" + std::to_string(n) + ".pst", "Old " + std::to_string(n));
        }

        const std::filesystem::path file = dir_ / ("new" + std::to_string(++n) + ".pst");
        std::string entryId;
        ASSERT_EQ(CreatePSTStore(session_.get(), "New box", file, entryId), S_OK);
        ASSERT_FALSE(entryId.empty());
        EXPECT_TRUE(std::filesystem::exists(file));

        RowSet services = ServiceRows();
        EXPECT_EQ(*services.back()[1].As<std::string>(), c.created);
        EXPECT_EQ(GetStorePSTPath(session_.get(), entryId), file);
        const Binary& uid = *services.back()[0].As<Binary>();
        EXPECT_EQ(GetStoreServiceUID(session_.get(), entryId), std::string(uid.begin(), uid.end()));

        PropValue name;
        ASSERT_EQ(HrGetOneProp(OpenStore(entryId).get(), PR_DISPLAY_NAME, name), S_OK);
        EXPECT_EQ(*name.As<std::string>(), "New box");
    }
}

TEST_F(PSTStores, AFailedCreateLeavesNoService) {
    std::ofstream(dir_ / "junk.pst") << "not a store";
    std::string entryId = "stale";
    EXPECT_NE(CreatePSTStore(session_.get(), "Junk", dir_ / "junk.pst", entryId), S_OK);
    EXPECT_EQ(entryId, "");
    EXPECT_TRUE(ServiceRows().empty());
}

TEST_F(PSTStores, PathAndServiceOnlyForPersonalFolders) {
    const std::string first = AddService("MSPST MS", "first.pst", "First");
    const std::string second = AddService("INTERSTOR", "second.pst", "Second");
    const std::string other = AddService("FLOTHER MS", "other.pst", "Other");
    EXPECT_EQ(GetStorePSTPath(session_.get(), first), dir_ / "first.pst");
    EXPECT_EQ(GetStorePSTPath(session_.get(), second), dir_ / "second.pst");
    EXPECT_EQ(GetStoreServiceUID(session_.get(), first).size(), 16u);
    EXPECT_NE(GetStoreServiceUID(session_.get(), first),
              GetStoreServiceUID(session_.get(), second));

    for (const std::string& id : {other, std::string(), std::string("garbage")}) {
        SCOPED_TRACE(BinToHex(id));
        EXPECT_EQ(GetStorePSTPath(session_.get(), id), "");
        EXPECT_EQ(GetStoreServiceUID(session_.get(), id), "");
    }
}

TEST_F(PSTStores, NewFileNameSkipsExistingFiles) {
    const std::filesystem::path folder = dir_ / "desktop/local/Corvane GroupWare/Mailboxes";
    EXPECT_EQ(NewPSTFileName(), folder / "Mailbox.pst");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    std::ofstream(folder / "Mailbox.pst") << "";
    EXPECT_EQ(NewPSTFileName(), folder / "Mailbox1.pst");
    std::ofstream(folder / "Mailbox1.pst") << "";
    std::ofstream(folder / "Mailbox3.pst") << "";
    EXPECT_EQ(NewPSTFileName(), folder / "Mailbox2.pst");
}

TEST_F(PSTStores, NoDataFolderNoFileName) {
    std::ofstream(dir_ / "plain-file") << "";
    fl::test::ScopedEnv broken("FERNLINK_DESKTOP_ROOT", (dir_ / "plain-file").string());
    EXPECT_EQ(NewPSTFileName(), "");
}

// The Outlook bar as a test double: it records what the plug-in does to it.
struct OutlookBar {
    struct Added {
        std::string folderHex, storeHex, caption;
    };
    std::vector<std::string> targets;
    std::vector<Added> added;
    std::vector<std::string> iconFiles;  // what SetIcon was given
    std::vector<std::string> iconBytes;  // the file's bytes at that moment
    bool answersSetIcon = true;
    bool failing = false;

    class Shortcut : public TOutlookBarShortcut {
    public:
        explicit Shortcut(OutlookBar& bar) : bar_(bar) {}
        bool AnswersTo(std::string_view name) override {
            return name == "SetIcon" && bar_.answersSetIcon;
        }
        void SetIcon(const std::filesystem::path& file) override {
            bar_.iconFiles.push_back(file.string());
            std::ifstream in(file, std::ios::binary);
            bar_.iconBytes.emplace_back(std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>());
            struct stat info {};
            ASSERT_EQ(::stat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        }

    private:
        OutlookBar& bar_;
    };

    class Shortcuts : public TOutlookBarShortcuts {
    public:
        explicit Shortcuts(OutlookBar& bar) : bar_(bar) {}
        std::vector<std::string> TargetEntryIDs() override {
            if (bar_.failing) throw std::runtime_error("Panes failed");
            return bar_.targets;
        }
        std::unique_ptr<TOutlookBarShortcut> Add(std::string_view folderHex,
                                                 std::string_view storeHex,
                                                 std::string_view caption) override {
            bar_.added.push_back(
                {std::string(folderHex), std::string(storeHex), std::string(caption)});
            bar_.targets.emplace_back(folderHex);
            return std::make_unique<Shortcut>(bar_);
        }

    private:
        OutlookBar& bar_;
    };
};

class StoreMapping : public test::ProfileFixture {
protected:
    void SetUp() override {
        ProfileFixture::SetUp();
        SetOutlookBarSource([this] { return std::make_unique<OutlookBar::Shortcuts>(bar_); });
        entryId_ = AddService("MSPST MS", "box.pst", "Box");
        PropValue subtree;
        ASSERT_EQ(HrGetOneProp(OpenStore(entryId_).get(), PR_IPM_SUBTREE_ENTRYID, subtree), S_OK);
        subtreeHex_ =
            BinToHex(std::string(subtree.As<Binary>()->begin(), subtree.As<Binary>()->end()));
    }
    void TearDown() override {
        SetOutlookBarSource(nullptr);
        ProfileFixture::TearDown();
    }
    bool Mapped() { return IsGroupWareStore(OpenStore(entryId_).get()); }

    OutlookBar bar_;
    std::string entryId_;
    std::string subtreeHex_;
};

TEST_F(StoreMapping, MappingTwiceAddsOneShortcutWithTheIcon) {
    ASSERT_EQ(SetStoreMapped(session_.get(), entryId_, true, "mail.example.org"), S_OK);
    ASSERT_EQ(SetStoreMapped(session_.get(), entryId_, true, "mail.example.org"), S_OK);
    EXPECT_TRUE(Mapped());
    ASSERT_EQ(bar_.added.size(), 1u);
    EXPECT_EQ(bar_.added[0].folderHex, subtreeHex_);
    EXPECT_EQ(bar_.added[0].storeHex, BinToHex(entryId_));
    EXPECT_EQ(bar_.added[0].caption, "mail.example.org");

    ASSERT_EQ(bar_.iconFiles.size(), 1u);
    const std::filesystem::path icon = bar_.iconFiles[0];
    EXPECT_EQ(icon.extension(), ".ico");
    EXPECT_NE(icon.filename(), "VeskLogoIcon.ico");  // never a name someone could plant
    EXPECT_EQ(icon.parent_path(), dir_ / "desktop/temp");
    auto resource = LoadResData("VeskLogoIcon");
    EXPECT_EQ(bar_.iconBytes[0], std::string(resource.begin(), resource.end()));
    EXPECT_FALSE(std::filesystem::exists(icon));  // deleted after SetIcon
}

TEST_F(StoreMapping, UnmappingKeepsTheShortcut) {
    ASSERT_EQ(SetStoreMapped(session_.get(), entryId_, true, ""), S_OK);
    ASSERT_EQ(SetStoreMapped(session_.get(), entryId_, false, ""), S_OK);
    EXPECT_FALSE(Mapped());
    ASSERT_EQ(bar_.added.size(), 1u);
    EXPECT_EQ(bar_.added[0].caption, "IMAP4 Server");
    EXPECT_EQ(bar_.targets.size(), 1u);
}

TEST_F(StoreMapping, AnExistingShortcutInEitherCaseOfHexIsFound) {
    std::string lower = subtreeHex_;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bar_.targets = {"00", "not hex", lower};
    ASSERT_EQ(SetStoreMapped(session_.get(), entryId_, true, "x"), S_OK);
    EXPECT_TRUE(bar_.added.empty());
}

TEST_F(StoreMapping, ObjectModelTroubleLeavesTheStoreMapped) {
    struct Case {
        const char* name;
        bool failing;
        bool answersSetIcon;
        size_t added;
    };
    for (const Case& c :
         {Case{"Panes raise", true, true, 0}, Case{"no SetIcon", false, false, 1}}) {
        SCOPED_TRACE(c.name);
        bar_ = {};
        bar_.failing = c.failing;
        bar_.answersSetIcon = c.answersSetIcon;
        ASSERT_EQ(SetStoreMapped(session_.get(), entryId_, false, ""), S_OK);
        ASSERT_EQ(SetStoreMapped(session_.get(), entryId_, true, "x"), S_OK);
        EXPECT_TRUE(Mapped());
        EXPECT_EQ(bar_.added.size(), c.added);
        EXPECT_TRUE(bar_.iconFiles.empty());
    }
    SetOutlookBarSource(nullptr);  // no Application object: only the flag
    ASSERT_EQ(SetStoreMapped(session_.get(), entryId_, false, ""), S_OK);
    ASSERT_EQ(SetStoreMapped(session_.get(), entryId_, true, "x"), S_OK);
    EXPECT_TRUE(Mapped());
}

TEST_F(StoreMapping, UnknownStoreIsRefused) {
    EXPECT_NE(SetStoreMapped(session_.get(), "garbage", true, "x"), S_OK);
    EXPECT_NE(SetStoreMapped(session_.get(), "", true, "x"), S_OK);
    EXPECT_TRUE(bar_.added.empty());
}

}  // namespace
}  // namespace fernlink
