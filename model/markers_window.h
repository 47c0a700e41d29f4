// The markers window as the marker list operations keep it in step: its
// current row and its redraw.
#pragma once
#include <cstdint>

// Index of the marker shown as current in the markers window.
extern int32_t gMarkersCurrentRow;

// Redraws the markers window's list and its scroll bar.
void RedrawMarkersWindow();
