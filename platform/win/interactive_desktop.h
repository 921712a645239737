#pragma once

// Whether the process runs on a desktop a user sees, as a process in a service's window station
// does not. Modal windows that nobody could answer are left out where it is false: the headless
// host clears it, the GUI host and the tests keep the default.
namespace win {

bool IsDesktopInteractive();
void SetDesktopInteractive(bool interactive);

}  // namespace win
