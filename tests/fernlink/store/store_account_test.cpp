#include <gtest/gtest.h>

#include "fernlink/store/uUtilsMapiProps.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "tests/fernlink/store/profile_fixture.h"

namespace fernlink {
namespace {

using namespace mapi;

class StoreAccount : public test::ProfileFixture {
protected:
    void SetUp() override {
        ProfileFixture::SetUp();
        store_ = OpenStore(AddService("MSPST MS", "Box.pst", "Box"));
        ASSERT_TRUE(store_);
        ASSERT_EQ(OpenRootFolder(store_.get(), MAPI_MODIFY, root_), S_OK);
    }

    com::Ptr<IMsgStore> store_;
    com::Ptr<IMAPIFolder> root_;
};

TEST_F(StoreAccount, MissingPropertiesTakeTheirDefaults) {
    struct Case {
        const char* name;
        PropValues stored;
        TStoreAccount expected;
    };
    const Case cases[] = {
        {"nothing stored", {}, {}},
        {"host and login only",
         {String8Prop(PR_ACCOUNT_HOST, "mail.example.org"), String8Prop(PR_ACCOUNT_LOGIN, "ann")},
         {false, "mail.example.org", "ann", "", false, false, 143}},
        {"port stored as text counts as missing",
         {String8Prop(CHANGE_PROP_TYPE(PR_ACCOUNT_PORT, PT_STRING8), "993"),
          BoolProp(PR_ACCOUNT_MAPPED, true)},
         {true, "", "", "", false, false, 143}},
        {"all seven",
         {BoolProp(PR_ACCOUNT_MAPPED, true), String8Prop(PR_ACCOUNT_HOST, "h"),
          String8Prop(PR_ACCOUNT_LOGIN, "l"), String8Prop(PR_ACCOUNT_PASSWORD, "p w"),
          BoolProp(PR_ACCOUNT_REMEMBER_PASSWORD, true), BoolProp(PR_ACCOUNT_SSL, true),
          LongProp(PR_ACCOUNT_PORT, 10143)},
         {true, "h", "l", "p w", true, true, 10143}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropProblems problems;
        (void)root_->DeleteProps(
            {PR_ACCOUNT_MAPPED, PR_ACCOUNT_HOST, PR_ACCOUNT_LOGIN, PR_ACCOUNT_PASSWORD,
             PR_ACCOUNT_REMEMBER_PASSWORD, PR_ACCOUNT_SSL, PR_ACCOUNT_PORT},
            &problems);
        if (!c.stored.empty()) {
            ASSERT_EQ(root_->SetProps(c.stored, nullptr), S_OK);
        }
        TStoreAccount account;
        ASSERT_EQ(ReadStoreAccount(store_.get(), account), S_OK);
        EXPECT_EQ(account.Mapped, c.expected.Mapped);
        EXPECT_EQ(account.Host, c.expected.Host);
        EXPECT_EQ(account.Login, c.expected.Login);
        EXPECT_EQ(account.Password, c.expected.Password);
        EXPECT_EQ(account.RememberPassword, c.expected.RememberPassword);
        EXPECT_EQ(account.UseSSL, c.expected.UseSSL);
        EXPECT_EQ(account.Port, c.expected.Port);
        EXPECT_EQ(IsGroupWareStore(store_.get()), c.expected.Mapped);
    }
}

TEST_F(StoreAccount, WrittenInOneCallWithTheFixedTagsAndReadBack) {
    const TStoreAccount written{true, "imap.example.org", "bob", "s3cret", true, false, 993};
    ASSERT_EQ(WriteStoreAccount(root_.get(), written), S_OK);

    // The tags are a stored format: check the raw values, not only our own reader.
    PropValues raw;
    const PropTagArray tags{0x6250000B, 0x6260001E, 0x6261001E, 0x6262001E,
                            0x6263000B, 0x6264000B, 0x62650003};
    ASSERT_EQ(root_->GetProps(&tags, 0, raw), S_OK);
    EXPECT_EQ(raw[3], String8Prop(0x6262001E, "s3cret"));
    EXPECT_EQ(raw[6], LongProp(0x62650003, 993));

    TStoreAccount read;
    ASSERT_EQ(ReadStoreAccount(root_.get(), read), S_OK);
    EXPECT_EQ(read.Host, written.Host);
    EXPECT_EQ(read.Password, written.Password);
    EXPECT_EQ(read.Port, 993);
    EXPECT_TRUE(read.HasServer());
    EXPECT_TRUE(IsGroupWareStore(store_.get()));
}

TEST_F(StoreAccount, NoStoreIsNoGroupWareStore) {
    EXPECT_FALSE(IsGroupWareStore(nullptr));
    TStoreAccount account;
    EXPECT_NE(ReadStoreAccount(static_cast<IMsgStore*>(nullptr), account), S_OK);
    EXPECT_FALSE(account.HasServer());
}

TEST_F(StoreAccount, OnlyTheIPMSubtreeIsTheIPMSubtree) {
    PropValue subtree;
    PropValue deleted;
    ASSERT_EQ(HrGetOneProp(store_.get(), PR_IPM_SUBTREE_ENTRYID, subtree), S_OK);
    ASSERT_EQ(HrGetOneProp(store_.get(), PR_IPM_WASTEBASKET_ENTRYID, deleted), S_OK);
    EXPECT_TRUE(IsIPMSubtree(OpenFolder(store_.get(), *subtree.As<Binary>()).get(), store_.get()));
    EXPECT_FALSE(IsIPMSubtree(OpenFolder(store_.get(), *deleted.As<Binary>()).get(), store_.get()));
    EXPECT_FALSE(IsIPMSubtree(root_.get(), store_.get()));
    EXPECT_FALSE(IsIPMSubtree(nullptr, store_.get()));
}

TEST_F(StoreAccount, MultiValuedBinaryIsWrittenDeletedOrLeftAlone) {
    constexpr PropTag kIds = PROP_TAG(PT_MV_BINARY, 0x6270);
    ASSERT_EQ(SetMVBinaryProp(kIds, root_.get(), {std::string("\x00\x01", 2), "ab"}), S_OK);
    PropValue value;
    ASSERT_EQ(HrGetOneProp(root_.get(), kIds, value), S_OK);
    EXPECT_EQ(*value.As<std::vector<Binary>>(), (std::vector<Binary>{{0x00, 0x01}, {'a', 'b'}}));

    EXPECT_EQ(SetMVBinaryProp(PROP_TAG(PT_BINARY, 0x6270), root_.get(), {"x"}),
              MAPI_E_INVALID_TYPE);
    ASSERT_EQ(HrGetOneProp(root_.get(), kIds, value), S_OK);
    EXPECT_EQ(value.As<std::vector<Binary>>()->size(), 2u);

    ASSERT_EQ(SetMVBinaryProp(kIds, root_.get(), {}), S_OK);
    EXPECT_EQ(HrGetOneProp(root_.get(), kIds, value), MAPI_E_NOT_FOUND);
    EXPECT_EQ(SetMVBinaryProp(kIds, root_.get(), {}), S_OK);  // already gone
}

}  // namespace
}  // namespace fernlink
