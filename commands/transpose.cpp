/*
 * Changes pitches in two stages: a builder fills the shared table gTransposeMap with a new pitch
 * for each old one, then the command walks the selected tracks and looks the pitches up in it. The
 * scale arithmetic turns a pitch into a degree index that runs on through the octaves, moves the
 * index and turns it back. The map has to be built before RunTransposeCommand, which takes the
 * table as it finds it. gTransposeOptions carries the skipped-track bit from the step on each
 * track back to the command.
 */
#include "commands/transpose.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>

#include "commands/edit_commands.h"
#include "commands/event_walk.h"
#include "commands/time_commands_hooks.h"
#include "commands/track_walks.h"
#include "core/note_names.h"
#include "core/user_feedback.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/iterators.h"
#include "model/marker_commands.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/status.h"

uint8_t gTransposeMap[kPitchCount];
uint16_t gTransposeOptions = kTransposeInScale;
const TransposeScale kChromaticScale = {kSemitonesPerOctave, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};

int32_t ScaleChoiceCount() { return std::max(gTransposeScales.ScaleCount(), 0); }

std::string ScaleChoiceName(int32_t choice) { return gTransposeScales.ScaleName(choice); }

// Id 0 stands for no scale and ScaleOfId turns it into the chromatic one, so a row of -1 needs no
// check by the caller.
int32_t ScaleIdOfChoice(int32_t choice) {
  return choice >= 0 && choice < ScaleChoiceCount() ? gTransposeScales.ScaleIdAt(choice) : 0;
}

int32_t ChoiceOfScaleId(int32_t id) {
  for (int32_t choice = 0; choice < ScaleChoiceCount(); ++choice) {
    if (gTransposeScales.ScaleIdAt(choice) == id) return choice;
  }
  return -1;
}

TransposeScale ScaleOfId(int32_t id) {
  TransposeScale scale{};
  // A table with no degrees, or more than an octave holds, is read as the
  // chromatic scale rather than trusted.
  if (id == 0 || !gTransposeScales.ScaleOfId(id, &scale) || scale.count < 1 || scale.count > kSemitonesPerOctave)
    return kChromaticScale;
  return scale;
}

TransposeScale ScaleOfChoice(int32_t choice) { return ScaleOfId(ScaleIdOfChoice(choice)); }

int32_t ChoiceOfScale(const TransposeScale& scale) {
  int32_t chromatic = -1;
  for (int32_t choice = 0; choice < ScaleChoiceCount(); ++choice) {
    const TransposeScale offered = ScaleOfChoice(choice);
    if (offered.count == scale.count && std::equal(scale.degrees, scale.degrees + scale.count, offered.degrees)) {
      return choice;
    }
    if (chromatic < 0 && offered.count == kSemitonesPerOctave) chromatic = choice;
  }
  return std::max(chromatic, 0);
}

namespace {

// Rounds down where C++ division rounds towards zero, so pitches below the root land in the octave
// beneath: FloorDiv(-1, 12) is -1 and FloorDiv(-13, 12) is -2. b must be positive.
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The degree at or below a pitch class of the scale.
int32_t DegreeAtOrBelow(const TransposeScale& scale, int32_t pitchClass) {
  int32_t d = 0;
  while (d + 1 < scale.count && scale.degrees[d + 1] <= pitchClass) ++d;
  return d;
}

// The pitch of degree d (any integer: whole octaves beyond the count) of the
// scale on `root`.
int32_t PitchOfDegree(const TransposeScale& scale, int32_t root, int32_t d) {
  const int32_t octave = FloorDiv(d, scale.count);
  return root + octave * kSemitonesPerOctave + scale.degrees[d - octave * scale.count];
}

// The pitch's degree counted from the root's degree 0 (whole octaves
// included) and its distance above that degree.
int32_t DegreeIndexOf(const TransposeScale& scale, int32_t root, int32_t pitch, int32_t* above) {
  // In a major scale on 60, pitch 59 gives octave -1, pitch class 11 and degree 6, so the index is
  // -7 + 6 = -1; PitchOfDegree takes -1 back to 59.
  const int32_t octave = FloorDiv(pitch - root, kSemitonesPerOctave);
  const int32_t pitchClass = pitch - root - octave * kSemitonesPerOctave;
  const int32_t d = DegreeAtOrBelow(scale, pitchClass);
  *above = pitchClass - scale.degrees[d];
  return octave * scale.count + d;
}

// The pitch of the scale's degree k and the next, one step at a time.
struct ScaleCursor {
  const TransposeScale& scale;
  int32_t root;
  int32_t index = 0;
  int32_t Pitch() const { return PitchOfDegree(scale, root, index); }
  int32_t NextPitch() const { return PitchOfDegree(scale, root, index + 1); }
};

// Valid scales only: an empty or unordered one stands for the chromatic.
const TransposeScale& Sound(const TransposeScale& scale) {
  // DegreeAtOrBelow relies on this: with degree 0 at the root and the others rising, each pitch
  // class has a degree at or below it. The result may refer to the argument, which has to outlive
  // it.
  if (scale.count < 1 || scale.count > kSemitonesPerOctave || scale.degrees[0] != 0) return kChromaticScale;
  for (int32_t d = 1; d < scale.count; ++d) {
    if (scale.degrees[d] <= scale.degrees[d - 1] || scale.degrees[d] >= kSemitonesPerOctave) return kChromaticScale;
  }
  return scale;
}

// Runs upwards, so a gap of several pitches repeats the last mapped entry below it; entries before
// the first mapped one become 0.
void FillUnmappedFromBelow() {
  uint8_t below = 0;
  for (uint8_t& entry : gTransposeMap) {
    if (entry == kUnmappedPitch) {
      entry = below;
    } else {
      below = entry;
    }
  }
}

bool IsNoteKind() { return gEventKind == kEventKindNote; }

// The last note transposed from each old pitch in this track's walk.
struct Transposed {
  int32_t time;
  int32_t end;
  uint8_t pitch;
};
// Indexed by the pitch before the change, which the after touch still carries when the walk
// reaches it.
std::array<Transposed, kPitchCount> gLastTransposed{};

void TransposeStep(void*) {
  const OutputChannel* output = TrackTableOutput(gCurrentTrack);
  if (output != nullptr && (output->options & kOutputLockNotes) != 0) {
    gTransposeOptions |= kTransposeTrackSkipped;
    return;
  }
  TransposeEventsWithMap();
}

}  // namespace

