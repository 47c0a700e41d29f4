// The popups of the track list's cells.
#include "windows/track_list_popups.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <vector>

#include "audio/devices/driver_record.h"
#include "core/engine_lock.h"
#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "core/win32_helpers.h"
#include "editors/audio_record_arming.h"
#include "editors/editor_rows.h"
#include "editors/lane_events.h"
#include "editors/lane_kinds.h"
#include "editors/play_position.h"
#include "midi/ports/midi_settings.h"
#include "midi/input/input_queues.h"
#include "midi/playback/section_activation.h"
#include "midi/recording/recording.h"
#include "model/audio_hooks.h"
#include "model/section_flags.h"
#include "model/track_records.h"
#include "platform/text.h"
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
#include "editors/status_line.h"
#include "model/editors_hooks.h"
#include "model/section_lifecycle.h"
#include "model/subsection_refs.h"
#include "model/track_names.h"
#include "model/track_numbers.h"
#include "model/undo_snapshot.h"
#include "platform/draw/shapes.h"
#include "platform/memory.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/window.h"
#include "platform/status.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/modal_loops.h"
#include "ui/window_records.h"
#include "windows/sections_window.h"
#include "windows/track_list_clicks.h"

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

namespace {

constexpr int16_t kStatusPressCorner = 8;    // the pressed cell's rounding

bool ShowsSubsection() { return gCurrentSubsectionRef >= 0 && gCurrentSubsectionRef < kNoSubsectionRef; }

// The name a section goes by in the popup: its own (bounded to what a
// section's name may hold), the default name when it has none, "Empty"
// when it is missing.
void SectionChoiceName(Handle block, StringPtr text) {
  const Section* section = block != 0 && TbHandleIsValid(block) && TbHandleSize(block) >= kSectionHeaderSize
                               ? static_cast<const Section*>(TbHandleDeref(block))
                               : nullptr;
  if (section == nullptr) {
    GetMiscString(kMiscEmpty, text);
    return;
  }
  uint8_t name[kSectionNameLength + 1];
  name[0] = std::min<uint8_t>(section->name[0], kSectionNameLength);
  std::memcpy(name + 1, section->name + 1, name[0]);
  CopyPascalString(NameOrDefault(name), text);
}

void TakeCurrentTrackNumber() {
  RebuildTrackNumberMap();
  RefreshCurrentTrack();
  if (HasCurrentTrack()) gCurrentTrackNumber = gCurrentTrack->number;
}

// The section of reference `ref` of the current track, or 0 when there is
// no such reference: a count read from a song is bounded by the record that
// holds it, and a reference whose section is gone leads nowhere.
Handle ReferencedSection(int32_t ref) {
  const Track* const t = gCurrentTrack;
  if (ref < 0 || ref >= t->subsectionRefCount || ref >= kNoSubsectionRef) return 0;
  if (kTrackRecordSize + (ref + 1) * kSubsectionRefSize > t->recordSize) return 0;
  const Handle block = TrackSubsectionRef(const_cast<Track*>(t), ref)->section;
  return block != 0 && TbHandleIsValid(block) ? block : 0;
}

// The subsection of reference `ref` of the current track is shown. A
// linked copy whose section is gone stays shown itself (a reference
// never leads past it then), after the message.
void EnterSubsectionRef(int32_t ref) {
  gEditors.StoreEditorTracksInSection();
  SelectSubsectionRef(ref);
  RelockCurrentSection();
  const bool linkedCopy = gCurrentSection != nullptr && (gCurrentSection->sectionFlags & kSectionIsSubsection) != 0;
  if (linkedCopy && FindLinkedSection(nullptr) == 0) ShowAppMessage(kMsgParentSectionMissing);
  TakeCurrentTrackNumber();
}

// The popup of the current section and the subsections of the current
// track, under the cell; true when one of the subsections was entered.
bool ChooseSubsection(const Rect& cell) {
  std::vector<int32_t> refs;  // item 2 on: the reference each stands for
  ResetPopupMenu();
  Str255 text;
  SectionChoiceName(gCurrentSectionHandle, text);
  AddPopupItem(text);
  CheckPopupItem(1);
  for (int32_t i = 0; i < gCurrentTrack->subsectionRefCount && i < kNoSubsectionRef; ++i) {
    const Handle block = ReferencedSection(i);
    if (block == 0) continue;
    SectionChoiceName(block, text);
    AddPopupItem(text);
    refs.push_back(i);
  }
  POINT at{cell.left, cell.bottom};
  if (gTrackWindow != nullptr && gTrackWindow->window != 0) {
    ClientToScreen(gTrackWindow->window, &at);
  } else {
    GetCursorPos(&at);
  }
  if (RunPopupMenu(int16_t(at.y), int16_t(at.x), 0, true) == 0) return false;
  const int32_t item = gPopupSelection;  // from 0: the current section first
  if (item < 1 || item > int32_t(refs.size())) return false;
  EnterSubsectionRef(refs[size_t(item - 1)]);
  return true;
}

void InvertStatusPress(intptr_t cell, bool) {
  TbRoundRectInvert(reinterpret_cast<const Rect*>(cell), kStatusPressCorner, kStatusPressCorner);
}

// A press on the cell followed until release; true when let go inside.
// Without the Tracks window there is no cell to press.
bool PressStatusCell(const Rect& cell) {
  if (gTrackWindow == nullptr || gTrackWindow->port == nullptr) return false;
  gScratchRect = cell;
  const bool inside = TrackMousePress(nullptr, InvertStatusPress, reinterpret_cast<intptr_t>(&cell));
  if (inside) InvertStatusPress(reinterpret_cast<intptr_t>(&cell), false);
  return inside;
}

void ReturnToParentSection() {
  gEditors.StoreEditorTracksInSection();
  CopyBackSubsectionSettings();
  SelectSectionByIndex(gCurrentSectionIndex);
  RelockCurrentSection();
  TakeCurrentTrackNumber();
}

// The user's choice at the status cell: a subsection of the current track
// from the popup, or, in a subsection whose track refers to none, a press
// back to the parent. Only a section's own tracks lead into subsections, so
// that going back always reaches the section the song plays. True when the
// shown section changed.
bool PickAtStatusCell(const Rect& cell) {
  if (HasCurrentTrack() && !ShowsSubsection() && CountSubsectionRefs() > 0) return ChooseSubsection(cell);
  if (!ShowsSubsection() || !PressStatusCell(cell)) return false;
  ReturnToParentSection();
  return true;
}

}  // namespace

