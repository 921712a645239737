#pragma once

#include "platform/win/message_box.h"

// Message boxes as QMessageBox dialogs: the caption, the text, the icon and the buttons of the
// request, the default button marked, modal to the owner's widget (window_bridge.h) or to the
// application. An answer queued beforehand (a script's answer-box) is taken instead of showing
// the box, so scripts keep running unattended; such boxes are recorded as the scripted provider
// records them.
namespace win::gui {

class QtMessageBoxes : public ScriptedMessageBoxes {
public:
    int Show(const MessageBoxRequest& request) override;
};

}  // namespace win::gui