// With a major scale on 60, pitch 61 is degree 0 plus 1, and one step up gives 62 + 1 = 63.
// Constrained, 60 and 62 are equally near, the strict comparison keeps 60, and the result is 62.
int32_t StepPitchByScale(int32_t pitch, int32_t steps, const TransposeScale& given, int32_t root, bool constrain) {
  const TransposeScale& scale = Sound(given);
  int32_t above = 0;
  int32_t index = DegreeIndexOf(scale, root, pitch, &above);
  if (constrain && above != 0) {
    const int32_t lower = PitchOfDegree(scale, root, index);
    const int32_t upper = PitchOfDegree(scale, root, index + 1);
    if (upper - pitch < pitch - lower) ++index;
    above = 0;
  }
  return PitchOfDegree(scale, root, index + steps) + above;
}

void BuildScaleStepMap(const TransposeScale& given, int32_t root, int32_t fromNote, int32_t toNote, bool constrain) {
  const TransposeScale& scale = Sound(given);
  int32_t above = 0;
  // The distances above the degrees are dropped, so whole degrees count: from 60 to 64 in a major
  // scale on 60 is two steps, and 62 then maps to 65.
  const int32_t steps = DegreeIndexOf(scale, root, toNote, &above) - DegreeIndexOf(scale, root, fromNote, &above);
  for (int32_t i = 0; i < kPitchCount; ++i) {
    gTransposeMap[i] = uint8_t(FoldNoteIntoMidiRange(StepPitchByScale(i, steps, scale, root, constrain)));
  }
}

void BuildTransposeMap(const TransposeScale& givenFrom, const TransposeScale& givenTo, int32_t fromRoot,
                       int32_t toRoot) {
  const TransposeScale& from = Sound(givenFrom);
  const TransposeScale& to = Sound(givenTo);
  std::fill(std::begin(gTransposeMap), std::end(gTransposeMap), kUnmappedPitch);
  // The octave taken off lets the first round begin below pitch 0 and cover the lowest pitches.
  // For roots 60 and 69, f is -12 and t is -3; they are 9 apart, so t drops to -15 and the mapping
  // goes down 3 instead of up 9.
  int32_t f = fromRoot % kSemitonesPerOctave - kSemitonesPerOctave;
  int32_t t = toRoot % kSemitonesPerOctave - kSemitonesPerOctave;
  // The two roots start within a fifth of each other.
  if (f - t > 7) {
    f -= kSemitonesPerOctave;
  } else if (t - f > 7) {
    t -= kSemitonesPerOctave;
  }
  const bool sameCount = from.count == to.count;
  for (int32_t octave = 0;; ++octave) {
    const ScaleCursor fromOctave{from, f + octave * kSemitonesPerOctave};
    // The cursor starts again from the to root in each octave, so unequal degree counts cannot add
    // up to a drift.
    ScaleCursor toCursor{to, t + octave * kSemitonesPerOctave};
    for (int32_t d = 0; d < from.count; ++d) {
      const int32_t pitch = PitchOfDegree(from, fromOctave.root, d);
      if (pitch > kPitchCount - 1) {
        FillUnmappedFromBelow();
        return;
      }
      // Degree 0 maps root to root. With unequal counts, from major to {0, 2, 4, 7, 9} on the same
      // root, 5 stays on 4 because 7 is farther away, and 7 then moves on to 7.
      if (d > 0) {
        if (sameCount) {
          ++toCursor.index;
        } else {
          while (std::abs(toCursor.NextPitch() - pitch) <= std::abs(toCursor.Pitch() - pitch)) ++toCursor.index;
        }
      }
      // Degrees below pitch 0 have no entry, but the cursor still had to pass them to be right for
      // the first one that has.
      if (pitch >= 0) gTransposeMap[pitch] = uint8_t(FoldNoteIntoMidiRange(toCursor.Pitch()));
    }
  }
}

