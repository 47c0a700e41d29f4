// STAND-IN(commands): the range move of the edit commands is not built yet:
// a dragged selection moves no event and the song stays as it was.
#include "commands/event_moves.h"

OSErr MoveSelectedEvents(int16_t, int16_t, const PositionRecord*, const PositionRecord*, bool) {
  return kErrUnimplemented;
}
