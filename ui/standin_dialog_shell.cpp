// STAND-IN(shell): the dialogs' defaults until the frame window, the About
// window, help tags, the floating tool windows, the shell services and the
// record setup fill gDialogShell. No tool window, About window or help tag
// exists to hide or show, the program is always in front with no activity
// pending, no address can be opened and no record input is selected.
#include "ui/dialog_hooks.h"

namespace {
void ShowHideFloatingWindowsStandIn(int16_t) {}
void HideAboutWindowStandIn() {}
void HideTooltipStandIn() {}
bool IsProgramInBackgroundStandIn() { return false; }
void ClearPendingActivityStandIn() {}
void OpenAddressStandIn(const char*) {}
void ResetRecordInputSelectionStandIn() {}
}  // namespace

DialogShellHooks gDialogShell = {
    ShowHideFloatingWindowsStandIn, HideAboutWindowStandIn,   HideTooltipStandIn,
    IsProgramInBackgroundStandIn,   ClearPendingActivityStandIn, OpenAddressStandIn,
    ResetRecordInputSelectionStandIn,
};
