// STAND-IN(commands): continuous automation data is not built yet:
// automation lanes keep their automation.
#include "commands/edit_commands.h"

void ChangeAutomationData(uint8_t, int32_t, int16_t, double, double) {}
