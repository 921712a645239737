// fernlink-sync: the synchronisation engine without Outlook's window (see --help).

#include <sys/stat.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/sync/uSyncDeletionGuard.h"
#include "fernlink/sync/uSyncHook.h"
#include "platform/win/desktop_root.h"
#include "tools/cli/standard_options.h"
#include "tools/fernlink-sync/cancel_signal.h"
#include "tools/fernlink-sync/desktop_session.h"
#include "tools/fernlink-sync/exit_codes.h"
#include "tools/fernlink-sync/kill_point.h"
#include "tools/fernlink-sync/root_lock.h"
#include "tools/fernlink-sync/sync_arguments.h"
#include "tools/fernlink-sync/sync_list.h"
#include "tools/fernlink-sync/sync_permissions.h"
#include "tools/fernlink-sync/sync_run.h"
#include "tools/fernlink-sync/sync_setup.h"
#include "tools/fernlink-sync/terminal_progress.h"

using namespace fernlink::synccli;

namespace {

// The toolkit's notes about the invisible window (its runtime folder, the offscreen platform) say
// nothing to a user of the command line; its errors still reach the terminal.
void KeepToolkitErrorsOnly(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Only critical and fatal messages pass; debug, info and warning messages from the toolkit are
    // dropped.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
    // The standard options are answered before any parsing, so their output does not depend on the
    // rest of the line. A status here means the option was handled, and the process ends with it.
    if (auto status = fl::cli::AnswerStandardOption(argc, argv, "fernlink-sync", UsageText()))
        return *status;
    // Skips the program name; the views point into argv, which lives as long as main.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const TArguments parsed = ParseArguments(args);
    // A parse error gives status 2 with a hint, before the signals, the umask or the lock are
    // touched.
    if (!parsed.ok()) {
        std::fprintf(stderr, "fernlink-sync: %s\n%s\n", parsed.Error.c_str(), kUsageHint.data());
        return kExitUsage;
    }
    if (parsed.Command == TArguments::TCommand::Help) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitOk;
    }

    // The hook is owned here and only lent to the sync library, so it must outlive every call that
    // can reach it.
    std::unique_ptr<TKillHook> killHook;
    std::optional<TKillPoint> points[2];
    const char* variables[2] = {kKillVariable, kRefuseVariable};
    // Index 0 is the kill point and index 1 the refusal, in the order TKillHook takes them. An
    // unset or empty variable is skipped; text that does not parse stops with status 2.
    for (int i = 0; i < 2; ++i) {
        const char* text = std::getenv(variables[i]);
        if (!text || !*text) continue;
        points[i] = ParseKillPoint(text);
        if (!points[i]) {
            std::fprintf(stderr, "fernlink-sync: %s must be <point>:N (append:N, deleted:N ...)\n",
                         variables[i]);
            return kExitUsage;
        }
    }
    if (points[0] || points[1]) {
        killHook = std::make_unique<TKillHook>(points[0], points[1]);
        fernlink::SetSyncHook(killHook.get());
    }
    // Installed before the lock wait and any password prompt, both of which end early once
    // CancelRequested is true.
    InstallCancelSignals();
    // Stores, sync logs and the log hold mail and a remembered password: this user's only.
    ::umask(077);

