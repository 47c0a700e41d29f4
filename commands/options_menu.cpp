// The Options menu's dispatch: the edit focus (and with it the walk's
// filters) is chosen from the front window before every command, and the
// editors' rows are redrawn after it.
#include "commands/continuous_data_dialog.h"
#include "commands/edit_commands.h"
#include "commands/edit_focus_hooks.h"
#include "commands/options_dialogs.h"
#include "commands/pitch_bend_dialog.h"
#include "commands/quantize_dialog.h"
#include "commands/shift_events.h"
#include "commands/time_dialogs.h"
#include "commands/transpose.h"
#include "commands/transpose_dialog.h"
#include "model/editors_hooks.h"

namespace {

// The menu's items by position (the keys send their own items, declared
// with the dispatch).
enum OptionsItem : int16_t {
  kOptionsQuantize = 1,
  kOptionsDuration = 2,
  kOptionsTranspose = 3,
  kOptionsVelocity = 4,
  kOptionsChannel = 5,
  kOptionsLimit = 9,
  kOptionsShift = 6,
  kOptionsContinuousData = 7,
  kOptionsPitchBend = 8,
  kOptionsThin = 10,
  // The menu counts its separator: "Tempo..." is item 12 and "Time & Key
  // Signatures..." item 13. The editors' up and down keys send item 12
  // too, with the semitones as a non-zero argument.
  kOptionsTempoOrTranspose = kOptionsKeyTranspose,
  kOptionsSignatures = 13,
};

// The commands that need a range and open a dialog first.
void RequireRangeThen(void (*dialog)()) {
  if (RequireTimeSelection()) dialog();
}

}  // namespace

void DoOptionsMenuCommand(int16_t item, int16_t argument) {
  gEditFocusHooks.CommitEventListEdits();
  GetEditFocusKind(1);
  switch (item) {
    case kOptionsNudge: NudgeSelection(argument); break;
    case kOptionsQuantize: QuantizeFromOptionsMenu(); break;
    case kOptionsShift: RequireRangeThen([] { RunShiftEventsDialog(); }); break;
    case kOptionsTempoOrTranspose:
      if (argument != 0) {
        TransposeBySemitones(argument);
      } else {
        RunTempoDialog();
      }
      break;
    case kOptionsSignatures: RunTimeKeySignatureDialog(); break;
    case kOptionsTranspose: RunTransposeDialog(); break;
    case kOptionsDuration: RequireRangeThen(RunDurationDialog); break;
    case kOptionsVelocity: RequireRangeThen(RunVelocityDialog); break;
    case kOptionsChannel: RequireRangeThen(RunChannelDialog); break;
    case kOptionsLimit: RequireRangeThen(RunLimitDialog); break;
    case kOptionsThin: RequireRangeThen(RunThinDataDialog); break;
    case kOptionsContinuousData: RunContinuousDataDialog(); break;
    case kOptionsPitchBend: RunPitchBendDialog(); break;
    // The phrase shuffle is still to come.
    default: break;
  }
  gEditors.MarkEditorSlotsDirty();
  gEditFocusHooks.RefreshEventListsAfterEdit();
}
