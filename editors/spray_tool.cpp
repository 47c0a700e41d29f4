#include "editors/spray_tool.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "commands/clipboard_copy.h"
#include "core/key_signatures.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "editors/drum_lanes.h"
#include "editors/drum_rows.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/grid_snapping.h"
#include "editors/note_insertion.h"
#include "editors/pitch_grid.h"
#include "editors/press_undo.h"
#include "editors/step_entry.h"
#include "editors/step_entry_values.h"
#include "editors/track_list_edits.h"
#include "generators/chord_scale_tables.h"
#include "generators/keyboard_window.h"
#include "model/current_state.h"
#include "model/clipboard.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_selection.h"
#include "model/markers.h"
#include "model/midi_bytes.h"
#include "model/resolution.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "platform/bytes.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/win_keys.h"
#include "ui/editor_slot_state.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

// Until the user sets them: notes of the editor's length within an eighth
// of the pointer and four scale steps of its pitch, at moderate to strong
// velocities.
constexpr int32_t kDefaultSprayInterval = kDefaultClocksPerQuarter / 2;
constexpr uint8_t kDefaultSprayPitchInterval = 8;  // degrees x 2: four steps either way
constexpr uint16_t kDefaultSpraySoftest = 64, kDefaultSprayLoudest = 110;

SprayToolSettings DefaultSprayTool() {
  SprayToolSettings tool;
  tool.notes.flagsB = kSprayConstrainToScale | kSprayEditorDuration;
  tool.notes.maximumInterval = kDefaultSprayInterval;
  tool.notes.pitchInterval = kDefaultSprayPitchInterval;
  tool.notes.velocityFrom = kDefaultSpraySoftest;
  tool.notes.velocityTo = kDefaultSprayLoudest;
  return tool;
}

}  // namespace

SprayToolSettings gSprayTool = DefaultSprayTool();

namespace {

// The stored record, in memory order: the flags (the transient bits of
// flags A left out), the ranges, the key, the length table (a percentage
// and a code per entry) and the scale (its degree count, then its degrees).
enum SprayRecordOffset : size_t {
  kSprayRecFlagsA = 0,
  kSprayRecFlagsB = 1,
  kSprayRecAllowedError = 2,
  kSprayRecInterval = 4,
  kSprayRecPitchInterval = 8,
  kSprayRecKey = 9,
  kSprayRecDurationFrom = 10,
  kSprayRecDurationTo = 12,
  kSprayRecVelocityFrom = 14,
  kSprayRecVelocityTo = 16,
  kSprayRecLengths = 18,  // a 16-bit percentage and a code byte each
  kSprayRecScaleCount = kSprayRecLengths + kSprayLengthEntries * 3,
  kSprayRecScaleDegrees = kSprayRecScaleCount + 1,
  kSprayRecordBytes = kSprayRecScaleDegrees + kSemitonesPerOctave,
};
static_assert(kSprayRecordBytes == 43);
constexpr size_t kSprayRecLengthBytes = 3;
constexpr auto kSprayRecordName = PStringLiteral("Spray");
// Flags A's bits that last beyond a stroke.
constexpr uint8_t kSprayKeptFlagsA = kSprayNoDuplicates | kSprayMethodMask | kSprayArpPattern;
constexpr uint16_t kSprayMostVelocity = kMidiDataMask, kSprayMostPercent = 100;
constexpr uint8_t kSprayLastSpeed = 2;

// A scale of ascending degrees within the octave, or none (chromatic).
bool IsStoredScale(const uint8_t* record) {
  const uint8_t count = record[kSprayRecScaleCount];
  if (count > kSemitonesPerOctave) return false;
  for (uint8_t k = 1; k < count; ++k) {
    if (record[kSprayRecScaleDegrees + k] <= record[kSprayRecScaleDegrees + k - 1]) return false;
  }
  return count == 0 || record[kSprayRecScaleDegrees + count - 1] < kSemitonesPerOctave;
}

}  // namespace

