#include "fernlink/ui/uPromptForText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "fernlink/ui/uDialogUnits.h"
#include "fernlink/ui/uParentedWnd.h"

namespace fernlink {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

bool PromptForText(QWidget* owner, std::string_view caption, std::string_view prompt, bool mask,
                   std::string& text) {
    TParentedForm form(owner);
    form.setWindowTitle(ToQString(caption));
    const TDialogUnits u = DialogUnitsOf(form.font());
    auto x = [&](int units) { return MulDiv(units, u.Width, 4); };
    auto y = [&](int units) { return MulDiv(units, u.Height, 8); };
    form.setFixedSize(x(180), y(63));

    auto* label = new QLabel(ToQString(prompt), &form);  // children belong to the form
    label->setObjectName(QStringLiteral("Prompt"));
    label->move(x(8), y(8));
    label->adjustSize();

    auto* edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("Edit"));
    edit->setMaxLength(255);
    edit->setGeometry(x(8), y(19), x(164), edit->sizeHint().height());
    if (mask) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // "*"
    }
    edit->setText(ToQString(text));
    edit->selectAll();

    auto* ok = new QPushButton(QStringLiteral("Ok"), &form);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    ok->setGeometry(x(38), y(41), x(50), y(14));
    QObject::connect(ok, &QPushButton::clicked, &form, [&form] { form.CloseWith(mrOk); });

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &form);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setGeometry(x(92), y(41), x(50), y(14));
    QObject::connect(cancel, &QPushButton::clicked, &form, [&form] { form.CloseWith(mrCancel); });

    form.CenterOnScreen();
    edit->setFocus();
    if (form.ShowModal() != mrOk) return false;
    text = edit->text().toStdString();
    return true;
}

}  // namespace fernlink
