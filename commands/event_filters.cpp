// No window is in front in this build, so no filter narrows a walk.
#include "commands/event_filters.h"

namespace {
bool AcceptEveryEvent() { return true; }
}  // namespace

FrontEventTest FrontWindowEventTest() { return AcceptEveryEvent; }
