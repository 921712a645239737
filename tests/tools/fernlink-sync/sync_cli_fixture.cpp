/*
 * Implements the SyncCliTest fixture: a gwserver with two users, fernlink-sync child processes run
 * over per-user desktop roots under the temporary directory, and two views to check them against.
 * One view is the local store, read through the headless host's MAPI tables; the other is the
 * server mailbox, read through a raw IMAP test client. Helpers that run the tool feed the password
 * as one line on standard input. Helpers that open the host are meant for the time between runs.
 * Every server-side helper opens its own logged-in, selected connection. Free functions at the end
 * build and compare subject lists.
 */
#include "tests/tools/fernlink-sync/sync_cli_fixture.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>

#include "fernlink/sync/uSyncHiddenMessage.h"
#include "fernlink/sync/uSyncLog.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "tests/gwserver/imap_test_client.h"

namespace fernlink::test {

using namespace mapi;

// Both users get the passwords that PasswordOf returns, which every helper that logs in or runs
// the tool depends on.
void SyncCliTest::SetUp() {
    server_.AddUser("alice", kAlicePassword, "Alice Example", "example.com");
    server_.AddUser("bob", kBobPassword, "Bob Builder", "example.com");
    server_.Start();
}

// The server log is printed only when the test has failed, so passing tests stay quiet.
void SyncCliTest::TearDown() {
    if (HasFailure()) std::cerr << "gwserver log:\n" << server_.Log();
}

const char* SyncCliTest::PasswordOf(const std::string& user) {
    // Any name other than "alice" gets bob's password, so a third user added in SetUp would log in
    // with it.
    return user == "alice" ? kAlicePassword : kBobPassword;
}

SyncResult SyncCliTest::Run(const std::vector<std::string>& args, const std::string& input,
                            const SyncProcess::Environment& env) {
    // The child runs with dir_.path() as its directory; Status comes from Wait before the
    // collected output and error text are read.
    SyncProcess process(args, input, env, dir_.path());
    SyncResult result;
    result.Status = process.Wait();
    result.Output = process.Output();
    result.Errors = process.Errors();
    return result;
}

void SyncCliTest::SetUpMailbox(const std::string& user, bool remember, std::uint16_t port) {
    std::vector<std::string> args = {"setup",
                                     "--root",
                                     Root(user).string(),
                                     "--new-store",
                                     "--host",
                                     "127.0.0.1",
                                     "--port",
                                     std::to_string(port != 0 ? port : server_.Port()),
                                     "--login",
                                     user};
    // The password goes in either way: setup logs in with it before it writes anything.
    args.push_back("--password-stdin");
    if (remember) args.push_back("--remember-password");
    // The password is sent as one line ending in a newline.
    const SyncResult setup = Run(args, std::string(PasswordOf(user)) + "\n");
    ASSERT_EQ(setup.Status, 0) << setup.Errors;
    // StoreOf builds the same name the other helpers use to reach the store, so a setup that named
    // its store differently stops the test here.
    ASSERT_EQ(setup.Output, StoreOf(user) + "\n");
}

SyncResult SyncCliTest::Sync(const std::string& user, const std::vector<std::string>& more,
                             const SyncProcess::Environment& env) {
    // The fixed arguments come first and `more` is appended, so callers add options such as
    // --folder without repeating the root or password handling.
    std::vector<std::string> args = {"--root", Root(user).string(), "--password-stdin"};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args, std::string(PasswordOf(user)) + "\n", env);
}

int SyncCliTest::SyncUntilClean(const std::string& user, const std::vector<std::string>& more,
                                int limit) {
    // Each run that exits nonzero is recorded as a failure but the loop goes on; with limit 3,
    // runs exiting 1 then 0 return 2 with one failure recorded, and three failing runs return 4.
    for (int run = 1; run <= limit; ++run) {
        const SyncResult result = Sync(user, more);
        if (result.Status == 0) return run;
        ADD_FAILURE() << "run " << run << " exited " << result.Status << ":\n" << result.Errors;
    }
    return limit + 1;
}

