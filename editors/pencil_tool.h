// The graphic editor's pencil: a press paints a note of the header's
// velocity and the grid's length at the snapped time and the pitch under
// the pointer, a drag paints one note per grid step, a press on a note
// deletes it, holding the button on the note just painted raises its
// velocity, command paints the current chord, and a press on the keyboard
// strip enters a note at the insertion point and advances it. Each press
// is one undoable step. User-interface thread only.
#pragma once
#include <cstdint>

// Held this many platform ticks, the painted note's velocity rises by
// max(1, (held - kVelocityHoldTicks) / kVelocityRiseDivisor) per pass.
constexpr uint32_t kVelocityHoldTicks = 60;
constexpr uint32_t kVelocityRiseDivisor = 16;

// The pencil in the current pane from the press in gEventRecord until the
// button is released; returns the quantize length (kept as it was).
int32_t PencilTool(bool velocityMode);
// Whether the current track has a note of the pitch at the time snapped
// to the editor's grid; the note becomes gCurrentEvent.
bool NoteOfPitchAtTime(int32_t time, int16_t pitch);
// A note at the snapped time; returns its last tick, 0 when none.
int32_t InsertNoteAtGrid(uint8_t pitch, int32_t time, uint8_t velocity, bool audition, int16_t swing);
