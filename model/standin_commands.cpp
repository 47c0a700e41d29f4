// STAND-IN(commands): the edit commands' defaults until they fill gCommands
// at start-up. No window is in front, so no filter narrows a walk.
#include "model/commands_hooks.h"

namespace {

bool AcceptEveryEvent() { return true; }
EventTest FrontWindowEventTestStandIn() { return AcceptEveryEvent; }

}  // namespace

CommandHooks gCommands = {FrontWindowEventTestStandIn};
