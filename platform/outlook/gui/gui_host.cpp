/*
 * Runs the client's windows over a Host core and steps scripts through them without blocking the
 * event loop. The constructor installs Qt clipboard, message-box and beep providers and keeps the
 * ones they replace; the destructor restores them after the run and the explorer are gone.
 * RunScript stores a Run, and NextLine handles one line per event-loop turn through zero-delay
 * timers. A verb such as wait-lists-empty leaves a predicate in Run::until, which NextLine polls
 * every 50 ms until it holds or its deadline passes. Verb handlers reach this object through the
 * script context's gui pointer.
 */
#include "platform/outlook/gui/gui_host.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <chrono>
#include <string>

#include "platform/outlook/gui/explorer_main_window.h"
#include "platform/outlook/host/host_extensions.h"
#include "platform/win/gui/qt_beep.h"
#include "platform/win/gui/qt_clipboard.h"
#include "platform/win/gui/qt_message_boxes.h"
#include "platform/win/gui/window_bridge.h"

namespace outlook::gui {

// State of one script run, held in run_; resetting run_ ends the run. Every exit from NextLine
// moves done out first and calls it only after the reset, so done runs with no run in place and
// may start a new one.
struct GuiHost::Run {
    std::istream& in;
    std::ostream& out;
    std::function<void(std::optional<ScriptError>)> done;
    ScriptRunner runner;
    // Number of the last line read, counting from 1; a timed-out wait is reported against it.
    std::size_t line = 0;
    // A line that waits: the next line runs once this holds.
    std::function<bool()> until;
    // Message and deadline used when until has still not held by giveUp.
    std::string untilFailure;
    std::chrono::steady_clock::time_point giveUp;
};

// The replaced providers are kept here so the destructor can put them back.
GuiHost::GuiHost(Host& host) : host_(host) {
    previousClipboard_ = win::SetClipboardProvider(std::make_shared<win::gui::QtClipboard>());
    previousBoxes_ = win::SetMessageBoxProvider(std::make_shared<win::gui::QtMessageBoxes>());
    previousBeeps_ = win::SetBeepProvider(std::make_shared<win::gui::QtBeep>());
    win::gui::StartMessagePump();
    explorer_ = std::make_unique<ExplorerMainWindow>(host_);
}

// Tears down in reverse order of construction: the run (whose ScriptRunner holds this host), then
// the explorer, then the pump, and last the providers, each set back to what it was before.
GuiHost::~GuiHost() {
    run_.reset();
    explorer_.reset();
    win::gui::StopMessagePump();
    win::SetBeepProvider(previousBeeps_);
    win::SetMessageBoxProvider(previousBoxes_);
    win::SetClipboardProvider(previousClipboard_);
}

// Stops at the first failing step of profile or extensions. Failing to show a folder is not an
// error: with stores "Personal" and "Archive" it shows "Personal/Inbox", or "Personal" itself when
// that path cannot be shown.
HostStatus GuiHost::Start(std::string_view profile) {
    if (auto status = host_.OpenProfile(profile); !status.ok()) return status;
    if (auto status = host_.Extensions().Load(HostExtensions::DefaultContextOrder()); !status.ok())
        return status;
    explorer_->show();
    explorer_->Refresh();
    std::vector<StoreInfo> stores;
    if (host_.ListStores(stores).ok() && !stores.empty()) {
        const std::string inbox = stores.front().name + "/Inbox";
        if (!host_.ShowFolder(inbox).ok()) (void)host_.ShowFolder(stores.front().name);
    }
    return HostStatus::Ok();
}

void GuiHost::RunScript(std::istream& in, std::ostream& out,
                        std::function<void(std::optional<ScriptError>)> done) {
    // A run already in progress is dropped without its done being called.
    run_.reset(new Run{in, out, std::move(done), ScriptRunner(host_, out, this), 0, {}, {}, {}});
    explorer_->show();
    // The first line runs from a timer, so RunScript returns before any line runs.
    QTimer::singleShot(0, explorer_.get(), [this] { NextLine(); });
}

void GuiHost::NextLine() {
    // Timers still queued after the run ended or was dropped stop here.
    if (!run_) return;
    // A pending wait is retried every 50 ms until it holds. At the deadline the run ends with the
    // wait's message, reported against the line that set the wait.
    if (run_->until) {
        if (!run_->until()) {
            if (std::chrono::steady_clock::now() < run_->giveUp) {
                QTimer::singleShot(50, explorer_.get(), [this] { NextLine(); });
                return;
            }
            auto done = std::move(run_->done);
            const ScriptError error{run_->line, run_->untilFailure};
            run_.reset();
            if (done) done(error);
            return;
        }
        // Cleared once it holds, so the next line is read on this turn.
        run_->until = nullptr;
    }
    std::string text;
    // End of input ends the run with no error.
    if (!std::getline(run_->in, text)) {
        auto done = std::move(run_->done);
        run_.reset();
        if (done) done(std::nullopt);
        return;
    }
    // The counter is raised before Step, so the first line is number 1.
    auto error = run_->runner.Step(text, ++run_->line);
    // A requested quit ends the run just as an error does; done then receives whatever Step
    // returned, which may be no error.
    if (error || host_.QuitRequested()) {
        auto done = std::move(run_->done);
        run_.reset();
        if (done) done(error);
        return;
    }
    QTimer::singleShot(0, explorer_.get(), [this] { NextLine(); });
}

// Refreshes the explorer so it shows what the line changed, but not once a quit has been
// requested.
void GuiHost::LineDone() {
    if (host_.QuitRequested()) return;
    explorer_->Refresh();
}

// Only records the wait, so the line itself succeeds at once and NextLine polls before it reads
// the next line. The window must exist when the line runs; if it closes later, the wait counts as
// met.
HostStatus GuiHost::WaitForEmptyLists(const QString& window) {
    if (!run_) return HostStatus::Fail("only a script waits");
    if (!FindWindow(window)) return HostStatus::Fail("no window \"" + window.toStdString() + "\"");
    run_->until = [this, window] {
        QWidget* widget = FindWindow(window);
        if (!widget) return true;  // closed: nothing left to watch
        for (auto* list : widget->findChildren<QTreeWidget*>())
            if (list->topLevelItemCount() > 0) return false;
        return true;
    };
    run_->untilFailure =
        "the lists of \"" + window.toStdString() + "\" are not empty after a minute";
    run_->giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    return HostStatus::Ok();
}

// An exact title wins over an earlier prefix match, and among prefix matches the first in
// topLevelWidgets order is kept. Example: for "inbox" with visible windows "Inbox - Mail" and
// "Inbox", the second is returned.
QWidget* GuiHost::FindWindow(const QString& name) const {
    if (name.isEmpty()) return explorer_.get();
    QWidget* prefix = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible()) continue;
        const QString title = widget->windowTitle();
        if (title.compare(name, Qt::CaseInsensitive) == 0) return widget;
        if (!prefix && title.startsWith(name, Qt::CaseInsensitive)) prefix = widget;
    }
    return prefix;
}

