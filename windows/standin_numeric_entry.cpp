// STAND-IN(numeric entry): typing into the window's numbers is not built
// yet; there is never an entry to commit and a counter click starts none.
#include "windows/standin_transport_calls.h"

void CommitNumericEntry() {}
void BeginTransportCounterEntry(int16_t, Point, const Rect&) {}
