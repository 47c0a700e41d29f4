// The Mixer's seven tool buttons. A button's state is read from the button
// itself when its action runs: the page button's chosen item, the check
// state of the two automation switches. User-interface thread only.
#include <cstdint>

#include "midi/ports/outputs_table_sends.h"
#include "model/current_state.h"
#include "model/menu_switches.h"
#include "model/outputs_table_records.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/window.h"
#include "ui/control_buttons.h"
#include "ui/drawing_ports.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"
#include "windows/mixer_values.h"
#include "windows/mixer_window_layout.h"
#include "windows/output_dialogs.h"

namespace {

// The buttons' control ids from the first, and their places.
constexpr int32_t kMixerToolFirstId = 7012;
enum MixerToolButton : int16_t {
  kMixerToolAllNotesOff = 0,
  kMixerToolPage = 1,
  kMixerToolAutomationPlayback = 2,
  kMixerToolAutomationRecording = 3,
  kMixerToolSnapshot = 4,
  kMixerToolAddChannel = 5,
  kMixerToolAddAuxBus = 6,
};
// The page menu: item 1 "Main", then one item per aux bus.
constexpr int32_t kMixerPageItems = 1 + kMaxAuxBusses;

HWND MixerToolButtonWindow(int16_t button) {
  if (gMixerWindow == nullptr || gMixerWindow->window == 0) return 0;
  return GetDlgItem(gMixerWindow->window, kMixerToolFirstId + button);
}

// The page item alone checked in the button's menu, and chosen.
void ShowChosenMixerPage(HWND button, HMENU menu, int32_t item) {
  for (int32_t other = 1; other <= kMixerPageItems; ++other)
    CheckMenuItem(menu, UINT(other), UINT(other == item ? MF_CHECKED : MF_UNCHECKED));
  SetChoiceControlValue(button, item);
}

// The page of the chosen item, its item alone checked in the button's menu.
void ChooseMixerPage(HWND button) {
  const int32_t item = GetChoiceControlValue(button);
  if (item < 1 || item > kMixerPageItems) return;
  if (const HMENU menu = MenuOfPopupButton(button)) ShowChosenMixerPage(button, menu, item);
  SetMixerPage(item - 1);
  DrawMixerWindow();
}

// The switch of the button's bit follows the button; recording that starts
// opens an undo step, so that what it records can be undone.
void SetMixerAutomationSwitch(HWND button, uint8_t bit) {
  uint8_t& switches = gSettingsBlock[kSettingAutomation];
  switches = uint8_t(switches & ~bit);
  if (button != 0 && GetChoiceControlValue(button) != 0) switches = uint8_t(switches | bit);
  if (bit == kAutomationRecordingOn && (switches & bit) != 0) RunUndoableKeepLocators(SetUndoKindRecord);
}

}  // namespace

void LayoutMixerPanes() {
  if (gMixerWindow == nullptr || gMixerWindow->window == 0) return;
  // The window keeps its fixed height whatever it was made or sized to (it
  // was made at its resource's height, which hid the names under the
  // scroll bar). The layout after that resize comes back here: a height the
  // screen does not allow is then left as it is.
  static bool fitting = false;
  if (!fitting) {
    fitting = true;
    FitMixerWindowHeight();
    fitting = false;
  }
  const HWND button = MixerToolButtonWindow(kMixerToolPage);
  const HMENU menu = button != 0 ? MenuOfPopupButton(button) : HMENU(0);
  if (menu != 0) {
    for (int32_t item = 1; item <= kMixerPageItems; ++item)
      EnableMenuItem(menu, UINT(item), UINT(item - 1 <= gAuxChannelCount ? MF_ENABLED : MF_GRAYED));
  }
  UpdateMixerScrollBar();
  // The sends of a bus that is gone are no page to show.
  if (gMixerPage > gAuxChannelCount) {
    if (menu != 0) ShowChosenMixerPage(button, menu, 1);
    SetMixerPage(0);
  }
  InvalidateWindowContent(gMixerWindow);
}

void HandleMixerToolbarButton(int16_t button, int16_t) {
  switch (button) {
    case kMixerToolAllNotesOff: SendAllNotesOff(); break;
    case kMixerToolPage: ChooseMixerPage(MixerToolButtonWindow(button)); break;
    case kMixerToolAutomationPlayback:
      SetMixerAutomationSwitch(MixerToolButtonWindow(button), kAutomationPlaybackOn);
      break;
    case kMixerToolAutomationRecording:
      SetMixerAutomationSwitch(MixerToolButtonWindow(button), kAutomationRecordingOn);
      break;
    case kMixerToolSnapshot: SnapshotMixerToTracks(); break;
    // Outputs and aux busses are both added in the one dialog.
    case kMixerToolAddChannel:
    case kMixerToolAddAuxBus: RunModifyOutputsDialog(kOutputsDialogPage); break;
    default: break;
  }
}
