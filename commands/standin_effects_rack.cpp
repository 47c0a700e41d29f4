// STAND-IN(effects-rack): the effects rack's Clear is not built: its plug-ins stay.
#include "commands/edit_targets.h"

void ClearEffectsRackSelection() {}
