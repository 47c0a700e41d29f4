// STAND-IN(commands): the nudging and drum set dialogs and continuous
// automation data are not built yet: automation lanes keep their
// automation.
#include "commands/edit_commands.h"

void RunNudgingDialog() {}
void RunDrumSetEditor() {}
void ChangeAutomationData(uint8_t, int32_t, int16_t, double, double) {}

// STAND-IN(cmds-time): the Nudging dialog comes with its settings; until
// then the arrow keys' velocity step is 1.
uint8_t GetNudgeVelocity() { return 1; }
