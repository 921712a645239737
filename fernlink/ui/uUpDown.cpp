#include "fernlink/ui/uUpDown.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <algorithm>

namespace fernlink {

TUpDown::TUpDown(QWidget* parent, QLineEdit* associate, int min, int max, int position)
    : QWidget(parent), associate_(associate), min_(min), max_(max), last_(position) {
    // Attached to the right edge of its buddy, as high as the buddy.
    const QRect buddy = associate_->geometry();
    setGeometry(buddy.right() + 1, buddy.top(), 16, buddy.height());
    up_ = new QToolButton(this);  // children belong to the control
    up_->setObjectName(QStringLiteral("Up"));
    up_->setArrowType(Qt::UpArrow);
    up_->setGeometry(0, 0, 16, buddy.height() / 2);
    up_->setFocusPolicy(Qt::NoFocus);
    up_->setAutoRepeat(true);
    down_ = new QToolButton(this);
    down_->setObjectName(QStringLiteral("Down"));
    down_->setArrowType(Qt::DownArrow);
    down_->setGeometry(0, buddy.height() / 2, 16, buddy.height() - buddy.height() / 2);
    down_->setFocusPolicy(Qt::NoFocus);
    down_->setAutoRepeat(true);
    connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });

    // A port never needs more than five digits.
    associate_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,5}")), associate_));
    associate_->installEventFilter(this);
    SetPosition(position);
}

int TUpDown::Position() const {
    bool ok = false;
    const int value = associate_->text().toInt(&ok);
    return ok ? std::clamp(value, min_, max_) : last_;
}

void TUpDown::SetPosition(int value) {
    last_ = std::clamp(value, min_, max_);
    associate_->setText(QString::number(last_));
}

void TUpDown::Step(int delta) {
    SetPosition(Position() + delta);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == associate_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? +1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TUpDown::changeEvent(QEvent* event) {
    // The arrows follow the control when it is enabled or disabled on its own.
    if (event->type() == QEvent::EnabledChange) {
        up_->setEnabled(isEnabled());
        down_->setEnabled(isEnabled());
    }
    QWidget::changeEvent(event);
}

}  // namespace fernlink
