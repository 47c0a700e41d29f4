// STAND-IN(shell): the dialogs' defaults until the frame window, the About
// window, help tags, the floating tool windows, the shell services and the
// record setup fill gDialogShell. No tool window, About window or help tag
// exists to hide or show, the program is always in front with no activity
// pending, no address can be opened and no record input is selected.
#include "core/hook_slots.h"
#include "ui/dialog_hooks.h"

namespace {
void ShowHideFloatingWindowsStandIn(int16_t) {}
void HideAboutWindowStandIn() {}
void HideTooltipStandIn() {}
bool IsProgramInBackgroundStandIn() { return false; }
void ClearPendingActivityStandIn() {}
void OpenAddressStandIn(const char*) {}
void ResetRecordInputSelectionStandIn() {}

constexpr auto kDialogShellSlots = [](auto&& slot) {
  slot("ShowHideFloatingWindows", &DialogShellHooks::ShowHideFloatingWindows, ShowHideFloatingWindowsStandIn);
  slot("HideAboutWindow", &DialogShellHooks::HideAboutWindow, HideAboutWindowStandIn);
  slot("HideTooltip", &DialogShellHooks::HideTooltip, HideTooltipStandIn);
  slot("IsProgramInBackground", &DialogShellHooks::IsProgramInBackground, IsProgramInBackgroundStandIn);
  slot("ClearPendingActivity", &DialogShellHooks::ClearPendingActivity, ClearPendingActivityStandIn);
  slot("OpenAddress", &DialogShellHooks::OpenAddress, OpenAddressStandIn);
  slot("ResetRecordInputSelection", &DialogShellHooks::ResetRecordInputSelection, ResetRecordInputSelectionStandIn);
};
static_assert(ListsEverySlotOnce<DialogShellHooks>(kDialogShellSlots));

}  // namespace

DialogShellHooks gDialogShell = RecordBySlotName<DialogShellHooks>(kDialogShellSlots);

namespace {

const StandInListing kDialogShellListing("gDialogShell", [](StandInReport report) {
  ReportStandInSlots("gDialogShell", gDialogShell, kDialogShellSlots, report);
});

}  // namespace
