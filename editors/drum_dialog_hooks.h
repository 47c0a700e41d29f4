// The drum-set dialogs and menus the drum popups and lanes open, which live
// in the window layer above: a new drum for a pitch, a set's name, the
// question whether to replace a set of the same name, and a polyrhythm
// row's context menu; and the spray tool's settings, which a double click
// on its tool button opens. The window layer fills the record at start-up;
// until then the popups' entries and presses that need one do nothing.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "model/drum_set_store.h"
#include "platform/types.h"

struct DrumDialogHooks {
  // The pitch the new drum was given (its name written to the set and to
  // its stored set), -1 when cancelled.
  int32_t (*RunNewDrumDialog)(Handle set, int32_t pitch);
  // Asks a set name into `name` (length-prefixed, the current name going
  // in); true for OK with a name that is not empty.
  bool (*AskDrumSetName)(StringPtr name);
  AskReplaceDrumSet AskReplace;
  // The context menu of a row of the current track's set in the Drum
  // Polyrhythms lane, at the mouse.
  void (*RunPolyRowMenu)(int32_t row);
  // The spray tool's settings dialog; the item that ended it.
  int32_t (*RunSprayToolDialog)();
};
extern DrumDialogHooks gDrumDialogs;
