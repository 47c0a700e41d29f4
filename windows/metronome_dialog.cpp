// Every value is read back clamped to its range with the clamp beep, so a
// typed value out of range is stored as the nearest one the click can
// send. The destination is held apart from the list: "Factory Settings"
// chooses the plug-in's port even when the list does not offer it yet.
#include "windows/metronome_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/note_names.h"
#include "core/number_formatting.h"
#include "midi/files/metronome_settings.h"
#include "midi/files/setup_record.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/metronome_click.h"
#include "windows/destination_popup.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/plugins_hooks.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/screen_helpers.h"

// True exactly while RunModalDialog is running below, since that call returns only when the dialog
// has ended.
bool gMetronomeDialogOpen = false;

namespace {

constexpr uint8_t kNoteOn = 0x90;
constexpr int32_t kAccents = 3;
// The highest beat as typed, counting from 1; the settings keep it counting from 0, so 64 is
// stored as 63.
constexpr int32_t kMostAccentBeat = 64;
constexpr int32_t kNoteField = 1, kDurationField = 2, kVelocityField = 3;  // after a channel field
constexpr int32_t kMostDuration = 255;

// Holds what the controls cannot tell: a destination the list may not offer, and the field that
// last had the focus. There is one copy for the file, and Open resets it for each run.
struct DialogState {
  uint8_t type, port;  // the destination chosen
  int32_t arrowsField;
};
DialogState gState{};

// The range of a field the arrows step.
struct Range {
  int32_t low, high;
  bool note;
};
// Recognises a field by its distance from the bar or beat channel item, so the dialog's item
// numbers must keep that layout. Note fields are marked because they show a name instead of a
// number.
Range FieldRange(int32_t item) {
  if (item == kBarChannelItem || item == kBeatChannelItem) return {1, 16, false};
  if (item == kBarChannelItem + kNoteField || item == kBeatChannelItem + kNoteField) return {0, 127, true};
  if (item >= kFirstAccentBeat && item < kFirstAccentBeat + kAccents) return {1, kMostAccentBeat, false};
  return {0, 127, false};
}

void ShowNote(HWND dialog, int32_t item, int32_t note) {
  Str255 name;
  FormatNoteName(name, int16_t(note), kSpellByKey);
  const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  SetDlgItemText(dialog, item, text.c_str());
}

int32_t ReadNote(HWND dialog, int32_t item) {
  char text[256];
  GetDlgItemText(dialog, item, text, sizeof text);
  Str255 typed;
  // At most 255 characters are read besides the zero, which is just what the length byte of a
  // Pascal string can hold.
  typed[0] = uint8_t(std::strlen(text));
  std::memcpy(typed + 1, text, typed[0]);
  int16_t accidental = 0;
  return ParseMidiNoteName(typed, &accidental);
}

void ShowClick(HWND dialog, int32_t first, const ClickNote& click) {
  // The low four bits of the status hold the channel from 0, and the dialog shows it from 1:
  // status 0x99 appears as channel 10. ReadClick reverses this.
  SetDlgItemInt(dialog, first, UINT((click.status & 0x0F) + 1), false);
  ShowNote(dialog, first + kNoteField, click.note);
  SetDlgItemInt(dialog, first + kDurationField, click.duration, false);
  SetDlgItemInt(dialog, first + kVelocityField, click.velocity, false);
}

ClickNote ReadClick(HWND dialog, int32_t first) {
  ClickNote click{};
  // Channel 10 gives 0x90 + 10 - 1 = 0x99. Clamping to 1 to 16 first keeps the sum from spilling
  // into the upper four bits, which say note-on.
  click.status = uint8_t(kNoteOn + ClampWithBeep(1, 16, GetDialogItemNumber(dialog, first)) - 1);
  click.note = uint8_t(ReadNote(dialog, first + kNoteField));
  click.duration = uint8_t(ClampWithBeep(0, kMostDuration, GetDialogItemNumber(dialog, first + kDurationField)));
  click.velocity = uint8_t(ClampWithBeep(0, 127, GetDialogItemNumber(dialog, first + kVelocityField)));
  return click;
}

void ShowSettings(HWND dialog, const ClickSettings& settings) {
  ShowClick(dialog, kBarChannelItem, settings.bar);
  ShowClick(dialog, kBeatChannelItem, settings.beat);
  for (int32_t i = 0; i < kAccents; ++i) {
    const ClickAccent& accent = settings.accents[i];
    // One byte carries both the beat and the off flag. The flag is masked out for the number, so
    // an accent that is off still shows its beat and gets it back when ticked again.
    CheckDlgButton(dialog, kFirstAccentBox + i, (accent.beat & kClickAccentOff) ? 0 : 1);
    SetDlgItemInt(dialog, kFirstAccentBeat + i, UINT((accent.beat & ~kClickAccentOff) + 1), false);
    SetDlgItemInt(dialog, kFirstAccentVelocity + i, accent.velocity, false);
  }
}

void Open(HWND dialog) {
  // The bar channel is the arrows' first target, so they have a field to step even before one
  // reports the focus.
  gState = DialogState{gClickSettings.deviceType, gClickSettings.port, kBarChannelItem};
  FillDestinationCombo(dialog, kClickPortItem, kClickPortMask, gState.type, gState.port);
  FillDestinationCombo(dialog, kClickAudioItem, kClickAudioMask, gMetronomeAudioOutput.deviceType,
                       gMetronomeAudioOutput.port);
  ShowSettings(dialog, gClickSettings);
  CheckDlgButton(dialog, kRecordOnlyClickItem, (gClickSettings.flags & kClickRecordOnly) ? 1 : 0);
}

// Changes only the dialog and gState; gClickSettings stays as it was until OK runs Store. The
// audio output and the record-only box are not touched.
void ChooseFactorySettings(HWND dialog) {
  ShowSettings(dialog, FactoryClickSettings());
  gState.type = kDeviceTypeSoftSynth;
  // Set directly rather than read back from the list, so the choice survives when the list has no
  // such entry.
  gState.port = uint8_t(gPluginHost.GetMetronomePluginPort());
  SelectDestinationComboPair(dialog, kClickPortItem, gState.type, gState.port);
}

// Re-routes the loaded plug-in to the audio output chosen; whether the
// output changed.
bool RouteAudio(HWND dialog) {
  void* plugin = gPluginHost.GetMetronomePlugin();
  // Without a loaded plug-in or a usable choice the output stays as it is, and the result says
  // unchanged so that Store does not stop playback for it.
  uint8_t type = 0, port = 0;
  if (plugin == nullptr || !GetDestinationComboPair(dialog, kClickAudioItem, &type, &port) || type == kDeviceTypeError)
    return false;
  if (type == gMetronomeAudioOutput.deviceType && port == gMetronomeAudioOutput.port) return false;
  // The routing call takes the port before the type, the reverse of the order used by the
  // destination list calls.
  gPluginHost.SetPluginOutputRouting(plugin, 0, port, type, 0);
  gMetronomeAudioOutput.deviceType = type;
  gMetronomeAudioOutput.port = port;
  return true;
}

// Runs on OK only. It builds a full copy and assigns it in one step, after which the port id, the
// metronome flags and the saved setup follow from the new values.
void Store(HWND dialog) {
  const bool audioChanged = RouteAudio(dialog);
  // Starting from the current settings keeps the flag bits and the destination that the dialog may
  // leave alone.
  ClickSettings settings = gClickSettings;
  settings.bar = ReadClick(dialog, kBarChannelItem);
  settings.beat = ReadClick(dialog, kBeatChannelItem);
  for (int32_t i = 0; i < kAccents; ++i) {
    const int32_t beat = ClampWithBeep(1, kMostAccentBeat, GetDialogItemNumber(dialog, kFirstAccentBeat + i)) - 1;
    const bool on = IsDlgButtonChecked(dialog, kFirstAccentBox + i) != 0;
    // A typed beat of 5 is stored as 4, with the off flag added when its box is not ticked.
    settings.accents[i].beat = uint8_t(beat | (on ? 0 : kClickAccentOff));
    settings.accents[i].velocity = uint8_t(ClampWithBeep(0, 127, GetDialogItemNumber(dialog, kFirstAccentVelocity + i)));
  }
  // With no valid destination chosen, the earlier one is kept.
  if (gState.type != kDeviceTypeError) {
    settings.deviceType = uint8_t(gState.type);
    settings.port = uint8_t(gState.port);
  }
  const bool recordOnly = IsDlgButtonChecked(dialog, kRecordOnlyClickItem) != 0;
  settings.flags = uint8_t(recordOnly ? settings.flags | kClickRecordOnly : settings.flags & ~kClickRecordOnly);
  gClickSettings = settings;
  StoreMetronomePortId();
  if (audioChanged) StopPlaybackForEdit(1);
  UpdateMetronomeFlags();
  // During playback the new settings apply in memory, but the setup is not saved from here.
  if (!gPlaying) SaveRecordPlaySetup();
}

// The arrows step the field that has the focus within its range.
void Step(HWND dialog, int32_t delta) {
  const int32_t item = gState.arrowsField;
  const Range range = FieldRange(item);
  const int32_t value = range.note ? ReadNote(dialog, item) : GetDialogItemNumber(dialog, item);
  // Stops silently at the ends, unlike the beep when OK reads the fields: channel 16 stepped up
  // stays 16. Notes are stepped as numbers and shown again by name.
  const int32_t stepped = std::clamp(value + delta, range.low, range.high);
  if (range.note) {
    ShowNote(dialog, item, stepped);
  } else {
    SetDlgItemInt(dialog, item, UINT(stepped), false);
  }
}

void Command(HWND dialog, int32_t item, int32_t code) {
  // Covers two runs of items: the four bar and four beat fields, then the accent beats and
  // velocities. Using the arrows reports no new focus field here, so the last one entered remains
  // their target.
  const bool steppable = (item >= kBarChannelItem && item < kBeatChannelItem + 4) ||
                         (item >= kFirstAccentBeat && item < kFirstAccentVelocity + kAccents);
  if (steppable && code == EN_SETFOCUS) gState.arrowsField = item;
  switch (item) {
    case kClickPortItem:
      if (code == CBN_SELCHANGE) GetDestinationComboPair(dialog, kClickPortItem, &gState.type, &gState.port);
      break;
    case kFactoryClickItem:
      ChooseFactorySettings(dialog);
      break;
    case kItemOk:
    case kItemCancel:
      // Store must come before EndDialog, because it reads the values from the dialog's controls.
      // Cancel skips it, leaving the settings as they were.
      if (item == kItemOk) Store(dialog);
      EndDialog(dialog, item);
      break;
    default:
      break;
  }
}

}  // namespace

intptr_t MetronomeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    Open(dialog);
    return 1;
  }
  if (message == WM_COMMAND) {
    Command(dialog, LOWORD(wParam), HIWORD(wParam));
    return 1;
  }
  int32_t arrows = 0, delta = 0;
  // Steps from any other arrows control, and messages that are no step at all, return 0 and are
  // left to the default handling.
  if (!TakeArrowStep(message, lParam, &arrows, &delta) || arrows != kClickArrowsItem) return 0;
  Step(dialog, delta);
  return 1;
}

int32_t RunMetronomeDialog() {
  gMetronomeDialogOpen = true;
  const int32_t item = RunModalDialog(kMetronomeDialog, MetronomeDialogProc, nullptr);
  gMetronomeDialogOpen = false;
  return item;
}
