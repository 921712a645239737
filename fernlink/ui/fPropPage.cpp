#include "fernlink/ui/fPropPage.h"

#include <QFont>
#include <mutex>

namespace fernlink {

namespace {

std::mutex& SendLock() {
    static std::mutex lock;
    return lock;
}

TSendToParent& Sender() {
    static TSendToParent send;
    return send;
}

}  // namespace

void SetSendToParent(TSendToParent send) {
    std::lock_guard guard(SendLock());
    Sender() = std::move(send);
}

TPropPage::TPropPage(QWidget* parent) : QWidget(parent) {
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("PropPage"));
    resize(301, 304);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
}

void TPropPage::SetModified(bool value) {
    Modified = value;
    if (!value || PageWindow == 0) return;
    TSendToParent send;
    {
        std::lock_guard guard(SendLock());
        send = Sender();
    }
    if (send) send(PageWindow, PSM_CHANGED, PageWindow, 0);
}

}  // namespace fernlink
