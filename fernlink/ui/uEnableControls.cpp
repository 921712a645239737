#include "fernlink/ui/uEnableControls.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>

namespace fernlink {

namespace {

bool TakesInputColour(const QWidget* control) {
    return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QTextEdit*>(control) ||
           qobject_cast<const QPlainTextEdit*>(control) ||
           qobject_cast<const QAbstractItemView*>(control) ||
           qobject_cast<const QComboBox*>(control) ||
           qobject_cast<const QAbstractSpinBox*>(control);
}

}  // namespace

void EnableControls(QWidget* control, bool enabled, const std::vector<QWidget*>& exceptions) {
    if (!control) return;
    for (QObject* child : control->children()) {
        // Windows of their own (dialogs owned by a page) are not controls of it.
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            EnableControls(widget, enabled, exceptions);
    }
    if (std::find(exceptions.begin(), exceptions.end(), control) != exceptions.end()) return;
    if (TakesInputColour(control)) {
        const QPalette standard = QApplication::palette(control);
        QPalette palette = control->palette();
        palette.setColor(QPalette::Base,
                         standard.color(enabled ? QPalette::Base : QPalette::Button));
        control->setPalette(palette);
    }
    control->setEnabled(enabled);
}

}  // namespace fernlink
