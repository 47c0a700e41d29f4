// What the time commands (transpose, nudge) need to know of the graphic
// editor, which lies above the commands: the drum rows of the current track
// and the clocks one pixel of the editor covers. The editors fill
// gTimeCommandsHooks at start-up; until then the defaults answer: no drum
// rows (notes move by semitones) and one clock per pixel.
#pragma once
#include <cstdint>

struct DrumRows;

struct TimeCommandsHooks {
  // The drum rows of the current track when it is shown as drums and has a
  // drum set; false otherwise.
  bool (*CurrentTrackDrumRows)(DrumRows* rows);
  // The clocks one pixel of the editor covers at its zoom (1 when it shows
  // sample frames), at least 1.
  int32_t (*ClocksPerEditorPixel)();
};
extern TimeCommandsHooks gTimeCommandsHooks;
