// STAND-IN(editor_rows): no button group has an action until the windows
// that own the groups (the Tracks window's zoom buttons, the Mixer's tool
// buttons, the Remote Control's buttons) fill gCustomButtons at start-up;
// a click on a custom-drawn button then only changes its look.
#include "core/hook_slots.h"
#include "ui/control_drawing_hooks.h"

namespace {

CustomButtonAction FindCustomButtonHandlerStandIn(HWND, int16_t* index) {
  if (index != nullptr) *index = 0;
  return nullptr;
}


constexpr auto kCustomButtonsSlots = [](auto&& slot) {
  slot("FindCustomButtonHandler", &CustomButtonHooks::FindCustomButtonHandler, FindCustomButtonHandlerStandIn);
};
static_assert(ListsEverySlotOnce<CustomButtonHooks>(kCustomButtonsSlots));

}  // namespace

CustomButtonHooks gCustomButtons = RecordBySlotName<CustomButtonHooks>(kCustomButtonsSlots);

namespace {

const StandInListing kCustomButtonsListing("gCustomButtons", [](StandInReport report) {
  ReportStandInSlots("gCustomButtons", gCustomButtons, kCustomButtonsSlots, report);
});

}  // namespace
