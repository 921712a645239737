#pragma once

#include <initializer_list>
#include <vector>

class QWidget;

namespace fernlink {

// Enables or disables `control` and every control inside it, children first. Controls in
// `exceptions` keep their state (their children do not). Edit fields, list boxes and combo boxes
// get the window colour as background when enabled and the button-face colour when disabled.
void EnableControls(QWidget* control, bool enabled, const std::vector<QWidget*>& exceptions = {});

}  // namespace fernlink
