// The plug-in update against the reference GroupWare server on 127.0.0.1, through the real
// libcclient.so: what the server offers, what the user is asked and answers, what is logged, what
// lands on disk and what is handed to the updater.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fernlink/diag/uDebugDataFolder.h"
#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uIMAPInstallerFile.h"
#include "fernlink/imap/uIMAPLibrary.h"
#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uIMAPPluginUpdate.h"
#include "fernlink/imap/uIMAPSettings.h"
#include "fernlink/imap/uIMAPUpdateCheck.h"
#include "platform/com/class_registry.h"
#include "platform/com/dispatch_members.h"
#include "platform/win/known_folders.h"
#include "platform/win/message_box.h"
#include "platform/win/process_handle.h"
#include "platform/win/registry.h"
#include "tests/fernlink/imap/session_fixture.h"
#include "tests/gwserver/gwserver_process.h"
#include "tests/support/test_paths.h"

namespace fernlink {
namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// The host's Application as far as the update needs it: it answers to Quit and says who asked.
class TQuitRecorder : public com::DispatchObject<com::IDispatch> {
public:
    explicit TQuitRecorder(Lines& events) {
        members().Method("Quit", [&events](std::span<com::Variant>, com::Variant&) {
            events.push_back("quit");
            return com::S_OK;
        });
    }
};

constexpr char kInstaller[] = "#!/bin/sh\necho installed\n";

class PluginUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.AddUser("alice", "secret");
        ASSERT_EQ(server_.Admin(
                      {"keygen", "--private", Key("private.pem"), "--public", Key("public.pem")}),
                  0);
        ASSERT_EQ(server_.Admin({"keygen", "--private", Key("other-private.pem"), "--public",
                                 Key("other-public.pem")}),
                  0);
        WriteFile(keys_ / "installer", kInstaller);
        server_.Start();
        StartLog();
        InitializeIMAP(LibraryDir());
        ASSERT_NE(IMAPLibrary(), nullptr);
        previousBoxes_ = win::SetMessageBoxProvider(boxes_);
        running_ = com::RegisterActiveObject(
            "Outlook.Application",
            com::Ptr<com::IDispatch>(com::MakeObject<TQuitRecorder>(events_)));
        TPluginUpdateEnvironment environment;
        environment.OfferDelay = std::chrono::milliseconds(0);
        environment.UpdaterDirectory = "/opt/plugin";
        environment.StartUpdater = [this](const std::vector<std::string>& argv) {
            events_.push_back("start");
            started_.push_back(argv);
            return startSucceeds_;
        };
        InstallPluginUpdate(environment);
    }

    void TearDown() override {
        RemovePluginUpdate();
        running_.Revoke();
        win::SetMessageBoxProvider(previousBoxes_);
        FinalizeIMAP();
        EndLog();
        if (HasFailure()) std::cerr << "gwserver log:\n" << server_.Log();
    }

    static fs::path LibraryDir() {
        return fl::test::BuiltLibrary(kIMAPLibraryFileName).parent_path();
    }

    std::string Key(const std::string& name) const { return (keys_ / name).string(); }

    // The server offers `installer` signed with the private key `signer`.
    void Offer(const std::string& installer, const std::string& signer = "private.pem") {
        WriteFile(keys_ / "offered", installer);
        ASSERT_EQ(server_.Admin(
                      {"sign", "--key", Key(signer), "--out", Key("offered.sig"), Key("offered")}),
                  0);
        ASSERT_EQ(server_.Admin({"set-installer", Key("offered"), Key("offered.sig")}), 0);
    }

    static void SetPublicKey(const std::optional<std::string>& pem) {
        auto key =
            win::RegKey::Create(win::HKEY_LOCAL_MACHINE, kPluginRegistryKey, win::KEY_ALL_ACCESS);
        ASSERT_TRUE(key.ok());
        if (pem) {
            ASSERT_EQ(key.value().SetString(kUpdatePublicKeyValue, *pem), win::ERROR_SUCCESS);
        } else {
            (void)key.value().DeleteValue(kUpdatePublicKeyValue);
        }
    }

    // One store synchronisation's connect: the account connection with the update check.
    void ConnectForSync() {
        TIMAPMailbox box("127.0.0.1", server_.Port(), "alice", "secret", false, "");
        ASSERT_TRUE(box.Connect(true));  // whatever the check did
    }

    // The log lines written since the test began, without their time stamps.
    static Lines LogLines() {
        Lines lines;
        std::istringstream in(ReadFile(LogFilePath()));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const auto colon = line.find(": ");
            if (colon != std::string::npos) line.erase(0, colon + 2);
            if (line.rfind("-----", 0) == 0) continue;
            lines.push_back(line);
        }
        return lines;
    }

    static Lines LogSince(std::size_t mark) {
        Lines lines = LogLines();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(mark));
        return lines;
    }

    // The boxes shown so far as "caption|text|type".
    Lines Boxes() const {
        Lines lines;
        for (const auto& shown : boxes_->Boxes()) {
            lines.push_back(shown.request.caption + "|" + shown.request.text + "|" +
                            std::to_string(shown.request.type) +
                            (shown.request.owner != nullptr ? "|owned" : ""));
        }
        return lines;
    }

    // Installer files in the temporary directory.
    static Lines InstallerFiles() {
        Lines names;
        const fs::path temp = win::GetKnownFolder(win::KnownFolder::Temp);
        for (const auto& entry : fs::directory_iterator(temp))
            names.push_back(entry.path().filename().string());
        return names;
    }

    test::DesktopRoot root_;
    fl::test::TempDir keysDir_;
    fs::path keys_ = keysDir_.path();
    gw::test::GwServerProcess server_;
    std::shared_ptr<win::ScriptedMessageBoxes> boxes_ =
        std::make_shared<win::ScriptedMessageBoxes>();
    std::shared_ptr<win::MessageBoxProvider> previousBoxes_;
    com::ActiveObjectRegistration running_;
    Lines events_;
    std::vector<std::vector<std::string>> started_;
    bool startSucceeds_ = true;
};

