// tnef-tool as its users run it: what it prints of a decoded file, where it writes attachments
// whatever their names claim, and how it fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <set>

#include "platform/mapi/tnef/tags.h"
#include "platform/mapi/tnef/writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"
#include "tools/tnef-tool/attachment_files.h"

extern char** environ;

namespace tnef_tool {
namespace {

namespace fs = std::filesystem;
using namespace mapi::tnef;

struct ToolRun {
    int exit_code = -1;
    std::string out, err;
};

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the built tnef-tool with `args` (no shell), collecting its output.
ToolRun Tool(const fl::test::TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), fl::test::BuiltBinary("tnef-tool").string());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ToolRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
}

Attachment File(const std::string& name, Bytes data) {
    Attachment a;
    a.props = {MakeProperty(PR_ATTACH_METHOD, ATTACH_BY_VALUE),
               MakeProperty(PR_ATTACH_LONG_FILENAME, name),
               MakeProperty(PR_ATTACH_DATA_BIN, std::move(data))};
    return a;
}

fs::path WriteWinmail(const fl::test::TempDir& dir, const Message& m) {
    auto bytes = Encode(m, {.key = 0x0237});
    EXPECT_TRUE(bytes) << bytes.error().message;
    const fs::path path = dir / "winmail.dat";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()),
               static_cast<std::streamsize>(bytes->size()));
    return path;
}

std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.insert(fs::relative(entry.path(), dir).string());
    return names;
}

