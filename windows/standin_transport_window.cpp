// STAND-IN(transport window): no Transport contents exist yet, so a press
// is taken and nothing is drawn.
#include "windows/standin_transport_window.h"

int32_t ClickTransportWindow(Point) { return 1; }
void DrawTransportWindow() {}
