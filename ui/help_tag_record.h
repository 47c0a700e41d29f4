// What a window says about the part of it under the pointer: the part's
// area on the screen and the tag's title and text, taken from a string
// list ('STR#') whose entries 2n + 1 and 2n + 2 are part n's title and text.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct HelpTagRecord {
  int16_t stringList = 0;
  Rect area{};  // screen coordinates
  // Where the tip goes: 8 below the part, 23 centred on it, anything else
  // above it.
  int16_t placement = 0;
  Str255 title{};
  Str255 text{};
};
