// The popups of the track list's cells.
#include "windows/track_list_popups.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "audio/driver_record.h"
#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "core/win32_helpers.h"
#include "editors/audio_record_arming.h"
#include "editors/editor_rows.h"
#include "editors/lane_events.h"
#include "midi/ports/midi_settings.h"
#include "midi/input/input_queues.h"
#include "midi/recording/recording.h"
#include "model/audio_hooks.h"
#include "model/section_flags.h"
#include "model/track_records.h"
#include "platform/text.h"
#include "ui/alerts.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/toolkit/port_windows.h"
#include "windows/input_source_menu.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/resolution.h"
#include "model/track_outputs.h"
#include "ui/popup_menus.h"
#include "ui/track_rows.h"
#include "windows/track_meters.h"
#include "windows/tracks_window.h"

bool TrackUsesOutputChannels() { return HasCurrentTrack() && TrackUsesOutputsTable(gCurrentTrack); }

void RunTrackQuantizePopup() {
  if (!HasCurrentTrack()) return;
  const int32_t length = gCurrentTrack->playbackQuantum;
  const int16_t current = length <= 0 ? int16_t(kNoteLengthCount - 1) : int16_t(NearestNoteLengthIndex(length));
  SetDrawRectToTrackColumn(kTrackColumnQuantize);
  const int16_t chosen = RunValuePopupInRect(1, true, current, length <= 0 ? 0 : 1u << current);
  if (chosen < 0) return;
  gCurrentTrack->playbackQuantum = chosen == kNoNoteValue || chosen >= kNoteLengthCount
                                       ? int16_t(0)
                                       : int16_t(gNoteLengths[chosen]);
  gDocumentDirty = 1;
  InvalidateTrackColumnCell(kTrackColumnQuantize);
}

// STAND-IN(windows): entering a subsection from the status cell, and going
// back to the parent section, come with the subsection references'
// editing; the press leaves the section as it is.
void ChooseCurrentTrack(const Rect&) {}

namespace {

constexpr int16_t kMiscAll = 103;           // "All", entry 104 of "Misc"
constexpr int16_t kMiscNone = 23;           // "None", entry 24
constexpr int16_t kMiscMasterDirect = 42;   // "Output Master Direct ", entry 43
constexpr int16_t kInputChannelLabels = 166;  // entries 2..4: "L", "R", "L+R"
constexpr int32_t kMaxShownInputName = 15;
// Driver names of an input channel: the channel alone, or the pair it begins.
constexpr int32_t kChannelNameForm = 0, kPairNameForm = 1;
// The drivers that can record their own output mix.
constexpr uint8_t kMasterDirectDrivers[] = {17, 19, 24};

// The audio items' codes, after the MIDI destinations': the record
// channels, three per input pair, the master-direct three, then "None". A
// code's remainder by 3 is the channel choice of its item.
constexpr int32_t kPairItemsFirst = 3;
constexpr int32_t kMasterItemsFirst = kPairItemsFirst + 3 * kInputSelectMaxPairs;
constexpr int32_t kNoneItem = kMasterItemsFirst + 3;
static_assert(kInputSelectAudioItems + kNoneItem + 1 == kInputSelectMaxItems);

// The text of destination `queue`: its input's name, or "All".
void InputChoiceText(const MidiInputQueue* queue, StringPtr text) {
  if (queue->sourceId == 0) {
    GetMiscString(kMiscAll, text);
  } else {
    GetPortDisplayName(int32_t(queue->sourceId), text);
  }
}

bool TakesAudioItems(const Track* t) { return t->kind == kTrackKindAudio || t->kind == kTrackKindRoutedAudio; }

int32_t InputChoiceOf(const Track* t) { return (t->stateFlags & kTrackStateDefaultBits) >> kTrackInputChoiceShift; }

StringPtr AppendChannelLabel(int32_t choice, StringPtr text) {
  return AppendIndexedString(kInputChannelLabels, int16_t(choice + 1), text);
}

// The driver's name of a device input channel in a form; its number from
// 1 (the pair's two numbers) when the driver names none.
void InputChannelName(AudioDriverOps* driver, int32_t channel, int32_t form, StringPtr name) {
  name[0] = 0;
  if (driver != nullptr && driver->GetInputChannelName != nullptr) driver->GetInputChannelName(channel, form, name);
  if (name[0] != 0) return;
  Str255 number;
  TbNumberToString(channel + 1, name);
  if (form != kPairNameForm) return;
  const uint8_t plus[] = {1, '+'};
  AppendPString(name, plus);
  TbNumberToString(channel + 2, number);
  AppendPString(name, number);
}

// The input select list being built, in either form: the popup's items
// with the code of each, or the submenu's commands.
class InputItems {
 public:
  explicit InputItems(HMENU menu) : menu_(menu) {}
  void Add(ConstStringPtr text, int32_t code, bool enabled, bool checked) {
    if (menu_ != 0) {
      const UINT command = kInputSelectFirstCommand + UINT(code);
      AppendMenuPString(menu_, text, command);
      if (!enabled) EnableMenuItem(menu_, command, MF_BYCOMMAND | MF_GRAYED);
      if (checked) CheckMenuItem(menu_, command, MF_BYCOMMAND | MF_CHECKED);
    } else {
      AddPopupItem(text);
      const int16_t item = int16_t(codes_.size());
      if (!enabled) DisablePopupItem(item);
      if (checked) {
        CheckPopupItem(item);
        if (initial_ < 0) initial_ = item;
      }
    }
    codes_.push_back(code);
  }
  void AddSeparator() {
    if (menu_ != 0) {
      AppendMenu(menu_, MF_SEPARATOR, 0, nullptr);
    } else {
      const uint8_t separator[] = {1, kPopupSeparatorMarker};
      AddPopupItem(separator);
    }
    codes_.push_back(-1);
  }
  int32_t Count() const { return int32_t(codes_.size()); }
  int16_t Initial() const { return initial_ < 0 ? 0 : initial_; }
  int32_t CodeAt(int32_t item) const { return item >= 0 && item < Count() ? codes_[size_t(item)] : -1; }