void SyncCliTest::WithHost(const std::string& user,
                           const std::function<void(outlook::Host&)>& work) {
    // A fresh host is opened on each call; an ASSERT failing here returns from WithHost only, so
    // `work` is skipped and the caller continues with whatever it had, as Subjects then returns an
    // empty list.
    outlook::Host host(Root(user));
    const auto status = host.OpenProfile("Outlook");
    ASSERT_TRUE(status.ok()) << status.error;
    work(host);
}

void SyncCliTest::CreateItems(const std::string& user, const std::string& folder,
                              const std::string& kind, const Strings& subjects) {
    WithHost(user, [&](outlook::Host& host) {
        for (const auto& subject : subjects) {
            // Each item gets only a subject field; CreateItem is for items that need more fields.
            const auto status = host.CreateItem(PathOf(user, folder), kind, {{"subject", subject}});
            ASSERT_TRUE(status.ok()) << status.error;
        }
    });
}

void SyncCliTest::CreateItem(const std::string& user, const std::string& folder,
                             const std::string& kind, const outlook::ItemFields& fields) {
    WithHost(user, [&](outlook::Host& host) {
        const auto status = host.CreateItem(PathOf(user, folder), kind, fields);
        ASSERT_TRUE(status.ok()) << status.error;
    });
}

Strings SyncCliTest::Subjects(const std::string& user, const std::string& folder) {
    Strings subjects;
    WithHost(user, [&](outlook::Host& host) { subjects = SubjectsIn(host, PathOf(user, folder)); });
    return subjects;
}

Strings SyncCliTest::SubjectsIn(outlook::Host& host, const std::string& path) {
    Strings subjects;
    com::Ptr<IMsgStore> store;
    com::Ptr<IMAPIFolder> opened;
    const auto status = host.OpenFolder(path, store, opened);
    EXPECT_TRUE(status.ok()) << status.error;
    // A folder that does not open is recorded as a failure and yields an empty list instead of
    // dereferencing a null folder.
    if (!status.ok()) return subjects;
    com::Ptr<IMAPITable> table;
    EXPECT_EQ(opened->GetContentsTable(0, table), S_OK);
    const PropTagArray columns{PR_SUBJECT};
    RowSet rows;
    EXPECT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
    for (const auto& row : rows) {
        const auto* value = FindProp(row, PR_SUBJECT);
        // An item without a subject counts as an empty string, so the number of entries still
        // equals the number of items.
        subjects.push_back(value ? *value->As<std::string>() : "");
    }
    // Sorting makes comparisons with literal lists independent of the table's row order.
    std::sort(subjects.begin(), subjects.end());
    return subjects;
}

TSyncEntries SyncCliTest::SyncLog(const std::string& user, const std::string& folder) {
    TSyncEntries log;
    WithHost(user, [&](outlook::Host& host) {
        com::Ptr<IMsgStore> store;
        com::Ptr<IMAPIFolder> opened;
        ASSERT_TRUE(host.OpenFolder(PathOf(user, folder), store, opened).ok());
        // A folder with no sync log message leaves the log empty.
        if (auto message = GetSyncLogMessage(opened.get(), nullptr))
            ReadSyncLog(message.get(), log);
    });
    return log;
}

std::string SyncCliTest::LogInconsistency(const std::string& user, const std::string& folder) {
    std::string problems;
    WithHost(user, [&](outlook::Host& host) {
        problems = LogInconsistencyIn(host, PathOf(user, folder));
    });
    return problems;
}

