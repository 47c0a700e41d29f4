// STAND-IN(setup): the thru port and channel popup is not built yet; its
// item opens nothing and changes no setting.
#include "windows/standin_transport_calls.h"

void RunThruPopup() {}
