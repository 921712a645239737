// Our encoder's output, saved as winmail.dat, read by two decoders written by others (the
// Debian `tnef` and `ytnef` programs): both must list the attachments by name and extract
// them byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/mapi/rtf/compressor.h"
#include "platform/mapi/tnef/writer.h"
#include "tests/platform/mapi/tnef/sample_message.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace mapi::tnef {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int exit_code = -1;
    std::string output;  // stdout and stderr together
};

// Runs a program found on PATH with the given arguments, no shell involved.
ProgramRun RunProgram(const std::vector<std::string>& args, const fs::path& output_file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    ProgramRun run;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(output_file);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Installed(const char* program) {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        if (fs::exists(fs::path(dir) / program)) return true;
    }
    return false;
}

// A mail message with the property types the store uses, a real compressed-RTF body and
// attachments of several sizes. ytnef 2.0 cannot size PT_CURRENCY and PT_APPTIME values, so
// they are left out here (the round-trip tests cover them).
Message CrossCheckMessage() {
    Message m = test::RichMessage(200000);
    std::erase_if(m.props, [](const Property& p) {
        return p.type == static_cast<std::uint16_t>(PropType::kCurrency) ||
               p.type == static_cast<std::uint16_t>(PropType::kAppTime) ||
               p.tag() == PR_MESSAGE_CLASS;
    });
    m.props.push_back(MakeProperty(PR_MESSAGE_CLASS, std::string("IPM.Note")));
    auto rtf = rtf::Compress("{\\rtf1\\ansi\\ansicpg1252 Hello {\\b world}\\par}");
    EXPECT_TRUE(rtf);
    m.props.push_back(MakeProperty(0x10090102, *rtf));
    m.attachments.insert(m.attachments.begin() + 1,
                         test::FileAttachment("Meeting notes 2003.txt", test::Pattern(4321, 5)));
    return m;
}

struct Expected {
    std::string name;
    Bytes data;
};

std::vector<Expected> ByValue(const Message& m) {
    std::vector<Expected> out;
    for (const Attachment& a : m.attachments) {
        const Property* name = FindProperty(a.props, PropId(PR_ATTACH_LONG_FILENAME));
        const Property* data = FindProperty(a.props, PropId(PR_ATTACH_DATA_BIN));
        if (name && data)
            out.push_back({std::get<std::string>(name->value), std::get<Bytes>(data->value)});
    }
    return out;
}

class TnefCrossCheck : public ::testing::Test {
protected:
    void SetUp() override {
        message_ = CrossCheckMessage();
        auto bytes = Encode(message_, {.key = 0x5A5A});
        ASSERT_TRUE(bytes) << bytes.error().message;
        winmail_ = dir_ / "winmail.dat";
        std::ofstream(winmail_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()),
                   static_cast<std::streamsize>(bytes->size()));
    }

    fl::test::TempDir dir_;
    Message message_;
    fs::path winmail_;
};

TEST_F(TnefCrossCheck, TnefListsAndExtractsEveryAttachment) {
    if (!Installed("tnef")) GTEST_SKIP() << "tnef is not installed";
    const auto expected = ByValue(message_);
    ASSERT_EQ(expected.size(), 3u);

    const ProgramRun list = RunProgram({"tnef", "-t", winmail_.string()}, dir_ / "list.txt");
    ASSERT_EQ(list.exit_code, 0) << list.output;
    for (const Expected& e : expected) {
        EXPECT_NE(list.output.find(e.name + "\t|\t" + e.name + "\n"), std::string::npos)
            << e.name << " not in:\n"
            << list.output;
    }

    const fs::path out = dir_ / "tnef-out";
    fs::create_directory(out);
    const ProgramRun extract = RunProgram(
        {"tnef", "--overwrite", "-C", out.string(), winmail_.string()}, dir_ / "extract.txt");
    ASSERT_EQ(extract.exit_code, 0) << extract.output;
    EXPECT_EQ(extract.output, "");
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(fs::exists(out / e.name));
        EXPECT_EQ(ReadAll(out / e.name), e.data);
    }
}

TEST_F(TnefCrossCheck, YtnefExtractsEveryAttachment) {
    if (!Installed("ytnef")) GTEST_SKIP() << "ytnef is not installed";
    const fs::path out = dir_ / "ytnef-out";
    fs::create_directory(out);
    const ProgramRun extract =
        RunProgram({"ytnef", "-f", out.string(), winmail_.string()}, dir_ / "ytnef.txt");
    ASSERT_EQ(extract.exit_code, 0) << extract.output;
    EXPECT_EQ(extract.output.find("ERROR"), std::string::npos) << extract.output;
    EXPECT_EQ(extract.output.find("Bad file"), std::string::npos) << extract.output;
    for (const Expected& e : ByValue(message_)) {
        // ytnef writes no file for an attachment without data.
        if (e.data.empty()) continue;
        SCOPED_TRACE(e.name);
        // ytnef writes spaces in file names as underscores.
        std::string file = e.name;
        std::replace(file.begin(), file.end(), ' ', '_');
        ASSERT_TRUE(fs::exists(out / file)) << extract.output;
        EXPECT_EQ(ReadAll(out / file), e.data);
    }
}

}  // namespace
}  // namespace mapi::tnef
