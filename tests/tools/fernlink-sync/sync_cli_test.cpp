// fernlink-sync as a user runs it: setup, synchronisation between two desktop roots through
// gwserver, exit codes and the password rule.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fernlink/store/uUtilsStoreAccount.h"
#include "tests/support/test_paths.h"
#include "tests/tools/fernlink-sync/sync_cli_fixture.h"

namespace fernlink::test {
namespace {

using FernlinkSync = SyncCliTest;

// A run on a terminal of its own: what the terminal showed, whether echo was off while the prompt
// waited, and the exit status.
struct TerminalRun {
    std::string Shown;
    // Taken from the terminal's modes at the moment the prompt text was first seen.
    bool EchoOffAtPrompt = false;
    // 128 plus the signal number when the child was killed, and -1 when no child could be started.
    int Status = -1;
};

TerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::string& prompt,
                          const std::string& answer) {
    // The argument vector starts with the path of the built binary; `pointers` points into the
    // strings of `argv`, which stay alive until execv has used them.
    std::vector<std::string> argv = {fl::test::BuiltBinary("fernlink-sync").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (auto& a : argv)
        pointers.push_back(a.data());
    // execv needs the pointer array terminated by a null pointer.
    pointers.push_back(nullptr);
    int master = -1;
    // forkpty gives the child a new pseudo-terminal as its controlling terminal and standard
    // streams, and gives the parent its master side.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    // In the child, a failed execv ends with _exit(127) so the child never returns into the test;
    // a missing binary therefore shows as status 127.
    if (pid == 0) {
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    TerminalRun run;
    // When fork fails the run is returned with Status still -1.
    if (pid < 0) return run;
    bool answered = false;
    char chunk[1024];
    for (;;) {
        // Reads are retried on EINTR; any other error or end of data ends the loop.
        const ssize_t n = ::read(master, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EIO once the child has gone
        run.Shown.append(chunk, static_cast<std::size_t>(n));
        // The prompt is searched in all the text gathered so far because it may arrive split over
        // several reads, and it is answered once only.
        if (!answered && run.Shown.find(prompt) != std::string::npos) {
            termios mode{};
            ::tcgetattr(master, &mode);
            // The ECHO flag is read from the pseudo-terminal's local modes while the child waits
            // at the prompt, which shows whether the tool turned echo off.
            run.EchoOffAtPrompt = (mode.c_lflag & ECHO) == 0;
            const std::string line = answer + "\n";
            (void)!::write(master, line.data(), line.size());
            answered = true;
        }
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A normal exit yields its exit code; a signal yields 128 plus the signal number, the same
    // convention the tests use for "did not end by itself".
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// Where Bob's store shows a folder of Alice's that he may see.
std::string SharedFolder(const std::string& folder) {
    // Bob's store shows Alice's shared folder Contacts as "user/alice/Contacts".
    return "user/alice/" + folder;
}

TEST_F(FernlinkSync, ItemsOfEveryClassTravelBetweenTwoDesktops) {
    SetUpMailbox("alice", true);
    SetUpMailbox("bob", true);
    CreateItem("alice", "Contacts", "contact", {{"subject", "Ann Smith"}, {"name", "Ann Smith"}});
    CreateItem(
        "alice", "Calendar", "appointment",
        {{"subject", "Team meeting"}, {"start", "2026-12-14 09:00"}, {"end", "2026-12-14 10:00"}});
    CreateItem("alice", "Tasks", "task", {{"subject", "Report"}});
    CreateItem("alice", "Notes", "note", {{"subject", "Idea"}});

    // --progress makes the run print its upload counts on standard output, checked below.
    const SyncResult first = Sync("alice", {"--progress"});
    ASSERT_EQ(first.Status, 0) << first.Errors;
    EXPECT_NE(first.Output.find("Uploading local messages... 1 / 1"), std::string::npos);
    const std::pair<const char*, const char*> folders[] = {{"Contacts", "Ann Smith"},
                                                           {"Calendar", "Team meeting"},
                                                           {"Tasks", "Report"},
                                                           {"Notes", "Idea"}};
    for (const auto& [folder, subject] : folders) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(ServerSubjects("alice", folder), Strings{subject});
        // "lrswid" lets Bob see, read, mark seen, write, add and delete in the folder, so his
        // changes below can travel back.
        Grant("alice", folder, "bob", "lrswid");
    }

    const SyncResult shared = Sync("bob");
    ASSERT_EQ(shared.Status, 0) << shared.Errors;
    for (const auto& [folder, subject] : folders) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(Subjects("bob", SharedFolder(folder)), Strings{subject});
    }

    // Bob changes his copy of the contact and adds a task; Alice deletes her note.
    WithHost("bob", [&](outlook::Host& host) {
        ASSERT_TRUE(host.ChangeItem(PathOf("bob", SharedFolder("Contacts")), "Ann Smith",
                                    {{"body", "new phone"}})
                        .ok());
    });
    CreateItem("bob", SharedFolder("Tasks"), "task", {{"subject", "Review"}});
    WithHost("alice", [&](outlook::Host& host) {
        ASSERT_TRUE(host.DeleteItem(PathOf("alice", "Notes"), "Idea").ok());
    });
    // Bob, then Alice, then Bob again: Bob's edit and new task reach the server, Alice gets them
    // and uploads her deletion, and Bob then receives that deletion.
    ASSERT_EQ(Sync("bob").Status, 0);
    const SyncResult back = Sync("alice");
    ASSERT_EQ(back.Status, 0) << back.Errors;
    ASSERT_EQ(Sync("bob").Status, 0);

    EXPECT_EQ(Subjects("alice", "Tasks"), (Strings{"Report", "Review"}));
    EXPECT_EQ(Subjects("alice", "Contacts"), Strings{"Ann Smith"});
    EXPECT_EQ(ServerSubjects("alice", "Contacts"), Strings{"Ann Smith"});
    EXPECT_EQ(Subjects("alice", "Notes"), Strings{});
    EXPECT_EQ(ServerSubjects("alice", "Notes"), Strings{});
    EXPECT_EQ(Subjects("bob", SharedFolder("Notes")), Strings{});
    for (const char* folder : {"Contacts", "Calendar", "Tasks", "Notes"}) {
        SCOPED_TRACE(folder);
        // Both sides' sync logs must pair every item exactly once after the changes went both
        // ways.
        EXPECT_EQ(LogInconsistency("alice", folder), "");
        EXPECT_EQ(LogInconsistency("bob", SharedFolder(folder)), "");
    }
}

TEST_F(FernlinkSync, PermissionsAreSetByTheOwnerOnly) {
    SetUpMailbox("alice", true);
    SetUpMailbox("bob", true);
    CreateItem("alice", "Contacts", "contact", {{"subject", "Ann Smith"}});
    ASSERT_EQ(Sync("alice").Status, 0);

    // The lambda runs the permissions command on a folder of the user's own store, with the
    // password on standard input and the extra options appended.
    auto permissions = [&](const std::string& user, const std::string& folder,
                           std::vector<std::string> more) {
        std::vector<std::string> args = {"permissions",        "--root",
                                         Root(user).string(),  "--folder",
                                         PathOf(user, folder), "--password-stdin"};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args, std::string(PasswordOf(user)) + "\n");
    };
    // Adding and deleting bring keep-seen and write along.
    const SyncResult granted =
        permissions("alice", "Contacts", {"--user", "bob", "--rights", "lrid"});
    ASSERT_EQ(granted.Status, 0) << granted.Errors;
    EXPECT_NE(granted.Output.find("bob\tlrswid\n"), std::string::npos) << granted.Output;
    // The listing also shows the owner's own rights.
    EXPECT_NE(granted.Output.find("(your rights: lrswipcda)"), std::string::npos);
    // Letters are granted as the folder options page grants its boxes: adding needs reading.
    const SyncResult adding =
        permissions("alice", "Contacts", {"--user", "anyone", "--rights", "i"});
    EXPECT_NE(adding.Output.find("anyone\tlrswi\n"), std::string::npos) << adding.Output;

    ASSERT_EQ(Sync("bob").Status, 0);
    EXPECT_EQ(Subjects("bob", SharedFolder("Contacts")), Strings{"Ann Smith"});

    // Bob may see the list but not change it; the server's refusal fails the run.
    const SyncResult refused =
        permissions("bob", SharedFolder("Contacts"), {"--user", "anyone", "--rights", "lr"});
    // Bob's request is refused by the server and the run exits 1.
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Errors.find("cannot change the rights of anyone"), std::string::npos)
        << refused.Errors;

    // Removing the entry takes the folder away from Bob.
    ASSERT_EQ(permissions("alice", "Contacts", {"--user", "bob", "--rights", "none"}).Status, 0);
    const SyncResult listed = permissions("alice", "Contacts", {});
    EXPECT_EQ(listed.Output.find("bob\t"), std::string::npos) << listed.Output;
}

TEST_F(FernlinkSync, ExitStatusTellsWhatWentWrong) {
    SetUpMailbox("alice", true);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string error;  // a part of standard error
    };
    const std::string root = Root("alice").string();
    const Case cases[] = {
        {"bad argument", {"--root", root, "--bogus"}, "", 2, "Try 'fernlink-sync --help'"},
        {"password argument", {"--root", root, "--password", "x"}, "", 2, "never taken"},
        {"no desktop root", {"--root", (dir_ / "nowhere").string()}, "", 1, "no desktop root"},
        {"no profile", {"--root", root, "--profile", "Other"}, "", 1, "no profile 'Other'"},
        {"no folder",
         {"--root", root, "--folder", StoreOf("alice") + "/Nothing"},
         "",
         1,
         "no folder"},
        {"no store", {"--root", root, "--store", "Other"}, "", 1, "no store 'Other'"},
        {"help", {"--help"}, "", 0, ""},
        {"one store, letter case ignored",
         {"--root", root, "--store", "127.0.0.1 - ALICE"},
         "",
         0,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SyncResult result = Run(c.args, c.input);
        EXPECT_EQ(result.Status, c.status) << result.Errors;
        // find("") always returns 0, so for cases with an empty error text only the status is
        // checked.
        EXPECT_NE(result.Errors.find(c.error), std::string::npos) << result.Errors;
    }
    // The help text must document the exit statuses the cases above rely on.
    EXPECT_NE(Run({"--help"}).Output.find("Exit status:"), std::string::npos);

    // A refused login: the password stored does not match any more.
    ASSERT_EQ(server_.Admin({"passwd", "alice"}, "changed\n"), 0);
    const SyncResult refused = Sync("alice");
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Errors.find(StoreOf("alice") + ": "), std::string::npos) << refused.Errors;
    // Nothing more is tried once the store cannot connect: one error only.
    EXPECT_EQ(refused.Errors.find("fernlink-sync:", refused.Errors.find("fernlink-sync:") + 1),
              std::string::npos)
        << refused.Errors;

    server_.Stop();
    const SyncResult unreachable = Sync("alice");
    // An unreachable server exits 3, apart from the 1 of a refused login, so a caller can tell the
    // two cases apart.
    EXPECT_EQ(unreachable.Status, 3) << unreachable.Errors;
    EXPECT_NE(unreachable.Errors.find("Can't connect to"), std::string::npos) << unreachable.Errors;
}

TEST_F(FernlinkSync, APasswordIsStoredOnlyWhenItIsToBeRemembered) {
    SetUpMailbox("alice", false);
    // Each call opens the host again and reads the store's account, so it shows what the last run
    // or setup wrote.
    auto account = [&] {
        TStoreAccount read;
        WithHost("alice", [&](outlook::Host& host) {
            com::Ptr<mapi::IMsgStore> store;
            com::Ptr<mapi::IMAPIFolder> top;
            ASSERT_TRUE(host.OpenFolder(StoreOf("alice"), store, top).ok());
            ASSERT_EQ(ReadStoreAccount(store.get(), read), com::S_OK);
        });
        return read;
    };
    TStoreAccount forgotten = account();
    EXPECT_TRUE(forgotten.Mapped);
    EXPECT_EQ(forgotten.Host, "127.0.0.1");
    EXPECT_EQ(forgotten.Login, "alice");
    EXPECT_EQ(forgotten.Port, server_.Port());
    // Setup without --remember-password stores no password, though it logged in with one.
    EXPECT_EQ(forgotten.Password, "");
    EXPECT_FALSE(forgotten.RememberPassword);
    EXPECT_FALSE(forgotten.UseSSL);

    const std::vector<std::string> run = {"--root", Root("alice").string(), "--password-stdin"};
    // With nothing on standard input the run has no password and fails with exit 1.
    const SyncResult unanswered = Run(run, "");
    EXPECT_EQ(unanswered.Status, 1);
    EXPECT_NE(unanswered.Errors.find("no password given"), std::string::npos) << unanswered.Errors;
    const SyncResult answered = Run(run, std::string(kAlicePassword) + "\n");
    EXPECT_EQ(answered.Status, 0) << answered.Errors;
    // On a terminal it asks once for the whole run, without echo.
    const TerminalRun asked =
        RunOnTerminal({"--root", Root("alice").string()},
                      "Password required: Enter the password for alice: ", kAlicePassword);
    EXPECT_EQ(asked.Status, 0) << asked.Shown;
    EXPECT_TRUE(asked.EchoOffAtPrompt);
    // The answer typed must never appear in what the terminal showed, which agrees with echo being
    // off.
    EXPECT_EQ(asked.Shown.find(kAlicePassword), std::string::npos) << asked.Shown;
    // A second "Enter the password" would mean the run asked more than once.
    EXPECT_EQ(asked.Shown.find("Enter the password", asked.Shown.find("Enter the password") + 1),
              std::string::npos)
        << asked.Shown;

    // Set up again for the same account, now remembering the password: the runs do not ask.
    const std::vector<std::string> again = {
        "setup",           "--root",         Root("alice").string(),
        "--store",         StoreOf("alice"), "--host",
        "127.0.0.1",       "--port",         std::to_string(server_.Port()),
        "--login",         "alice",          "--remember-password",
        "--password-stdin"};
    const SyncResult remembered = Run(again, std::string(kAlicePassword) + "\n");
    ASSERT_EQ(remembered.Status, 0) << remembered.Errors;
    EXPECT_EQ(account().Password, kAlicePassword);
    EXPECT_TRUE(account().RememberPassword);
    EXPECT_EQ(Run(run, "").Status, 0);

    // Another account on the same store is refused, and so is a store that does not exist.
    std::vector<std::string> other = again;
    // In `again`, index 10 is the value after --login, so this is the same setup with the login
    // "bob".
    other[10] = "bob";
    const SyncResult refused = Run(other, std::string(kBobPassword) + "\n");
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Errors.find("is set up for alice on 127.0.0.1 already"), std::string::npos)
        << refused.Errors;
    // The refused setup left the stored account unchanged.
    EXPECT_EQ(account().Login, "alice");
    std::vector<std::string> missing = again;
    // Index 4 is the value after --store, so this names a store that does not exist.
    missing[4] = "Nothing";
    EXPECT_EQ(Run(missing, std::string(kAlicePassword) + "\n").Status, 1);
}

