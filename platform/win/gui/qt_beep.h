#pragma once

#include "platform/win/message_beep.h"

namespace win::gui {

// Beeps with the desktop's sound (QApplication::beep) and keeps them, as the recording provider
// does, so a script or a test can tell that one sounded.
class QtBeep : public RecordedBeeps {
public:
    void Beep(UINT type) override;
};

}  // namespace win::gui
