#include "platform/win/gui/qt_beep.h"

#include <QApplication>

namespace win::gui {

void QtBeep::Beep(UINT type) {
    RecordedBeeps::Beep(type);
    QApplication::beep();
}

}  // namespace win::gui
