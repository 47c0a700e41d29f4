// The markers window is not built yet: its current row is kept so that
// deleting markers can move it, and there is nothing to redraw.
#include "model/markers_window.h"

int32_t gMarkersCurrentRow = 0;

void RedrawMarkersWindow() {}
