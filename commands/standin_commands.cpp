// STAND-IN(commands): the Expand menu, the nudging and drum set dialogs
// and continuous automation data are not built yet: a subsection event is
// not expanded into the events of its section, it stays as it is, and
// automation lanes keep their automation.
#include "commands/edit_commands.h"

#include <algorithm>

#include "model/editors_hooks.h"
#include "model/time_ruler.h"

void ExpandCommand(int16_t) {}
void ExpandSubsectionEvent(uint16_t, int32_t, int32_t) {}
void RunNudgingDialog() {}
void RunDrumSetEditor() {}
void ChangeAutomationData(uint8_t, int32_t, int16_t, double, double) {}

// STAND-IN(cmds-time): the nudge settings come with the Nudging dialog;
// until then a nudge is one pixel's worth of clocks at the editor's zoom
// and the arrow keys' velocity step is 1.
int32_t GetNudgeAmount(int32_t direction) {
  int32_t clocks = 1;
  if (!gEditors.ShowsAudioTime() && gEditorPixelsPerClock > 0.0) clocks = std::max(1, int32_t(1.0 / gEditorPixelsPerClock));
  return direction > 0 ? clocks : -clocks;
}
uint8_t GetNudgeVelocity() { return 1; }