std::string SyncCliTest::LogInconsistencyIn(outlook::Host& host, const std::string& path) {
    std::string problems;
    com::Ptr<IMsgStore> store;
    com::Ptr<IMAPIFolder> opened;
    // Problems are returned as text, not asserted, so the caller's comparison with "" prints them
    // all at once.
    if (!host.OpenFolder(path, store, opened).ok()) return "the folder does not open\n";
    TSyncEntries log;
    if (auto message = GetSyncLogMessage(opened.get(), nullptr)) ReadSyncLog(message.get(), log);
    com::Ptr<IMAPITable> table;
    RowSet rows;
    const PropTagArray columns{PR_ENTRYID, PR_SUBJECT};
    if (opened->GetContentsTable(0, table) != S_OK ||
        HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows) != S_OK) {
        return "the folder's items cannot be listed\n";
    }
    std::map<std::string, std::string> items;  // entry identifier -> subject
    for (const auto& row : rows) {
        const auto* id = FindProp(row, PR_ENTRYID);
        const auto* subject = FindProp(row, PR_SUBJECT);
        // The entry ID bytes become a std::string key, the same form as a log entry's EntryID, so
        // the two can be looked up against each other.
        const auto& bytes = *id->As<Binary>();
        items[std::string(bytes.begin(), bytes.end())] = subject ? *subject->As<std::string>() : "";
    }
    std::map<std::string, int> paired;
    for (const auto& entry : log) {
        // Log entries without an entry ID are not checked against the items.
        if (entry.EntryID.empty()) continue;
        // A log entry naming no listed item is reported by its UID, and it is still counted in
        // `paired`.
        if (!items.contains(entry.EntryID)) {
            problems += "a pair with UID " + std::to_string(entry.UID) + " names no item\n";
        }
        ++paired[entry.EntryID];
    }
    for (const auto& [id, subject] : items) {
        // operator[] gives 0 for an item no log entry names, so an unpaired item reports "paired 0
        // times" and one named twice reports "paired 2 times".
        if (paired[id] != 1) {
            problems += "'" + subject + "' is paired " + std::to_string(paired[id]) + " times\n";
        }
    }
    return problems;
}

namespace {

struct ServerMessage {
    std::uint32_t UID = 0;
    std::string Subject;
    bool Deleted = false;
};

// A logged-in client with the mailbox selected.
std::unique_ptr<gw::test::ImapTestClient> Selected(std::uint16_t port, const std::string& owner,
                                                   const std::string& password,
                                                   const std::string& mailbox) {
    // Each call opens its own connection; LOGIN and SELECT count as succeeded when their reply
    // contains " OK ".
    auto client = std::make_unique<gw::test::ImapTestClient>(port);
    EXPECT_NE(client->Run("LOGIN " + owner + " " + password).find(" OK "), std::string::npos);
    EXPECT_NE(client->Run("SELECT \"" + mailbox + "\"").find(" OK "), std::string::npos);
    return client;
}

std::vector<ServerMessage> Messages(gw::test::ImapTestClient& client) {
    // BODY.PEEK leaves \Seen unchanged on the server; FLAGS is fetched so deleted-but-not-expunged
    // messages can be told apart.
    const std::string fetch =
        client.Run("FETCH 1:* (UID FLAGS BODY.PEEK[HEADER.FIELDS (SUBJECT)])");
    std::vector<ServerMessage> messages;
    // One response per message: "* n FETCH (UID u FLAGS (...) BODY[...] {k}\r\nSubject: ...)".
    std::size_t at = 0;
    // Responses are split at each "\n* ": from "* 1 FETCH (...)\r\n* 2 FETCH (...)\r\nA OK" the
    // first chunk ends before "* 2", and the last chunk runs to the end of the text.
    while ((at = fetch.find("* ", at)) != std::string::npos) {
        const std::size_t end = fetch.find("\n* ", at + 1);
        const std::string response =
            fetch.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? fetch.size() : end + 1;
        const std::size_t uid = response.find("UID ");
        // Chunks that are not FETCH responses or carry no UID, such as other untagged data, are
        // skipped.
        if (response.find(" FETCH ") == std::string::npos || uid == std::string::npos) continue;
        ServerMessage message;
        // stoul reads the digits following "UID " and stops at the next space.
        message.UID = static_cast<std::uint32_t>(std::stoul(response.substr(uid + 4)));
        message.Deleted = response.find("\\Deleted") != std::string::npos;
        if (const std::size_t subject = response.find("Subject: "); subject != std::string::npos) {
            const std::size_t start = subject + 9;
            // The subject runs up to the next CRLF; without one, find returns npos and substr
            // takes the rest of the response.
            message.Subject = response.substr(start, response.find("\r\n", start) - start);
        }
        messages.push_back(std::move(message));
    }
    return messages;
}

}  // namespace