const std::string kOffer =
    "GroupWare Plugin Update|A newer version of the GroupWare Plugin is "
    "available.  Would you like to download and install it now?|36";
const std::string kFailed =
    "Error|The GroupWare Plugin could not be downloaded from the server.|48";
const std::string kReady =
    "GroupWare Plugin Update|The GroupWare Plugin is ready to install.  "
    "Outlook will shut down and then restart after the installation is "
    "complete.|64";
const std::string kAvailable = "A plugin update is available (server: 1.0.8, local: 1.0.7)";

TEST_F(PluginUpdateTest, AcceptedUpdateIsDownloadedVerifiedAndHandedToTheUpdater) {
    ASSERT_EQ(server_.Admin({"set-version", "1.0.8"}), 0);
    SetPublicKey(ReadFile(Key("public.pem")));
    Offer(kInstaller);
    boxes_->QueueAnswer(win::IDYES);
    boxes_->QueueAnswer(win::IDOK);

    ConnectForSync();

    EXPECT_EQ(Boxes(), (Lines{kOffer, kReady}));
    EXPECT_EQ(LogLines(), (Lines{kAvailable, "Downloading plugin...", "Running plugin installer...",
                                 "Shutting down Outlook..."}));
    // The updater first, then the host is asked to quit.
    EXPECT_EQ(events_, (Lines{"start", "quit"}));
    EXPECT_TRUE(UpdateInstalling());

    const fs::path installer = InstallerPath();
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0], (Lines{"/opt/plugin/swaplet", std::to_string(win::CurrentProcessId()),
                                  installer.string()}));
    // A fresh file of its own in the temporary directory, with exactly the signed bytes, that
    // only its owner may read and run.
    EXPECT_EQ(installer.parent_path(), win::GetKnownFolder(win::KnownFolder::Temp));
    EXPECT_TRUE(installer.filename().string().starts_with(kInstallerFilePrefix));
    EXPECT_EQ(installer.extension(), ".exe");
    EXPECT_EQ(ReadFile(installer), kInstaller);
    struct stat st {};
    ASSERT_EQ(::lstat(installer.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Every way the update ends before anything is installed: which boxes, which log lines.
TEST_F(PluginUpdateTest, OffersAndFailuresShowTheirBoxesAndLogLines) {
    struct Case {
        const char* name;
        std::string version;  // offered by the server
        std::optional<std::string> key;
        std::optional<std::string> installer;  // offered, signed with `signer`
        std::string signer;
        int answer;
        Lines boxes;
        Lines log;
    };
    const std::string publicKey = ReadFile(Key("public.pem"));
    const Case cases[] = {
        // The server keeps no empty installer: it has none to deliver.
        {"no installer on the server",
         "1.0.8",
         publicKey,
         std::nullopt,
         "",
         win::IDYES,
         {kOffer, kFailed},
         {kAvailable, "Downloading plugin...", "IMAP error: No installer available",
          "Plugin download failed: the server did not deliver an installer"}},
        {"same version", "1.0.7", publicKey, kInstaller, "private.pem", win::IDYES, {}, {}},
        {"no version",
         "",
         publicKey,
         kInstaller,
         "private.pem",
         win::IDYES,
         {},
         {"The server did not return a GroupWare version! Skipping auto-update check!"}},
        {"declined",
         "1.0.8",
         publicKey,
         kInstaller,
         "private.pem",
         win::IDNO,
         {kOffer},
         {kAvailable}},
        {"no key configured",
         "1.0.8",
         std::nullopt,
         kInstaller,
         "private.pem",
         win::IDYES,
         {},
         {kAvailable,
          "No update signing key is configured (UpdatePublicKey); the plugin update is not "
          "offered"}},
        {"a key that is not one",
         "1.0.8",
         "-----BEGIN PUBLIC KEY-----\nnonsense\n-----END PUBLIC KEY-----\n",
         kInstaller,
         "private.pem",
         win::IDYES,
         {},
         {kAvailable,
          "The update signing key (UpdatePublicKey) is not an Ed25519 public key; the plugin "
          "update is not offered"}},
        {"signed with another key",
         "1.0.8",
         publicKey,
         kInstaller,
         "other-private.pem",
         win::IDYES,
         {kOffer, kFailed},
         {kAvailable, "Downloading plugin...",
          "Plugin download failed: the installer's signature does not verify against the update "
          "signing key"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(server_.Admin({"set-version", c.version}), 0);
        SetPublicKey(c.key);
        if (c.installer) Offer(*c.installer, c.signer);
        boxes_->Clear();
        boxes_->QueueAnswer(c.answer);
        ResetUpdateFlags();
        const std::size_t logMark = LogLines().size();

        ConnectForSync();

        EXPECT_EQ(Boxes(), c.boxes);
        EXPECT_EQ(LogSince(logMark), c.log);
        EXPECT_TRUE(events_.empty());
        EXPECT_FALSE(UpdateInstalling());
        EXPECT_EQ(InstallerPath(), fs::path());
        EXPECT_EQ(InstallerFiles(), Lines{});  // nothing unverified ever lands on disk
    }
}

TEST_F(PluginUpdateTest, TheOfferComesOncePerLoad) {
    ASSERT_EQ(server_.Admin({"set-version", "1.0.8"}), 0);
    SetPublicKey(ReadFile(Key("public.pem")));
    Offer(kInstaller);
    boxes_->QueueAnswer(win::IDNO);
    ConnectForSync();
    ConnectForSync();  // the same load: not asked again
    EXPECT_EQ(Boxes(), Lines{kOffer});

    // The next load asks again; a failed download does not bring the offer back either.
    FinalizeIMAP();
    InitializeIMAP(LibraryDir());
    boxes_->Clear();
    boxes_->QueueAnswer(win::IDYES);
    WriteFile(keys_ / "offered.sig", std::string(64, 'x'));
    ASSERT_EQ(server_.Admin({"set-installer", Key("offered"), Key("offered.sig")}), 0);
    ConnectForSync();
    ConnectForSync();
    EXPECT_EQ(Boxes(), (Lines{kOffer, kFailed}));
    EXPECT_FALSE(UpdateInstalling());
}

TEST_F(PluginUpdateTest, AnUpdaterThatCannotStartKeepsTheHostRunning) {
    ASSERT_EQ(server_.Admin({"set-version", "1.0.8"}), 0);
    SetPublicKey(ReadFile(Key("public.pem")));
    Offer(kInstaller);
    startSucceeds_ = false;
    boxes_->QueueAnswer(win::IDYES);
    boxes_->QueueAnswer(win::IDOK);

    ConnectForSync();

    EXPECT_EQ(Boxes(), (Lines{kOffer, kReady, kFailed}));
    EXPECT_EQ(events_, Lines{"start"});
    EXPECT_FALSE(UpdateInstalling());
    EXPECT_EQ(InstallerPath(), fs::path());
    EXPECT_EQ(InstallerFiles(), Lines{});
    EXPECT_EQ(LogLines().back(), "The updater /opt/plugin/swaplet could not be started");
}

// The boxes and the quit are the host's business: they run through the hand-over to its
// user-interface thread, never on the connecting thread.
TEST_F(PluginUpdateTest, BoxesAndTheQuitGoThroughTheUserInterfaceThread) {
    ASSERT_EQ(server_.Admin({"set-version", "1.0.8"}), 0);
    SetPublicKey(ReadFile(Key("public.pem")));
    Offer(kInstaller);
    boxes_->QueueAnswer(win::IDYES);
    boxes_->QueueAnswer(win::IDOK);

    Lines handedOver;
    std::vector<std::function<void()>> posted;
    SetUpdateMainThread({[&](const std::function<void()>& call) {
                             const std::size_t before = boxes_->Boxes().size();
                             call();
                             handedOver.push_back("run " +
                                                  std::to_string(boxes_->Boxes().size() - before));
                         },
                         [&](std::function<void()> call) { posted.push_back(std::move(call)); }});
    std::thread syncThread([this] { ConnectForSync(); });
    syncThread.join();
    SetUpdateMainThread({});

    // Each box in its own hand-over; the quit queued, and not run until the main thread runs it.
    EXPECT_EQ(handedOver, (Lines{"run 1", "run 1"}));
    EXPECT_EQ(events_, Lines{"start"});
    ASSERT_EQ(posted.size(), 1u);
    posted[0]();
    EXPECT_EQ(events_, (Lines{"start", "quit"}));
}

TEST_F(PluginUpdateTest, WithoutARunningHostTheQuitIsLogged) {
    running_.Revoke();
    ASSERT_EQ(server_.Admin({"set-version", "1.0.8"}), 0);
    SetPublicKey(ReadFile(Key("public.pem")));
    Offer(kInstaller);
    boxes_->QueueAnswer(win::IDYES);
    ConnectForSync();
    EXPECT_TRUE(UpdateInstalling());
    EXPECT_EQ(LogLines().back(), "Exception trying to shut down Outlook");
}

}  // namespace
}  // namespace fernlink
