// STAND-IN(commands): the Expand menu, the drum set dialog
// and continuous automation data are not built yet: a subsection event is
// not expanded into the events of its section, it stays as it is, and
// automation lanes keep their automation.
#include "commands/edit_commands.h"

void ExpandCommand(int16_t) {}
void ExpandSubsectionEvent(uint16_t, int32_t, int32_t) {}
void RunDrumSetEditor() {}
void ChangeAutomationData(uint8_t, int32_t, int16_t, double, double) {}