 private:
  HMENU menu_;
  std::vector<int32_t> codes_;
  int16_t initial_ = -1;
};

// The code of the audio item the track's input is, or -1 when it has none.
int32_t CurrentAudioCode(const Track* t) {
  if (!TrackTakesAudioInput(t)) return -1;
  const int32_t choice = InputChoiceOf(t);
  if ((t->stateFlags & kTrackStateRecordsMix) != 0) return kMasterItemsFirst + choice;
  return t->inputPairPlus1 == 0 ? choice : kPairItemsFirst + 3 * (t->inputPairPlus1 - 1) + choice;
}

void AddAudioItems(InputItems& items, const Track* t) {
  const int32_t current = CurrentAudioCode(t);
  auto add = [&](ConstStringPtr text, int32_t code, bool enabled) {
    items.Add(text, kInputSelectAudioItems + code, enabled, code == current);
  };
  for (int32_t choice = kTrackInputLeft; choice <= kTrackInputBoth; ++choice) {
    Str255 label{};
    add(AppendChannelLabel(choice, label), choice, true);
  }
  AudioDriverOps* driver = FindOutputDriver(gDefaultDeviceType);
  const int32_t channels =
      driver != nullptr && driver->GetInputChannelCount != nullptr ? std::max(driver->GetInputChannelCount(), 0) : 0;
  // A pair the track chose on another device stays in view, disabled.
  const int32_t chosenPair = current >= kPairItemsFirst && current < kMasterItemsFirst ? t->inputPairPlus1 : 0;
  const int32_t pairs = std::min(std::max((channels + 1) / 2, chosenPair), kInputSelectMaxPairs);
  for (int32_t pair = 0; pair < pairs; ++pair) {
    const struct {
      int32_t channel, form;
    } names[3] = {{2 * pair, kChannelNameForm}, {2 * pair + 1, kChannelNameForm}, {2 * pair, kPairNameForm}};
    for (int32_t choice = kTrackInputLeft; choice <= kTrackInputBoth; ++choice) {
      Str255 name;
      InputChannelName(driver, names[choice].channel, names[choice].form, name);
      const int32_t lastChannel = 2 * pair + (choice == kTrackInputLeft ? 0 : 1);
      add(name, kPairItemsFirst + 3 * pair + choice, lastChannel < channels);
    }
  }
  if (driver != nullptr && std::count(std::begin(kMasterDirectDrivers), std::end(kMasterDirectDrivers),
                                      gAudioEngine.AudioDriverDeviceType(driver)) != 0) {
    for (int32_t choice = kTrackInputLeft; choice <= kTrackInputBoth; ++choice) {
      Str255 text;
      add(AppendChannelLabel(choice, GetMiscString(kMiscMasterDirect, text)), kMasterItemsFirst + choice, true);
    }
  }
  Str255 none;
  items.Add(GetMiscString(kMiscNone, none), kInputSelectAudioItems + kNoneItem, true,
            TakesAudioItems(t) && current < 0);
  items.AddSeparator();
}

void ApplyAudioInputChoice(int32_t code) {
  Track* t = gCurrentTrack;
  const uint8_t kept = uint8_t(t->stateFlags & ~(kTrackStateDefaultBits | kTrackStateRecordsMix));
  if (code == kNoneItem) {
    t->stateFlags = uint8_t(kept | kTrackInputNone << kTrackInputChoiceShift);
    SetTrackLaneKind(kLaneKindNotes, -1);
    SetTrackLaneKind(kLaneKindNotes, 0);
    return;
  }
  const int32_t choice = code % 3;
  uint8_t flags = uint8_t(kept | choice << kTrackInputChoiceShift);
  if (code >= kMasterItemsFirst) {
    flags |= kTrackStateRecordsMix;
  } else {
    t->inputPairPlus1 = code < kPairItemsFirst ? 0 : uint8_t((code - kPairItemsFirst) / 3 + 1);
  }
  t->stateFlags = flags;
}

void ApplyMidiInputChoice(const MidiInputQueue* queue, int32_t destination) {
  Track* t = gCurrentTrack;
  t->inputIndex = uint8_t(destination);
  Str255 name;
  if (queue->sourceId == 0) {
    name[0] = 0;
  } else {
    GetPortDisplayName(int32_t(queue->sourceId), name);
  }
  CopyPascalStringMax(name, t->inputPortName, kMaxShownInputName);
}

}  // namespace