// Messages still flagged \Deleted are left out, so a deletion shows here even before an expunge.
Strings SyncCliTest::ServerSubjects(const std::string& owner, const std::string& mailbox) {
    auto client = Selected(server_.Port(), owner, PasswordOf(owner), mailbox);
    Strings subjects;
    for (const auto& message : Messages(*client))
        if (!message.Deleted) subjects.push_back(message.Subject);
    std::sort(subjects.begin(), subjects.end());
    return subjects;
}

void SyncCliTest::AppendOnServer(const std::string& owner, const std::string& mailbox,
                                 const Strings& subjects, const std::string& body) {
    auto client = Selected(server_.Port(), owner, PasswordOf(owner), mailbox);
    for (const auto& subject : subjects) {
        // Each message is a header block, a blank line and `body`; the literal uses the "{n+}"
        // form with n as the byte size of the text, so the command and the message go out in one
        // Run.
        const std::string text =
            "From: carol@example.com\r\nSubject: " + subject + "\r\n\r\n" + body;
        EXPECT_NE(client
                      ->Run("APPEND \"" + mailbox + "\" {" + std::to_string(text.size()) +
                            "+}\r\n" + text)
                      .find(" OK "),
                  std::string::npos);
    }
}

void SyncCliTest::DeleteOnServer(const std::string& owner, const std::string& mailbox,
                                 const Strings& subjects) {
    auto client = Selected(server_.Port(), owner, PasswordOf(owner), mailbox);
    // Every message whose subject is listed is included, duplicates too; the UIDs form a set such
    // as "3,5", and no match at all fails the test before any command is sent.
    std::string set;
    for (const auto& message : Messages(*client)) {
        if (std::find(subjects.begin(), subjects.end(), message.Subject) == subjects.end())
            continue;
        set += (set.empty() ? "" : ",") + std::to_string(message.UID);
    }
    ASSERT_FALSE(set.empty());
    EXPECT_NE(client->Run("UID STORE " + set + " +FLAGS (\\Deleted)").find(" OK "),
              std::string::npos);
    // The messages are flagged \Deleted and then expunged, so they are gone for good rather than
    // only marked.
    EXPECT_NE(client->Run("EXPUNGE").find(" OK "), std::string::npos);
}

void SyncCliTest::Grant(const std::string& owner, const std::string& mailbox,
                        const std::string& who, const std::string& rights) {
    // The server's admin command returns 0 when the ACL entry was set.
    ASSERT_EQ(server_.Admin({"setacl", owner, mailbox, who, rights}), 0);
}

std::string ExactlyOnce(const Strings& all, const Strings& expected) {
    // Each expected string is looked up and then erased, so what stays in `counts` is unexpected;
    // all {"A","A","C"} with expected {"A","B"} gives "'A' 2 times", "'B' 0 times" and "unexpected
    // 'C' 1 times".
    std::map<std::string, int> counts;
    for (const auto& s : all)
        ++counts[s];
    std::string problems;
    for (const auto& s : expected) {
        const int n = counts[s];
        if (n != 1) problems += "'" + s + "' " + std::to_string(n) + " times\n";
        // Because of this erase, a string listed twice in `expected` reports "0 times" on its
        // second lookup.
        counts.erase(s);
    }
    for (const auto& [s, n] : counts)
        problems += "unexpected '" + s + "' " + std::to_string(n) + " times\n";
    return problems;
}

// Numbers are zero-padded to four digits so the subjects sort as strings in numeric order;
// Numbered("Item", 3, 9) gives "Item 0009", "Item 0010", "Item 0011", and numbers past 9999 grow
// to five digits.
Strings Numbered(const std::string& prefix, int count, int first) {
    Strings subjects;
    for (int i = first; i < first + count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", i);
        subjects.push_back(prefix + " " + number);
    }
    return subjects;
}

}  // namespace fernlink::test
