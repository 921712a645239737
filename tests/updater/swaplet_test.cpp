#include "updater/swaplet.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/updater/installer_stub.h"

namespace swaplet {
namespace {

using namespace std::chrono_literals;

const Waits kShort{200ms, 10ms, 10ms};

TEST(ParseProcessId, ReadsLeadingDigits) {
    struct Case {
        const char* text;
        int pid;
    };
    const Case cases[] = {
        {"4711", 4711},
        {"  42", 42},
        {"+42x", 42},
        {"-5", -5},
        {"12 34", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"99999999999999", 0},
        {"2147483647", 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseProcessId(c.text), c.pid);
    }
}

class SwapletTest : public ::testing::Test {
protected:
    // A host that does not end by itself; ended by the test.
    pid_t StartHost() {
        const pid_t host = fork();
        if (host == 0) {
            pause();
            _exit(0);
        }
        hosts_.push_back(host);
        return host;
    }

    void TearDown() override {
        for (pid_t host : hosts_) {
            kill(host, SIGKILL);
            waitpid(host, nullptr, 0);
        }
    }

    fl::test::TempDir dir_;
    std::vector<pid_t> hosts_;
};

TEST_F(SwapletTest, InstallerRunsOnlyOnceTheHostHasEnded) {
    const auto installer = dir_ / "OutlookPluginInstall.exe";
    const auto ended = dir_ / "host-ended";
    test::WriteInstaller(installer, dir_ / "ran", ended);
    // A host that leaves a mark and ends after about 100 ms, much later than the short waits for
    // a missing host and for settling: an updater that did not wait for it would be too early.
    const std::string endedPath = ended.string();
    const pid_t host = fork();
    if (host == 0) {
        usleep(100000);
        const int fd = open(endedPath.c_str(), O_CREAT | O_WRONLY, 0600);
        if (fd >= 0) close(fd);
        _exit(0);
    }
    ASSERT_GT(host, 0);
    hosts_.push_back(host);
    EXPECT_EQ(RunSwaplet({std::to_string(host), installer.string()}, {60s, 10ms, 10ms}), 0);
    EXPECT_EQ(test::ReadFile(dir_ / "ran"), "/s\nafter-host\n");
    EXPECT_FALSE(std::filesystem::exists(installer));
}

TEST_F(SwapletTest, HostStillRunningAfterTheWaitGetsTheInstallerAnyway) {
    const auto installer = dir_ / "OutlookPluginInstall.exe";
    test::WriteInstaller(installer, dir_ / "ran");
    const pid_t host = StartHost();
    EXPECT_EQ(RunSwaplet({std::to_string(host), installer.string()}, kShort), 0);
    EXPECT_EQ(test::ReadFile(dir_ / "ran"), "/s\n");
    EXPECT_FALSE(std::filesystem::exists(installer));
    EXPECT_EQ(kill(host, 0), 0) << "the host is left alone";
}

TEST_F(SwapletTest, InstallerPathReachesTheInstallerAsItIs) {
    // Blanks, quotes and shell characters in the path name the file that runs, nothing else.
    const auto installer = dir_ / "my \"new\" $(plugin) setup;.exe";
    test::WriteInstaller(installer, dir_ / "ran");
    EXPECT_EQ(RunSwaplet({"0", installer.string()}, kShort), 0);
    EXPECT_EQ(test::ReadFile(dir_ / "ran"), "/s\n");
    EXPECT_FALSE(std::filesystem::exists(installer));
}

TEST_F(SwapletTest, CommandLineOfExactly500BytesRunsAndOneMoreIsRefused) {
    // The command line is the quoted path, " /s" and a NUL: 6 bytes around the path.
    for (std::size_t length : {kCommandLineSize - 6, kCommandLineSize - 5}) {
        SCOPED_TRACE(length);
        std::filesystem::path folder = dir_ / std::string(200, 'a') / std::string(200, 'b');
        std::filesystem::create_directories(folder);
        const std::size_t nameLength = length - folder.string().size() - 1;
        ASSERT_LT(nameLength, 255u);
        const auto installer = folder / std::string(nameLength, 'i');
        ASSERT_EQ(installer.string().size(), length);
        std::filesystem::remove(dir_ / "ran");
        test::WriteInstaller(installer, dir_ / "ran");

        EXPECT_EQ(RunSwaplet({"0", installer.string()}, kShort), 0);
        const bool fits = length + 6 <= kCommandLineSize;
        EXPECT_EQ(std::filesystem::exists(dir_ / "ran"), fits);
        EXPECT_FALSE(std::filesystem::exists(installer));
    }
}

TEST_F(SwapletTest, InstallerThatCannotStartIsDeletedAnyway) {
    const auto installer = dir_ / "broken.exe";
    std::ofstream(installer) << "not a program";
    EXPECT_EQ(RunSwaplet({"0", installer.string()}, kShort), 0);
    EXPECT_FALSE(std::filesystem::exists(installer));
    EXPECT_EQ(RunSwaplet({"0", (dir_ / "never-there.exe").string()}, kShort), 0);
}

TEST_F(SwapletTest, WrongArgumentCountTouchesNothing) {
    const auto installer = dir_ / "setup.exe";
    test::WriteInstaller(installer, dir_ / "ran");
    for (const auto& args :
         {std::vector<std::string>{}, std::vector<std::string>{installer.string()},
          std::vector<std::string>{"0", installer.string(), "extra"}}) {
        SCOPED_TRACE(args.size());
        EXPECT_EQ(RunSwaplet(args, kShort), -1);
    }
    EXPECT_TRUE(std::filesystem::exists(installer));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "ran"));
}

// The installer is deleted only while its path still names the file that ran.
TEST_F(SwapletTest, DeletesExactlyTheFileItRan) {
    const auto installer = dir_ / "OutlookPluginInstall.exe";
    {
        // An installer that puts another file where it was.
        std::ofstream script(installer);
        script << "#!/bin/sh\nprintf kept > '" << (dir_ / "other").string() << "'\nmv '"
               << (dir_ / "other").string() << "' \"$0\"\n";
    }
    std::filesystem::permissions(installer, std::filesystem::perms::owner_all);
    EXPECT_EQ(RunSwaplet({"0", installer.string()}, kShort), 0);
    EXPECT_EQ(test::ReadFile(installer), "kept");

    // A link in the installer's place is neither followed nor removed with its target.
    const auto target = dir_ / "target";
    std::ofstream(target) << "precious";
    const auto link = dir_ / "link.exe";
    std::filesystem::create_symlink(target, link);
    EXPECT_EQ(RunSwaplet({"0", link.string()}, kShort), 0);
    EXPECT_EQ(test::ReadFile(target), "precious");
}

}  // namespace
}  // namespace swaplet