OSErr SaveSprayToolSettings() {
  const SprayToolSettings& tool = gSprayTool;
  const SpraySettings& n = tool.notes;
  uint8_t record[kSprayRecordBytes] = {};
  record[kSprayRecFlagsA] = uint8_t(n.flagsA & kSprayKeptFlagsA);
  record[kSprayRecFlagsB] = n.flagsB;
  StoreField<uint16_t>(record, kSprayRecAllowedError, n.allowedError);
  StoreField<int32_t>(record, kSprayRecInterval, n.maximumInterval);
  record[kSprayRecPitchInterval] = n.pitchInterval;
  record[kSprayRecKey] = tool.key;
  StoreField<uint16_t>(record, kSprayRecDurationFrom, n.durationFrom);
  StoreField<uint16_t>(record, kSprayRecDurationTo, n.durationTo);
  StoreField<uint16_t>(record, kSprayRecVelocityFrom, n.velocityFrom);
  StoreField<uint16_t>(record, kSprayRecVelocityTo, n.velocityTo);
  for (int32_t k = 0; k < kSprayLengthEntries; ++k) {
    StoreField<uint16_t>(record, kSprayRecLengths + k * kSprayRecLengthBytes, n.lengths[k].percent);
    record[kSprayRecLengths + k * kSprayRecLengthBytes + 2] = n.lengths[k].code;
  }
  const int32_t count = std::clamp<int32_t>(tool.scale.count, 0, kSemitonesPerOctave);
  record[kSprayRecScaleCount] = uint8_t(count);
  std::copy(tool.scale.degrees, tool.scale.degrees + count, record + kSprayRecScaleDegrees);
  return SaveBmidRecord(kSprayToolRecordId, record, kSprayRecordBytes, kSprayRecordName);
}

bool ReadSprayToolSettings() {
  uint8_t record[kSprayRecordBytes] = {};
  bool present = false;
  const bool sized = LoadBmidRecordOfSize(kSprayToolRecordId, record, kSprayRecordBytes, &present);
  if (!present) return false;
  if (!sized || !IsStoredScale(record)) {
    ReportFileError(GetPreferencesFileSpec(), kErrRecordBadSize);
    return false;
  }
  SprayToolSettings tool;
  SpraySettings& n = tool.notes;
  n.flagsA = uint8_t(record[kSprayRecFlagsA] & kSprayKeptFlagsA);
  n.flagsB = record[kSprayRecFlagsB];
  if (((n.flagsB & kSpraySpeedMask) >> kSpraySpeedShift) > kSprayLastSpeed)
    n.flagsB = uint8_t((n.flagsB & ~kSpraySpeedMask) | (kSprayLastSpeed << kSpraySpeedShift));
  n.allowedError = LoadField<uint16_t>(record, kSprayRecAllowedError);
  n.maximumInterval = std::max(0, LoadField<int32_t>(record, kSprayRecInterval));
  n.pitchInterval = uint8_t(std::min<int32_t>(record[kSprayRecPitchInterval], kMidiDataMask));
  tool.key = uint8_t(record[kSprayRecKey] % kSemitonesPerOctave);
  n.durationFrom = LoadField<uint16_t>(record, kSprayRecDurationFrom);
  n.durationTo = LoadField<uint16_t>(record, kSprayRecDurationTo);
  n.velocityFrom = std::min(LoadField<uint16_t>(record, kSprayRecVelocityFrom), kSprayMostVelocity);
  n.velocityTo = std::min(LoadField<uint16_t>(record, kSprayRecVelocityTo), kSprayMostVelocity);
  for (int32_t k = 0; k < kSprayLengthEntries; ++k) {
    n.lengths[k].percent =
        std::min(LoadField<uint16_t>(record, kSprayRecLengths + k * kSprayRecLengthBytes), kSprayMostPercent);
    n.lengths[k].code = std::min(record[kSprayRecLengths + k * kSprayRecLengthBytes + 2], kSprayLastImageCode);
  }
  tool.scale.count = record[kSprayRecScaleCount];
  std::copy(record + kSprayRecScaleDegrees, record + kSprayRecScaleDegrees + tool.scale.count, tool.scale.degrees);
  gSprayTool = tool;
  return true;
}

