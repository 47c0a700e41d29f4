// The dialogs edit a full-size template of the marker, never the marker in
// the list: the list only changes on OK or Next, inside one undo step, so
// Cancel and a refused undo step leave the song as it was. The bar, beat
// and clock fields and the time-code fields show the same time; typing in
// one set recomputes the other.
#include "windows/marker_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/key_signatures.h"
#include "core/note_names.h"
#include "core/number_formatting.h"
#include "core/pascal_strings.h"
#include "generators/chord_scale_tables.h"
#include "generators/chord_symbols.h"
#include "generators/held_chord.h"
#include "midi/clock/time_base_smpte.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/song_position.h"
#include "model/conductor_bars.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/marker_commands.h"
#include "model/selection_range.h"
#include "model/tempo_map.h"
#include "model/time_code.h"
#include "model/track_end.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/dialogs/string_table.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"

namespace {

constexpr int32_t kMostBar = 9999;
constexpr int32_t kFieldsOfTime = 3, kFieldsOfSmpte = 5;
constexpr int32_t kKindNames = 4, kAlgorithms = 8, kApplyChoices = 4;
constexpr int16_t kNoneMiscString = 23;  // "None"
constexpr uint8_t kLeadKeyClassBits = 0x0F;

struct MarkerDialogState {
  Marker marker;     // the template being edited
  int32_t index;     // the marker edited, for an existing one
  bool isNew;
  bool fromWindow;   // opened with a selection: changes may go to the selected markers
  bool updating;     // fields are being filled: their change notices are ignored
  bool smpteTyped;   // the time-code fields were typed in last: they give the time
  bool nameTyped;    // the name was typed: it says the marker's chord
  std::string heldChord;  // the chord last named from the MIDI input
};
MarkerDialogState gMarkerState{};

struct ShiftState {
  int32_t first;      // the first selected marker
  bool updating;
};
ShiftState gShiftState{};

bool IsFullForm(const Marker* m) { return m->kind != kMarkerKindShort; }

void SetNumber(HWND dialog, int32_t item, int32_t value) { SetDlgItemInt(dialog, item, UINT(value), true); }

bool Checked(HWND dialog, int32_t item) { return IsDlgButtonChecked(dialog, item) != 0; }

void FillFromStringTable(HWND dialog, int32_t item, int32_t firstId, int32_t count, int32_t selected) {
  for (int32_t i = 0; i < count; ++i) {
    char text[256];
    if (LoadString(0, UINT(firstId + i), text, int32_t(sizeof text)) <= 0) text[0] = '\0';
    SendDlgItemMessage(dialog, item, CB_ADDSTRING, 0, LPARAM(text));
  }
  SendDlgItemMessage(dialog, item, CB_SETCURSEL, WPARAM(selected), 0);
}

int32_t ComboChoice(HWND dialog, int32_t item) {
  return int32_t(SendDlgItemMessage(dialog, item, CB_GETCURSEL, 0, 0));
}

// --- The time fields, shared by both dialogs -----------------------------

void ShowBars(HWND dialog, int32_t first, int32_t tick) {
  int32_t bar = 0, beat = 0, clock = 0;
  TicksToBarBeatClock(std::max(tick, 1), &bar, &beat, &clock);
  SetNumber(dialog, first, bar + 1);
  SetNumber(dialog, first + 1, beat + 1);
  SetNumber(dialog, first + 2, clock);
}

// The tick of the bar, beat and clock fields: the bar up to 9999, beat and
// clock within the meter in force at that bar.
int32_t ReadBars(HWND dialog, int32_t first) {
  const int32_t bar = ClampWithBeep(1, kMostBar, GetDialogItemNumber(dialog, first)) - 1;
  BarToTicks(bar);
  const int32_t beats = std::max(gConductorState.beatsPerBar, 1);
  const int32_t clocks = std::max(gConductorState.clocksPerBeat, 1);
  const int32_t beat = ClampWithBeep(1, beats, GetDialogItemNumber(dialog, first + 1)) - 1;
  const int32_t clock = ClampWithBeep(0, clocks - 1, GetDialogItemNumber(dialog, first + 2));
  return std::max(BarBeatClockToTicks(bar, beat, clock), 1);
}

// The time-code fields show a real time plus the time-code offset.
void ShowSmpte(HWND dialog, int32_t first, int32_t realTime) {
  SmpteFields fields{};
  SubframesToSmpteByFormat(realTime + gTimecodeOffset, &fields);
  SetNumber(dialog, first, fields.hours);
  SetNumber(dialog, first + 1, fields.minutes);
  SetNumber(dialog, first + 2, fields.seconds);
  SetNumber(dialog, first + 3, fields.frames);
  SetNumber(dialog, first + 4, fields.subframes);
}

// The real time of the time-code fields, each clamped to its range.
int32_t ReadSmpte(HWND dialog, int32_t first) {
  const int32_t framesPerSecond = FramesPerSecond();
  SmpteTime time{};
  time.hours = uint8_t(std::clamp(GetDialogItemNumber(dialog, first), 0, 23));
  time.minutes = uint8_t(std::clamp(GetDialogItemNumber(dialog, first + 1), 0, 59));
  time.seconds = uint8_t(std::clamp(GetDialogItemNumber(dialog, first + 2), 0, 59));
  time.frames = uint8_t(std::clamp(GetDialogItemNumber(dialog, first + 3), 0, framesPerSecond - 1));
  const int32_t subframes = std::clamp(GetDialogItemNumber(dialog, first + 4), 0, 79);
  return SmpteToSubframes(&time, subframes) - gTimecodeOffset;
}

void ShowTime(HWND dialog, int32_t barsItem, int32_t smpteItem, int32_t tick, int32_t realTime, bool* updating) {
  *updating = true;
  ShowBars(dialog, barsItem, tick);
  ShowSmpte(dialog, smpteItem, realTime);
  *updating = false;
}

// A typed change of one set of fields brings the other along.
// Whether the time-code fields were the ones typed in.
bool FollowTimeEdit(HWND dialog, int32_t item, int32_t barsItem, int32_t smpteItem, bool* updating) {
  if (*updating) return false;
  bool smpte = false;
  *updating = true;
  if (item >= barsItem && item < barsItem + kFieldsOfTime) {
    ShowSmpte(dialog, smpteItem, TicksToSubframes(ReadBars(dialog, barsItem)));
  } else if (item >= smpteItem && item < smpteItem + kFieldsOfSmpte) {
    ShowBars(dialog, barsItem, SubframesToTicks(ReadSmpte(dialog, smpteItem)));
    smpte = true;
  }
  *updating = false;
  return smpte;
}

// --- The Marker dialog ---------------------------------------------------

bool IsGeneratorMarker(const Marker& m) {
  return m.kind == kMarkerKindLeadTrack || (m.chord & 0xFF) != 0 || m.leadScale != 0 || m.algorithm != 0 ||
         (m.flags & (kMarkerDensityOn | kMarkerUseMotif | kMarkerTrackSync)) != 0;
}

void ShowLock(HWND dialog, bool locked) {
  Str255 word;
  GetMiscString(locked ? 35 : 36, word);  // "Locked" / "Unlocked"
  const std::string shown(reinterpret_cast<const char*>(word + 1), word[0]);
  SetDlgItemText(dialog, kMarkerLockItem, shown.c_str());
  ShowWindow(GetDlgItem(dialog, kMarkerLockIconItem), locked ? SW_SHOW : SW_HIDE);
}

// The generator items are hidden and the dialog shortened to the item that
// closes its upper part.
void Collapse(HWND dialog) {
  const HWND closing = GetDlgItem(dialog, kMarkerCollapseItem);
  if (closing == 0) return;
  RECT line{}, frame{};
  GetWindowRect(closing, &line);
  GetWindowRect(dialog, &frame);
  for (int32_t item = kMarkerTypeItem + 1; item <= kMarkerTransposeItem; ++item) {
    if (item == kMarkerApplyToItem || item == kMarkerNextItem || item == kMarkerCollapseItem) continue;
    if (const HWND control = GetDlgItem(dialog, item); control != 0) ShowWindow(control, SW_HIDE);
  }
  for (int32_t item = kMarkerChordRootItem; item <= kMarkerChordLabelItem; ++item) {
    if (item == kMarkerApplyLabelItem) continue;
    if (const HWND control = GetDlgItem(dialog, item); control != 0) ShowWindow(control, SW_HIDE);
  }
  SetWindowPos(dialog, 0, 0, 0, frame.right - frame.left, line.top - frame.top, SWP_NOMOVE | SWP_NOZORDER);
}

// --- The chord fields: root key, chord type, scale and the lead key --------

// The chord popup lists the chord types and, while the dialog runs, "None"
// after them; the scale popup lists the scales.
void FillChordPopups(HWND dialog) {
  int32_t count = 0;
  const NamedIntervalTable* chords = BuiltInChordTables(&count);
  for (int32_t i = 0; i < count; ++i) SendDlgItemMessage(dialog, kMarkerChordItem, CB_ADDSTRING, 0, LPARAM(chords[i].name));
  Str255 none;
  GetMiscString(kNoneMiscString, none);
  const std::string noneText = StringFromPascal(none);
  SendDlgItemMessage(dialog, kMarkerChordItem, CB_ADDSTRING, 0, LPARAM(noneText.c_str()));
  const NamedIntervalTable* scales = BuiltInScaleTables(&count);
  for (int32_t i = 0; i < count; ++i) SendDlgItemMessage(dialog, kMarkerScaleItem, CB_ADDSTRING, 0, LPARAM(scales[i].name));
}

// The table id a popup row shows; 0 for "None" or no row.
int32_t TableIdAtRow(const NamedIntervalTable* (*tables)(int32_t*), int32_t row) {
  int32_t count = 0;
  const NamedIntervalTable* table = tables(&count);
  return row >= 0 && row < count ? table[row].id : 0;
}

// The row showing a table id; -1 when none does.
int32_t RowOfTableId(const NamedIntervalTable* (*tables)(int32_t*), int32_t id) {
  int32_t count = 0;
  const NamedIntervalTable* table = tables(&count);
  for (int32_t row = 0; row < count; ++row)
    if (table[row].id == id) return row;
  return -1;
}

// The pitch class of a key field ("F#", "Bb"); false when it names none.
bool ReadKeyField(HWND dialog, int32_t item, int32_t* pitchClass) {
  char text[sizeof(Str255)];
  GetDlgItemText(dialog, item, text, int32_t(sizeof text));
  const char letter = char(std::toupper(static_cast<unsigned char>(text[0])));
  if (letter < 'A' || letter > 'G') return false;
  Str255 typed;
  PascalFromString(text, typed);
  const uint8_t accidentals = gTypedAccidentals;
  *pitchClass = ParseNoteLetter(typed, nullptr, nullptr);
  gTypedAccidentals = accidentals;
  return true;
}

void ShowKeyField(HWND dialog, int32_t item, int32_t pitchClass) {
  SetDialogItemPString(dialog, FormatKeyName(pitchClass), item);
}

void ShowChordFields(HWND dialog) {
  MarkerDialogState& s = gMarkerState;
  const Marker& m = s.marker;
  s.updating = true;
  ShowKeyField(dialog, kMarkerChordRootItem, KeyTonicFromSignature(uint8_t(m.chord >> kChordWordKeyShift)));
  const int32_t chordRow = RowOfTableId(BuiltInChordTables, m.chord & kChordWordTypeMask);
  int32_t chordTypes = 0;
  BuiltInChordTables(&chordTypes);
  SendDlgItemMessage(dialog, kMarkerChordItem, CB_SETCURSEL, WPARAM(chordRow >= 0 ? chordRow : chordTypes), 0);
  SendDlgItemMessage(dialog, kMarkerScaleItem, CB_SETCURSEL, WPARAM(RowOfTableId(BuiltInScaleTables, m.chordScale)), 0);
  ShowKeyField(dialog, kMarkerLeadKeyItem, m.leadKey & kLeadKeyClassBits);
  s.updating = false;
}

// A typed name that is a chord symbol ("Cm7", "F#9/A") sets the chord and
// the chord's scale; any other name leaves the marker without a chord.
void ChordFromName(HWND dialog) {
  Marker& m = gMarkerState.marker;
  char text[sizeof(Str255)];
  GetDlgItemText(dialog, kMarkerNameItem, text, int32_t(sizeof text));
  Str255 name;
  PascalFromString(text, name);
  uint16_t chord = 0;
  uint8_t bass = 0;
  if (name[0] != 0 && ParseChordName(name, &chord, &bass) == 0) {
    m.chord = chord;
    m.chordScale = ScaleOfChord(chord);
  } else {
    m.chord = 0;
  }
  ShowChordFields(dialog);
}

// A chord field changed by hand: the root key, the chord type ("None"
// clears the chord), the scale or the lead key.
void ChordFieldChanged(HWND dialog, int32_t item) {
  Marker& m = gMarkerState.marker;
  int32_t pitchClass = 0;
  switch (item) {
    case kMarkerChordRootItem:
      if (ReadKeyField(dialog, item, &pitchClass) && (m.chord & kChordWordTypeMask) != 0)
        m.chord = ChordWordOf(pitchClass, m.chord & kChordWordTypeMask);
      break;
    case kMarkerChordItem: {
      const int32_t id = TableIdAtRow(BuiltInChordTables, ComboChoice(dialog, item));
      if (!ReadKeyField(dialog, kMarkerChordRootItem, &pitchClass))
        pitchClass = KeyTonicFromSignature(uint8_t(m.chord >> kChordWordKeyShift));
      m.chord = id == 0 ? 0 : ChordWordOf(pitchClass, id);
      break;
    }
    case kMarkerScaleItem: m.chordScale = uint16_t(TableIdAtRow(BuiltInScaleTables, ComboChoice(dialog, item))); break;
    case kMarkerLeadKeyItem:
      if (ReadKeyField(dialog, item, &pitchClass))
        m.leadKey = uint8_t((m.leadKey & ~kLeadKeyClassBits) | pitchClass);
      break;
    default: break;
  }
}

// The timer: a chord held on the MIDI input names the marker as if its
// name had been typed.
void ListenForHeldChord(HWND dialog) {
  const std::string held = RecogniseHeldChord();
  if (held == gMarkerState.heldChord) return;
  gMarkerState.heldChord = held;
  if (held.empty()) return;
  SetDlgItemText(dialog, kMarkerNameItem, held.c_str());
}

void EndMarkerDialog(HWND dialog, int32_t item) {
  KillTimer(dialog, kMarkerChordTimer);
  EndDialog(dialog, item);
}

void FillMarkerDialog(HWND dialog) {
  MarkerDialogState& s = gMarkerState;
  const Marker& m = s.marker;
  s.updating = true;
  const std::string name(reinterpret_cast<const char*>(m.name + 1), m.name[0]);
  SetDlgItemText(dialog, kMarkerNameItem, name.c_str());
  s.updating = false;
  ShowTime(dialog, kMarkerBarItem, kMarkerHourItem, m.time, m.realTime, &s.updating);
  ShowLock(dialog, (m.flags & kMarkerLocked) != 0);
  SendDlgItemMessage(dialog, kMarkerTypeItem, CB_SETCURSEL, WPARAM(std::clamp<int32_t>(m.kind, 1, kKindNames) - 1), 0);
  SendDlgItemMessage(dialog, kMarkerAlgorithmItem, CB_SETCURSEL, WPARAM(std::min<int32_t>(m.algorithm, 7)), 0);
  CheckDlgButton(dialog, kMarkerLeadScaleItem, m.leadScale != 0 ? 1 : 0);
  CheckDlgButton(dialog, kMarkerDensityItem, (m.flags & kMarkerDensityOn) ? 1 : 0);
  SetNumber(dialog, kMarkerDensityValueItem, m.density);
  CheckDlgButton(dialog, kMarkerUseMotifItem, (m.flags & kMarkerUseMotif) ? 1 : 0);
  SetNumber(dialog, kMarkerLeadTrackItem, m.leadTrack);
  CheckDlgButton(dialog, kMarkerTurnaroundItem, m.turnaround ? 1 : 0);
  SetNumber(dialog, kMarkerForTrackItem, m.forTrack);
  CheckDlgButton(dialog, kMarkerTransposeItem, (m.options & 1) ? 1 : 0);
  EnableWindow(GetDlgItem(dialog, kMarkerForTrackItem), m.kind == kMarkerKindLeadTrack);
  EnableWindow(GetDlgItem(dialog, kMarkerDeleteItem), !s.isNew);
  ShowChordFields(dialog);
}

void OpenMarkerDialog(HWND dialog) {
  FillFromStringTable(dialog, kMarkerTypeItem, kMarkerKindNames, kKindNames, 0);
  FillFromStringTable(dialog, kMarkerAlgorithmItem, kAlgorithmNames, kAlgorithms, 0);
  FillFromStringTable(dialog, kMarkerApplyToItem, kApplyToNames, kApplyChoices,
                      gMarkerState.fromWindow ? kApplyToSelected : kApplyToThisMarker);
  FillChordPopups(dialog);
  FillMarkerDialog(dialog);
  ForgetHeldChord();
  SetTimer(dialog, kMarkerChordTimer, kMarkerChordTimerMs, nullptr);
  if (!IsGeneratorMarker(gMarkerState.marker)) Collapse(dialog);
}

void SetFlag(Marker* m, uint8_t bit, bool on) { m->flags = uint8_t(on ? (m->flags | bit) : (m->flags & ~bit)); }

// A chord named by a typed name makes a marker without a length last a bar.
void DefaultChordLength(Marker* m) {
  if (m->chord == 0 || m->length != 0) return;
  ConductorState state{};
  GetConductorStateAt(m->time, gCurrentSection, &state);
  m->length = uint16_t(std::clamp<int32_t>(state.clocksPerBar, 1, UINT16_MAX));
}

// The fields into the template: the name cut at its limit, the times (and
// a typed name's chord), the kind (1 to 4) and the generator settings.
void ReadMarkerDialog(HWND dialog) {
  Marker& m = gMarkerState.marker;
  char text[512];
  GetDlgItemText(dialog, kMarkerNameItem, text, int32_t(sizeof text));
  const size_t length = std::min<size_t>(std::strlen(text), kMarkerNameLimit);
  m.name[0] = uint8_t(length);
  std::memcpy(m.name + 1, text, length);
  if (gMarkerState.smpteTyped) {
    m.realTime = ReadSmpte(dialog, kMarkerHourItem);
    m.time = std::max(SubframesToTicks(m.realTime), 1);
  } else {
    m.time = ReadBars(dialog, kMarkerBarItem);
    m.realTime = TicksToSubframes(m.time);
  }
  if (gMarkerState.nameTyped) DefaultChordLength(&m);
  const int32_t kind = ComboChoice(dialog, kMarkerTypeItem) + 1;
  m.kind = uint8_t(kind >= kMarkerKindMarker && kind <= kMarkerKindLeadTrack ? kind : kMarkerKindMarker);
  const int32_t algorithm = ComboChoice(dialog, kMarkerAlgorithmItem);
  m.algorithm = uint8_t(algorithm >= 0 && algorithm < kAlgorithms ? algorithm : 0);
  if (!Checked(dialog, kMarkerLeadScaleItem)) m.leadScale = 0;
  SetFlag(&m, kMarkerDensityOn, Checked(dialog, kMarkerDensityItem));
  m.density = uint8_t(ClampWithBeep(0, 100, GetDialogItemNumber(dialog, kMarkerDensityValueItem)));
  SetFlag(&m, kMarkerUseMotif, Checked(dialog, kMarkerUseMotifItem));
  m.leadTrack = uint8_t(std::clamp(GetDialogItemNumber(dialog, kMarkerLeadTrackItem), 0, 32));
  m.turnaround = Checked(dialog, kMarkerTurnaroundItem) ? 1 : 0;
  m.forTrack = uint8_t(std::clamp(GetDialogItemNumber(dialog, kMarkerForTrackItem), 0, 32));
  m.options = uint16_t(Checked(dialog, kMarkerTransposeItem) ? (m.options | 1) : (m.options & ~1));
}

// The generator settings of the template go to another kind-1 marker,
// which keeps its own time, kind, real time, chord, scale, length, flags
// and name.
void CopyGeneratorSettings(const Marker& from, Marker* to) {
  to->density = from.density;
  to->leadScale = from.leadScale;
  to->leadKey = from.leadKey;
  to->algorithm = from.algorithm;
  to->turnaround = from.turnaround;
  to->leadTrack = from.leadTrack;
  to->forTrack = from.forTrack;
  to->options = from.options;
  constexpr uint8_t kSettingFlags = kMarkerDensityOn | kMarkerUseMotif;
  to->flags = uint8_t((to->flags & ~kSettingFlags) | (from.flags & kSettingFlags));
}

void ApplyToOthers(const Marker& t, int32_t choice, int32_t edited) {
  if (choice == kApplyToThisMarker) return;
  for (int32_t i = 0, count = GetMarkerCount(); i < count; ++i) {
    Marker* m = GetMarker(i);
    if (i == edited || m->kind != kMarkerKindMarker) continue;
    const bool matches = choice == kApplyToAllMarkers ||
                         (choice == kApplyToSameChord && ((m->chord ^ t.chord) & ~kChordWordMinorScale) == 0) ||
                         (choice == kApplyToSelected && (m->flags & kMarkerSelected) != 0);
    if (matches) CopyGeneratorSettings(t, m);
  }
}

// The number of markers whose time is not greater than the tick: where an
// insertion by time puts a marker of that tick.
int32_t InsertIndexFor(int32_t tick) {
  int32_t index = 0;
  for (int32_t count = GetMarkerCount(); index < count && GetMarker(index)->time <= tick; ++index) {
  }
  return index;
}

// OK, Next or Delete: one "Marker Edit" undo step. The index of the marker
// edited afterwards (-1 when it was deleted or nothing changed).
int32_t ApplyMarkerDialog(HWND dialog, bool deleting) {
  MarkerDialogState& s = gMarkerState;
  if (!CallWithTrackSetReset(SetUndoKindMarkerEdit)) return -1;
  gDocumentDirty = 1;
  ReadMarkerDialog(dialog);
  Marker& t = s.marker;
  t.flags = uint8_t(t.flags | kMarkerSelected);
  if (t.algorithm == kMarkerAlgorithmTrackSync) t.flags = uint8_t(t.flags | kMarkerTrackSync);
  int32_t edited = -1;
  const bool present = !s.isNew && s.index >= 0 && s.index < GetMarkerCount();
  if (present) {
    const Marker* old = GetMarker(s.index);
    if (deleting) {
      DeleteMarker(old);
      if (gMarkersCurrentRow >= GetMarkerCount() && gMarkersCurrentRow > 0) --gMarkersCurrentRow;
    } else if (old->time != t.time || !IsFullForm(old)) {
      // The edited marker goes in before the old one goes out, so a list
      // that cannot grow keeps the old marker.
      const int32_t at = InsertIndexFor(t.time);
      if (InsertMarker(&t, nullptr, -1) == noErr) {
        const int32_t oldIndex = at <= s.index ? s.index + 1 : s.index;
        DeleteMarker(GetMarker(oldIndex));
        edited = oldIndex < at ? at - 1 : at;
      }
    } else {
      edited = InsertMarker(&t, old, 0) == noErr ? s.index : -1;
    }
  } else if (!deleting) {
    edited = InsertIndexFor(t.time);
    if (InsertMarker(&t, nullptr, -1) != noErr) edited = -1;
  }
  if (edited >= 0) ApplyToOthers(t, ComboChoice(dialog, kMarkerApplyToItem), edited);
  RefreshMarkerViews();
  UpdateSectionEndBar();
  return edited;
}

void StartEditing(HWND dialog, int32_t index) {
  gMarkerState.isNew = false;
  gMarkerState.smpteTyped = false;
  gMarkerState.nameTyped = false;
  gMarkerState.index = index;
  gMarkerState.marker = MarkerTemplateOf(GetMarker(index));
  FillMarkerDialog(dialog);
}

void MarkerCommand(HWND dialog, int32_t item, int32_t code) {
  MarkerDialogState& s = gMarkerState;
  if (code == EN_CHANGE) {
    const bool wasUpdating = s.updating;
    const bool smpte = FollowTimeEdit(dialog, item, kMarkerBarItem, kMarkerHourItem, &s.updating);
    const bool timeItem = (item >= kMarkerBarItem && item < kMarkerBarItem + kFieldsOfTime) ||
                          (item >= kMarkerHourItem && item < kMarkerHourItem + kFieldsOfSmpte);
    if (!wasUpdating && timeItem) s.smpteTyped = smpte;
    if (wasUpdating) return;
    if (item == kMarkerNameItem) {
      s.nameTyped = true;
      ChordFromName(dialog);
    } else if (item == kMarkerChordRootItem || item == kMarkerLeadKeyItem) {
      ChordFieldChanged(dialog, item);
    }
    return;
  }
  switch (item) {
    case kMarkerLockItem:
      s.marker.flags ^= kMarkerLocked;
      ShowLock(dialog, (s.marker.flags & kMarkerLocked) != 0);
      break;
    case kMarkerChordItem:
    case kMarkerScaleItem:
      if (code == CBN_SELCHANGE && !s.updating) ChordFieldChanged(dialog, item);
      break;
    case kMarkerTypeItem:
      if (code == CBN_SELCHANGE)
        EnableWindow(GetDlgItem(dialog, kMarkerForTrackItem),
                     ComboChoice(dialog, kMarkerTypeItem) + 1 == kMarkerKindLeadTrack);
      break;
    case kMarkerNextItem: {
      const int32_t edited = ApplyMarkerDialog(dialog, false);
      const int32_t count = GetMarkerCount();
      if (edited < 0 || count == 0) {
        EndMarkerDialog(dialog, kItemOk);
        break;
      }
      StartEditing(dialog, (edited + 1) % count);
      break;
    }
    case kMarkerDeleteItem:
      if (!s.isNew) ApplyMarkerDialog(dialog, true);
      EndMarkerDialog(dialog, kMarkerDeleteItem);
      break;
    case kItemOk:
      ApplyMarkerDialog(dialog, false);
      EndMarkerDialog(dialog, kItemOk);
      break;
    case kItemCancel: EndMarkerDialog(dialog, kItemCancel); break;
    default: break;
  }
}

// --- Shift Markers -------------------------------------------------------

void OpenShiftDialog(HWND dialog) {
  const Marker* m = GetMarker(gShiftState.first);
  const int32_t realTime = IsFullForm(m) ? m->realTime : TicksToSubframes(m->time);
  ShowTime(dialog, kShiftBarItem, kShiftHourItem, m->time, realTime, &gShiftState.updating);
  CheckDlgButton(dialog, kShiftBySmpteItem, gDocHeader.eventListDisplay ? 1 : 0);
  CheckDlgButton(dialog, kShiftByBarsItem, gDocHeader.eventListDisplay ? 0 : 1);
}

void ShiftSelectedMarkers(HWND dialog) {
  const Marker* first = GetMarker(gShiftState.first);
  const int32_t from = IsFullForm(first) ? first->realTime : TicksToSubframes(first->time);
  const int32_t start = Checked(dialog, kShiftBySmpteItem) ? ReadSmpte(dialog, kShiftHourItem)
                                                           : TicksToSubframes(ReadBars(dialog, kShiftBarItem));
  const int32_t delta = start - from;
  if (!CallWithTrackSetReset(SetUndoKindChange)) return;
  for (int32_t i = 0, count = GetMarkerCount(); i < count; ++i) {
    Marker* m = GetMarker(i);
    if (!IsFullForm(m) || (m->flags & kMarkerSelected) == 0) continue;
    m->realTime += delta;
    if ((m->flags & kMarkerLocked) == 0) m->time = std::max(SubframesToTicks(m->realTime), 1);
  }
  SortMarkers();
  RefreshMarkerViews();
  gDocumentDirty = 1;
  UpdateMarkerTimes(false);
  UpdateSectionEndBar();
}

void ShiftCommand(HWND dialog, int32_t item, int32_t code) {
  if (code == EN_CHANGE) {
    FollowTimeEdit(dialog, item, kShiftBarItem, kShiftHourItem, &gShiftState.updating);
    return;
  }
  if (item == kItemOk) ShiftSelectedMarkers(dialog);
  if (item == kItemOk || item == kItemCancel) EndDialog(dialog, item);
}

}  // namespace

