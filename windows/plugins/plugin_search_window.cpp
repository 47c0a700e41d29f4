/*
 * Shows the progress of a plug-in search in a modeless dialog whose handle, gSearchDialog, is
 * shared by all the calls. Begin opens it, the candidate and step calls update it, and End
 * destroys it. The step call also pumps messages, which lets a Cancel click reach the dialog
 * procedure; that only raises gStopPluginSearch, and the window stays until End.
 */
#include "windows/plugins/plugin_search_window.h"

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "plugins/plugin_references.h"
#include "ui/progress_window.h"
#include "ui/toolkit/modal_loops.h"
#include "ui/window_creation.h"
#include "ui/window_hooks.h"

namespace {

constexpr int16_t kSearchDialog = 1580;
constexpr int32_t kSearchBarItem = 3, kSearchNameItem = 4;

HWND gSearchDialog = 0;

// Cancel stops the search between two candidates; everything else is the
// floating windows' handling.
intptr_t SearchDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    gStopPluginSearch = true;
    return 1;
  }
  return gWindowProcedures.FloatingWindowProc(dialog, message, wParam, lParam);
}

}  // namespace

void BeginPluginSearchWindow(int32_t candidates) {
  // Cleared first, so that after a failed template load the later calls find 0 and skip the
  // window.
  gSearchDialog = 0;
  DialogRecord dialogTemplate;
  if (!LoadProgressTemplate(kSearchDialog, &dialogTemplate)) return;
  FloatingCreationData data{nullptr, nullptr, 0};
  gSearchDialog = CreateDialogIndirectParam(gAppInstance, dialogTemplate, gProgram.GetFrameWindow(),
                                            SearchDialogProc, reinterpret_cast<LPARAM>(&data));
  if (gSearchDialog == 0) return;
  // Shown without being activated, so the focus stays where it was.
  ShowWindow(gSearchDialog, SW_SHOWNA);
  // With 40 candidates, a step to 10 fills a quarter of the bar.
  SendDlgItemMessage(gSearchDialog, kSearchBarItem, PBM_SETRANGE32, 0, candidates);
}

void ShowPluginSearchCandidate(ConstStringPtr name, bool drawNow) {
  if (gSearchDialog == 0) return;
  SetDlgItemText(gSearchDialog, kSearchNameItem, StringFromPascal(name).c_str());
  if (drawNow) UpdateWindow(gSearchDialog);
}

void StepPluginSearchWindow(int32_t reached) {
  if (gSearchDialog != 0) SendDlgItemMessage(gSearchDialog, kSearchBarItem, PBM_SETPOS, WPARAM(reached), 0);
  // Pumps even when no window could be opened.
  PumpMessages(kPumpEverything);
}

void EndPluginSearchWindow() {
  if (gSearchDialog != 0) DestroyWindow(gSearchDialog);
  gSearchDialog = 0;
  if (const HWND frame = gProgram.GetFrameWindow()) InvalidateRect(frame, nullptr, true);
}
