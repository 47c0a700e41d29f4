// No windows exist in this build: there is no front window, nothing to
// redraw, and the pitch range stands at "none".
#include "model/selection_window_services.h"

int16_t gNoteRangeLow = 0;
int16_t gNoteRangeHigh = 127;

int16_t GetFrontWindowKind() { return 0; }
void RefreshFrontWindow() {}
void RedrawTransportLocators(uint8_t) {}
void InvalidateGraphicEditor() {}
void SelectSectionRow(int32_t, bool) {}
