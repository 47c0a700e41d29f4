// STAND-IN(event-editors): the Section Event Editor's Clear is not built: its conductor events stay.
#include "commands/edit_targets.h"

void ClearSelectedConductorEvents() {}
