// The program's colours of three bytes, and the colour chooser the program
// runs on them with custom colours that last for the whole run.
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

struct Rgb8 {
  uint8_t red, green, blue;
};

// Runs the colour chooser owned by the window, fully open, starting at the
// colour, with the run's 16 custom colours (kept whether or not the user
// confirms). True when the user confirmed: the colour is then the one
// chosen; otherwise it stays as it was.
bool ChooseColorRgb(HWND owner, Rgb8* colour);
