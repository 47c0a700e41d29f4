/*
 * Turns the chord symbols in the selection's marker names into notes on the current track.
 * RenderChordMarkers opens the undo step and hands over to WriteChordMarkerNotes, which works in
 * passes: it collects and sorts the parsed symbols, builds and voices each chord while gKeyByte is
 * lent to that chord's key, then packs the notes into an event list and merges it. ChordWithBass
 * supplies the stack that VoiceChord fits into the range. The track is not touched before the last
 * pass.
 */
#include "generators/chord_markers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/key_signatures.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "generators/chord_scale_tables.h"
#include "generators/chord_voicing.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/event_list_merge.h"
#include "model/markers.h"
#include "model/midi_bytes.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

constexpr int32_t kBassCandidates = 3;
constexpr int32_t kDefaultChordVelocity = 100;
constexpr int32_t kTopChordNote = 127;

// `end` is the first tick the chord no longer owns; the one-clock gap before it is taken off when
// the durations are worked out.
struct PlacedChord {
  int32_t time;
  int32_t end;
  std::vector<uint8_t> notes;
};

}  // namespace

// `root` is a note number, not a class. With the tones 60 64 67 and bass class 7, the bass is
// found third: 60 and 64 leave the bottom and come back as 72 and 76, giving 67 72 76.
ChordNotes ChordWithBass(const ChordSymbol& symbol, int32_t root) {
  const NamedIntervalTable* type = FindChordTable(symbol.chordWord & kChordWordTypeMask);
  if (type == nullptr) type = FindChordTable(kChordTriad);
  ChordNotes chord = BuildChordNotes(type->table, root);
  if (!symbol.hasBass || chord.count == 0) return chord;
  std::vector<int32_t> notes(chord.notes, chord.notes + chord.count);
  const int32_t b = symbol.bassClass;
  int32_t j = -1;
  for (int32_t i = 0; i < std::min<int32_t>(kBassCandidates, int32_t(notes.size())) && j < 0; ++i) {
    if (PitchClassOf(notes[size_t(i)]) == b) j = i;
  }
  if (j >= 0) {
    // The tones below the bass go to their copies an octave up (dropped
    // when the stack holds them, else raised above the last tone).
    std::vector<int32_t> below(notes.begin(), notes.begin() + j);
    notes.erase(notes.begin(), notes.begin() + j);
    for (int32_t tone : below) {
      if (std::find(notes.begin(), notes.end(), tone + kSemitonesPerOctave) != notes.end()) continue;
      // Raising past the last tone keeps the notes ascending, so back() is still the highest for
      // the next tone.
      int32_t raised = tone + kSemitonesPerOctave;
      while (raised <= notes.back()) raised += kSemitonesPerOctave;
      if (raised <= kTopChordNote) notes.push_back(raised);
    }
  } else {
    // With 60 64 67 70 74 and bass class 2, the walk down from 59 stops at 50; 74 is taken out so
    // that the class sounds once, and 50 goes first. A walk that falls below 0 leaves the chord as
    // it was.
    int32_t bass = notes.front() - 1;
    while (bass >= 0 && PitchClassOf(bass) != b) --bass;
    if (bass >= 0) {
      auto later = std::find_if(notes.begin() + std::min<size_t>(kBassCandidates, notes.size()), notes.end(),
                                [&](int32_t n) { return PitchClassOf(n) == b; });
      if (later != notes.end()) notes.erase(later);
      notes.insert(notes.begin(), bass);
    }
  }
  ChordNotes withBass;
  for (int32_t n : notes) {
    // An added bass can make one note more than the record holds; the highest is then left out.
    if (withBass.count == kChordRecordNotes) break;
    withBass.notes[withBass.count++] = uint8_t(n);
  }
  return withBass;
}

