// STAND-IN(window overview): the overview is not built yet, so no key or
// button starts it and every message is dispatched as usual; its command
// shows nothing and there is never a picture of the thumbnails.
#include "ui/window_overview.h"

bool IsOverviewTrigger(const MSG*) { return false; }
void RunWindowOverview(LPARAM) {}
HDC GetOverviewPictureDC() { return 0; }
