#include "fernlink/imap/uIMAPUpdateCheck.h"

#include <atomic>
#include <exception>
#include <mutex>

#include "fernlink/diag/uDebugLog.h"

namespace fernlink {
namespace {

std::atomic<bool> g_updateCheckDue{true};
std::atomic<bool> g_updateInstalling{false};

std::mutex g_handlersMutex;
TPluginUpdateCheck g_updateCheck;
TInstallerDataHandler g_installerData;
TUpdateMainThread g_mainThread;

}  // namespace

bool UpdateCheckDue() {
    return g_updateCheckDue.load();
}

bool TakeUpdateCheckDue() {
    return g_updateCheckDue.exchange(false);
}

bool UpdateInstalling() {
    return g_updateInstalling.load();
}

void SetUpdateInstalling(bool installing) {
    g_updateInstalling.store(installing);
}

void ResetUpdateFlags() {
    g_updateCheckDue.store(true);
    g_updateInstalling.store(false);
}

void SetPluginUpdateCheck(TPluginUpdateCheck check) {
    std::lock_guard lock(g_handlersMutex);
    g_updateCheck = std::move(check);
}

void SetInstallerDataHandler(TInstallerDataHandler handler) {
    std::lock_guard lock(g_handlersMutex);
    g_installerData = std::move(handler);
}

void RunPluginUpdateCheck(TIMAPMailbox& connection, const std::string& serverVersion) {
    TPluginUpdateCheck check;
    {
        std::lock_guard lock(g_handlersMutex);
        check = g_updateCheck;
    }
    if (!check) return;
    try {
        check(connection, serverVersion);
    } catch (const std::exception& e) {
        LogMessage(std::string("Plug-in update check failed: ") + e.what());
    }
}

void DeliverInstallerData(const unsigned char* data, unsigned long length) {
    TInstallerDataHandler handler;
    {
        std::lock_guard lock(g_handlersMutex);
        handler = g_installerData;
    }
    if (handler) handler(data, length);
}

void SetUpdateMainThread(TUpdateMainThread handOver) {
    std::lock_guard lock(g_handlersMutex);
    g_mainThread = std::move(handOver);
}

void RunOnUpdateMainThread(const std::function<void()>& call) {
    std::function<void(const std::function<void()>&)> run;
    {
        std::lock_guard lock(g_handlersMutex);
        run = g_mainThread.Run;
    }
    if (run) {
        run(call);
    } else {
        call();
    }
}

void PostToUpdateMainThread(std::function<void()> call) {
    std::function<void(std::function<void()>)> post;
    {
        std::lock_guard lock(g_handlersMutex);
        post = g_mainThread.Post;
    }
    if (post) {
        post(std::move(call));
    } else {
        call();
    }
}

}  // namespace fernlink