bool TrackTakesAudioInput(const Track* track) {
  return TakesAudioItems(track) && InputChoiceOf(track) != kTrackInputNone;
}

void GetTrackAudioInputText(StringPtr text) {
  text[0] = 0;
  const Track* t = gCurrentTrack;
  const int32_t choice = InputChoiceOf(t);
  if ((t->stateFlags & kTrackStateRecordsMix) != 0) {
    AppendChannelLabel(choice, GetMiscString(kMiscMasterDirect, text));
    return;
  }
  if (t->inputPairPlus1 != 0) {
    InputChannelName(FindOutputDriver(gDefaultDeviceType), 2 * (t->inputPairPlus1 - 1), kPairNameForm, text);
    const uint8_t blank[] = {1, ' '};
    AppendPString(text, blank);
  }
  AppendChannelLabel(choice, text);
}

void RunInputSelectPopup(HMENU menu) {
  if (!HasCurrentTrack()) return;
  const Track* t = gCurrentTrack;
  Point corner{gScratchRect.top, gScratchRect.left};
  if (menu == 0) {
    MapPointToPortWindow(&corner, true);
    ResetPopupMenu();
  }
  InputItems items(menu);
  if (TakesAudioItems(t)) AddAudioItems(items, t);
  const int32_t current = TrackTakesAudioInput(t) ? -1 : t->inputIndex;
  int32_t count = 0;
  for (const MidiInputQueue* q = gMidiInputList; q != nullptr && count < kInputSelectMidiItems; q = q->next, ++count) {
    Str255 text;
    InputChoiceText(q, text);
    items.Add(text, count, true, count == current);
  }
  if (menu != 0 || items.Count() == 0) return;
  if (RunPopupMenu(corner.v, corner.h, items.Initial(), true) == 0) return;
  const int32_t code = items.CodeAt(gPopupSelection);
  if (code >= 0) ApplyTrackInputChoice(code);
}

void ApplyTrackInputChoice(int32_t code) {
  if (!HasCurrentTrack() || code < 0 || code >= kInputSelectMaxItems) return;
  if (code >= kInputSelectAudioItems) {
    if (!TakesAudioItems(gCurrentTrack)) return;
    ApplyAudioInputChoice(code - kInputSelectAudioItems);
  } else {
    const MidiInputQueue* queue = InputDestinationAt(code);
    if (queue == nullptr) return;
    ApplyMidiInputChoice(queue, code);
  }
  if ((gCurrentTrack->stateFlags & kTrackStateArmed) != 0) {
    const OSErr status = PrepareAudioRecording(gCurrentSection->recordTrack, 0);
    if (status != noErr) ShowErrorAlertWithFlag(status);
  } else {
    UpdateTrackActivity(nullptr);
  }
  InvalidateTrackColumnCell(kTrackColumnInput);
  gDocumentDirty = 1;
}

void RunTrackBankBox() {}
void RunTrackProgramBox() {}
