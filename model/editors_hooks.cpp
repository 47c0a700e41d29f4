// The editors' state that the song model keeps whether or not an editor is
// open, so it lives here rather than with the record's defaults.
#include "model/editors_hooks.h"

uint8_t gLaneKind = 0;

bool IsNoteLikeLaneKind(uint8_t kind) {
  return kind == 0 || kind == 1 || kind == 9 || kind == 16 || kind == 17;
}