TEST(TnefTool, DecodePrintsPropertiesNamedOnesWithSetAndNameAndAttachments) {
    fl::test::TempDir dir;
    const Guid appointment = Guid::Make(0x00062002, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
    Message m;
    m.props = {
        MakeProperty(PR_SUBJECT, std::string("Quarterly \"figures\"")),
        MakeNamedProperty({appointment, std::uint32_t{0x8223}}, 0x000B, true),
        MakeNamedProperty({appointment, std::u16string(u"Keywords")}, 0x001E, std::string("red"))};
    m.attachments.push_back(File("notes.txt", {'h', 'i'}));
    const ToolRun run = Tool(dir, {"decode", WriteWinmail(dir, m).string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("TNEF key: 0x0237\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("0x0037001F PT_UNICODE = \"Quarterly \\\"figures\\\"\"\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(" PT_BOOLEAN {00062002-0000-0000-C000-000000000046} 0x8223 = true\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(" PT_UNICODE {00062002-0000-0000-C000-000000000046} \"Keywords\" = "
                           "\"red\"\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Attachment 1: notes.txt\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("0x37010102 PT_BINARY = 2 bytes 6869\n"), std::string::npos) << run.out;
}

TEST(TnefTool, AttachmentsAreWrittenInsideTheFolderWhateverTheirNames) {
    fl::test::TempDir dir;
    fs::create_directory(dir / "out");
    std::ofstream(dir / "out" / "kept.txt") << "mine";
    Message m;
    for (const char* name : {"../../escape.txt", "..", "a/b\\c.txt", "", ".hidden", "kept.txt",
                             "same.txt", "same.txt", "tab\there"}) {
        m.attachments.push_back(File(name, {'x'}));
    }
    Attachment holder;
    holder.props = {MakeProperty(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG),
                    MakeProperty(PR_DISPLAY_NAME, std::string("inner"))};
    holder.embedded = Message{{MakeProperty(PR_SUBJECT, std::string("inner"))}, {}, {}};
    m.attachments.push_back(holder);

    const ToolRun run =
        Tool(dir, {"decode", WriteWinmail(dir, m).string(), "--extract", (dir / "out").string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(FilesIn(dir / "out"),
              (std::set<std::string>{"escape.txt", "attachment-2", "c.txt", "attachment-4",
                                     "hidden", "kept.txt", "kept-1.txt", "same.txt", "same-1.txt",
                                     "tab_here", "inner.tnef"}));
    EXPECT_EQ(Slurp(dir / "out" / "kept.txt"), "mine");
    EXPECT_FALSE(fs::exists(dir / "escape.txt"));
    // The embedded message is a stream the tool reads again.
    const ToolRun inner = Tool(dir, {"decode", (dir / "out" / "inner.tnef").string()});
    ASSERT_EQ(inner.exit_code, 0) << inner.err;
    EXPECT_NE(inner.out.find("= \"inner\"\n"), std::string::npos) << inner.out;
}

TEST(TnefTool, DecodedMessagesAreListedAndEncodedBackFromTheStore) {
    fl::test::TempDir dir;
    Message m;
    m.props = {MakeProperty(PR_MESSAGE_CLASS, std::string("IPM.Note")),
               MakeProperty(PR_SUBJECT, std::string("kept"))};
    m.attachments.push_back(File("data.bin", Bytes(5000, 7)));
    const std::string store = (dir / "tool.pst").string();
    const ToolRun decoded =
        Tool(dir, {"decode", WriteWinmail(dir, m).string(), "--store", store, "--quiet"});
    ASSERT_EQ(decoded.exit_code, 0) << decoded.err;
    const std::string id = decoded.out.substr(0, decoded.out.find('\n'));
    ASSERT_EQ(id.size(), 48u) << decoded.out;

    const ToolRun listed = Tool(dir, {"list", store});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(listed.out, id + "\tIPM.Note\tkept\n");

    const std::string again = (dir / "again.dat").string();
    const ToolRun encoded = Tool(dir, {"encode", store, id, again});
    ASSERT_EQ(encoded.exit_code, 0) << encoded.err;
    fs::create_directory(dir / "x");
    const ToolRun reread = Tool(dir, {"decode", again, "--extract", (dir / "x").string()});
    ASSERT_EQ(reread.exit_code, 0) << reread.err;
    EXPECT_EQ(Slurp(dir / "x" / "data.bin"), std::string(5000, 7));
    EXPECT_NE(reread.out.find("= \"kept\"\n"), std::string::npos);
}

TEST(TnefTool, FailuresAreExplainedWithTheirExitStatus) {
    fl::test::TempDir dir;
    std::ofstream(dir / "bad.dat") << "not a TNEF stream at all";
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    };
    const std::string bad = (dir / "bad.dat").string();
    const std::vector<Case> cases = {
        {{}, 2, "usage:"},
        {{"decode"}, 2, "usage:"},
        {{"frobnicate", bad}, 2, "usage:"},
        {{"decode", bad},
         1,
         "tnef-tool: " + bad +
             ": The TNEF data cannot be read: not a TNEF stream (no signature)\n"},
        {{"decode", (dir / "missing.dat").string()}, 1, "cannot open"},
        {{"list", (dir / "missing.pst").string()},
         1,
         "tnef-tool: " + (dir / "missing.pst").string()},
        {{"encode", bad, "zz", (dir / "o.dat").string()}, 1, "tnef-tool: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0]);
        const ToolRun run = Tool(dir, c.args);
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

TEST(TnefTool, DamagedFilesAreReadAsFarAsTheyCanBeTrustedUnlessStrict) {
    fl::test::TempDir dir;
    Message m;
    m.props = {MakeProperty(PR_SUBJECT, std::string("Damaged"))};
    m.attachments = {File("one.txt", Bytes(300, 'a')), File("two.txt", Bytes(300, 'b'))};
    fs::path path = WriteWinmail(dir, m);
    std::string bytes = Slurp(path);
    bytes.resize(bytes.size() - 200);  // into the second attachment's data
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    const ToolRun tolerant =
        Tool(dir, {"decode", path.string(), "--extract", (dir / "out").string()});
    ASSERT_EQ(tolerant.exit_code, 0) << tolerant.err;
    EXPECT_NE(tolerant.err.find(": warning: attribute 0x0006800F at offset "), std::string::npos)
        << tolerant.err;
    EXPECT_NE(tolerant.out.find("Attachment 1: one.txt\n"), std::string::npos) << tolerant.out;
    EXPECT_EQ(FilesIn(dir / "out"), std::set<std::string>{"one.txt"});
    EXPECT_EQ(Slurp(dir / "out" / "one.txt"), std::string(300, 'a'));

    const ToolRun strict = Tool(dir, {"decode", path.string(), "--strict"});
    EXPECT_EQ(strict.exit_code, 1);
    EXPECT_NE(strict.err.find("past the end of the stream"), std::string::npos) << strict.err;
}

TEST(TnefTool, SafeFileNamesStayInTheirFolder) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Temp\\x.doc", "x.doc"},
        {"..", "fallback"},
        {"...", "fallback"},
        {"", "fallback"},
        {"dir/", "fallback"},
        {"a:b", "a_b"},
        {"line\nbreak", "line_break"},
        {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},
        {std::string(300, 'n'), std::string(200, 'n')},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SafeFileName(name, "fallback"), expected);
    }
}

}  // namespace
}  // namespace tnef_tool
