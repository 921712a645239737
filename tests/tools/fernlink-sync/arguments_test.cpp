// The command line of fernlink-sync and its test kill point.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/fernlink-sync/kill_point.h"
#include "tools/fernlink-sync/sync_arguments.h"

namespace fernlink::synccli {
namespace {

using TCommand = TArguments::TCommand;

std::vector<std::string_view> Split(const std::vector<std::string>& args) {
    return {args.begin(), args.end()};
}

TArguments Parse(const std::vector<std::string>& args) {
    return ParseArguments(Split(args));
}

TRunArguments RunOf(std::string root) {
    TRunArguments run;
    run.Root = std::move(root);
    return run;
}

TEST(SyncArguments, GoodRunLines) {
    struct Case {
        std::vector<std::string> args;
        TRunArguments expected;
    };
    TRunArguments full = RunOf("/r");
    full.Profile = "P";
    full.Store = "Alice";
    full.PasswordStdin = true;
    TRunArguments folder = RunOf("/r");
    folder.Folder = "Alice/Contacts";
    TRunArguments unattended = RunOf("/r");
    unattended.PasswordCommand = "pass show mail";
    unattended.ForceDelete = true;
    unattended.WaitSeconds = 30;
    TRunArguments chatty = RunOf("/r");
    chatty.Verbose = true;
    chatty.Progress = true;
    TRunArguments quiet = RunOf("/r");
    quiet.Quiet = true;
    const Case cases[] = {
        {{"--root", "/r", "--password-command", "pass show mail", "--force-delete", "--wait=30"},
         unattended},
        {{"--root", "/r", "-v", "--progress"}, chatty},
        {{"--root", "/r", "--quiet"}, quiet},
        {{"--root", "/r"}, RunOf("/r")},
        {{"--root=/r", "--all"}, RunOf("/r")},
        {{"--root", "/r", "--profile", "P", "--store=Alice", "--password-stdin"}, full},
        {{"--folder", "Alice/Contacts", "--root", "/r"}, folder},
        // Without --root the caller takes the platform's desktop root.
        {{}, RunOf("")},
        {{"--all"}, RunOf("")},
        // A value may begin with dashes when it is the next argument.
        {{"--root", "--odd"}, RunOf("--odd")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const TArguments parsed = Parse(c.args);
        ASSERT_TRUE(parsed.ok()) << parsed.Error;
        EXPECT_EQ(parsed.Command, TCommand::Run);
        EXPECT_EQ(parsed.Run, c.expected);
    }
}

TEST(SyncArguments, GoodSetupLines) {
    const TArguments fresh =
        Parse({"setup", "--root", "/r", "--new-store", "--host", "h", "--login", "alice"});
    ASSERT_TRUE(fresh.ok()) << fresh.Error;
    EXPECT_EQ(fresh.Command, TCommand::Setup);
    TSetupArguments expected;
    expected.Root = "/r";
    expected.NewStore = true;
    expected.Host = "h";
    expected.Login = "alice";
    EXPECT_EQ(fresh.Setup, expected);

    const TArguments existing =
        Parse({"setup", "--root=/r", "--profile", "P", "--store", "Box", "--host", "h", "--port",
               "1143", "--login", "bob", "--remember-password", "--password-stdin"});
    ASSERT_TRUE(existing.ok()) << existing.Error;
    expected.Profile = "P";
    expected.NewStore = false;
    expected.Store = "Box";
    expected.Port = 1143;
    expected.Login = "bob";
    expected.RememberPassword = true;
    expected.PasswordStdin = true;
    EXPECT_EQ(existing.Setup, expected);

    // TLS from the first byte moves the default port to 993; a port given stays.
    struct TlsCase {
        std::vector<std::string> more;
        std::int32_t port;
        bool implicitTLS;
        std::string caFile;
        std::string fingerprint;
        bool check;
    };
    const std::string print(64, 'a');
    const TlsCase tlsCases[] = {
        {{"--tls"}, 993, true, "", "", true},
        {{"--tls", "--port", "9993"}, 9993, true, "", "", true},
        {{"--starttls", "--ca-file", "/ca.pem"}, 143, false, "/ca.pem", "", true},
        {{"--fingerprint", print, "--no-check"}, 143, false, "", print, false},
    };
    for (const auto& c : tlsCases) {
        SCOPED_TRACE(::testing::PrintToString(c.more));
        std::vector<std::string> args = {"setup",  "--root", "/r",      "--new-store",
                                         "--host", "h",      "--login", "l"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const TArguments parsed = Parse(args);
        ASSERT_TRUE(parsed.ok()) << parsed.Error;
        EXPECT_EQ(parsed.Setup.Port, c.port);
        EXPECT_EQ(parsed.Setup.ImplicitTLS, c.implicitTLS);
        EXPECT_EQ(parsed.Setup.CertificateFile, c.caFile);
        EXPECT_EQ(parsed.Setup.Fingerprint, c.fingerprint);
        EXPECT_EQ(parsed.Setup.Check, c.check);
    }
}

TEST(SyncArguments, ListLines) {
    struct Case {
        std::vector<std::string> args;
        TListArguments expected;
    };
    const Case cases[] = {
        {{"list"}, {}},
        {{"list", "--root=/r", "--profile", "P", "--store", "Alice"}, {"/r", "P", "Alice"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const TArguments parsed = Parse(c.args);
        ASSERT_TRUE(parsed.ok()) << parsed.Error;
        EXPECT_EQ(parsed.Command, TCommand::List);
        EXPECT_EQ(parsed.List, c.expected);
    }
}

TEST(SyncArguments, PermissionLines) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> user;
        std::string rights;
    };
    const std::vector<std::string> base = {"permissions", "--root", "/r", "--folder", "A/Contacts"};
    auto with = [&](std::vector<std::string> more) {
        auto args = base;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const Case cases[] = {
        {base, std::nullopt, ""},
        {with({"--user", "bob", "--rights", "lrid"}), "bob", "lrid"},
        {with({"--user=anyone", "--rights=none"}), "anyone", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const TArguments parsed = Parse(c.args);
        ASSERT_TRUE(parsed.ok()) << parsed.Error;
        EXPECT_EQ(parsed.Command, TCommand::Permissions);
        EXPECT_EQ(parsed.Permissions.Root, "/r");
        EXPECT_EQ(parsed.Permissions.Folder, "A/Contacts");
        EXPECT_EQ(parsed.Permissions.User, c.user);
        EXPECT_EQ(parsed.Permissions.Rights, c.rights);
    }
}

TEST(SyncArguments, HelpWinsAnywhere) {
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--help"},
                                               {"-h"},
                                               {"--root", "/r", "--bogus", "--help"},
                                               {"setup", "--help"},
                                               {"help"},
                                               {"help", "setup"},
                                               {"list", "--help"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const TArguments parsed = Parse(args);
        EXPECT_TRUE(parsed.ok());
        EXPECT_EQ(parsed.Command, TCommand::Help);
    }
    EXPECT_NE(UsageText().find("--password-stdin"), std::string::npos);
}

TEST(SyncArguments, BadLinesSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        std::string error;  // a part of the message
    };
    const std::vector<std::string> setup = {"setup", "--root", "/r", "--host", "h", "--login", "l"};
    auto setupWith = [&](std::vector<std::string> more) {
        auto args = setup;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const Case cases[] = {
        {{"--root"}, "'--root' needs a value"},
        {{"--root="}, "'--root' needs a value"},
        {{"--root", "/r", "--root", "/s"}, "given twice"},
        {{"--root", "/r", "--chatty"}, "unknown option '--chatty'"},
        {{"--root", "/r", "extra"}, "unexpected argument 'extra'"},
        {{"--root", "/r", "--"}, "unexpected argument '--'"},
        {{"--root", "/r", "--all=yes"}, "takes no value"},
        {{"--root", "/r", "--folder", "A/B", "--all"}, "exclude each other"},
        {{"--root", "/r", "--folder", "A/B", "--store", "A"}, "leave out '--store'"},
        {{"--root", "/r", "--password", "x"}, "never taken from the command line"},
        {{"--root", "/r", "--password=x"}, "never taken from the command line"},
        {{"--root", "/r", "--host", "h"}, "unknown option '--host'"},
        {setupWith({"--password", "x", "--new-store"}), "never taken from the command line"},
        {setupWith({}), "either '--new-store' or '--store NAME'"},
        {setupWith({"--new-store", "--store", "B"}), "either '--new-store' or '--store NAME'"},
        {setupWith({"--new-store", "--all"}), "unknown option '--all'"},
        {setupWith({"--new-store", "--port", "0"}), "'--port' must be a number"},
        {setupWith({"--new-store", "--port", "65536"}), "'--port' must be a number"},
        {setupWith({"--new-store", "--port", "14x"}), "'--port' must be a number"},
        {setupWith({"--new-store", "--port", "-1"}), "'--port' must be a number"},
        {setupWith({"--new-store", "--tls", "--starttls"}), "exclude each other"},
        {setupWith({"--new-store", "--fingerprint", "ab:cd"}), "64 hex digits"},
        {setupWith({"--new-store", "--fingerprint", std::string(64, 'g')}), "64 hex digits"},
        {setupWith({"--new-store", "--fingerprint", std::string(64, 'a'), "--ca-file", "/c"}),
         "leave out '--ca-file'"},
        {setupWith({"--new-store", "--password-stdin", "--password-command", "c"}),
         "exclude each other"},
        {{"--root", "/r", "--password-stdin", "--password-command=c"}, "exclude each other"},
        {{"--root", "/r", "--wait", "-1"}, "'--wait' takes seconds"},
        {{"--root", "/r", "--wait", "soon"}, "'--wait' takes seconds"},
        {{"--root", "/r", "--wait", "86401"}, "'--wait' takes seconds"},
        {{"--root", "/r", "--force-delete=yes"}, "takes no value"},
        {{"--root", "/r", "-q", "-v"}, "'--quiet' excludes"},
        {{"--root", "/r", "--quiet", "--progress"}, "'--quiet' excludes"},
        {{"--root", "/r", "-x"}, "unexpected argument '-x'"},
        {{"setup", "--root", "/r", "--new-store", "--login", "l"}, "'--host' is required"},
        {{"setup", "--root", "/r", "--new-store", "--host", "h"}, "'--login' is required"},
        {{"list", "--folder", "A"}, "unknown option '--folder'"},
        {{"help", "setup", "list"}, "unexpected argument 'help'"},
        {{"list", "--store"}, "'--store' needs a value"},
        {{"permissions", "--root", "/r"}, "'--folder' is required"},
        {{"permissions", "--root", "/r", "--folder", "A/B", "--user", "bob"}, "go together"},
        {{"permissions", "--root", "/r", "--folder", "A/B", "--rights", "lr"}, "go together"},
        {{"permissions", "--root", "/r", "--folder", "A/B", "--user", "b", "--rights", "lrX"},
         "takes letters of"},
        {{"permissions", "--root", "/r", "--folder", "A/B", "--password", "x"},
         "never taken from the command line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const TArguments parsed = Parse(c.args);
        EXPECT_FALSE(parsed.ok());
        EXPECT_NE(parsed.Error.find(c.error), std::string::npos) << parsed.Error;
    }
}

TEST(KillPoint, ParsesOnlyWellFormedPoints) {
    struct Case {
        std::string text;
        std::optional<TKillPoint> expected;
    };
    const Case cases[] = {
        {"append:1", TKillPoint{TSyncHookPoint::Appended, 1}},
        {"deleted:250", TKillPoint{TSyncHookPoint::FlaggedDeleted, 250}},
        {"before-log-save:2", TKillPoint{TSyncHookPoint::BeforeLogSave, 2}},
        {"expunged:1", TKillPoint{TSyncHookPoint::Expunged, 1}},
        {"before-append:7", TKillPoint{TSyncHookPoint::BeforeAppend, 7}},
        {"append:0", std::nullopt},
        {"append:", std::nullopt},
        {"append", std::nullopt},
        {"append:+3", std::nullopt},
        {"append:-3", std::nullopt},
        {"append:3x", std::nullopt},
        {"append:99999999999", std::nullopt},
        {"upload:3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseKillPoint(c.text), c.expected);
    }
    for (int i = 0; i < kSyncHookPointCount; ++i) {
        const TSyncHookPoint point = SyncHookPointAt(i);
        SCOPED_TRACE(std::string(SyncHookPointName(point)));
        EXPECT_EQ(ParseKillPoint(std::string(SyncHookPointName(point)) + ":1"),
                  (TKillPoint{point, 1}));
    }
}

}  // namespace
}  // namespace fernlink::synccli
