// No drum row can be marked silent before the drum editor exists.
#include "editors/drum_set_audibility.h"

bool IsDrumPitchAudible(Handle, uint8_t) { return true; }
