// Small routines between the program's classic-shaped code and the system:
// beeps, the system time and the debug output, and the scratch rectangle of
// drawing code (the cursor is the user interface's, core/ui_hooks.h). Only
// what the program calls so far.
#pragma once
#include <cstdint>

#include "platform/types.h"

// A 1000 Hz beep of n x 16 ms.
void PlayBeep(int16_t n);
// The system time as a file time (100 ns units since 1 January 1601, UTC).
double GetFileTimeNow();
// An internal-consistency failure: the text goes to the debug output, which
// is standard error when KESTEL_DEBUG is 1 and nowhere otherwise.
void DebugBreakWithText(ConstStringPtr text);

// The shared scratch rectangle: top, left, bottom, right in the local
// coordinates of the current drawing port. It holds one rectangle at a time.
extern Rect gScratchRect;
