// The whole update on the GUI host: the host starts with the plug-in's update and sync manager,
// the start-up synchronisation meets a server that offers a newer, signed plug-in, the user says
// Yes, the host quits, and the real updater waits for it, runs the (test) installer silently and
// deletes it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fernlink/diag/uDebugDataFolder.h"
#include "fernlink/imap/uIMAPInstallerFile.h"
#include "fernlink/imap/uIMAPSettings.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncWhen.h"
#include "platform/mapi/flags.h"
#include "platform/outlook/extensions/extension_registration.h"
#include "platform/outlook/host/host.h"
#include "platform/win/known_folders.h"
#include "platform/win/process_handle.h"
#include "platform/win/registry.h"
#include "tests/gwserver/gwserver_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Polls for `done` for at most `limit`; whether it came true. For what happens in other
// processes, which cannot tell us when they are done.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The log lines, without their time stamps.
std::vector<std::string> LogLines(const fs::path& log) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(log));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto colon = line.find(": ");
        lines.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
    }
    return lines;
}

TEST(UpdateRun, HostQuitsAndTheUpdaterRunsAndDeletesTheInstaller) {
    fl::test::TempDir dir;
    const fs::path root = dir / "desktop";
    const fs::path keys = dir / "keys";
    const fs::path ran = dir / "installer-ran";
    fs::create_directories(keys);

    // The server offers 1.0.8: an installer that notes its arguments, signed with a test key.
    gw::test::GwServerProcess server;
    server.AddUser("alice", "secret");
    ASSERT_EQ(server.Admin({"keygen", "--private", (keys / "private.pem").string(), "--public",
                            (keys / "public.pem").string()}),
              0);
    std::ofstream(keys / "installer")
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << ran.string() << "'\n";
    ASSERT_EQ(server.Admin({"sign", "--key", (keys / "private.pem").string(), "--out",
                            (keys / "installer.sig").string(), (keys / "installer").string()}),
              0);
    ASSERT_EQ(server.Admin({"set-installer", (keys / "installer").string(),
                            (keys / "installer.sig").string()}),
              0);
    ASSERT_EQ(server.Admin({"set-version", "1.0.8"}), 0);
    server.Start();

    // The user's desktop: a GroupWare store whose Contacts folder synchronises at start-up, the
    // update key, and the extension registered as the plug-in is.
    {
        outlook::Host host(root);
        ASSERT_TRUE(host.OpenProfile("Outlook").ok());
        ASSERT_TRUE(host.AddStore("Box A").ok());
        com::Ptr<mapi::IMsgStore> store;
        com::Ptr<mapi::IMAPIFolder> folder;
        ASSERT_TRUE(host.OpenFolder("Box A/Contacts", store, folder).ok());
        com::Ptr<mapi::IMAPIFolder> rootFolder;
        ASSERT_EQ(fernlink::OpenRootFolder(store.get(), mapi::MAPI_BEST_ACCESS, rootFolder),
                  com::S_OK);
        fernlink::TStoreAccount account;
        account.Mapped = true;
        account.Host = "127.0.0.1";
        account.Login = "alice";
        account.Password = "secret";
        account.RememberPassword = true;
        account.Port = server.Port();
        ASSERT_EQ(fernlink::WriteStoreAccount(rootFolder.get(), account), com::S_OK);
        ASSERT_TRUE(fernlink::SetFolderSyncFlags(folder.get(), fernlink::SYNC_ON_STARTUP_EXIT));

        auto key = win::RegKey::Create(win::HKEY_LOCAL_MACHINE, fernlink::kPluginRegistryKey,
                                       win::KEY_ALL_ACCESS);
        ASSERT_TRUE(key.ok());
        ASSERT_EQ(
            key.value().SetString(fernlink::kUpdatePublicKeyValue, ReadFile(keys / "public.pem")),
            win::ERROR_SUCCESS);
        auto extensions = win::RegKey::Create(win::HKEY_LOCAL_MACHINE, outlook::kExtensionsKey,
                                              win::KEY_ALL_ACCESS);
        ASSERT_TRUE(extensions.ok());
        const fs::path library = fl::test::BuiltLibrary("libfl_update_run_extension.so");
        ASSERT_EQ(extensions.value().SetString(
                      "Update Run", "4.0;" + library.string() + ";1;11000000000101;1100010"),
                  win::ERROR_SUCCESS);
    }

    // The user answers Yes to the offer and OK to the notice; then the host runs until it is
    // asked to quit.
    const fs::path script = dir / "script";
    std::ofstream(script) << "profile Outlook\nanswer-box yes\nanswer-box ok\nload-extensions\n";
    const fs::path program = fl::test::BuiltBinary("outlook-host");
    const fs::path output = dir / "host-output";
    std::vector<std::string> argv = {program.string(), "--root", root.string(), "--script",
                                     script.string()};
    std::vector<char*> pointers;
    for (auto& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t host = 0;
    ASSERT_EQ(posix_spawn(&host, program.c_str(), &actions, nullptr, pointers.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    auto handle = win::ProcessHandle::Open(host);
    ASSERT_TRUE(handle);
    if (handle->Wait(60s) != win::ProcessHandle::WaitResult::Ended) {
        kill(host, SIGKILL);
        ADD_FAILURE() << "the host did not quit";
    }
    int status = 0;
    waitpid(host, &status, 0);
    // The updater waits for the host to end, and a moment more, before it starts the installer.
    const bool ranEarly = fs::exists(ran);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);
    EXPECT_FALSE(ranEarly) << "the installer ran while the host was still there";

    const fs::path temp = root / "temp";
    const auto installers = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(fernlink::kInstallerFilePrefix)) names.push_back(name);
        }
        return names;
    };
    ASSERT_TRUE(WaitFor([&] { return fs::exists(ran) && installers().empty(); }, 30s))
        << "installer ran: " << fs::exists(ran) << ", left: " << installers().size() << "\n"
        << ReadFile(output);
    EXPECT_EQ(ReadFile(ran), "/s\n");  // run silently

    const std::vector<std::string> log =
        LogLines(root / "local" / "Corvane GroupWare" / "Fernlink.log");
    std::vector<std::string> update;
    for (const std::string& line : log) {
        if (line.find("plugin") != std::string::npos || line.find("Outlook") != std::string::npos)
            update.push_back(line);
    }
    EXPECT_EQ(update, (std::vector<std::string>{
                          "A plugin update is available (server: 1.0.8, local: 1.0.7)",
                          "Downloading plugin...", "Running plugin installer...",
                          "Shutting down Outlook..."}))
        << ReadFile(root / "local" / "Corvane GroupWare" / "Fernlink.log");
}

}  // namespace