namespace {

// The note the undoable step of a stroke inserts next (the operations take
// no arguments).
struct PendingSpray {
  SprayedNote note;
  OSErr status;
} gSpray{};

// Whether the pending note has a length to be inserted with: one without
// opens no undo step.
bool SprayedNoteHasLength() {
  return NoteLengthToInsert(gSpray.note.time, CurrentPageSwing(), gSpray.note.length) != 0;
}

void InsertSprayedNote() {
  SetCurrentUndoKind(kUndoKindInsert);
  gSpray.status = InsertNoteEvent(gSpray.note.time, gSpray.note.pitch, gSpray.note.velocity, CurrentPageSwing(),
                                  gSpray.note.length);
}

// Quantizing to the step-entry length snaps to the editor's own grid.
int32_t SnapWithLength(int32_t time, int32_t length) {
  const bool stepDuration = (gSprayTool.notes.flagsB & kSprayStepDuration) != 0;
  return SnapToCurrentGrid(time, true, stepDuration ? 0.0F : float(length), true);
}

// Whether to make another pass: while the button is held, and once more
// after its release, so that where it was released counts.
bool StrokeHeld(bool* held) {
  if (!*held) return false;
  *held = HoldButtonForTicks(1);
  return true;
}

uint32_t SpeedTicks(uint8_t flagsB) {
  const uint32_t speed = (flagsB & kSpraySpeedMask) >> kSpraySpeedShift;
  return kSpraySpeedTicks[std::min<uint32_t>(speed, std::size(kSpraySpeedTicks) - 1)];
}

// The chord the markers name at a time (the last marker at or before it
// that names one), as a scale of its tones on its root; false when none
// does.
bool MarkerChordAt(int32_t time, TransposeScale* scale, int32_t* root) {
  const Marker* chordMarker = nullptr;
  for (int32_t n = 0, count = GetMarkerCount(); n < count; ++n) {
    const Marker* marker = GetMarker(n);
    if (marker->time > time) break;
    if (marker->kind == kMarkerKindMarker && FindChordTable(marker->chord & kChordWordTypeMask) != nullptr)
      chordMarker = marker;
  }
  if (chordMarker == nullptr) return false;
  const IntervalTable& table = FindChordTable(chordMarker->chord & kChordWordTypeMask)->table;
  *root = KeyTonicFromSignature(uint8_t(chordMarker->chord >> kChordWordKeyShift));
  const uint16_t tones = ScaleMask(table);  // bit n: n semitones above the root
  *scale = TransposeScale{};
  for (int32_t pc = 0; pc < kSemitonesPerOctave; ++pc) {
    if ((tones >> pc) & 1) scale->degrees[scale->count++] = uint8_t(pc);
  }
  return true;
}

// The end of an undoable stroke that inserted notes: the range collapsed
// to its end, the track's events deselected, the document changed.
void EndStroke(bool anySprayed) {
  SetRangeTicks(gSelectionEndTick, gSelectionEndTick);
  if (anySprayed) {
    EditCurrentTrackList(DeselectTrackEvents);
    gDocumentDirty = 1;
    gEditors.InvalidateGraphicEditor();
  }
}

// The keys that change the note value while a scale stroke is held: a
// digit of the main keys or the keypad choosing a value (bit 0 whole to
// 4 sixteenth), "3" toggling the triplet and "." the dot.
struct StrokeKey {
  int32_t main, keypad;
  int valueBit;       // -1: a modifier
  uint16_t modifier;
};
constexpr StrokeKey kStrokeKeys[] = {
    {'1', VK_NUMPAD0 + 1, 0, 0},  {'2', VK_NUMPAD0 + 2, 1, 0},  {'4', VK_NUMPAD0 + 4, 2, 0},
    {'8', VK_NUMPAD0 + 8, 3, 0},  {'6', VK_NUMPAD0 + 6, 4, 0},  {'3', VK_NUMPAD0 + 3, -1, kNoteValueTriplet},
    {VK_OEM_PERIOD, VK_DECIMAL, -1, kNoteValueDot},
};
constexpr int32_t kStrokeKeyCount = int32_t(std::size(kStrokeKeys));

// Which of the keys are down (main or keypad), in one poll.
void PollStrokeKeys(bool (&down)[kStrokeKeyCount]) {
  int32_t keys[2 * kStrokeKeyCount];
  int16_t states[2 * kStrokeKeyCount];
  for (int32_t k = 0; k < kStrokeKeyCount; ++k) {
    keys[2 * k] = kStrokeKeys[k].main;
    keys[2 * k + 1] = kStrokeKeys[k].keypad;
  }
  GetAsyncKeyStates(keys, states, 2 * kStrokeKeyCount);
  for (int32_t k = 0; k < kStrokeKeyCount; ++k)
    down[k] = ((uint16_t(states[2 * k]) | uint16_t(states[2 * k + 1])) & kAsyncKeyDown) != 0;
}

// A key newly down changes the editor's note value.
void ApplyNewStrokeKeys(bool (&wasDown)[kStrokeKeyCount]) {
  bool down[kStrokeKeyCount];
  PollStrokeKeys(down);
  for (int32_t k = 0; k < kStrokeKeyCount; ++k) {
    if (down[k] && !wasDown[k]) {
      if (kStrokeKeys[k].valueBit >= 0) {
        SetNoteValueButton(kStrokeKeys[k].valueBit, false);
      } else {
        ToggleDurationModifier(kStrokeKeys[k].modifier, false);
      }
    }
    wasDown[k] = down[k];
  }
}

// The phrase Phrase Paste lays: the notes of the clipboard's first track
// that holds any, from the start of the copied range; its length is the
// range's. False when the clipboard holds no notes of tracks.
bool ReadClipboardPhrase(SprayPhrase* phrase) {
  const ClipboardInfo* info = GetClipboardInfo();
  if (info == nullptr || info->kind != kClipboardTracks) return false;
  const int32_t from = info->rangeStart.tick;
  phrase->length = info->rangeEnd.tick - from;
  auto* section = static_cast<Section*>(TbHandleDeref(gClipboardSection));
  Track* track = SectionFirstTrack(section);
  for (int32_t i = 0; i < section->trackCount && phrase->notes.empty(); ++i, track = NextTrackRecord(track)) {
    if (track->eventList == 0) continue;
    const EventBlock block = EventBlockOf(track->eventList);
    for (uint8_t* at = block.start; const TrackEvent* event = StepBlockEvent(block, &at);) {
      if ((event->status & kStatusKindMask) == kEventKindNote && event->time >= from) {
        const auto* note = reinterpret_cast<const NoteEvent*>(event);
        phrase->notes.push_back({note->time - from, int32_t(note->duration), note->pitch});
      }
    }
  }
  return !phrase->notes.empty();
}

// What the pointer is over in a scale stroke: the pitch, or in a drum pane
// with rows the row (true).
bool StrokePointAt(int16_t slot, int32_t y, int32_t* value) {
  int32_t row = 0;
  DrumRowLayout layout{};
  if (DrumRowAtPaneY(slot, y, &row, &layout) && layout.set != nullptr && layout.set->rowCount > 0) {
    *value = row;
    return true;
  }
  *value = PitchAtPaneY(slot, y);
  return false;
}

// Scale Entry, Scale Draw and Phrase Paste: the stroke from the press to
// the release, the pitches the pointer passed through (in a drum pane its
// rows) kept as a path. Scale Entry lays a scale from the pitch pressed to
// the pitch released, Scale Draw through every pitch drawn, each fitted to
// the drag's length (or a step of the editor's length each); on drums the
// rows are walked instead. Phrase Paste lays the clipboard's phrase again
// and again along the path (on drums unmoved: each note keeps its drum).
// The release's time snaps to half a sixteenth unless shift is held. The
// notes go in once, as the button comes up.
int32_t LayStroke(uint8_t method, PressUndo* undo, int16_t slot, const TransposeScale& scale, int32_t startTime,
                  int32_t editorLength) {
  SprayPhrase phrase{};
  if (method == kSprayMethodPhrasePaste && !ReadClipboardPhrase(&phrase)) {
    PlayBeep(kRefusalBeepUnits);  // nothing to paste
    return 0;
  }
  int32_t pressed = 0;
  const bool onRows = StrokePointAt(slot, gMousePoint.v, &pressed);
  std::vector<SprayPathPoint> path{{startTime, pressed}};
  // The note value the keys choose lasts the stroke only.
  const uint16_t keptValues = gNoteValueButtons;
  bool keysDown[kStrokeKeyCount];
  PollStrokeKeys(keysDown);
  bool held = true;
  while (StrokeHeld(&held)) {
    UpdateMousePosition();
    ApplyNewStrokeKeys(keysDown);
    if (int32_t at = 0; StrokePointAt(slot, gMousePoint.v, &at) == onRows && at != path.back().pitch)
      path.push_back({std::max(startTime, EditorXToClocks(gMousePoint.h, true)), at});
  }
  const int32_t step = gNoteValueButtons != keptValues ? std::max(1, int32_t(gStepNoteLength)) : editorLength;
  if (gNoteValueButtons != keptValues) {
    gNoteValueButtons = keptValues;
    RecomputeStepLengths(false);
  }
  int32_t endTime = EditorXToClocks(gMousePoint.h, true);
  if ((gEventRecord.modifiers & kModifierShift) == 0)
    endTime = SnapToCurrentGrid(endTime, true, float(std::max(1, gClocksPerSixteenth / 2)), true);
  const SprayScaleStroke stroke{startTime,
                                endTime,
                                path.front().pitch,
                                path.back().pitch,
                                step,
                                CurrentPageSwing(),
                                gStepLegatoPercent,
                                (gSprayTool.notes.flagsB & kSprayEditorDuration) == 0};
  std::vector<SprayedNote> notes;
  if (onRows) {
    // The set as it stands at the release (none left: no rows to walk).
    int32_t released = 0;
    DrumRowLayout layout{};
    const bool setThere = DrumRowAtPaneY(slot, gMousePoint.v, &released, &layout) && layout.set != nullptr;
    std::vector<int32_t> rows;
    for (const SprayPathPoint& point : path) rows.push_back(point.pitch);
    if (method == kSprayMethodScaleEntry) rows = {rows.front(), rows.back()};
    if (method == kSprayMethodPhrasePaste) {
      // A path held on the phrase's first pitch in the chromatic scale
      // moves no note.
      notes = SprayPhraseNotes(gSprayTool.notes, phrase, {{startTime, phrase.notes.front().pitch}}, startTime, endTime,
                               kChromaticScale, 0);
    } else if (setThere) {
      notes = SprayDrumRowNotes(gSprayTool.notes, stroke, rows, *layout.set);
    }
  } else if (method == kSprayMethodScaleDraw) {
    std::vector<int32_t> drawn;
    for (const SprayPathPoint& point : path) drawn.push_back(point.pitch);
    notes = SprayDrawNotes(gSprayTool.notes, stroke, drawn, scale, gSprayTool.key);
  } else if (method == kSprayMethodPhrasePaste) {
    notes = SprayPhraseNotes(gSprayTool.notes, phrase, path, startTime, endTime, scale, gSprayTool.key);
  } else {
    notes = SprayScaleNotes(gSprayTool.notes, stroke, scale, gSprayTool.key);
  }
  int32_t entered = 0;
  for (const SprayedNote& note : notes) {
    gSpray.note = note;
    if (!SprayedNoteHasLength()) continue;
    if (!undo->Run(InsertSprayedNote)) break;
    if (gSpray.status == noErr) ++entered;
  }
  gEditors.MarkEditorSlotsDirty();
  EndStroke(entered > 0);
  return entered;
}

}  // namespace

