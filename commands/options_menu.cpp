// The Options menu's dispatch: the edit focus (and with it the walk's
// filters) is chosen from the front window before every command, and the
// editors' rows are redrawn after it.
#include "commands/edit_commands.h"
#include "commands/options_dialogs.h"
#include "model/editors_hooks.h"

namespace {

// The menu's items by position (the keys send their own items).
enum OptionsItem : int16_t {
  kOptionsDuration = 2,
  kOptionsVelocity = 4,
  kOptionsChannel = 5,
  kOptionsLimit = 9,
  kOptionsThin = 10,
};

// The commands that need a range and open a dialog first.
void RequireRangeThen(void (*dialog)()) {
  if (RequireTimeSelection()) dialog();
}

}  // namespace

void RunOptionsCommand(int16_t item, int16_t) {
  GetEditFocusKind(1);
  switch (item) {
    case kOptionsDuration: RequireRangeThen(RunDurationDialog); break;
    case kOptionsVelocity: RequireRangeThen(RunVelocityDialog); break;
    case kOptionsChannel: RequireRangeThen(RunChannelDialog); break;
    case kOptionsLimit: RequireRangeThen(RunLimitDialog); break;
    case kOptionsThin: RequireRangeThen(RunThinDataDialog); break;
    // Quantize, Transpose, Shift, continuous data, pitch bend, the tempo
    // and signature dialogs, the nudge and the phrase shuffle are the time
    // commands' items.
    default: break;
  }
  gEditors.MarkEditorSlotsDirty();
}
