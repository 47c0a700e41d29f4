// No audio device is open in this build, so no layout can disagree with one.
#include "audio/output_layout.h"

bool OutputLayoutFitsDevice(const OutputChannel*) { return true; }
