/*
 * Shows an open property sheet of the host as a Qt dialog, with the host's general page and each
 * extension page as a tab and OK, Cancel and Apply buttons below. The buttons, Escape and closing
 * the window all go through Press, which forwards the choice to the extensions' PressSheet and
 * closes the dialog only once the sheet has gone. One thread hook, shared by all open dialogs,
 * sees PSM_CHANGED and PSM_UNCHANGED and queues SyncWithSheet on each dialog, which updates Apply
 * and closes the dialog when a script closed the sheet. The closing_ flag keeps these paths from
 * closing the dialog twice.
 */
#include "platform/outlook/gui/property_sheet_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <set>

#include "platform/outlook/extensions/property_sheet.h"
#include "platform/outlook/host/host_extensions.h"
#include "platform/win/gui/window_bridge.h"
#include "platform/win/hooks.h"
#include "platform/win/messages.h"
#include "platform/win/thread_id.h"

namespace outlook::gui {
namespace {

// The open dialogs and the one hook that tells them a page changed.
std::set<PropertySheetDialog*> g_dialogs;
// Installed by the first dialog that is constructed and removed when the last one is destroyed, so
// at most one hook exists however many dialogs are open.
win::HHOOK g_hook = nullptr;

// The hook does not check which sheet the message was sent to, so every open dialog resyncs on any
// page's change.
win::LRESULT WatchSheets(int code, win::WPARAM wParam, win::LPARAM lParam) {
    if (code == win::HC_ACTION) {
        const auto* record = reinterpret_cast<const win::CWPSTRUCT*>(lParam);
        if (record->message == win::PSM_CHANGED || record->message == win::PSM_UNCHANGED) {
            for (auto* dialog : g_dialogs) {
                // The queued call can run after the dialog has been destroyed; the QPointer then
                // reads null and the call does nothing.
                QPointer<PropertySheetDialog> guard(dialog);
                // After the sheet's own procedure has taken the message.
                QMetaObject::invokeMethod(
                    dialog,
                    [guard] {
                        if (guard) guard->SyncWithSheet();
                    },
                    Qt::QueuedConnection);
            }
        }
    }
    // Always passes the message on, so the hook only watches and never alters what the sheet
    // receives.
    return win::CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

// sheet_ is taken once, here; Sheet() later compares it with the extensions' current sheet to tell
// whether it is still open.
PropertySheetDialog::PropertySheetDialog(HostExtensions& extensions, QWidget* parent,
                                         const QString& title, QWidget* general)
    : QDialog(parent), extensions_(extensions), sheet_(extensions.Sheet()) {
    setWindowTitle(title);
    setObjectName(QStringLiteral("PropertySheet"));
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_);
    if (general) tabs_->addTab(general, QStringLiteral("General"));
    if (sheet_) {
        win::HWND sheetWindow = sheet_->window();
        QWidget* made = win::gui::WidgetOf(sheetWindow);  // made for a page while it started
        for (const auto& page : sheet_->Pages()) {
            QWidget* widget = win::gui::WidgetFor(page.window);
            if (!widget) continue;
            // Keeps the tab from shrinking the page below the area its child widgets already
            // cover.
            widget->setMinimumSize(widget->childrenRect().size());
            tabs_->addTab(widget, QString::fromStdString(page.title));
        }
        // By now addTab has reparented every page into the tab widget, so deleting this widget
        // later does not take the pages with it; the check skips it when it is this dialog.
        if (made && made != this) made->deleteLater();
        // Anything that reaches the sheet window through this binding is turned into a Cancel
        // press on the dialog.
        win::gui::Bind(this, sheetWindow, [this] {
            Press(QDialogButtonBox::Cancel);
            return true;
        });
    }
    buttons_ = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::clicked, this,
            [this](QAbstractButton* button) { Press(buttons_->standardButton(button)); });
    // The dialog opens at least 420 by 440, or larger when the tabs need more room.
    resize(std::max(420, sizeHint().width()), std::max(440, sizeHint().height()));
    g_dialogs.insert(this);
    if (!g_hook)
        g_hook = win::SetWindowsHookEx(win::WH_CALLWNDPROC, WatchSheets, nullptr,
                                       win::GetCurrentThreadId());
    // Sets Apply's first state; the dialog is not visible yet, so this cannot close it.
    SyncWithSheet();
}

PropertySheetDialog::~PropertySheetDialog() {
    g_dialogs.erase(this);
    // Unhooks only when no dialog is left, because the other dialogs still depend on the shared
    // hook.
    if (g_dialogs.empty() && g_hook) {
        win::UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
    }
    // A dialog going away with its sheet still open cancels it, as closing the window would.
    if (Sheet()) (void)extensions_.PressSheet(SheetButton::Cancel);
}

PropertySheet* PropertySheetDialog::Sheet() const {
    // Returns null as soon as the extensions hold a different sheet or none, for example after a
    // script's press-sheet closed this one.
    return sheet_ && extensions_.Sheet() == sheet_ ? sheet_ : nullptr;
}

void PropertySheetDialog::SyncWithSheet() {
    PropertySheet* sheet = Sheet();
    if (auto* apply = buttons_->button(QDialogButtonBox::Apply))
        apply->setEnabled(sheet && sheet->ApplyEnabled());
    // Closes only a shown dialog that is not already closing. A result already set is kept;
    // otherwise 0 becomes Accepted, so a sheet closed by a script counts as accepted.
    if (!sheet && isVisible() && !closing_) {
        closing_ = true;
        QDialog::done(result() ? result() : QDialog::Accepted);
    }
}

void PropertySheetDialog::Press(int button) {
    // Once the sheet has gone, the buttons do nothing.
    if (!Sheet()) return;
    // Any button other than Ok and Apply, including a value that is not a button, is sent to the
    // sheet as Cancel.
    SheetButton pressed = SheetButton::Cancel;
    if (button == QDialogButtonBox::Ok) pressed = SheetButton::Ok;
    if (button == QDialogButtonBox::Apply) pressed = SheetButton::Apply;
    (void)extensions_.PressSheet(pressed);
    // Ok and Cancel normally close the sheet; Apply leaves it open, so only the resync below is
    // needed.
    if (!Sheet()) {
        // Set before done so a queued SyncWithSheet cannot close the dialog a second time with
        // another result.
        closing_ = true;
        QDialog::done(pressed == SheetButton::Ok ? QDialog::Accepted : QDialog::Rejected);
        return;
    }
    SyncWithSheet();
}

void PropertySheetDialog::done(int result) {
    // Escape and the window's close come here: the sheet hears Cancel first.
    if (!closing_ && Sheet()) {
        // Accepted becomes OK and every other result becomes Cancel. If the sheet stays open after
        // the press, the dialog stays open too.
        Press(result == QDialog::Accepted ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        return;
    }
    // Reached when Press is already closing the dialog or when the sheet is gone, so the close
    // goes straight to Qt.
    QDialog::done(result);
}

}  // namespace outlook::gui
