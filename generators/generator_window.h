// The generator window as the frame timer reaches it.
#pragma once
#include <cstdint>

// Refreshes the generator window's controls from the current track.
void UpdateGeneratorControls();
