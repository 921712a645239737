#include "fernlink/imap/uIMAPPluginUpdate.h"

#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <thread>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uIMAPInstallerFile.h"
#include "fernlink/imap/uIMAPLibrary.h"
#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uIMAPMailboxes.h"
#include "fernlink/imap/uIMAPSettings.h"
#include "fernlink/imap/uIMAPUpdateCheck.h"
#include "fernlink/imap/uIMAPUpdateSigningKey.h"
#include "fernlink/resources/uPluginVersion.h"
#include "fernlink/resources/uResourceStrings.h"
#include "platform/com/class_registry.h"
#include "platform/com/late_bound.h"
#include "platform/win/files.h"
#include "platform/win/message_box.h"
#include "platform/win/process_handle.h"
#include "platform/win/process_start.h"

namespace fernlink {
namespace {

using Bytes = std::vector<unsigned char>;

// The installer bytes of the download in progress. Events outside a download are dropped; a later
// event of the same download starts the installer afresh.
struct TDownload {
    std::mutex Mutex;
    bool Active = false;
    Bytes Installer;
};

TDownload& Download() {
    static TDownload download;
    return download;
}

std::mutex g_pathMutex;
std::filesystem::path g_installerPath;

void SetInstallerPath(std::filesystem::path path) {
    std::lock_guard lock(g_pathMutex);
    g_installerPath = std::move(path);
}

void ReceiveInstallerData(const unsigned char* data, unsigned long length) {
    TDownload& download = Download();
    std::lock_guard lock(download.Mutex);
    if (!download.Active || data == nullptr || length == 0) return;
    download.Installer.assign(data, data + length);
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

int ShowBox(int textId, int captionId, win::UINT type) {
    int answer = 0;
    RunOnUpdateMainThread([&] {
        answer = win::MessageBox(nullptr, LoadResString(textId), LoadResString(captionId), type);
    });
    return answer;
}

void ShowDownloadFailed() {
    ShowBox(IDS_UPDATE_DOWNLOAD_FAILED, IDS_UPDATE_ERROR, win::MB_OK | win::MB_ICONWARNING);
}

// What XSWAPLET delivered: the installer bytes and the signature.
struct TDelivery {
    Bytes Installer;
    Bytes Signature;
};

// Runs XSWAPLET on the connection. Nothing when the library reports failure or delivers no
// installer; `why` then says which.
std::optional<TDelivery> FetchInstaller(TIMAPMailbox& connection, std::string& why) {
    TDownload& download = Download();
    {
        std::lock_guard lock(download.Mutex);
        download.Active = true;
        download.Installer.clear();
    }
    long delivered = 0;
    Bytes signature;
    {
        std::lock_guard lock(IMAPLock());
        const TIMAPLibrary* lib = IMAPLibrary();
        if (lib != nullptr && connection.Stream() != nullptr) {
            delivered = lib->mail_swaplet(connection.Stream());
            unsigned long length = 0;
            const unsigned char* bytes = lib->mail_swaplet_signature(connection.Stream(), &length);
            if (bytes != nullptr) signature.assign(bytes, bytes + length);
        }
    }
    TDelivery delivery;
    {
        std::lock_guard lock(download.Mutex);
        download.Active = false;
        delivery.Installer.swap(download.Installer);
    }
    if (delivered == 0) {
        why = "the server did not deliver an installer";
        return std::nullopt;
    }
    if (delivery.Installer.empty()) {
        why = "the installer is empty";
        return std::nullopt;
    }
    delivery.Signature = std::move(signature);
    return delivery;
}

// Asks the host to quit. Queued on the user-interface thread rather than waited for: the host's
// shutdown waits for the running synchronisation, which is this thread.
void AskHostToQuit() {
    LogMessage("Shutting down Outlook...");
    PostToUpdateMainThread([] {
        try {
            com::Ptr<com::IDispatch> outlook;
            const com::HRESULT created = com::CreateOleObject("Outlook.Application", &outlook);
            if (com::Failed(created) || !outlook)
                throw std::runtime_error("no Outlook.Application");
            if (!com::CallMethod(outlook.get(), "Quit").ok())
                throw std::runtime_error("Quit failed");
        } catch (...) {
            LogMessage("Exception trying to shut down Outlook");
        }
    });
}

bool StartDetached(const std::vector<std::string>& argv) {
    return win::StartDetached(argv).ok();
}

std::mutex g_environmentMutex;
TPluginUpdateEnvironment g_environment;

}  // namespace

std::filesystem::path InstallerPath() {
    std::lock_guard lock(g_pathMutex);
    return g_installerPath;
}

void CheckForPluginUpdate(TIMAPMailbox& connection, const std::string& serverVersion,
                          const TPluginUpdateEnvironment& environment) {
    if (serverVersion.empty()) {
        LogMessage("The server did not return a GroupWare version! Skipping auto-update check!");
        return;
    }
    // Any other version, an older one too, is an update: the server offers what should run.
    if (SameTextIgnoringCase(serverVersion, PluginVersion)) return;
    LogMessage("A plugin update is available (server: " + serverVersion +
               ", local: " + std::string(PluginVersion) + ")");

    // An installer is only ever run when it is signed with the configured key, so without a key
    // there is nothing that could be installed, and nothing is offered.
    const std::string pem = UpdatePublicKey();
    if (pem.empty()) {
        LogMessage(
            "No update signing key is configured (UpdatePublicKey); the plugin update is "
            "not offered");
        return;
    }
    const std::optional<TUpdateSigningKey> key = TUpdateSigningKey::FromPem(pem);
    if (!key) {
        LogMessage(
            "The update signing key (UpdatePublicKey) is not an Ed25519 public key; the "
            "plugin update is not offered");
        return;
    }

    std::this_thread::sleep_for(environment.OfferDelay);
    if (ShowBox(IDS_UPDATE_OFFER, IDS_PLUGIN_UPDATE, win::MB_YESNO | win::MB_ICONQUESTION) !=
        win::IDYES)
        return;

    LogMessage("Downloading plugin...");
    std::string why;
    std::optional<TDelivery> delivery = FetchInstaller(connection, why);
    if (delivery && !key->Verifies(delivery->Installer, delivery->Signature))
        why = "the installer's signature does not verify against the update signing key";
    std::filesystem::path installer;
    if (why.empty()) {
        installer = WriteInstallerFile(delivery->Installer);
        if (installer.empty()) why = "the installer could not be written to the temporary folder";
    }
    if (!why.empty()) {
        LogMessage("Plugin download failed: " + why);
        ShowDownloadFailed();
        return;
    }
    SetInstallerPath(installer);

    ShowBox(IDS_UPDATE_READY, IDS_PLUGIN_UPDATE, win::MB_OK | win::MB_ICONINFORMATION);

    const std::filesystem::path directory =
        environment.UpdaterDirectory.empty() ? PluginDirectory() : environment.UpdaterDirectory;
    // The arguments go to the updater as they are; no command line is parsed on the way, so the
    // path reaches it whole whatever characters it holds.
    const std::vector<std::string> argv = {(directory / kUpdaterFileName).string(),
                                           std::to_string(win::CurrentProcessId()),
                                           installer.string()};
    LogMessage("Running plugin installer...");
    const auto start = environment.StartUpdater ? environment.StartUpdater : StartDetached;
    if (directory.empty() || !start(argv)) {
        // Quitting the host now would leave it closed with nothing installed.
        LogMessage("The updater " + argv[0] + " could not be started");
        win::DeleteFile(installer);
        SetInstallerPath({});
        ShowDownloadFailed();
        return;
    }
    SetUpdateInstalling(true);
    AskHostToQuit();
}

void InstallPluginUpdate(TPluginUpdateEnvironment environment) {
    {
        std::lock_guard lock(g_environmentMutex);
        g_environment = std::move(environment);
    }
    SetInstallerDataHandler(ReceiveInstallerData);
    SetPluginUpdateCheck([](TIMAPMailbox& connection, const std::string& serverVersion) {
        TPluginUpdateEnvironment environment;
        {
            std::lock_guard lock(g_environmentMutex);
            environment = g_environment;
        }
        CheckForPluginUpdate(connection, serverVersion, environment);
    });
}

void RemovePluginUpdate() {
    SetPluginUpdateCheck({});
    SetInstallerDataHandler({});
    SetInstallerPath({});
}

}  // namespace fernlink
