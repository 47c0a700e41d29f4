// The shared scratch rectangle: top, left, bottom, right in the local
// coordinates of the current drawing port. It holds one rectangle at a time.
#pragma once
#include "platform/types.h"

extern Rect gScratchRect;
