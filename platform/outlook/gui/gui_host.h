#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>

#include "platform/outlook/host/script.h"

class QWidget;

namespace win {
class BeepProvider;
class ClipboardProvider;
class MessageBoxProvider;
}  // namespace win

namespace outlook::gui {

class ExplorerMainWindow;

// The GUI of the host: the explorer over a Host core, the real providers (clipboard, message
// boxes, beeps) while it lives, the message pump, and the script verbs that only windows have.
// Needs a QApplication.
class GuiHost : public ScriptGui {
public:
    explicit GuiHost(Host& host);
    ~GuiHost() override;
    GuiHost(const GuiHost&) = delete;
    GuiHost& operator=(const GuiHost&) = delete;

    Host& Core() const { return host_; }
    ExplorerMainWindow& Explorer() const { return *explorer_; }

    // Opens `profile`, loads the extensions, shows the explorer on the first store's Inbox: what a
    // user starting the client sees.
    HostStatus Start(std::string_view profile);

    // Runs the script one line per turn of the event loop, so the windows show each step; then
    // calls `done` with the first error (none at its end or at a quit).
    void RunScript(std::istream& in, std::ostream& out,
                   std::function<void(std::optional<ScriptError>)> done);

    // The visible top-level window whose title is `name` (ASCII case-insensitive), else the first
    // whose title starts with it; the explorer for an empty name.
    QWidget* FindWindow(const QString& name) const;
    // Saves a picture of the window as a PNG file (its folder made when missing).
    HostStatus Screenshot(const std::filesystem::path& file, const QString& window) const;

    // Holds the script (the event loop runs on) until every list of the window is empty, as a
    // user watching the window waits; the line fails when a minute passes first.
    HostStatus WaitForEmptyLists(const QString& window);

    std::span<const ScriptVerb> Verbs() const override;
    void LineDone() override;

private:
    void NextLine();

    Host& host_;
    std::shared_ptr<win::ClipboardProvider> previousClipboard_;
    std::shared_ptr<win::MessageBoxProvider> previousBoxes_;
    std::shared_ptr<win::BeepProvider> previousBeeps_;
    std::unique_ptr<ExplorerMainWindow> explorer_;

    struct Run;
    std::unique_ptr<Run> run_;
};

}  // namespace outlook::gui
