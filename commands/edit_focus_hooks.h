// What the event filters need to know of the graphic editor, which lies
// above the commands: whether its pitch filter narrows the notes, which
// value its data lane shows and whether a note lies in its selected drum
// rows; and the dialog that changes an audio or automation lane's data. The editors fill gEditFocusHooks at start-up; until then the
// defaults answer (see commands/standin_editors.cpp).
#pragma once
#include <cstdint>

#include "platform/status.h"

struct AutomationEvent;

struct EditFocusHooks {
  // The graphic editor is in front, shows a note-like lane and its pitch
  // filter (drum rows, filter mode, a narrowed pitch range) is on.
  bool (*IsNoteFilterActive)();
  // The value index of the editor's current lane (see IsLaneEvent).
  int16_t (*LaneValueIndex)();
  // gCurrentEvent is a note of a drum track whose row is selected.
  bool (*IsNoteInSelectedRows)();
  // Before an Edit or Options command: a value being typed in an event
  // list is written back, so the command sees it.
  void (*CommitEventListEdits)();
  // After the command: the event lists show the events as they are now.
  void (*RefreshEventListsAfterEdit)();
  // Clear with the Section Event Editor in front: its selected conductor
  // events, in one undo step.
  void (*ClearSelectedConductorEvents)();
  // Options > Continuous Data with an audio or automation lane in front:
  // the lane's own dialog; the item that ended it.
  int32_t (*RunContinuousAudioDataDialog)();
  // The automation lane in front (volume, pan, an effect parameter, a
  // send): the events it shows of start..end (ticks, end excluded) cut out
  // of its list; with everyParameter an EFX lane's cut takes every
  // parameter of its effect. The memory status (the list unchanged on
  // failure).
  OSErr (*CutLaneAutomationTicks)(int32_t start, int32_t end, bool everyParameter);
  // The EFX lane in front: an event of its effect's parameter at the tick
  // with the value (0..1), in place of one of that parameter there.
  OSErr (*WriteEffectLaneValue)(int32_t tick, float value);
  // The key of the automation lane in front: the kind it shows, and on an
  // EFX lane its effect and parameter; -4 for a lane without one.
  OSErr (*LaneAutomationKey)(AutomationEvent* key);
};
extern EditFocusHooks gEditFocusHooks;
