// Binding the IMAP library at load, against stand-ins that connect nowhere and record each call.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "fernlink/imap/uIMAPAccountSecurity.h"
#include "fernlink/imap/uIMAPLibrary.h"
#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uIMAPMailboxes.h"
#include "fernlink/imap/uIMAPSettings.h"
#include "fernlink/imap/uIMAPUpdateCheck.h"
#include "platform/win/registry.h"
#include "tests/fernlink/imap/session_fixture.h"
#include "tests/support/test_paths.h"

namespace fernlink {
namespace {

using test::SessionScope;

class LibraryBinding : public ::testing::Test {
protected:
    // Puts a stand-in library into a directory of its own under the name the plug-in loads, and
    // keeps it loaded so that its record outlives the plug-in's unload.
    std::filesystem::path InstallStub(const std::string& builtName) {
        std::filesystem::copy_file(fl::test::BuiltLibrary(builtName),
                                   libDir_ / kIMAPLibraryFileName);
        const std::filesystem::path file = libDir_ / kIMAPLibraryFileName;
        handle_.reset(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
        EXPECT_NE(handle_, nullptr) << dlerror();
        return libDir_.path();
    }

    // What the plug-in called in the complete stand-in so far.
    std::string Calls() const {
        auto calls =
            reinterpret_cast<const char* (*)()>(dlsym(handle_.get(), "cclient_stub_calls"));
        return calls != nullptr ? calls() : "(not the recording stand-in)";
    }

    void SetMachineValue(std::string_view name, std::optional<win::DWORD> value) {
        auto key =
            win::RegKey::Create(win::HKEY_LOCAL_MACHINE, kPluginRegistryKey, win::KEY_ALL_ACCESS);
        ASSERT_TRUE(key.ok());
        if (value) {
            ASSERT_EQ(key.value().SetDword(name, *value), win::ERROR_SUCCESS);
        } else {
            (void)key.value().DeleteValue(name);
        }
    }

    struct Closer {
        void operator()(void* handle) const { dlclose(handle); }
    };

    test::DesktopRoot root_;
    fl::test::TempDir libDir_;
    std::unique_ptr<void, Closer> handle_;
};

TEST(PluginDirectory, IsTheDirectoryOfTheModuleHoldingThePlugin) {
    // Linked statically into this test program, the plug-in's code lives in the program itself.
    EXPECT_EQ(PluginDirectory(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

TEST_F(LibraryBinding, MissingLibraryLeavesEveryOperationFailingQuietly) {
    SessionScope session(libDir_.path());
    EXPECT_EQ(IMAPLibrary(), nullptr);
    TIMAPMailbox box("127.0.0.1", 143, "alice", "secret", false, "");
    EXPECT_FALSE(box.Connect(true));
    EXPECT_FALSE(box.Connected());
    EXPECT_FALSE(IMAPMailboxes()->HasError());
    EXPECT_TRUE(IMAPMailboxes()->Errors().empty());
    EXPECT_TRUE(UpdateCheckDue());  // a failed Connect runs no update check

    EXPECT_FALSE(box.Ping());
    EXPECT_FALSE(box.ListFolders());
    EXPECT_FALSE(box.CreateFolder("Contacts", "IPF.Contact"));
    EXPECT_TRUE(box.Folders.empty());
    EXPECT_FALSE(box.ListUsers());
    EXPECT_EQ(box.GetMyRights("INBOX"), 0);
    EXPECT_EQ(box.AppendMessage("Subject: x\r\n\r\nx\r\n", "\\SEEN", {}), 0u);
    EXPECT_EQ(box.FetchFlags(), 0u);
    EXPECT_EQ(box.GetUID(1), 0u);
    EXPECT_EQ(box.GetMessageState(1), 0x01);
    EXPECT_EQ(box.GetUIDValidity(), 0u);
    try {
        box.FetchMessage(1);
        ADD_FAILURE() << "FetchMessage gave a text";
    } catch (const ENoDataError& e) {
        EXPECT_STREQ(e.what(), "No data to read.");
    }
}

TEST_F(LibraryBinding, NeverAsksTheLoaderToSearch) {
    // This program's run path leads to the build's libcclient.so, so a bare file name would load.
    for (const std::filesystem::path& dir :
         {std::filesystem::path{}, std::filesystem::path{"lib"}, std::filesystem::path{"../lib"}}) {
        SCOPED_TRACE(dir);
        SessionScope session(dir);
        EXPECT_EQ(IMAPLibrary(), nullptr);
    }
}

TEST_F(LibraryBinding, LibraryWithoutAnEntryIsNotUsedAtAll) {
    // The partial stand-in aborts on any call: binding must give up before registering handlers.
    SessionScope session(InstallStub("libcclient_stub_partial.so"));
    EXPECT_EQ(IMAPLibrary(), nullptr);
    TIMAPMailbox box("127.0.0.1", 143, "alice", "secret", false, "");
    EXPECT_FALSE(box.Connect(false));
    EXPECT_TRUE(IMAPMailboxes()->Errors().empty());
}

TEST_F(LibraryBinding, HandlersAreRegisteredInOrderAndRemovedAtUnload) {
    {
        SessionScope session(InstallStub("libcclient_stub.so"));
        ASSERT_NE(IMAPLibrary(), nullptr);
        EXPECT_EQ(Calls(),
                  "setup_mm_callbacks 8\nsetup_mm_callbacks 6\nsetup_mm_callbacks 1\n"
                  "setup_mm_callbacks 4\nsetup_mm_callbacks 16\nsetup_mm_callbacks 17\n"
                  "setup_mm_callbacks 18\nsetup_mm_callbacks 7\nsetup_mm_callbacks 14\n"
                  "setup_mm_callbacks 3\n");
    }
    EXPECT_EQ(IMAPLibrary(), nullptr);
    EXPECT_NE(Calls().find("setup_mm_callbacks 8 none\n"), std::string::npos) << Calls();
    EXPECT_NE(Calls().find("setup_mm_callbacks 3 none\n"), std::string::npos) << Calls();
}

// What every connection without account settings tells the library first.
const std::string kSafeTransport =
    "mail_parameters none 17 \"\"\nmail_parameters none 19 \"\"\nmail_parameters none 21 0\n"
    "mail_parameters none 15 300\nmail_parameters none 13 67108864\n";

struct SpecCase {
    bool useSSL;
    std::uint16_t port;
    std::string folderPath;
    std::optional<win::DWORD> allowUnverified;
    std::string spec;
    long openOptions;
};

TEST_F(LibraryBinding, ConnectOpensWithTheMailboxSpecification) {
    SessionScope session(InstallStub("libcclient_stub.so"));
    const SpecCase cases[] = {
        {false, 143, "", std::nullopt, "{mail.example.com:143/imap/user=\"Alice Smith\"}",
         OP_HALFOPEN},
        {true, 993, "", std::nullopt, "{mail.example.com:993/imap/ssl/user=\"Alice Smith\"}",
         OP_HALFOPEN},
        {true, 9993, "Contacts/Caf&AOk-", 0,
         "{mail.example.com:9993/imap/ssl/user=\"Alice Smith\"}Contacts/Caf&AOk-", 0},
        // Only an explicit machine setting lets certificates go unchecked.
        {true, 993, "", 1, "{mail.example.com:993/imap/ssl/novalidate-cert/user=\"Alice Smith\"}",
         OP_HALFOPEN},
        {false, 143, "INBOX", 7,
         "{mail.example.com:143/imap/novalidate-cert/user=\"Alice Smith\"}INBOX", 0},
    };
    for (const SpecCase& c : cases) {
        SCOPED_TRACE(c.spec);
        SetMachineValue(kAllowUnverifiedValue, c.allowUnverified);
        const std::size_t before = Calls().size();
        TIMAPMailbox box("mail.example.com", c.port, "Alice Smith", "secret", c.useSSL,
                         c.folderPath);
        EXPECT_FALSE(box.Connect(false));  // the stand-in opens nothing
        EXPECT_EQ(box.MailboxSpec, c.spec);
        EXPECT_EQ(Calls().substr(before), "mail_parameters none 1 1\n" + kSafeTransport +
                                              "mail_open " + c.spec + " " +
                                              std::to_string(c.openOptions) + "\n");
    }
}

// The transport settings of an account reach the library on every connection, and the next
// account starts from the safe defaults again.
TEST_F(LibraryBinding, AccountTransportSettingsReachTheLibrary) {
    SessionScope session(InstallStub("libcclient_stub.so"));
    const std::string key = AccountSecurityKey("mail.example.com", 143, "alice");
    ASSERT_EQ(key,
              "Software\\Tarnwell\\Corvane GroupWare Plugin\\Accounts\\alice@mail.example.com:143");
    EXPECT_EQ(AccountSecurityKey("mail.example.com", 143, "DOMAIN\\alice"), "");
    {
        auto account = win::RegKey::Create(win::HKEY_CURRENT_USER, key, win::KEY_ALL_ACCESS);
        ASSERT_TRUE(account.ok());
        ASSERT_EQ(account.value().SetDword(kImplicitTLSValue, 1), win::ERROR_SUCCESS);
        ASSERT_EQ(account.value().SetString(kCertificateFileValue, "/etc/fernlink/ca.pem"),
                  win::ERROR_SUCCESS);
        ASSERT_EQ(account.value().SetString(kCertificateFingerprintValue, "AB:CD"),
                  win::ERROR_SUCCESS);
        ASSERT_EQ(account.value().SetDword(kAllowClearCredentialsValue, 1), win::ERROR_SUCCESS);
        ASSERT_EQ(account.value().SetDword(kAllowUnverifiedAccountValue, 1), win::ERROR_SUCCESS);
        auto machine =
            win::RegKey::Create(win::HKEY_LOCAL_MACHINE, kPluginRegistryKey, win::KEY_ALL_ACCESS);
        ASSERT_TRUE(machine.ok());
        ASSERT_EQ(machine.value().SetDword(kCommandTimeoutValue, 20), win::ERROR_SUCCESS);
        ASSERT_EQ(machine.value().SetDword(kMaxMessageSizeValue, 4096), win::ERROR_SUCCESS);
    }
    std::size_t before = Calls().size();
    TIMAPMailbox alice("mail.example.com", 143, "alice", "secret", false, "");
    EXPECT_FALSE(alice.Connect(false));
    const std::string aliceSpec = "{mail.example.com:143/imap/ssl/novalidate-cert/user=\"alice\"}";
    EXPECT_EQ(Calls().substr(before),
              "mail_parameters none 1 1\n"
              "mail_parameters none 17 \"/etc/fernlink/ca.pem\"\n"
              "mail_parameters none 19 \"AB:CD\"\n"
              "mail_parameters none 21 1\n"
              "mail_parameters none 15 20\n"
              "mail_parameters none 13 4096\n"
              "mail_open " +
                  aliceSpec + " 1\n");

    before = Calls().size();
    TIMAPMailbox bob("mail.example.com", 143, "bob", "secret", false, "");
    EXPECT_FALSE(bob.Connect(false));
    EXPECT_EQ(Calls().substr(before),
              "mail_parameters none 1 1\n"
              "mail_parameters none 17 \"\"\n"
              "mail_parameters none 19 \"\"\n"
              "mail_parameters none 21 0\n"
              "mail_parameters none 15 20\n"
              "mail_parameters none 13 4096\n"
              "mail_open {mail.example.com:143/imap/user=\"bob\"} 1\n");
}

TEST_F(LibraryBinding, NamesThatWouldRewriteTheSpecificationAreRefused) {
    SessionScope session(InstallStub("libcclient_stub.so"));
    const std::pair<std::string, std::string> cases[] = {
        {"mail.example.com/novalidate-cert}", "alice"},
        {"mail.example.com", "alice\"/novalidate-cert/user=\"alice"},
        {"mail example.com", "alice"},
    };
    for (const auto& [host, user] : cases) {
        SCOPED_TRACE(host + " " + user);
        const std::size_t before = Calls().size();
        IMAPMailboxes()->ClearError();
        TIMAPMailbox box(host, 993, user, "secret", true, "");
        EXPECT_FALSE(box.Connect(false));
        EXPECT_EQ(Calls().substr(before), "");
        ASSERT_EQ(IMAPMailboxes()->Errors().size(), 1u);
        EXPECT_EQ(IMAPMailboxes()->Errors()[0].rfind("Invalid mailbox specification", 0), 0u);
    }
}

TEST_F(LibraryBinding, ConnectClearsTheErrorListButNotTheErrorFlag) {
    SessionScope session(InstallStub("libcclient_stub.so"));
    IMAPMailboxes()->AddError("earlier failure");
    TIMAPMailbox box("mail.example.com", 143, "alice", "secret", false, "");
    EXPECT_FALSE(box.Connect(false));
    EXPECT_TRUE(IMAPMailboxes()->Errors().empty());
    EXPECT_TRUE(IMAPMailboxes()->HasError());
    IMAPMailboxes()->ClearError();
    EXPECT_FALSE(IMAPMailboxes()->HasError());
}

}  // namespace
}  // namespace fernlink