void BuildSetAllMap(int32_t note) {
  std::fill(std::begin(gTransposeMap), std::end(gTransposeMap), uint8_t(FoldNoteIntoMidiRange(note)));
}

void BuildSemitoneMap(int32_t n) {
  for (int32_t i = 0; i < kPitchCount; ++i) gTransposeMap[i] = uint8_t(FoldNoteIntoMidiRange(i - n));
}

// Rows count from 1, so the sum works on row - 1: with 5 rows, row 2 and n = -3 give (1 - 3 + 5) %
// 5 + 1 = 4. Adding the count keeps the remainder from being negative. An unusable row count gives
// the map that n = 0 builds.
void BuildDrumRowMap(const DrumRows& rows, int32_t n) {
  if (rows.count < 1 || rows.count > kPitchCount) {
    BuildSemitoneMap(0);
    return;
  }
  for (int32_t i = 0; i < kPitchCount; ++i) {
    if (rows.rowOfPitch[i] == 0 || rows.rowOfPitch[i] > rows.count) {
      // A pitch without a row has nowhere to move.
      gTransposeMap[i] = uint8_t(i);
      continue;
    }
    // Any n wraps inside the set, not only one lap.
    const int32_t row = (rows.rowOfPitch[i] - 1 + n % rows.count + rows.count) % rows.count + 1;
    gTransposeMap[i] = uint8_t(FoldNoteIntoMidiRange(rows.pitchOfRow[row]));
  }
}

void TransposeEventsWithMap() {
  // Cleared on each run, or a note of the track before could claim this track's after touch.
  gLastTransposed.fill({0, 0, 0});
  ForEachEventInRange([&](TrackEvent* e, int32_t time) {
    if (IsNoteKind() && gEventWalkFilter()) {
      auto* note = reinterpret_cast<NoteEvent*>(e);
      const uint8_t old = note->pitch & (kPitchCount - 1);
      note->pitch = uint8_t(FoldNoteIntoMidiRange(gTransposeMap[old]));
      gLastTransposed[old] = {time, time + note->duration, note->pitch};
    } else if (gEventKind == kEventKindPolyPressure) {
      auto* pressure = reinterpret_cast<ShortEvent*>(e);
      const uint8_t old = pressure->data1 & (kPitchCount - 1);
      const Transposed& sounding = gLastTransposed[old];
      // After touch that passes the filter and the note range is mapped on its own. Otherwise it
      // follows its note while that sounds: a note at 480 lasting 240 covers 480 up to but not
      // including 720. An end of 0 marks a pitch with no note yet.
      if (gEventWalkFilter2() && old >= gNoteRangeLow && old <= gNoteRangeHigh) {
        pressure->data1 = uint8_t(FoldNoteIntoMidiRange(gTransposeMap[old]));
      } else if (sounding.end != 0 && time >= sounding.time && time < sounding.end) {
        pressure->data1 = sounding.pitch;
      }
    }
  });
}

void RunTransposeCommand(int32_t chordMarkerInterval) {
  if (!RequireTimeSelection()) return;
  if (RunUndoable(SetUndoKindTranspose) == 0) return;
  gDocumentDirty = 1;
  // The options outlive a run, so a bit left from the last one would bring the message up again.
  gTransposeOptions &= uint16_t(~kTransposeTrackSkipped);
  gUserFeedback.AdvanceBusyCursor();
  ForEachSelectedTrackDeep(TransposeStep, nullptr);
  if (chordMarkerInterval != 0 && EveryTrackSelected()) TransposeChordMarkers(chordMarkerInterval, false);
  if ((gTransposeOptions & kTransposeTrackSkipped) != 0) ReportAppMessage(kMsgTracksSkippedLocked);
  gEditors.RedrawTrackViews(true);
}

void TransposeBySemitones(int32_t n) {
  DrumRows rows{};
  if (gTimeCommandsHooks.CurrentTrackDrumRows(&rows)) {
    BuildDrumRowMap(rows, n);
  } else {
    BuildSemitoneMap(n);
  }
  RunTransposeCommand();
}
