// STAND-IN(commands): the editing commands do not exist yet: Edit and
// Options items and their dialogs do nothing, no window is an edit
// target, the selection is empty and no walker filters events, so there
// are none to install. A subsection event is not expanded into the events
// of its section yet: it stays as it is. Automation lanes keep their
// automation.
#include "commands/edit_commands.h"

OSErr DoEditMenuCommand(int16_t) { return noErr; }
void RunOptionsCommand(int16_t, int16_t) {}
void ExpandCommand(int16_t) {}
int16_t GetEditFocusKind(int16_t) { return 0; }
void ExpandSubsectionEvent(uint16_t, int32_t, int32_t) {}
void RunNudgingDialog() {}
void RunDrumSetEditor() {}
void InstallInputEventFilter() {}
void ChangeAutomationData(uint8_t, int32_t, int16_t, double, double) {}
