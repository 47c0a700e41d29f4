// One press's undo step for the tools that change notes while the button is
// held: opened by the press's first change, which runs inside it; later
// changes join it. User-interface thread only.
#pragma once

#include "model/undo_wrappers.h"

struct PressUndo {
  bool opened = false;
  // Runs the change inside a new step the first time, directly after;
  // false when the step could not be opened (nothing changed).
  bool Run(void (*change)()) {
    if (opened) {
      change();
      return true;
    }
    opened = RunUndoableCurrentTrack(change) != 0;
    return opened;
  }
};
