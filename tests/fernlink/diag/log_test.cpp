#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fernlink/diag/uDebugDataFolder.h"
#include "fernlink/diag/uDebugLog.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fernlink {
namespace {

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

const std::regex kLine(R"((\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}): (.*))");

class LogTest : public ::testing::Test {
protected:
    void TearDown() override { EndLog(); }

    std::filesystem::path DataFolder() const { return root_ / "local" / "Corvane GroupWare"; }
    std::filesystem::path Log() const { return DataFolder() / "Fernlink.log"; }
    std::filesystem::path Rotated() const { return DataFolder() / "Fernlink.old"; }

    void WriteFile(const std::filesystem::path& file, std::size_t size, char fill) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << std::string(size, fill);
    }

    fl::test::TempDir root_;
    fl::test::ScopedEnv env_{"FERNLINK_DESKTOP_ROOT", root_.path().string()};
};

TEST_F(LogTest, LinesCarryTheLocalTimeAndEndWithCrLf) {
    const std::time_t before = std::time(nullptr);
    StartLog();
    LogMessage("Synchronization complete.");
    EndLog();
    const std::time_t after = std::time(nullptr);

    const auto lines = SplitCrLf(ReadFile(Log()));
    ASSERT_EQ(lines.size(), 3u);
    const char* texts[] = {"----- Log file starting -----", "Synchronization complete.",
                           "----- Log file stopping -----"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, kLine));
        EXPECT_EQ(match[2], texts[i]);
        std::tm stamp{};
        ASSERT_NE(strptime(match[1].str().c_str(), "%Y-%m-%d %H:%M:%S", &stamp), nullptr);
        stamp.tm_isdst = -1;
        const std::time_t when = mktime(&stamp);
        EXPECT_GE(when, before);
        EXPECT_LE(when, after);
    }
}

TEST_F(LogTest, RotatesAtStartFromExactly512KiB) {
    struct Case {
        std::uintmax_t size;
        bool oldRotatedLog;
        bool rotates;
    };
    const Case cases[] = {
        {kLogRotationSize, false, true},
        {kLogRotationSize + 1000, true, true},
        {kLogRotationSize - 1, true, false},
        {0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::filesystem::remove_all(DataFolder());
        WriteFile(Log(), c.size, 'x');
        if (c.oldRotatedLog) WriteFile(Rotated(), 10, 'o');

        StartLog();
        EndLog();
        const std::string log = ReadFile(Log());
        if (c.rotates) {
            EXPECT_EQ(ReadFile(Rotated()), std::string(c.size, 'x'));
            EXPECT_EQ(SplitCrLf(log).size(), 2u);
        } else {
            EXPECT_EQ(log.substr(0, c.size), std::string(c.size, 'x'));
            EXPECT_EQ(ReadFile(Rotated()), c.oldRotatedLog ? std::string(10, 'o') : "");
        }
    }
}

// The log and its rotated copy name other users' items: the owner's alone, also when an older
// log was readable by all.
TEST_F(LogTest, LogFilesAreTheOwnersAlone) {
    WriteFile(Log(), kLogRotationSize, 'x');
    std::filesystem::permissions(Log(), std::filesystem::perms(0644));
    StartLog();
    EndLog();
    const auto others = std::filesystem::perms::group_all | std::filesystem::perms::others_all;
    for (const auto& file : {Log(), Rotated()}) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(std::filesystem::status(file).permissions() & others,
                  std::filesystem::perms::none);
    }
}

TEST_F(LogTest, MissingLogIsCreatedWithoutRotation) {
    StartLog();
    EXPECT_TRUE(std::filesystem::exists(Log()));
    EXPECT_FALSE(std::filesystem::exists(Rotated()));
}

TEST_F(LogTest, LinesOutsideStartAndEndAreDropped) {
    LogMessage("before");
    StartLog();
    EndLog();
    LogMessage("after");
    const std::string log = ReadFile(Log());
    EXPECT_EQ(log.find("before"), std::string::npos);
    EXPECT_EQ(log.find("after"), std::string::npos);
}

TEST_F(LogTest, UnavailableDataFolderMakesLoggingANoOp) {
    std::ofstream(root_ / "blocked") << "x";
    fl::test::ScopedEnv blocked("FERNLINK_DESKTOP_ROOT", (root_ / "blocked").string());
    EXPECT_TRUE(PluginDataFolder().empty());
    EXPECT_TRUE(LogFilePath().empty());
    EXPECT_NO_THROW({
        StartLog();
        LogMessage("nowhere");
        EndLog();
    });
}

TEST_F(LogTest, DataFolderFallsBackToRoamingWhenLocalIsUnavailable) {
    std::ofstream(root_ / "local") << "not a directory";
    EXPECT_EQ(PluginDataFolder(), root_ / "roaming" / "Corvane GroupWare");
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "roaming" / "Corvane GroupWare"));
    EXPECT_EQ(LogFilePath(), root_ / "roaming" / "Corvane GroupWare" / "Fernlink.log");
}

TEST_F(LogTest, LinesFromManyThreadsStayWhole) {
    StartLog();
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                LogMessage("thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                           std::string(100, 'a' + t));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EndLog();
    const auto lines = SplitCrLf(ReadFile(Log()));
    ASSERT_EQ(lines.size(), 2u + kThreads * kLines);
    const std::regex body(R"(thread (\d) line \d+ ([a-d])\2{99})");
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, kLine)) << lines[i];
        const std::string text = match[2];
        ASSERT_TRUE(std::regex_match(text, body)) << text;
    }
}

}  // namespace
}  // namespace fernlink
