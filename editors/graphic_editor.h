// The graphic editor as the selection, the edit range and the undo store
// keep it in step: its selected pitch range and its redraw. No graphic
// editor exists in this build: the pitch range stands at "none" and there is
// nothing to redraw.
#pragma once
#include <cstdint>

// The pitch range selected in the editors; high 127 and low 0 mean none.
extern int16_t gNoteRangeLow;
extern int16_t gNoteRangeHigh;

// Marks the graphic editor for redraw.
void InvalidateGraphicEditor();
