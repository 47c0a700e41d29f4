// STAND-IN(drag_drop): nothing can be dropped on a window until drag and
// drop fills gDropTargets, so no target is registered and no drag is ever
// over the program.
#include "core/hook_slots.h"
#include "ui/window_hooks.h"

namespace {

void* RegisterDropTargetStandIn(HWND) { return nullptr; }
bool IsDragOverProgramStandIn() { return false; }


constexpr auto kDropTargetsSlots = [](auto&& slot) {
  slot("RegisterDropTarget", &DropTargetHooks::RegisterDropTarget, RegisterDropTargetStandIn);
  slot("IsDragOverProgram", &DropTargetHooks::IsDragOverProgram, IsDragOverProgramStandIn);
};
static_assert(ListsEverySlotOnce<DropTargetHooks>(kDropTargetsSlots));

}  // namespace

DropTargetHooks gDropTargets = RecordBySlotName<DropTargetHooks>(kDropTargetsSlots);

namespace {

const StandInListing kDropTargetsListing("gDropTargets", [](StandInReport report) {
  ReportStandInSlots("gDropTargets", gDropTargets, kDropTargetsSlots, report);
});

}  // namespace
