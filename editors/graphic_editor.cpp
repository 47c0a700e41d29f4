// No graphic editor exists in this build: nothing to redraw, and the pitch
// range stands at "none".
#include "editors/graphic_editor.h"

int16_t gNoteRangeLow = 0;
int16_t gNoteRangeHigh = 127;

void InvalidateGraphicEditor() {}