// Files the run cannot read are named as what they are, never reported as missing set-up (whose
// advice would make a second store and download everything again).
TEST_F(FernlinkSync, UnreadableFilesAreNamedForWhatTheyAre) {
    // A desktop root whose profiles folder cannot be read (a link to itself: even root cannot).
    const std::filesystem::path loop = dir_.path() / "loop";
    // The link's relative target "profiles" resolves inside `loop` to the link itself, so every
    // attempt to open it loops.
    std::filesystem::create_directories(loop);
    std::filesystem::create_directory_symlink("profiles", loop / "profiles");
    const SyncResult unreadable = Run({"--root", loop.string()});
    EXPECT_EQ(unreadable.Status, 1);
    EXPECT_NE(unreadable.Errors.find("cannot read the desktop root " + loop.string()),
              std::string::npos)
        << unreadable.Errors;
    // The unreadable root must not be reported as a missing profile.
    EXPECT_EQ(unreadable.Errors.find("no profile"), std::string::npos) << unreadable.Errors;

    SetUpMailbox("alice", true);
    std::filesystem::path pst;
    // The store file is found by its .pst extension; when there are several, the last one visited
    // is used.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Root("alice")))
        if (entry.path().extension() == ".pst") pst = entry.path();
    ASSERT_FALSE(pst.empty());
    const std::string garbage(4096, '\x5a');
    {
        // Truncating and writing 4096 copies of one byte leaves no valid store structure in the
        // file.
        std::ofstream out(pst, std::ios::binary | std::ios::trunc);
        out << garbage;
    }
    const SyncResult damaged = Sync("alice");
    EXPECT_EQ(damaged.Status, 1);
    EXPECT_NE(damaged.Errors.find("the store file " + pst.string() + " of store '" +
                                  StoreOf("alice") + "' is damaged"),
              std::string::npos)
        << damaged.Errors;
    // The error must not advise running setup again.
    EXPECT_EQ(damaged.Errors.find("fernlink-sync setup"), std::string::npos) << damaged.Errors;
    // The damaged file is left as it was, for the user to repair or restore.
    std::ifstream in(pst, std::ios::binary);
    // The file must still hold exactly the bytes written above, so the run wrote nothing into it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              garbage);
}

}  // namespace
}  // namespace fernlink::test
