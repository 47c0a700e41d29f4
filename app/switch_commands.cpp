// The Switches menu's commands: each toggles one switch; Playback Scrolling
// picks the views that follow playback; Float Mixer Window rebuilds the
// Mixer as the other sort of window.
#include <cstdint>

#include "app/switch_commands.h"

#include "app/menu_commands.h"
#include "editors/event_list_rows.h"
#include "core/note_names.h"
#include "editors/editor_views.h"
#include "midi/clock/midi_clock.h"
#include "midi/ports/output_dialogs.h"
#include "midi/input/input_queues.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/menu_switches.h"
#include "model/windows_hooks.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "ui/control_buttons.h"
#include "ui/custom_controls.h"
#include "ui/window_creation.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"
#include "windows/transport_docking.h"
#include "windows/transport_painting.h"

namespace {

// The number serves twice: added to kMixerToolButtonFirst it finds the control, and on its own it
// tells HandleMixerToolbarButton which button was pressed. Both uses must keep the same numbering.
constexpr int16_t kAutomationRecordButton = 3;

void ToggleBit(uint8_t& byte, uint8_t bit) { byte ^= bit; }

// The columns are laid out before the windows are invalidated, so the repaint that follows finds
// the new layout. A record can exist while its window is closed, hence the test of both.
void RelayoutTimeDisplays() {
  LayoutEventListColumns();
  for (WindowRecord* record : {gEventEditorWindow, gSectionEventEditorWindow, gMarkersWindow})
    if (record != nullptr && record->window != 0) InvalidateRect(record->window, nullptr, true);
}

}  // namespace

void ToggleAutomationRecord() {
  if (gMixerWindow == nullptr || gMixerWindow->window == 0) return;
  const HWND button = GetDlgItem(gMixerWindow->window, kMixerToolButtonFirst + kAutomationRecordButton);
  if (button == 0) return;
  // The value flips before the handler runs, as it would after a real press. A value of 1 becomes
  // 0; any other becomes 1.
  SetChoiceControlValue(button, GetChoiceControlValue(button) == 1 ? 0 : 1);
  HandleMixerToolbarButton(kAutomationRecordButton, 0);
}

void ToggleTimeDisplay() {
  gDocHeader.eventListDisplay = gDocHeader.eventListDisplay ? 0 : 1;
  RelayoutTimeDisplays();
}
void ToggleSysexDisplay() { ToggleBit(gSettingsBlock[kSettingSysexDisplay], 0x01); }
// The switch is held in two variables, and both must change together or the menu's state and the
// editor's drawing would differ.
void ToggleVelocityStems() {
  gVelocityStems = gVelocityStems ? 0 : 1;
  gEditorDrawVelocityStems = gVelocityStems;
}
void ToggleSelectionEditing() { ToggleBit(gSettingsBlock[kSettingSelectionEditing], kEditNotesInSelectionOnly); }
void ToggleDoubleClickEvents() { ToggleBit(gWindowOptionByte, kWindowOptionDoubleClickEvents); }
void TogglePartialRecording() { ToggleBit(gSettingsBlock[kSettingRecording], 0x20); }
void ToggleMidiThru() {
  // The bit flips first, so the three calls below already run under the new setting.
  ToggleBit(gSettingsBlock[kSettingThru], 0x01);
  ClearMidiInputFlags();
  RebuildVibratoNodes();
  UpdateTransportStatus();
}
void ToggleNoteDragging() { ToggleBit(gSettingsBlock[kSettingNoteDragging], 0x01); }
void ToggleFloatingTransportWindow() { ToggleFloatingTransport(); }
void ToggleIgnorePositions() { ToggleBit(gWindowOptionByte, kWindowOptionIgnorePositions); }
// One atomic step flips this bit alone, so a change that another thread makes to a neighbouring
// bit at the same moment is not lost.
void TogglePlayWhileStepping() { gEngineHold.fetch_xor(kEngineHoldPlayWhileStepping); }
// The bit has the inverse sense: set means that no data background is drawn.
void ToggleDataBackground() { ToggleBit(gNoteNameOptions, kNoteNameOptionNoDataBackground); }
void ToggleRegionEditing() { gRegionEditing = gRegionEditing ? 0 : 1; }
void ToggleAudioRegions() {
  ToggleBit(gSettingsBlock[kSettingRegions], kShowAudioRegions);
  gWindows.InvalidateTracksWindow();
}
void ToggleRegionsTempoTie() { ToggleBit(gSettingsBlock[kSettingTempoTie], 0x01); }
void ToggleFastOverviews() {
  ToggleBit(gSettingsBlock[kSettingOverviews], 0x01);
  // This tests the new state: only switching fast overviews off waits for the engine.
  if (!(gSettingsBlock[kSettingOverviews] & 0x01)) gAudioFilesHooks.WaitForEngineIdle();
}
// Zero means off. With 3 as the chosen mode, the value goes 0, 3, 0; a chosen mode of 0 would
// leave it off.
void ToggleNoteEditorQuantize() { gNoteEditorQuantize = gNoteEditorQuantize != 0 ? 0 : gChosenQuantizeMode; }

void ChooseFollowPlayback(uint8_t views) {
  // The refresh runs while gFollowPlayback still holds the old choice; ChooseFollowView runs after
  // the new one is stored.
  RefreshEditingViews(1);
  gFollowPlayback = views;
  ChooseFollowView();
}

// Bit 7 of gFollowViewBits is the inverse of the switch, and the low seven bits stay. With the
// switch off and the bits at 0x83, one call gives on and 0x03, the next off and 0x83.
void ToggleEditingMode() {
  gPlaybackScrollSwitch = gPlaybackScrollSwitch ? 0 : 1;
  gFollowViewBits = uint8_t((gFollowViewBits & 0x7F) | (gPlaybackScrollSwitch ? 0 : 0x80));
}

void ToggleFloatingMixer() {
  WindowRecord* mixer = gMixerWindow;
  if (mixer == nullptr || mixer->window == 0) return;
  // The style is read now because the old window may be gone after the rebuild, and the option bit
  // at the end depends on it.
  const bool wasDocument = !(uint32_t(GetWindowLongPtr(mixer->window, GWL_STYLE)) & WS_POPUP);
  // The tool buttons and scroll bars outlive the window they sit in.
  HWND buttons[kMixerToolButtonCount];
  for (int32_t i = 0; i < kMixerToolButtonCount; ++i) {
    buttons[i] = GetDlgItem(mixer->window, kMixerToolButtonFirst + i);
    // Windows destroys child windows along with their parent, so each button is detached before
    // the rebuild. Missing buttons stay 0 in the array and are skipped later.
    if (buttons[i] != 0) SetParent(buttons[i], 0);
  }
  const HWND bars[2] = {mixer->control1, mixer->control2};
  for (HWND bar : bars)
    if (bar != 0) SetParent(bar, 0);
  // The local array keeps the handles while the record lets go of them, so the rebuild finds no
  // scroll bars in the record.
  mixer->control1 = mixer->control2 = 0;
  RECT client{};
  GetClientRect(mixer->window, &client);
  RecreateWindowAsFloating(&gMixerWindow, kWindMixer, kKindMixer, int16_t(client.right),
                           int16_t(client.bottom));
  // The rebuild was given the address of gMixerWindow and can change it, so the pointer is read
  // again before anything is attached.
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
  // The bit is cleared, then set again only if the Mixer was a document window, so it ends up
  // describing the new window.
  gWindowOptionWord &= uint16_t(~kWindowOptionFloatingMixer);
  if (wasDocument) gWindowOptionWord |= kWindowOptionFloatingMixer;
}
