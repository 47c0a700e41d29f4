// STAND-IN(mixer): Clear in front of the mixer does not delete aux channels yet: they stay.
#include "commands/edit_targets.h"

void ClearSelectedAuxChannels() {}
