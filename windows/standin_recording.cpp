// STAND-IN(recording): the punch times dialog is not built yet; the punch
// switch's door opens nothing and the stored punch times stay.
#include "windows/standin_transport_calls.h"

void EditPunchTimes() {}
