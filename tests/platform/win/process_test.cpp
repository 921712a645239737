#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/process_handle.h"
#include "platform/win/process_start.h"
#include "tests/support/temp_dir.h"

namespace win {
namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program that writes each of its arguments on a line of `out`.
std::filesystem::path ArgumentRecorder(const fl::test::TempDir& dir, const std::string& out) {
    const auto script = dir / "record args";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                          << (dir / out).string() << ".tmp'\nmv '" << (dir / out).string()
                          << ".tmp' '" << (dir / out).string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
}

// Waits for a detached program: it is no child of ours, so its handle tells when it has ended.
void AwaitEnd(ProcessId pid) {
    if (auto handle = ProcessHandle::Open(pid)) {
        ASSERT_EQ(handle->Wait(30s), ProcessHandle::WaitResult::Ended);
    }
}

// The highest identifier the kernel hands out is below pid_max, so pid_max itself names nothing.
ProcessId UnusedPid() {
    ProcessId max = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> max;
    return max;
}

TEST(ProcessHandle, OpensOnlyExistingProcesses) {
    EXPECT_EQ(CurrentProcessId(), getpid());
    EXPECT_TRUE(ProcessHandle::Open(CurrentProcessId()).has_value());
    for (ProcessId pid : {0, -1, UnusedPid()}) {
        SCOPED_TRACE(pid);
        EXPECT_FALSE(ProcessHandle::Open(pid).has_value());
    }
}

TEST(ProcessHandle, WaitEndsWithTheProcessOrTimesOut) {
    const pid_t child = fork();
    if (child == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(child, 0);
    auto handle = ProcessHandle::Open(child);
    ASSERT_TRUE(handle.has_value());
    EXPECT_EQ(handle->Wait(20ms), ProcessHandle::WaitResult::TimedOut);
    EXPECT_EQ(handle->Wait(0ms), ProcessHandle::WaitResult::TimedOut);
    kill(child, SIGTERM);
    // Ended before anyone reaped it.
    EXPECT_EQ(handle->Wait(INFINITE_WAIT), ProcessHandle::WaitResult::Ended);
    EXPECT_EQ(handle->Wait(0ms), ProcessHandle::WaitResult::Ended);
    waitpid(child, nullptr, 0);
}

TEST(RunAndWait, PassesArgumentsWithoutAShell) {
    fl::test::TempDir dir;
    const auto recorder = ArgumentRecorder(dir, "args");
    // Text a shell would expand or split must arrive as it is.
    const std::string line = "\"" + recorder.string() + "\" /s \"a b\" $HOME ';' `id` a\\\"b";
    auto status = RunAndWait(line);
    ASSERT_TRUE(status.ok()) << status.error().message();
    EXPECT_EQ(status.value(), 0);
    EXPECT_EQ(ReadFile(dir / "args"), "/s\na b\n$HOME\n';'\n`id`\na\"b\n");
}

TEST(RunAndWait, GivesTheExitStatus) {
    EXPECT_EQ(RunAndWait("sh -c \"exit 3\"").value(), 3);
    EXPECT_EQ(RunAndWait(std::vector<std::string>{"sh", "-c", "kill -9 $$"}).value(), 128 + 9);
}

TEST(RunAndWait, ReportsAProgramThatCannotStart) {
    fl::test::TempDir dir;
    std::ofstream(dir / "not-executable") << "#!/bin/sh\n";
    EXPECT_EQ(RunAndWait("no-such-program-anywhere x").error(),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(RunAndWait((dir / "missing").string()).error(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(RunAndWait((dir / "not-executable").string()).error(), std::errc::permission_denied);
    EXPECT_EQ(RunAndWait("").error(), std::errc::invalid_argument);
}

TEST(RunAndWait, TheChildInheritsNoOpenFiles) {
    fl::test::TempDir dir;
    const int fd = open((dir / "secret").c_str(), O_CREAT | O_WRONLY, 0600);  // no O_CLOEXEC
    ASSERT_GE(fd, 3);
    const std::string probe = "test -e /proc/self/fd/" + std::to_string(fd);
    EXPECT_EQ(RunAndWait(std::vector<std::string>{"sh", "-c", probe}).value(), 1);
    close(fd);
}

TEST(StartDetached, RunsTheProgramOutsideTheCallersFamily) {
    fl::test::TempDir dir;
    const auto recorder = ArgumentRecorder(dir, "args");
    auto pid = StartDetached("\"" + recorder.string() + "\" 4711 \"/tmp/a b/setup.exe\"");
    ASSERT_TRUE(pid.ok()) << pid.error().message();
    EXPECT_GT(pid.value(), 0);
    // Not our child: nothing to reap, and it has its own session.
    EXPECT_EQ(waitpid(pid.value(), nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    AwaitEnd(pid.value());
    EXPECT_EQ(ReadFile(dir / "args"), "4711\n/tmp/a b/setup.exe\n");
}

TEST(StartDetached, GetsNoOpenFilesAndASessionOfItsOwn) {
    fl::test::TempDir dir;
    const int fd = open((dir / "secret").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 3);
    const std::string out = (dir / "out").string();
    const std::string script =
        "{ test -e /proc/self/fd/" + std::to_string(fd) +
        " && echo inherited || echo closed; cut -d\" \" -f6 /proc/$$/stat; } > '" + out +
        ".tmp'; mv '" + out + ".tmp' '" + out + "'";
    auto pid = StartDetached(std::vector<std::string>{"sh", "-c", script});
    close(fd);
    ASSERT_TRUE(pid.ok());
    AwaitEnd(pid.value());
    std::istringstream lines(ReadFile(dir / "out"));
    std::string inherited;
    ProcessId session = 0;
    lines >> inherited >> session;
    EXPECT_EQ(inherited, "closed");
    EXPECT_NE(session, 0);
    EXPECT_NE(session, getsid(0));
}

TEST(StartDetached, ReportsAProgramThatCannotStart) {
    fl::test::TempDir dir;
    std::ofstream(dir / "not-executable") << "#!/bin/sh\n";
    EXPECT_EQ(StartDetached("no-such-program-anywhere").error(),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(StartDetached((dir / "not-executable").string()).error(),
              std::errc::permission_denied);
}

}  // namespace
}  // namespace win
