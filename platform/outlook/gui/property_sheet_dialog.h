#pragma once

#include <QDialog>
#include <QPointer>

class QDialogButtonBox;
class QTabWidget;

namespace outlook {
class HostExtensions;
class PropertySheet;
}  // namespace outlook

namespace outlook::gui {

// The window of an open property sheet of the host: the host's own first page (`general`, may be
// null), then every page extensions gave, each a real widget (the page window's widget, in which
// the extension placed its form), with OK, Cancel and Apply. The buttons press the sheet, so the
// pages hear the notifications in the order the headless host sends them; Apply is enabled once a
// page reports a change (PSM_CHANGED). The sheet window's handle is bound to the dialog, so a
// dialog an extension opens from a page is owned by it.
class PropertySheetDialog : public QDialog {
public:
    PropertySheetDialog(HostExtensions& extensions, QWidget* parent, const QString& title,
                        QWidget* general);
    ~PropertySheetDialog() override;

    // The sheet this dialog shows; null once it has closed.
    PropertySheet* Sheet() const;
    QTabWidget* Tabs() const { return tabs_; }
    QDialogButtonBox* Buttons() const { return buttons_; }
    // Follows the sheet: Apply's state, and closes the dialog when the sheet closed (a script's
    // press-sheet).
    void SyncWithSheet();

    void done(int result) override;

private:
    void Press(int button);

    HostExtensions& extensions_;
    PropertySheet* sheet_;
    QTabWidget* tabs_;
    QDialogButtonBox* buttons_;
    bool closing_ = false;
};

}  // namespace outlook::gui
