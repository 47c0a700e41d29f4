// No windows exist in this build: there is no front window and nothing to
// redraw.
#include "ui/front_window.h"

uint8_t gWindowRefreshHold = 0;

int16_t GetFrontWindowKind() { return 0; }
void RefreshFrontWindow() {}
void RefreshFrontScrollBars() {}
