// The Switches menu: each item toggles one switch and the windows that
// show it follow; Playback Scrolling picks the views that follow playback;
// Float Mixer Window rebuilds the Mixer as the other sort of window.
#include <cstdint>

#include "app/menu_commands.h"
#include "commands/edit_commands.h"
#include "core/note_names.h"
#include "editors/editor_views.h"
#include "midi/midi_clock.h"
#include "midi/output_dialogs.h"
#include "midi/setup_dialogs.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/menu_switches.h"
#include "model/windows_hooks.h"
#include "platform/win/dialog.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "ui/control_buttons.h"
#include "ui/custom_controls.h"
#include "ui/window_creation.h"
#include "ui/window_layout.h"
#include "ui/transport_docking.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"

namespace {

constexpr int16_t kMixerTemplateId = 359;
constexpr UINT kFirstMixerToolButton = 7012, kMixerToolButtonCount = 7;
constexpr int16_t kAutomationRecordButton = 3;

void ToggleBit(uint8_t& byte, uint8_t bit) { byte ^= bit; }

void RelayoutTimeDisplays() {
  LayoutEventListColumns();
  for (WindowRecord* record : {gEventEditorWindow, gSectionEventEditorWindow, gMarkersWindow})
    if (record != nullptr && record->window != 0) InvalidateRect(record->window, nullptr, true);
}

void ToggleAutomationRecord() {
  if (gMixerWindow == nullptr || gMixerWindow->window == 0) return;
  const HWND button = GetDlgItem(gMixerWindow->window, int32_t(kFirstMixerToolButton + kAutomationRecordButton));
  if (button == 0) return;
  SetChoiceControlValue(button, GetChoiceControlValue(button) == 1 ? 0 : 1);
  HandleMixerToolbarButton(kAutomationRecordButton, 0);
}

}  // namespace

void SwitchesMenuCommand(int16_t item) {
  switch (item) {
    case 1:
      gDocHeader.eventListDisplay = gDocHeader.eventListDisplay ? 0 : 1;
      RelayoutTimeDisplays();
      break;
    case 4: ToggleBit(gSettingsBlock[kSettingSysexDisplay], 0x01); break;
    case 5:
      gVelocityStems = gVelocityStems ? 0 : 1;
      gEditorDrawVelocityStems = gVelocityStems;
      break;
    case 6: TogglePitchBendDisplay(); break;
    case 7: ToggleBit(gSettingsBlock[kSettingSelectionEditing], 0x80); break;
    case 8: ToggleBit(gWindowOptionByte, kWindowOptionDoubleClickEvents); break;
    case 9: ToggleBit(gSettingsBlock[kSettingRecording], 0x20); break;
    case 10:
      ToggleBit(gSettingsBlock[kSettingThru], 0x01);
      ClearMidiInputFlags();
      RebuildVibratoNodes();
      gWindows.UpdateTransportStatus();
      break;
    case 11: ToggleBit(gSettingsBlock[kSettingNoteDragging], 0x01); break;
    case 12: ToggleFloatingTransport(); break;
    case 13: ToggleFloatingMixer(); break;
    case 14: ToggleBit(gWindowOptionByte, kWindowOptionIgnorePositions); break;
    case 15: gEngineHold.fetch_xor(kEngineHoldPlayWhileStepping); break;
    case 16: ToggleBit(gNoteNameOptions, kNoteNameOptionNoDataBackground); break;
    case 17: ToggleAutomationRecord(); break;
    case 19: gRegionEditing = gRegionEditing ? 0 : 1; break;
    case 20:
      ToggleBit(gSettingsBlock[kSettingRegions], 0x01);
      gWindows.InvalidateTracksWindow();
      break;
    case 21: ToggleBit(gSettingsBlock[kSettingTempoTie], 0x01); break;
    case 22:
      ToggleBit(gSettingsBlock[kSettingOverviews], 0x01);
      if (!(gSettingsBlock[kSettingOverviews] & 0x01)) gAudioFiles.WaitForEngineIdle();
      break;
    case 25: gNoteEditorQuantize = gNoteEditorQuantize != 0 ? 0 : gChosenQuantizeMode; break;
    default: break;
  }
  gEditors.InvalidateGraphicEditor();
}

void PlaybackScrollingCommand(int16_t item) {
  if (item >= 1 && item <= 3) {
    RefreshEditingViews(1);
    gFollowPlayback = uint8_t(item - 1);
    ChooseFollowView();
  } else if (item == 5) {
    gEditingMode = gEditingMode ? 0 : 1;
    gFollowViewBits = uint8_t((gFollowViewBits & 0x7F) | (gEditingMode ? 0 : 0x80));
  }
}

void ToggleFloatingMixer() {
  WindowRecord* mixer = gMixerWindow;
  if (mixer == nullptr || mixer->window == 0) return;
  const bool wasDocument = !(uint32_t(GetWindowLongPtr(mixer->window, GWL_STYLE)) & WS_POPUP);
  // The tool buttons and scroll bars outlive the window they sit in.
  HWND buttons[kMixerToolButtonCount];
  for (UINT i = 0; i < kMixerToolButtonCount; ++i) {
    buttons[i] = GetDlgItem(mixer->window, int32_t(kFirstMixerToolButton + i));
    if (buttons[i] != 0) SetParent(buttons[i], 0);
  }
  const HWND bars[2] = {mixer->control1, mixer->control2};
  for (HWND bar : bars)
    if (bar != 0) SetParent(bar, 0);
  mixer->control1 = mixer->control2 = 0;
  RECT client{};
  GetClientRect(mixer->window, &client);
  RecreateWindowAsFloating(&gMixerWindow, kMixerTemplateId, kKindMixer, int16_t(client.right),
                           int16_t(client.bottom));
  mixer = gMixerWindow;
  for (HWND button : buttons)
    if (button != 0) MakeChildWindow(button, mixer->window);
  for (HWND bar : bars) {
    if (bar == 0) continue;
    MakeChildWindow(bar, mixer->window);
    if (IsCustomControlDrawing()) SetScrollBarState(bar, kStateNormal);
  }
  mixer->control1 = bars[0];
  mixer->control2 = bars[1];
  gWindowOptionWord &= uint16_t(~kWindowOptionFloatingMixer);
  if (wasDocument) gWindowOptionWord |= kWindowOptionFloatingMixer;
}