int32_t SprayTool() {
  const int16_t slot = gCurrentEditorTrackSlot;
  if (gCurrentTrack == nullptr || gMousePoint.h < gEditorTimeOrigin) return 0;
  const TransposeScale& scale = gSprayTool.scale.count > 0 ? gSprayTool.scale : kChromaticScale;
  const auto editorLength = std::max<int32_t>(1, int32_t(gStepNoteLength));
  const uint32_t interval = SpeedTicks(gSprayTool.notes.flagsB);
  // An advancing stroke starts on the grid, or on the sixteenths when the
  // grid is coarser.
  const int32_t baseStep = std::max<int32_t>(1, std::min<int32_t>(int32_t(EditorGridValue()), gClocksPerSixteenth));
  const int32_t startLength = (gSprayTool.notes.flagsB & kSprayStepDuration) != 0 ? 0 : baseStep;
  const int32_t startTime = SnapToCurrentGrid(EditorXToClocks(gMousePoint.h, true), true, float(startLength), true);
  SprayStroke stroke = StartSprayStroke(gSprayTool.notes, startTime, editorLength);
  PressUndo undo;
  const uint8_t method = uint8_t((gSprayTool.notes.flagsA & kSprayMethodMask) >> kSprayMethodShift);
  if (method != kSprayMethodSpray) return LayStroke(method, &undo, slot, scale, startTime, editorLength);
  bool held = true, first = true, anySprayed = false;
  uint32_t lastSprayAt = 0;
  int32_t sprayed = 0;
  do {
    if (!first) UpdateMousePosition();
    const uint32_t now = TbTicks();
    if (!first && now - lastSprayAt < interval) continue;
    first = false;
    SprayPointer pointer{EditorXToClocks(gMousePoint.h, true), PitchAtPaneY(slot, gMousePoint.v), 0, nullptr};
    DrumRowLayout layout{};
    if (int32_t row = 0; DrumRowAtPaneY(slot, gMousePoint.v, &row, &layout)) {
      pointer.row = row;
      pointer.drums = layout.set;
    }
    // Kept to the markers' chords: the chord in force where the note
    // goes (the pointer's time, or the next advancing time).
    TransposeScale chord{};
    int32_t chordRoot = 0;
    const bool byChord = (gSprayTool.notes.flagsB & kSprayConstrainToScale) == 0 &&
                         MarkerChordAt(stroke.advancing ? stroke.nextTime : pointer.time, &chord, &chordRoot);
    gSpray.note = SprayNote(gSprayTool.notes, pointer, byChord ? chord : scale, byChord ? chordRoot : gSprayTool.key,
                            editorLength, SnapWithLength, &stroke);
    lastSprayAt = now;
    if (gSpray.note.rest) {
      // A rest sprays nothing: the step-entry point moves past it.
      gSelectionStartTick = gSpray.note.time;
      InsertStepRest();
      continue;
    }
    if (!SprayedNoteHasLength()) continue;
    if (!undo.Run(InsertSprayedNote)) break;
    if (gSpray.status != noErr) continue;
    ++sprayed;
    anySprayed = true;
    gEditors.MarkEditorSlotsDirty();
    gEditors.InvalidateGraphicEditor();
  } while (StrokeHeld(&held));
  EndStroke(anySprayed);
  return sprayed;
}