void ChooseCurrentTrack(int16_t ref, int16_t refresh, int16_t choose, int16_t follow) {
  if (gCurrentSection == nullptr) return;
  TbPort* const saved = TbPortCurrentGet();
  const bool tracksShown = gTrackWindow != nullptr && gTrackWindow->port != nullptr;
  if (tracksShown) TbPortCurrentSet(gTrackWindow->port);
  bool changed = false;
  if (ref < 0 || choose < 0) {
    changed = PickAtStatusCell(TracksStatusCellRect());
  } else if (HasCurrentTrack() && !ShowsSubsection() && ReferencedSection(ref) != 0) {
    EnterSubsectionRef(ref);
    changed = true;
  }
  if (changed) {
    if (follow != 0) {
      // The window drawn whole holds the status line too.
      ActivateSectionAndFollow();
    } else {
      ActivateCurrentSection(false);
      if (refresh != 0 && tracksShown) UpdateSectionStatusLine();
    }
  }
  if (saved != nullptr) TbPortCurrentSet(saved);
}

namespace {

constexpr int16_t kMiscAllTracks = 103;           // "All", entry 104 of "Misc"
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
    GetMiscString(kMiscAllTracks, text);
  } else {
    GetPortDisplayName(int32_t(queue->sourceId), text);
  }
}

bool TakesAudioItems(const Track* t) { return t->kind == kTrackKindAudio || t->kind == kTrackKindRoutedAudio; }

int32_t InputChoiceOf(const Track* t) {
  return (ReadTrackPlayFields(t).stateFlags & kTrackStateDefaultBits) >> kTrackInputChoiceShift;
}

bool RecordsTheMix(const Track* t) { return (ReadTrackPlayFields(t).stateFlags & kTrackStateRecordsMix) != 0; }

StringPtr AppendChannelLabel(int32_t choice, StringPtr text) {
  return AppendIndexedString(kInputChannelLabels, int16_t(choice + 1), text);
}

// The driver's name of a device input channel in a form; its number from
// 1 (the pair's two numbers) when the driver names none.
void InputChannelName(AudioDriverOps* driver, int32_t channel, int32_t form, StringPtr name) {
  name[0] = 0;
  // A channel outside the driver's pairs (a pair kept from another device,
  // or a damaged song) is named by its number, never asked of the driver.
  if (driver != nullptr && driver->GetInputChannelName != nullptr && driver->GetInputChannelCount != nullptr &&
      channel >= 0 && channel < (driver->GetInputChannelCount() + 1) / 2 * 2)
    driver->GetInputChannelName(channel, form, name);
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
  if (RecordsTheMix(t)) return kMasterItemsFirst + choice;
  if (t->inputPairPlus1 == 0) return choice;
  // A pair past those the popup lists checks no item.
  return t->inputPairPlus1 <= kInputSelectMaxPairs ? kPairItemsFirst + 3 * (t->inputPairPlus1 - 1) + choice : -1;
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
  constexpr uint8_t kInputBits = kTrackStateDefaultBits | kTrackStateRecordsMix;
  if (code == kNoneItem) {
    {
      const EngineEditScope edit;
      t->stateFlags = uint8_t((t->stateFlags & ~kInputBits) | kTrackInputNone << kTrackInputChoiceShift);
    }
    SetTrackLaneKind(kLaneNotes, -1);
    SetTrackLaneKind(kLaneNotes, 0);
    return;
  }
  const int32_t choice = code % 3;
  uint8_t input = uint8_t(choice << kTrackInputChoiceShift);
  if (code >= kMasterItemsFirst) {
    input |= kTrackStateRecordsMix;
  } else {
    t->inputPairPlus1 = code < kPairItemsFirst ? 0 : uint8_t((code - kPairItemsFirst) / 3 + 1);
  }
  const EngineEditScope edit;
  t->stateFlags = uint8_t((t->stateFlags & ~kInputBits) | input);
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
  if (RecordsTheMix(t)) {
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
  if ((ReadTrackPlayFields(gCurrentTrack).stateFlags & kTrackStateArmed) != 0) {
    PrepareAudioRecordingOrAlert(gCurrentSection->recordTrack, 0);
  } else {
    UpdateTrackActivity(nullptr);
  }
  InvalidateTrackColumnCell(kTrackColumnInput);
  gDocumentDirty = 1;
}