    const bool setup = parsed.Command == TArguments::TCommand::Setup;
    const bool permissions = parsed.Command == TArguments::TCommand::Permissions;
    const bool list = parsed.Command == TArguments::TCommand::List;
    std::string error;
    // Each command keeps its own root and profile. The Run fields are the fallback, which covers
    // the first form.
    std::filesystem::path root = setup         ? parsed.Setup.Root
                                 : permissions ? parsed.Permissions.Root
                                 : list        ? parsed.List.Root
                                               : parsed.Run.Root;
    const std::optional<std::string>& profile = setup         ? parsed.Setup.Profile
                                                : permissions ? parsed.Permissions.Profile
                                                : list        ? parsed.List.Profile
                                                              : parsed.Run.Profile;
    if (root.empty()) {
        // The root the plug-in's own host uses, so that both see the same stores.
        root = win::DesktopRoot();
        if (root.empty()) {
            std::fprintf(stderr,
                         "fernlink-sync: no desktop root: give --root DIR, or set "
                         "FERNLINK_DESKTOP_ROOT or HOME\n");
            return kExitUsage;
        }
    }
    std::unique_ptr<TRootLock> rootLock;
    // Only setup and the run take the root lock; list and permissions go without it. Setup creates
    // the root first, since it may be its first use. When the root is not a directory, no lock is
    // taken and the session is opened without one.
    if (setup || parsed.Command == TArguments::TCommand::Run) {
        std::error_code ignored;
        if (setup) std::filesystem::create_directories(root, ignored);
        if (std::filesystem::is_directory(root, ignored)) {
            rootLock = TRootLock::Take(
                root, setup ? parsed.Setup.WaitSeconds : parsed.Run.WaitSeconds,
                [&] {
                    std::printf("Waiting for another fernlink-sync run on %s\n", root.c_str());
                    std::fflush(stdout);
                },
                error);
            if (!rootLock) {
                std::fprintf(stderr, "fernlink-sync: %s\n", error.c_str());
                // A wait cut short by a cancel gives 130. Any other failure to get the lock gives
                // 4, including a lock held past the wait and a lock file that cannot be opened.
                return CancelRequested() ? kExitCancelled : kExitBusy;
            }
        }
    }
    // The lock above stays held until main returns, so it covers the whole command.
    auto session = TDesktopSession::Open(root, profile, setup, error);
    if (!session) {
        std::fprintf(stderr, "fernlink-sync: %s\n", error.c_str());
        return kExitErrors;
    }
    // List and setup leave here, before the IMAP start below.
    if (list) return RunList(parsed.List, *session, stdout, stderr);
    if (setup) return RunSetup(parsed.Setup, *session, stdin, stdout, stderr);

    // Reached only by permissions and the run.
    if (!session->StartIMAP(error)) {
        std::fprintf(stderr, "fernlink-sync: %s\n", error.c_str());
        return kExitErrors;
    }
    const bool passwordStdin =
        permissions ? parsed.Permissions.PasswordStdin : parsed.Run.PasswordStdin;
    const auto& passwordCommand =
        permissions ? parsed.Permissions.PasswordCommand : parsed.Run.PasswordCommand;
    // A command wins over standard input, and the terminal prompt is used when neither is given.
    // The parser has already refused both together.
    TTerminalProgress progress(passwordCommand ? TPasswordSource::Command
                               : passwordStdin ? TPasswordSource::Stdin
                                               : TPasswordSource::Terminal);
    if (passwordCommand) progress.SetPasswordCommand(*passwordCommand);
    progress.SetOutput(parsed.Run.Quiet, parsed.Run.Progress);
    if (parsed.Run.Verbose) {
        fernlink::SetLogEcho([](std::string_view text) {
            std::fprintf(stderr, "log: %.*s\n", static_cast<int>(text.size()), text.data());
        });
    }
    // Without "--force-delete" the library gets a guard, with the text to show when it stops a
    // deletion.
    if (!parsed.Run.ForceDelete)
        fernlink::SetMassDeletionGuard("run with --force-delete to let the deletion through.");
    if (permissions) return RunPermissions(parsed.Permissions, *session, progress, stdout, stderr);
    // The requests run through the sync manager, whose window needs the toolkit; it is never
    // shown, and stays off any display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(KeepToolkitErrorsOnly);
    // QApplication keeps argc by reference and must live for the whole RunSync call.
    QApplication application(argc, argv);
    const int status = RunSync(parsed.Run, *session, progress, stderr);
    // Cleared before killHook is destroyed on return, so the library never keeps a pointer to a
    // freed hook.
    fernlink::SetSyncHook(nullptr);
    return status;
}
