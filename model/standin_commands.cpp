// STAND-IN(commands): the edit commands' defaults until they fill gCommands
// at start-up. No window is in front, so no filter narrows a walk, and
// there is no input-quantize dialog to show: its settings stay as they are,
// and a recording keeps its notes where they were played.
#include "core/hook_slots.h"
#include "model/commands_hooks.h"

namespace {

bool AcceptEveryEvent() { return true; }
EventTest FrontWindowEventTestStandIn() { return AcceptEveryEvent; }
void RunInputQuantizeDialogStandIn() {}
void QuantizeRecordedRangeStandIn(int32_t, int32_t) {}

constexpr auto kCommandsSlots = [](auto&& slot) {
  slot("FrontWindowEventTest", &CommandHooks::FrontWindowEventTest, FrontWindowEventTestStandIn);
  slot("RunInputQuantizeDialog", &CommandHooks::RunInputQuantizeDialog, RunInputQuantizeDialogStandIn);
  slot("QuantizeRecordedRange", &CommandHooks::QuantizeRecordedRange, QuantizeRecordedRangeStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(CommandHooks, gCommands, kCommandsSlots);
