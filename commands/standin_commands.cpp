// STAND-IN(commands): the Edit menu's commands do nothing yet. A subsection event is not expanded into the events
// of its section yet: it stays as it is. Automation lanes keep their
// automation.
#include "commands/edit_commands.h"

OSErr DoEditMenuCommand(int16_t) { return noErr; }
void ExpandCommand(int16_t) {}
void ExpandSubsectionEvent(uint16_t, int32_t, int32_t) {}
void LayoutEventListColumns() {}
void RunNudgingDialog() {}
void RunDrumSetEditor() {}
void ChangeAutomationData(uint8_t, int32_t, int16_t, double, double) {}