HostStatus GuiHost::Screenshot(const std::filesystem::path& file, const QString& window) const {
    QWidget* widget = FindWindow(window);
    if (!widget) return HostStatus::Fail("no window \"" + window.toStdString() + "\"");
    QApplication::sendPostedEvents();  // pending layouts first
    const QString path = QString::fromStdString(file.string());
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) return HostStatus::Fail("cannot make " + folder.toStdString());
    if (!widget->grab().save(path, "PNG")) return HostStatus::Fail("cannot write " + file.string());
    return HostStatus::Ok();
}

namespace {

using Args = std::span<const std::string>;

// Treats the context's gui pointer as this GuiHost.
GuiHost& Gui(ScriptContext& context) {
    return *static_cast<GuiHost*>(context.gui);
}

HostStatus Screenshot(ScriptContext& c, Args a) {
    return Gui(c).Screenshot(a[0], a.size() > 1 ? QString::fromStdString(a[1]) : QString());
}

HostStatus OpenItem(ScriptContext& c, Args a) {
    return Gui(c).Explorer().OpenItem(a[0], a[1]);
}

HostStatus CloseWindow(ScriptContext& c, Args a) {
    QWidget* widget = Gui(c).FindWindow(QString::fromStdString(a[0]));
    if (!widget) return HostStatus::Fail("no window \"" + a[0] + "\"");
    widget->close();
    return HostStatus::Ok();
}

// A click on an icon of the notification area: the first one, or the first whose tooltip starts
// with `tip` (ASCII case-insensitive).
HostStatus ClickTrayIcon(ScriptContext& c, Args a) {
    const QString tip = a.empty() ? QString() : QString::fromStdString(a[0]);
    for (auto* button : Gui(c).Explorer().findChildren<QToolButton*>()) {
        // Only tool buttons whose object name starts with notificationIcon count as tray icons,
        // taken in findChildren order.
        if (!button->objectName().startsWith(QStringLiteral("notificationIcon"))) continue;
        if (!tip.isEmpty() && !button->toolTip().startsWith(tip, Qt::CaseInsensitive)) continue;
        button->click();
        return HostStatus::Ok();
    }
    return HostStatus::Fail(tip.isEmpty() ? std::string("the notification area has no icon")
                                          : "no notification icon \"" + a[0] + "\"");
}

HostStatus WaitListsEmpty(ScriptContext& c, Args a) {
    return Gui(c).WaitForEmptyLists(QString::fromStdString(a[0]));
}

// In each entry, the two numbers match the fewest and the most arguments its usage text shows.
constexpr ScriptVerb kVerbs[] = {
    {"screenshot", 1, 2, "screenshot FILE [WINDOW]", Screenshot},
    {"open-item", 2, 2, "open-item FOLDER SUBJECT", OpenItem},
    {"close-window", 1, 1, "close-window WINDOW", CloseWindow},
    {"click-tray-icon", 0, 1, "click-tray-icon [TIP]", ClickTrayIcon},
    {"wait-lists-empty", 1, 1, "wait-lists-empty WINDOW", WaitListsEmpty},
};

}  // namespace

std::span<const ScriptVerb> GuiHost::Verbs() const {
    return kVerbs;
}

}  // namespace outlook::gui
