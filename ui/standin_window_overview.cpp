// STAND-IN(window overview): the overview is not built yet, so no key or
// button starts it and every message is dispatched as usual.
#include "ui/window_overview.h"

bool IsOverviewTrigger(const MSG*) { return false; }
