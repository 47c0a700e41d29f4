// STAND-IN(commands): the nudging and drum set dialogs and continuous
// automation data are not built yet: automation lanes keep their
// automation.
#include "commands/edit_commands.h"
#include "commands/expand_menu.h"

// STAND-IN(expand-menu): splitting a drum track by drum is not built yet:
// a drum track stays whole.
void SplitDrumTrack() {}
void RunNudgingDialog() {}
void RunDrumSetEditor() {}
void ChangeAutomationData(uint8_t, int32_t, int16_t, double, double) {}

// STAND-IN(cmds-time): the Nudging dialog comes with its settings; until
// then the arrow keys' velocity step is 1.
uint8_t GetNudgeVelocity() { return 1; }
