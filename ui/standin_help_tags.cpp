// STAND-IN(help_tags): no tooltip exists until the help tags fill gHelpTags
// at start-up, so none is made and there is none to hide or to relay the
// mouse to.
#include "core/hook_slots.h"
#include "ui/popup_menu_hooks.h"
#include "ui/help_tags.h"

// No tip to time either.
void UpdateHelpTag(uint32_t) {}
void CreateToolTipWindow() {}

namespace {

void HideToolTipStandIn(bool) {}
HWND ToolTipWindowStandIn() { return 0; }


constexpr auto kHelpTagsSlots = [](auto&& slot) {
  slot("HideToolTip", &HelpTagHooks::HideToolTip, HideToolTipStandIn);
  slot("ToolTipWindow", &HelpTagHooks::ToolTipWindow, ToolTipWindowStandIn);
};
static_assert(ListsEverySlotOnce<HelpTagHooks>(kHelpTagsSlots));

}  // namespace

HelpTagHooks gHelpTags = RecordBySlotName<HelpTagHooks>(kHelpTagsSlots);

namespace {

const StandInListing kHelpTagsListing("gHelpTags", [](StandInReport report) {
  ReportStandInSlots("gHelpTags", gHelpTags, kHelpTagsSlots, report);
});

}  // namespace
