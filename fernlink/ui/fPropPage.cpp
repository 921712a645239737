/*
 * Gives every plug-in page its frameless defaults, and reports pending changes to the hosting
 * property sheet when there is one.
 */
#include "fernlink/ui/fPropPage.h"

#include <QFont>

#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace fernlink {

TPropPage::TPropPage(QWidget* parent) : QWidget(parent) {
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("PropPage"));
    resize(301, 304);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
}

void TPropPage::SetModified(bool value) {
    Modified = value;
    // Clearing the flag sends nothing, so the sheet's Apply state is left as it was.
    if (!value || !PageWindow) return;
    (void)win::SendMessage(win::GetParent(PageWindow), win::PSM_CHANGED,
                           reinterpret_cast<win::WPARAM>(PageWindow), 0);
}

}  // namespace fernlink
