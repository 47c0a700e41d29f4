// STAND-IN(arpeggiators): the Keyboard window's arpeggiator panel is not
// built yet: a remote command that asks it for a method, step length, step
// count, page, arpeggiator or shuffle changes nothing.
#include "generators/arpeggiator_panel.h"

void SetPatternMethod(int32_t) {}
void SetStepLengthIndex(int32_t) {}
void SetPatternSteps(int32_t) {}
bool SwitchPatternPage(int32_t, int32_t, bool) { return false; }
void SelectArpeggiator(int32_t) {}
void ShuffleCurrentPage() {}
