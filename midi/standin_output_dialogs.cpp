// STAND-IN(output dialogs): no output carries a controller map and no
// track a vibrato node until the output dialogs build them, so there is
// nothing to rebuild.
#include "midi/output_dialogs.h"

void RebuildOutputControllerMaps() {}
void RebuildVibratoNodes() {}
