// The store under pressure: a writer killed mid-save, and a reader running beside a writer.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <thread>

#include "platform/mapi/iattach.h"
#include "platform/mapi/pst/pst_provider.h"
#include "tests/platform/mapi/pst/store_fixture.h"

namespace mapi::pst::test {
namespace {

// PR_SEQUENCE holds the message number from which CheckWhole and the reader rebuild every other
// expected property. PR_SERIES is a multi-valued column whose length also follows that number.
constexpr PropTag PR_SEQUENCE = PROP_TAG(PT_LONG, 0x6601);
constexpr PropTag PR_SERIES = PROP_TAG(PT_MV_LONG, 0x6602);

// Everything message `n` holds is derived from `n`, so a half-written message shows.
// `body_limit` cuts the body as a contents table shows it.
PropValues MessageProps(int n, std::size_t body_limit = std::string::npos) {
    // For n = 57 the series is 7 copies of 57, the body is 357 copies of 'f' and the subject is
    // "message 57". The values cycle every 50, 700 and 26, so neighbouring messages differ in
    // every property.
    std::vector<std::int32_t> series(static_cast<std::size_t>(n % 50), n);
    // body_limit can only shorten the body. With the table limit, the expected body is cut the way
    // a contents-table column cuts it; with npos it stays at 300 to 999 characters.
    const std::size_t body_size = std::min<std::size_t>(300 + n % 700, body_limit);
    return {LongProp(PR_SEQUENCE, n), String8Prop(PR_SUBJECT, "message " + std::to_string(n)),
            String8Prop(PR_BODY, std::string(body_size, static_cast<char>('a' + n % 26))),
            PropValue{PR_SERIES, series}};
}

// Message 300 gets 1300 bytes, each the low byte of 300 (44). A truncated attachment or one
// belonging to another message therefore differs in length or content.
Binary AttachmentBytes(int n) {
    return Binary(static_cast<std::size_t>(1000 + n), static_cast<std::uint8_t>(n));
}

// Saves one message with an attachment; false on any failure.
bool SaveNumbered(IMAPIFolder* folder, int n) {
    com::Ptr<IMessage> message;
    // Any early return leaves the message unsaved. The attachment is saved into the message before
    // the message itself is saved, so both reach the store in that one message save.
    if (folder->CreateMessage(nullptr, 0, message) != S_OK) return false;
    if (message->SetProps(MessageProps(n), nullptr) != S_OK) return false;
    ULONG num = 0;
    com::Ptr<IAttach> attach;
    if (message->CreateAttach(nullptr, 0, num, attach) != S_OK) return false;
    if (HrSetOneProp(attach.get(), BinaryProp(PR_ATTACH_DATA_BIN, AttachmentBytes(n))) != S_OK) {
        return false;
    }
    return attach->SaveChanges(0) == S_OK && message->SaveChanges(0) == S_OK;
}

// Checks that a stored message is whole; returns its number, or -1 with a failure recorded.
int CheckWhole(StoreTest& t, IMsgStore* store, const Binary& entry_id) {
    auto message = t.Open<IMessage>(store, entry_id);
    if (!message) {
        ADD_FAILURE() << "a listed message does not open";
        return -1;
    }
    PropTagArray tags;
    for (const auto& value : MessageProps(0))
        tags.push_back(value.tag);
    PropValues values;
    EXPECT_EQ(message->GetProps(&tags, 0, values), S_OK);
    // GetProps keeps the order of the tags, so index 0 is PR_SEQUENCE, the first property
    // MessageProps returns.
    const auto* n = values.at(0).As<std::int32_t>();
    if (n == nullptr) return -1;
    // Comparing against MessageProps(*n) checks that the subject, the whole body and the series
    // all belong to the same number.
    EXPECT_EQ(values, MessageProps(*n)) << "message " << *n;
    com::Ptr<IAttach> attach;
    EXPECT_EQ(message->OpenAttach(0, nullptr, 0, attach), S_OK) << "message " << *n;
    if (attach) {
        EXPECT_EQ(t.Prop(attach.get(), PR_ATTACH_DATA_BIN),
                  BinaryProp(PR_ATTACH_DATA_BIN, AttachmentBytes(*n)));
    }
    return *n;
}

TEST_F(StoreTest, AWriterKilledMidSaveLeavesOnlyWholeMessages) {
    // folder_id is taken while the fixture's store is open, because the child and the reopened
    // store find the folder only through this identifier.
    Binary folder_id = EntryId(MakeFolder(Root().get(), "Busy").get());
    store_.reset();  // the child opens the file on its own

    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // In the child, each failure ends with its own _exit code, which skips atexit handlers and the
    // test framework's teardown. Codes 2 to 5 show which step failed if the parent sees a normal
    // exit.
    if (child == 0) {
        close(pipe_fds[0]);
        com::Ptr<IMsgStore> store;
        if (OpenStore(path_, MDB_WRITE, kPersonalFoldersProviderUid, store) != S_OK) _exit(2);
        ULONG type = 0;
        com::Ptr<com::IUnknown> object;
        if (store->OpenEntry(folder_id, nullptr, MAPI_BEST_ACCESS, type, object) != S_OK) _exit(3);
        auto folder = object.As<IMAPIFolder>();
        for (int n = 0; n < 1000000; ++n) {
            if (!SaveNumbered(folder.get(), n)) _exit(4);
            char saved = 1;
            // One byte per save that returned S_OK lets the parent count finished saves before it
            // kills the writer.
            if (write(pipe_fds[1], &saved, 1) != 1) _exit(5);
        }
        _exit(0);
    }
    // With the parent's write end closed, read returns 0 once the child has gone. A writer that
    // stops early then fails the assertion instead of leaving the parent blocked forever.
    close(pipe_fds[1]);
    // Let a few hundred saves complete, then kill the writer while it keeps saving.
    int reported = 0;
    char buffer[64];
    while (reported < 300) {
        // One read may deliver several bytes at once, so reported can go past 300; each byte
        // counts one save.
        ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
        ASSERT_GT(got, 0) << "the writer stopped early";
        reported += static_cast<int>(got);
    }
    // SIGKILL gives the writer no chance to finish or undo the save it is in the middle of.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer exit status " << WEXITSTATUS(status);
    close(pipe_fds[0]);

    // Reopening from the file shows only what the killed writer left on disk.
    store_ = OpenAt(path_);
    ASSERT_TRUE(store_);
    auto folder = Open<IMAPIFolder>(store_.get(), folder_id);
    com::Ptr<IMAPITable> table;
    ASSERT_EQ(folder->GetContentsTable(0, table), S_OK);
    auto rows = Rows(table.get(), {PR_ENTRYID});
    // Every save the writer reported is there; at most the one in flight may be missing.
    ASSERT_GE(rows.size(), static_cast<std::size_t>(reported));
    std::vector<int> numbers;
    for (const auto& row : rows)
        numbers.push_back(CheckWhole(*this, store_.get(), *row[0].As<Binary>()));
    // Saves were numbered 0, 1, 2 and so on, so row i must hold message i. A message that
    // CheckWhole rejects shows up as -1 at its position.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], static_cast<int>(i));
    // The store still takes new messages.
    EXPECT_TRUE(SaveNumbered(folder.get(), static_cast<int>(numbers.size())));
}

TEST_F(StoreTest, AReaderBesideAWriterSeesOnlyWholeRows) {
    auto folder = MakeFolder(Root().get(), "Shared");
    Binary folder_id = EntryId(folder.get());
    // Each of the 150 messages is written in 3 versions, and version v of message i is numbered i
    // * 10 + v. Message 12, for example, goes through 120, 121 and 122.
    constexpr int kMessages = 150;
    constexpr int kVersions = 3;
    std::atomic<bool> writing{true};
    std::atomic<int> writer_failures{0};
    std::atomic<int> reader_failures{0};
    std::atomic<int> reads{0};
    // first_problem is written only by the reader thread and read only after join, which orders
    // the two accesses.
    std::string first_problem;

    // The writer creates messages and rewrites each one twice more; a message's subject, body
    // and sequence number always name the same version.
    std::thread writer([&] {
        auto own = Open<IMAPIFolder>(store_.get(), folder_id);
        std::vector<Binary> ids;
        for (int v = 0; v < kVersions; ++v) {
            for (int i = 0; i < kMessages; ++i) {
                com::Ptr<IMessage> message;
                // Version 0 creates the messages. Later versions reopen them by the entry IDs
                // collected in the first pass.
                if (v == 0) {
                    if (own->CreateMessage(nullptr, 0, message) != S_OK) ++writer_failures;
                } else {
                    message = Open<IMessage>(store_.get(), ids[static_cast<std::size_t>(i)]);
                }
                if (!message) {
                    ++writer_failures;
                    continue;
                }
                int n = i * 10 + v;
                if (message->SetProps(MessageProps(n), nullptr) != S_OK ||
                    message->SaveChanges(KEEP_OPEN_READONLY) != S_OK) {
                    ++writer_failures;
                }
                // The entry ID is read after SaveChanges, because a message has none before its
                // first save. KEEP_OPEN_READONLY keeps the object open for this read.
                if (v == 0) ids.push_back(EntryId(message.get()));
            }
        }
        writing = false;
    });

    std::thread reader([&] {
        auto own = Open<IMAPIFolder>(store_.get(), folder_id);
        std::size_t last_count = 0;
        PropTagArray columns;
        for (const auto& value : MessageProps(0))
            columns.push_back(value.tag);
        // The do-while makes at least one pass even if the writer has already finished, and
        // continue jumps straight to the writing check.
        do {
            com::Ptr<IMAPITable> table;
            RowSet rows;
            if (own->GetContentsTable(0, table) != S_OK ||
                HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows) != S_OK ||
                rows.size() < last_count) {
                ++reader_failures;
                continue;
            }
            last_count = rows.size();
            for (const auto& row : rows) {
                const auto* n = row[0].As<std::int32_t>();
                // row[0] is PR_SEQUENCE. The expected row uses the table-cut body because this is
                // a contents table. row[1], the subject, names the first bad row in the failure
                // message.
                if (n == nullptr || row != Row(MessageProps(*n, kTableStringChars))) {
                    if (reader_failures++ == 0) first_problem = ToString(row[1]);
                }
            }
            ++reads;
        } while (writing);
    });
    writer.join();
    reader.join();
    EXPECT_EQ(writer_failures, 0);
    EXPECT_EQ(reader_failures, 0) << first_problem;
    // More than one completed pass shows that reads really overlapped the writing.
    EXPECT_GT(reads, 1);
}

}  // namespace
}  // namespace mapi::pst::test
