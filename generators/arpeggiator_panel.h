// What the remote control asks of the Keyboard window's arpeggiator panel:
// the current page's method, step length and step count, the arpeggiator
// chosen and its shuffle (a page switch goes to the arpeggiators
// directly). User-interface thread only.
#pragma once
#include <cstdint>

// The current page's method (0-6), step length (index 0-12) and steps
// (1-32).
void SetPatternMethod(int32_t method);
void SetStepLengthIndex(int32_t index);
void SetPatternSteps(int32_t steps);
// The panel shows the arpeggiator (0-7).
void SelectArpeggiator(int32_t arp);
// The Options menu's "Shuffle" on the current page.
void ShuffleCurrentPage();
