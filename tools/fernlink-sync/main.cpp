// fernlink-sync: the synchronisation engine without Outlook's window (see --help).

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "fernlink/sync/uSyncHook.h"
#include "tools/fernlink-sync/cancel_signal.h"
#include "tools/fernlink-sync/desktop_session.h"
#include "tools/fernlink-sync/exit_codes.h"
#include "tools/fernlink-sync/kill_point.h"
#include "tools/fernlink-sync/sync_arguments.h"
#include "tools/fernlink-sync/sync_permissions.h"
#include "tools/fernlink-sync/sync_run.h"
#include "tools/fernlink-sync/sync_setup.h"
#include "tools/fernlink-sync/terminal_progress.h"

using namespace fernlink::synccli;

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const TArguments parsed = ParseArguments(args);
    if (!parsed.ok()) {
        std::fprintf(stderr, "fernlink-sync: %s\n%s\n", parsed.Error.c_str(), kUsageHint.data());
        return kExitUsage;
    }
    if (parsed.Command == TArguments::TCommand::Help) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitOk;
    }

    std::unique_ptr<TKillHook> killHook;
    std::optional<TKillPoint> points[2];
    const char* variables[2] = {kKillVariable, kRefuseVariable};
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
    InstallCancelSignals();

    const bool setup = parsed.Command == TArguments::TCommand::Setup;
    const bool permissions = parsed.Command == TArguments::TCommand::Permissions;
    std::string error;
    auto session =
        setup         ? TDesktopSession::Open(parsed.Setup.Root, parsed.Setup.Profile, true, error)
        : permissions ? TDesktopSession::Open(parsed.Permissions.Root, parsed.Permissions.Profile,
                                              false, error)
                      : TDesktopSession::Open(parsed.Run.Root, parsed.Run.Profile, false, error);
    if (!session) {
        std::fprintf(stderr, "fernlink-sync: %s\n", error.c_str());
        return kExitErrors;
    }
    if (setup) return RunSetup(parsed.Setup, *session, stdin, stdout, stderr);

    if (!session->StartIMAP(error)) {
        std::fprintf(stderr, "fernlink-sync: %s\n", error.c_str());
        return kExitErrors;
    }
    const bool passwordStdin =
        permissions ? parsed.Permissions.PasswordStdin : parsed.Run.PasswordStdin;
    TTerminalProgress progress(passwordStdin ? TPasswordSource::Stdin : TPasswordSource::Terminal);
    if (permissions) return RunPermissions(parsed.Permissions, *session, progress, stdout, stderr);
    // The requests run through the sync manager, whose window needs the toolkit; it is never
    // shown, and stays off any display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int status = RunSync(parsed.Run, *session, progress, stderr);
    fernlink::SetSyncHook(nullptr);
    return status;
}
