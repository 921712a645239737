#pragma once

// The exports of the test extension library besides InitExtensionLibrary: its journal (one line
// per thing it saw, '\n'-separated) and a reset between tests. Tests look them up with dlsym.
extern "C" {
const char* FlTestExtensionJournal();
void FlTestExtensionReset();
}

// What the extension does, for the tests that check it:
// - every context is accepted with S_OK (journal "Install <context>");
// - the task context fetches the host's Application through IOutlookExtCallback ("Application
//   ok" when it answers IDispatch and _Application), the session context the session ("Session
//   ok");
// - the viewer context installs a WH_CALLWNDPROC hook on the callback's window and InstallCommands
//   a WH_GETMESSAGE hook; it adds one command (the base it is given);
// - OnObjectChange posts WM_COMMAND 62564 to the callback's window, as the plug-in does; DoCommand
//   of its own command asks a MB_YESNO message box and journals the answer;
// - property sheets of kinds 2 to 4 get one page (template 201, "Test Extension Page"); the page
//   reports PSM_CHANGED when it gets a WM_COMMAND (an edit of a field);
// - the WH_CALLWNDPROC hook journals WM_CLOSE, WM_DESTROY, WM_ACTIVATEAPP and WM_PARENTNOTIFY of
//   the explorer window, and removes both hooks on its WM_DESTROY.
inline constexpr unsigned kTestExtensionFolderChanged = 62564;
inline constexpr int kTestExtensionPageTemplate = 201;
