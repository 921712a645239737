#include "platform/win/gui/qt_message_boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/win/gui/window_bridge.h"

namespace win::gui {
namespace {

QMessageBox::Icon IconOf(UINT type) {
    switch (type & 0xF0) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

QString ButtonText(int answer) {
    switch (answer) {
        case IDOK:
            return QStringLiteral("OK");
        case IDCANCEL:
            return QStringLiteral("Cancel");
        case IDABORT:
            return QStringLiteral("&Abort");
        case IDRETRY:
            return QStringLiteral("&Retry");
        case IDIGNORE:
            return QStringLiteral("&Ignore");
        case IDYES:
            return QStringLiteral("&Yes");
        case IDNO:
            return QStringLiteral("&No");
        default:
            return QString::number(answer);
    }
}

QMessageBox::ButtonRole RoleOf(int answer) {
    switch (answer) {
        case IDOK:
        case IDYES:
        case IDRETRY:
            return QMessageBox::AcceptRole;
        case IDNO:
            return QMessageBox::NoRole;
        case IDCANCEL:
        case IDABORT:
            return QMessageBox::RejectRole;
        default:
            return QMessageBox::ActionRole;
    }
}

}  // namespace

int QtMessageBoxes::Show(const MessageBoxRequest& request) {
    if (PendingAnswers() > 0) return ScriptedMessageBoxes::Show(request);
    QWidget* owner = WidgetOf(request.owner);
    if (!owner) owner = QApplication::activeWindow();
    QMessageBox box(IconOf(request.type), QString::fromStdString(request.caption),
                    QString::fromStdString(request.text), QMessageBox::NoButton, owner);
    const auto answers = MessageBoxButtons(request.type);
    const int preferred = MessageBoxDefaultAnswer(request.type);
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (int answer : answers) {
        QPushButton* button = box.addButton(ButtonText(answer), RoleOf(answer));
        buttons.emplace_back(button, answer);
        if (answer == preferred) box.setDefaultButton(button);
        if (answer == IDCANCEL || (answers.size() == 1)) box.setEscapeButton(button);
    }
    box.exec();
    for (const auto& [button, answer] : buttons) {
        if (box.clickedButton() == button) return answer;
    }
    // Closed without a button (Escape with no cancel button): the cancel answer when there is one.
    for (int answer : answers) {
        if (answer == IDCANCEL) return answer;
    }
    return preferred;
}

}  // namespace win::gui
