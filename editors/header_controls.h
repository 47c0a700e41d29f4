// The values in the graphic editor's header band: the current track's
// channel, program and bank, and the step-entry note value with its
// modifiers, each in its box. User-interface thread only.
#pragma once

#include <cstdint>

// Draws the values into the boxes of the laid-out header band.
void DrawHeaderControls();

// The scheme entry of the position readout's ground.
constexpr int16_t kReadoutGroundColor = 104;
// The readout's boxes are erased in their own colour, set as the
// background (with the plain pattern) while colour drawing is on.
void SetReadoutColor();
// The readout's boxes erased in their colour and framed, then the text
// colour and the transparent text mode set for what goes in them.
void DrawReadoutFrames();
