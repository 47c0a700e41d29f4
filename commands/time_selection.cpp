// Whether the commands that act on a span of time have one.
#include "commands/edit_commands.h"

#include "core/user_feedback.h"
#include "model/selection_range.h"
#include "platform/status.h"

bool RequireTimeSelection() {
  if (gSelectionEndTick > gSelectionStartTick) return true;
  ReportAppMessage(kMsgNothingSelected);
  return false;
}
