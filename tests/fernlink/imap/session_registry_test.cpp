// The process-wide registry: its life from load to unload and how login requests find their
// connection.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uIMAPMailboxes.h"
#include "fernlink/imap/uIMAPUpdateCheck.h"
#include "tests/fernlink/imap/session_fixture.h"

namespace fernlink {
namespace {

using test::SessionScope;

class Registry : public ::testing::Test {
protected:
    test::DesktopRoot root_;
    fl::test::TempDir noLibrary_;
};

TEST_F(Registry, ExistsFromLoadToUnloadWithFreshFlags) {
    EXPECT_EQ(IMAPMailboxes(), nullptr);
    EXPECT_THROW(TIMAPMailbox("h", 143, "u", "p", false, ""), std::logic_error);

    SetUpdateInstalling(true);
    (void)TakeUpdateCheckDue();  // the load must set it again
    {
        SessionScope session(noLibrary_.path());
        ASSERT_NE(IMAPMailboxes(), nullptr);
        EXPECT_TRUE(IMAPMailboxes()->Errors().empty());
        EXPECT_FALSE(IMAPMailboxes()->HasError());
        EXPECT_TRUE(UpdateCheckDue());
        EXPECT_FALSE(UpdateInstalling());
        EXPECT_TRUE(TakeUpdateCheckDue());
        EXPECT_FALSE(TakeUpdateCheckDue());  // once per load
        EXPECT_THROW(InitializeIMAP(noLibrary_.path()), std::logic_error);
    }
    EXPECT_EQ(IMAPMailboxes(), nullptr);
    EXPECT_FALSE(IMAPInitialized());
}

TEST_F(Registry, ObjectsRegisterInCreationOrderAndLeaveWhenFreed) {
    SessionScope session(noLibrary_.path());
    auto first = std::make_unique<TIMAPMailbox>("h", 143, "a", "p", false, "");
    auto second = std::make_unique<TIMAPMailbox>("h", 143, "b", "p", false, "");
    EXPECT_EQ(IMAPMailboxes()->Items(), (std::vector<TIMAPMailbox*>{first.get(), second.get()}));
    first.reset();
    EXPECT_EQ(IMAPMailboxes()->Items(), std::vector<TIMAPMailbox*>{second.get()});
}

TEST_F(Registry, AnObjectOutlivingTheUnloadIsLeftHarmless) {
    std::unique_ptr<TIMAPMailbox> survivor;
    {
        SessionScope session(noLibrary_.path());
        survivor = std::make_unique<TIMAPMailbox>("h", 143, "a", "p", false, "");
    }
    EXPECT_FALSE(survivor->Connect(false));
    EXPECT_FALSE(survivor->Connected());
    survivor.reset();  // must not touch the freed registry
}

struct LoginCase {
    const char* host;
    const char* orighost;
    const char* user;
    const char* authuser;
    int expected;  // index of the object found, -1 for none
};

TEST_F(Registry, LoginRequestsGoToTheFirstObjectForThatServerAndUser) {
    SessionScope session(noLibrary_.path());
    TIMAPMailbox alice("Mail.Example.com", 143, "Alice", "first", false, "");
    TIMAPMailbox aliceAgain("mail.example.com", 993, "alice", "second", true, "Contacts");
    TIMAPMailbox bob("10.0.0.7", 143, "bob", "third", false, "");
    const TIMAPMailbox* objects[] = {&alice, &aliceAgain, &bob};
    const LoginCase cases[] = {
        {"mail.example.com", "mail.example.com", "alice", "alice", 0},
        {"canonical.example.net", "MAIL.EXAMPLE.COM", "ALICE", "ALICE", 0},
        {"mail.example.com", "mail", "someone", "alice", 0},
        {"host-7.example.net", "10.0.0.7", "bob", "bob", 2},
        {"mail.example.com", "mail.example.com", "bob", "bob", -1},
        {"other.example.com", "other", "alice", "alice", -1},
        // Only ASCII letters fold: these are different names.
        {"mail.example.com", "mail.example.com", "\xC3\xA1lice", "\xC3\xA1lice", -1},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.orighost + " " + c.user);
        CCNETMBX request{};
        request.host = c.host;
        request.orighost = c.orighost;
        request.user = c.user;
        request.authuser = c.authuser;
        request.mailbox = "";
        const TIMAPMailbox* found = IMAPMailboxes()->FindByLogin(request);
        EXPECT_EQ(found, c.expected < 0 ? nullptr : objects[c.expected]);
    }
}

}  // namespace
}  // namespace fernlink
