/*
 * Edits the section's markers: moving one in time, pasting markers from a list, and transposing
 * chord symbols. Paste and transpose work on full-size copies of the markers, change those and
 * hand them to InsertMarker, so they never depend on a source record staying in place while the
 * list changes. After a change, the document is marked dirty and the marker views are refreshed.
 */
#include "model/marker_commands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/key_signatures.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/event_list.h"
#include "model/generators_hooks.h"
#include "model/markers.h"
#include "model/markers_list.h"
#include "model/resolution.h"
#include "model/selection_range.h"
#include "model/tempo_map.h"
#include "model/track_end.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"
#include "platform/status.h"

Marker MarkerTemplateOf(const Marker* marker) {
  Marker t{};
  // A short marker yields only its time and name; the other fields stay zero and the real time is
  // worked out from the tick. Other kinds are copied by their own size, capped at the template's.
  if (marker->kind != kMarkerKindShort) {
    std::memcpy(&t, marker, std::min<size_t>(size_t(MarkerSize(marker)), sizeof t));
  } else {
    t.time = marker->time;
    const uint8_t* name = MarkerName(marker);
    std::memcpy(t.name, name, size_t(name[0]) + 1);
    t.realTime = TicksToSubframes(t.time);
  }
  return t;
}

OSErr MoveMarkerToTime(int32_t index, int32_t time) {
  if (index < 0 || index >= GetMarkerCount()) return kErrParam;
  // The undo state is taken before the marker changes, and the move is refused if that fails.
  if (!CallWithTrackSetReset(SetUndoKindDrag)) return kErrMemFull;
  GetMarker(index)->time = time;
  // Sorting may give the marker another place, so the index passed in need not name it afterwards.
  SortMarkers();
  gDocumentDirty = 1;
  RefreshMarkerViews();
  UpdateSectionEndBar();
  return noErr;
}

OSErr PasteMarkers(Handle list, int32_t from, int32_t to, bool byRange, bool replace) {
  const MarkerListScan scan = ScanMarkerList(list);
  if (scan.status != noErr) return scan.status;
  // The source is copied out first: it may be the very list pasted into.
  std::vector<Marker> taken;
  for (int32_t n = 0; n < scan.markers; ++n) {
    const auto* m = reinterpret_cast<const Marker*>(static_cast<const uint8_t*>(TbHandleDeref(list)) +
                                                    MarkerOffsetInList(list, scan, n));
    // The range includes from but not to. Without a range the selected flag decides, and short
    // markers are passed over.
    const bool take = byRange ? (m->time >= from && m->time < to)
                              : (m->kind != kMarkerKindShort && (m->flags & kMarkerSelected) != 0);
    if (take) taken.push_back(MarkerTemplateOf(m));
  }
  const int32_t start = gSelectionStartTick;
  // Unless replacing, the markers from the selection start on first make room for to - from ticks,
  // capped at kMarkerEndTime.
  if (!replace) ShiftMarkersInRange(start, int32_t(std::min<int64_t>(int64_t(start) + (to - from), kMarkerEndTime)), 0);
  OSErr status = noErr;
  for (Marker& t : taken) {
    // The distance from the range's start is kept: a marker at 1200 with from 961 lands on 240
    // when the selection starts at 1.
    t.time = int32_t(std::clamp<int64_t>(int64_t(start) + (int64_t(t.time) - from), 1, kMarkerEndTime - 1));
    t.kind = kMarkerKindMarker;
    t.realTime = 0;  // follows the new tick
    status = InsertMarker(&t, nullptr, -1);
    // Markers inserted before a failure stay, which is why the document is still marked dirty and
    // the views refreshed.
    if (status != noErr) break;
  }
  gDocumentDirty = 1;
  RefreshMarkerViews();
  return status;
}

namespace {

constexpr char kChordBassSeparator = '/';

// The length of the note letter and its one accidental at the start of a
// chord symbol (the symbol parser reads no more).
size_t ChordRootLength(const std::string& text, size_t at) {
  // "Bb7" has a root of two characters and "Am" of one.
  return at + 1 < text.size() && (text[at + 1] == 'b' || text[at + 1] == '#') ? 2 : 1;
}

// The root text moved by the interval, spelled in the key byte.
std::string MovedNoteLetter(const std::string& root, int32_t interval, uint8_t key) {
  Str255 typed;
  PascalFromString(root, typed);
  // Both globals are put back after use, so spelling a moved root leaves the typed accidentals and
  // the key in force unchanged.
  const uint8_t accidentals = gTypedAccidentals;
  const int32_t pitchClass = ParseNoteLetter(typed, nullptr, nullptr);
  gTypedAccidentals = accidentals;
  const uint8_t keyInForce = gKeyByte;
  gKeyByte = key;
  Str255 spelled;
  FormatNoteLetter(spelled, int16_t(PitchClassOf(pitchClass + interval)), kSpellByKey);
  gKeyByte = keyInForce;
  return StringFromPascal(spelled);
}

}  // namespace

int32_t TransposeChordMarkers(int32_t interval, bool selectedOnly) {
  int32_t changed = 0;
  // The marker is fetched anew on each pass, because InsertMarker may have rewritten the list.
  for (int32_t i = 0; i < GetMarkerCount(); ++i) {
    const Marker* m = GetMarker(i);
    if (m->kind != kMarkerKindMarker) continue;
    const bool chosen = selectedOnly ? (m->flags & kMarkerSelected) != 0
                                     : m->time >= gSelectionStartTick && m->time < gSelectionEndTick;
    uint16_t chord = 0;
    uint8_t bass = 0;
    if (!chosen || gGenerators.ParseChordName(m->name, &chord, &bass) != 0) continue;
    ConductorState state{};
    // Each chord is spelled in the key at its own tick, so one call can spell the same root
    // differently across a key change.
    const uint8_t key = GetKeyAt(m->time, &state);
    const std::string name = StringFromPascal(m->name);
    const size_t rootLength = ChordRootLength(name, 0);
    std::string moved = MovedNoteLetter(name.substr(0, rootLength), interval, key);
    const size_t slash = name.find(kChordBassSeparator, rootLength);
    if (bass != 0 && slash != std::string::npos) {
      const size_t bassLength = ChordRootLength(name, slash + 1);
      // Root and bass move while the text between and after them is kept: in C, "Am7/G" up 2
      // becomes "B" + "m7/" + "A". A bass that is not given by a slash leaves the rest of the name
      // as it was.
      moved += name.substr(rootLength, slash + 1 - rootLength) +
               MovedNoteLetter(name.substr(slash + 1, bassLength), interval, key) +
               name.substr(slash + 1 + bassLength);
    } else {
      moved += name.substr(rootLength);
    }
    Marker t = MarkerTemplateOf(m);
    PascalFromString(moved.substr(0, sizeof t.name - 1), t.name);
    uint16_t movedChord = 0;
    // The new name is parsed again to get its chord word, and a name that no longer parses leaves
    // the marker unchanged.
    if (gGenerators.ParseChordName(t.name, &movedChord, &bass) != 0) continue;
    // The minor scale bits come from the old marker, the others from the new name.
    t.chord = uint16_t((movedChord & ~kChordWordMinorScale) | (m->chord & kChordWordMinorScale));
    if (InsertMarker(&t, m, 0) == noErr) ++changed;
  }
  if (changed > 0) {
    gDocumentDirty = 1;
    RefreshMarkerViews();
  }
  return changed;
}
