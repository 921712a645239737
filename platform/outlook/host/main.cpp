// outlook-host: the mail client stand-in, with windows or headless.
//   outlook-host --root DIR [--profile NAME] [--script FILE] [--version X.Y]
//   outlook-host --headless --root DIR --script FILE [--version X.Y]
#include <QApplication>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/outlook/gui/gui_host.h"
#include "platform/outlook/host/script.h"
#include "platform/win/interactive_desktop.h"
#include "tools/cli/standard_options.h"

namespace {

constexpr const char* kUsage =
    "usage: outlook-host --root DIR [--profile NAME] [--script FILE] [--version X.Y]\n"
    "       outlook-host --headless --root DIR --script FILE [--version X.Y]\n"
    "       outlook-host --version\n"
    "--version X.Y sets the mail client version the host reports; alone, --version prints the\n"
    "program's own version.\n";

int Usage() {
    std::cerr << kUsage;
    return 2;
}

// Headless, the toolkit's notes about windows nobody sees (the offscreen platform's limits, the
// runtime folder) would only mix into the script's output; its errors still go to stderr.
void QuietToolkit(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << text.toStdString() << "\n";
}

int RunHeadless(outlook::Host& host, std::istream& in, const std::string& script) {
    if (auto error = outlook::RunScript(host, in, std::cout)) {
        std::cout.flush();
        std::cerr << "outlook-host: " << script << ":" << error->line << ": " << error->message
                  << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto status = fl::cli::AnswerStandardOption(argc, argv, "outlook-host", kUsage))
        return *status;
    bool headless = false;
    std::string root;
    std::string script;
    std::string version;
    std::string profile = "Outlook";
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (arg == "--headless") {
            headless = true;
        } else if (arg == "--root") {
            if (!value(root)) return Usage();
        } else if (arg == "--script") {
            if (!value(script)) return Usage();
        } else if (arg == "--version") {
            if (!value(version)) return Usage();
        } else if (arg == "--profile") {
            if (!value(profile) || profile.empty()) return Usage();
        } else {
            return Usage();
        }
    }
    if (root.empty() || (headless && script.empty())) return Usage();

    std::ifstream in;
    if (!script.empty()) {
        // A directory opens like a file here and reads as empty: a script that did nothing.
        std::error_code ec;
        if (std::filesystem::is_directory(script, ec)) {
            std::cerr << "outlook-host: cannot read " << script << ": it is a directory\n";
            return 1;
        }
        in.open(script);
        if (!in) {
            std::cerr << "outlook-host: cannot read " << script << "\n";
            return 1;
        }
    }
    // The application object comes before the host, so that the host's windows go first.
    // Headless, it is there too, on the offscreen platform: extensions make windows of their own
    // (a sync manager with its tray icon) whether or not anyone sees them.
    if (headless) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(QuietToolkit);
        win::SetDesktopInteractive(false);  // a modal window would wait for a click forever
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    auto app = std::make_unique<QApplication>(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Outlook"));
    outlook::Host host(root);
    if (!version.empty()) {
        if (auto status = host.SetOutlookVersion(version); !status.ok()) {
            std::cerr << "outlook-host: " << status.error << "\n";
            return 1;
        }
    }
    if (headless) return RunHeadless(host, in, script);

    outlook::gui::GuiHost gui(host);
    int result = 0;
    if (script.empty()) {
        if (auto status = gui.Start(profile); !status.ok()) {
            std::cerr << "outlook-host: " << status.error << "\n";
            return 1;
        }
    } else {
        gui.RunScript(in, std::cout, [&](std::optional<outlook::ScriptError> error) {
            std::cout.flush();
            if (error) {
                std::cerr << "outlook-host: " << script << ":" << error->line << ": "
                          << error->message << "\n";
                result = 1;
                QApplication::exit(1);
            } else if (host.QuitRequested()) {
                QApplication::exit(0);
            }
        });
    }
    const int code = QApplication::exec();
    return result ? result : code;
}
