// STAND-IN(commands): the drum set dialog and continuous automation data
// are not built yet: automation lanes keep their automation.
#include "commands/edit_commands.h"

void RunDrumSetEditor() {}
void ChangeAutomationData(uint8_t, int32_t, int16_t, double, double) {}
