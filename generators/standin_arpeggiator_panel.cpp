// STAND-IN(arpeggiators): the Keyboard window's arpeggiator panel is not
// built yet: a remote command that asks it for a method, step length, step
// count, arpeggiator or shuffle changes nothing.
#include "generators/arpeggiator_panel.h"

void SetPatternMethod(int32_t) {}
void SetStepLengthIndex(int32_t) {}
void SetPatternSteps(int32_t) {}
void SelectArpeggiator(int32_t) {}
void ShuffleCurrentPage() {}
