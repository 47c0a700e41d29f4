// STAND-IN(commands): the edit commands' defaults until they fill gCommands
// at start-up. No window is in front, so no filter narrows a walk, and
// there is no input-quantize dialog to show: its settings stay as they are.
#include "model/commands_hooks.h"

namespace {

bool AcceptEveryEvent() { return true; }
EventTest FrontWindowEventTestStandIn() { return AcceptEveryEvent; }
void RunInputQuantizeDialogStandIn() {}

}  // namespace

CommandHooks gCommands = {FrontWindowEventTestStandIn, RunInputQuantizeDialogStandIn};
