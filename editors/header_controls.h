// The values in the graphic editor's header band: the current track's
// channel, program and bank, and the step-entry note value with its
// modifiers, each in its box. User-interface thread only.
#pragma once

// Draws the values into the boxes of the laid-out header band.
void DrawHeaderControls();
