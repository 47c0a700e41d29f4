// STAND-IN(numeric entry): typing into the window's numbers is not built
// yet; a counter click starts no entry.
#include "windows/standin_transport_calls.h"

void BeginTransportCounterEntry(int16_t, Point, const Rect&) {}
