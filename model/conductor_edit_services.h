// Services of the edit commands and of the audio files that the conductor
// range edits call. They stand here, with the least work that keeps the song
// correct, until the edit commands and the audio regions have their own
// modules.
#pragma once
#include <cstdint>

// The current section's highest used tick becomes the tick after the last
// conductor event, or the given tick when that is later and the edit
// selection is not empty.
void UpdateSectionEndFromConductor(int32_t tick);
// Before the tempo map changes: lets audio regions and automation keep their
// place in time. Without audio regions there is nothing to move; false.
bool RelocateAudioAfterTempoChange();
