// The generator window as the frame timer reaches it.
#pragma once
#include <cstdint>

// Refreshes the generator window's controls from the current track.
void UpdateGeneratorControls();
// Builds the chord and scale popup menus from the lists 'CHRD' 998 and
// 'SCAL' 999.
void BuildChordScaleMenu(int16_t flag);
