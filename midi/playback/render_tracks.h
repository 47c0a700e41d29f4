// What the MIDI side does to every track around a render to file: the
// walker callbacks run on each track (the current one) before the render
// starts and after it ends.
#pragma once

void PrepareTracksForRender(void* data);
void ResetTracksAfterRender(void* data);
