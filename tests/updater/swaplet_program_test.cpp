#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/win/process_handle.h"
#include "platform/win/process_start.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"
#include "tests/updater/installer_stub.h"

extern char** environ;

namespace swaplet {
namespace {

using namespace std::chrono_literals;

struct Outcome {
    int exitCode = -1;
    std::string output;
};

// Runs the real program with its real waits and captures what it prints. A run that is still going
// after `limit` (well below the 60 s host wait) fails the test.
Outcome RunProgram(const std::vector<std::string>& args, std::chrono::seconds limit = 30s) {
    const auto program = fl::test::BuiltBinary("swaplet");
    fl::test::TempDir dir;
    const std::string out = (dir / "out").string();
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (auto& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    const int rc =
        posix_spawn(&child, program.c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0) << program;
    if (rc != 0) return {};

    Outcome outcome;
    auto handle = win::ProcessHandle::Open(child);
    if (handle && handle->Wait(limit) == win::ProcessHandle::WaitResult::TimedOut) {
        ADD_FAILURE() << "swaplet still running after " << limit.count() << " s";
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.output = test::ReadFile(out);
    return outcome;
}

// pid_max itself is never handed out.
std::string UnusedPid() {
    int max = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> max;
    return std::to_string(max);
}

class SwapletProgram : public ::testing::Test {
protected:
    fl::test::TempDir dir_;
    std::filesystem::path installer_ = dir_ / "OutlookPluginInstall.exe";
};

TEST_F(SwapletProgram, WrongArgumentCountExitsWith255AndTouchesNothing) {
    test::WriteInstaller(installer_, dir_ / "ran");
    for (const auto& args :
         {std::vector<std::string>{"1", installer_.string(), "3"}, std::vector<std::string>{}}) {
        SCOPED_TRACE(args.size());
        const Outcome outcome = RunProgram(args);
        EXPECT_EQ(outcome.exitCode, 255);
        EXPECT_EQ(outcome.output, "");
    }
    EXPECT_TRUE(std::filesystem::exists(installer_));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "ran"));
}

TEST_F(SwapletProgram, HostEndingEarlyIsFollowedByTheSilentInstall) {
    const auto ended = dir_ / "host-ended";
    test::WriteInstaller(installer_, dir_ / "ran", ended);
    // A host that ends on its own after a while: longer than the updater's last 1 s wait, so an
    // updater that did not wait for the host would run the installer too early.
    auto host = win::StartDetached(
        std::vector<std::string>{"sh", "-c", "sleep 2; touch '" + ended.string() + "'"});
    ASSERT_TRUE(host.ok());

    const Outcome outcome = RunProgram({std::to_string(host.value()), installer_.string()});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(test::ReadFile(dir_ / "ran"), "/s\nafter-host\n");
    EXPECT_FALSE(std::filesystem::exists(installer_));
}

TEST_F(SwapletProgram, MissingHostStillGetsTheInstall) {
    test::WriteInstaller(installer_, dir_ / "ran");
    const Outcome outcome = RunProgram({UnusedPid(), installer_.string()});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(test::ReadFile(dir_ / "ran"), "/s\n");
    EXPECT_FALSE(std::filesystem::exists(installer_));
}

}  // namespace
}  // namespace swaplet