intptr_t MarkerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    OpenMarkerDialog(dialog);
    return 1;
  }
  if (message == WM_COMMAND) {
    MarkerCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    return 1;
  }
  if (message == WM_TIMER && wParam == kMarkerChordTimer) {
    ListenForHeldChord(dialog);
    return 1;
  }
  return 0;
}

int32_t RunMarkerDialog(bool isNew, int32_t time, int32_t index) {
  MarkerDialogState& s = gMarkerState;
  s = MarkerDialogState{};
  s.isNew = isNew || index < 0 || index >= GetMarkerCount();
  s.index = index;
  s.fromWindow = FirstSelectedMarker(GetMarkerCount()) >= 0;
  if (s.isNew) {
    s.marker.time = std::max(time, 1);
    s.marker.kind = kMarkerKindMarker;
    s.marker.realTime = TicksToSubframes(s.marker.time);
  } else {
    s.marker = MarkerTemplateOf(GetMarker(index));
  }
  return RunModalDialog(kMarkerDialog, MarkerDialogProc, nullptr);
}

void EditMarker(int32_t time, int32_t index, bool existing, bool atSongPosition) {
  if (existing) {
    RunMarkerDialog(false, GetMarker(index)->time, index);
    return;
  }
  if (atSongPosition) time = gSongPosition.tick;
  if (time <= 0) time = gSelectionStartTick;
  RunMarkerDialog(true, time, -1);
}

intptr_t ShiftMarkersDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    OpenShiftDialog(dialog);
    return 1;
  }
  if (message == WM_COMMAND) {
    ShiftCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    return 1;
  }
  return 0;
}

int32_t RunShiftMarkersDialog() {
  const int32_t first = FirstSelectedMarker(GetMarkerCount());
  if (first < 0) return -1;
  gShiftState = ShiftState{first, false};
  return RunModalDialog(kShiftMarkersDialog, ShiftMarkersDialogProc, nullptr);
}