OSErr WriteChordMarkerNotes(const GeneratorSettings& settings, int32_t low, int32_t high) {
  const int32_t start = gSelectionStartTick, end = gSelectionEndTick;
  if (end <= start) return noErr;
  struct SymbolAt {
    int32_t time;
    ChordSymbol symbol;
  };
  std::vector<SymbolAt> symbols;
  const int32_t count = GetMarkerCount();
  for (int32_t i = 0; i < count; ++i) {
    const Marker* marker = GetMarker(i);
    if (marker->time < start || marker->time >= end) continue;
    ChordSymbol symbol;
    const ChordSymbolResult result = ParseChordSymbol(StringFromPascal(MarkerName(marker)), &symbol);
    if (result == ChordSymbolResult::kNotAChordSymbol) continue;
    symbols.push_back({marker->time, symbol});
  }
  // Markers on the same tick keep their list order; all but the last of them span no time and
  // write no chord.
  std::stable_sort(symbols.begin(), symbols.end(), [](const SymbolAt& a, const SymbolAt& b) { return a.time < b.time; });
  if (symbols.empty()) return noErr;
  const uint8_t savedKey = gKeyByte;
  std::vector<PlacedChord> chords;
  int32_t reference = -1;
  for (size_t i = 0; i < symbols.size(); ++i) {
    const ChordSymbol& symbol = symbols[i].symbol;
    // The chord's key is the key in force while it sounds.
    gKeyByte = uint8_t(symbol.chordWord >> kChordWordKeyShift);
    // The first root is the lowest note of its class from `low` up (48 and class 9 give 57). Later
    // roots take the octave nearest the previous root, so the line does not leap.
    int32_t root = std::max(0, low);
    while (PitchClassOf(root) != symbol.rootClass) ++root;
    if (reference >= 0) root = NearestOctave(symbol.rootClass, reference);
    reference = root;
    const ChordNotes chord = ChordWithBass(symbol, root);
    const NamedIntervalTable* type = FindChordTable(symbol.chordWord & kChordWordTypeMask);
    const int32_t steps = type != nullptr ? type->table[0] : FindChordTable(kChordTriad)->table[0];
    uint8_t voiced[kChordRecordNotes] = {};
    const int32_t n = VoiceChord(chord, steps, low, high, voiced);
    const int32_t chordEnd = i + 1 < symbols.size() ? symbols[i + 1].time : end;
    if (chordEnd > symbols[i].time) chords.push_back({symbols[i].time, chordEnd, {voiced, voiced + n}});
  }
  gKeyByte = savedKey;
  int32_t velocity = (settings.velocityLow + settings.velocityHigh) / 2;
  if (velocity <= 0) velocity = kDefaultChordVelocity;
  std::vector<uint8_t> bytes;
  for (const PlacedChord& chord : chords) {
    // A chord ends one clock before the next one or the selection's end.
    const int32_t duration = ClampNoteDuration(int64_t(chord.end) - chord.time - 1);
    for (uint8_t pitch : chord.notes) {
      // The time is at least 1 because a record with time 0 ends an event list.
      const NoteEvent note{std::max(1, chord.time), kEventSelected, kEventKindNote, pitch, uint8_t(velocity),
                           kDefaultReleaseVelocity, 0, 0, kEventLongMarker, uint16_t(duration)};
      const auto* b = reinterpret_cast<const uint8_t*>(&note);
      bytes.insert(bytes.end(), b, b + sizeof note);
    }
  }
  if (bytes.empty()) return noErr;
  // The zeroed record closes the list.
  bytes.resize(bytes.size() + kEventEndRecordSize, 0);
  Handle list = 0;
  OSErr err = TbHandleFromBytes(bytes.data(), &list, int32_t(bytes.size()));
  if (err != noErr) return err;
  // A track without events has no list to merge into; `list` is still owned here and must be freed
  // if making one fails.
  if (gCurrentTrack->eventList == 0 && (err = CreateTrackEventList()) != noErr) {
    TbHandleDispose(list);
    return err;
  }
  err = MergeEventsInRange(start, end, list, false);
  TbHandleDispose(list);
  return err;
}

OSErr RenderChordMarkers(const GeneratorSettings& settings, int32_t low, int32_t high) {
  if (RunUndoableCurrentTrack(SetUndoKindCadrille) == 0) return kErrMemFull;
  return WriteChordMarkerNotes(settings, low, high);
}

// Goes by time and kind alone, in list order: a marker whose name is no chord symbol counts too.
int32_t ChordMarkerIndexInSelection() {
  const int32_t count = GetMarkerCount();
  for (int32_t i = 0; i < count; ++i) {
    const Marker* marker = GetMarker(i);
    if (marker->time < gSelectionStartTick || marker->time >= gSelectionEndTick) continue;
    if (marker->kind == kMarkerKindShort || marker->kind == kMarkerKindLeadTrack) continue;
    return i + 1;
  }
  return 0;
}
