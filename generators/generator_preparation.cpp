/*
 * Readies the current track for a generation run. It stores the selection as the generation range,
 * draws at random whatever chord settings were left open, and then, unless the track is a drum
 * track, turns chord markers into notes. When neither markers nor melodic notes are found, a
 * progression is written first. The drawn voices and voicing live in globals for the length of the
 * call and are put back at the end.
 */
#include "generators/generator_preparation.h"

#include <algorithm>

#include "commands/event_walk.h"
#include "commands/track_walks.h"
#include "core/arithmetic.h"
#include "generators/chord_markers.h"
#include "generators/chord_voicing.h"
#include "generators/generator_engine.h"
#include "generators/generator_patterns.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/track_generator_block.h"
#include "model/iterators.h"
#include "model/lane_kinds.h"
#include "model/selection_range.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"

namespace {

constexpr int16_t kVoicesDrawn = 6;
// Each threshold the draw reaches moves the voicing one step on from kVoicingAsBuilt. For a bass,
// 59 stays as built, 64 passes two thresholds and gives the second step, and 66 or more gives the
// third.
constexpr int32_t kBassVoicingThresholds[] = {60, 64, 66};
constexpr int32_t kVoicingThresholds[] = {25, 45, 46};
// With only the lead generator enabled the markers are not rendered.
constexpr uint32_t kLeadGeneratorOnly = 0x100000;

bool gFoundMelodicNotes = false;

// A track's notes count unless the track is shown in a drum lane (its
// remembered lane kind).
void LookForMelodicNotes(void*) {
  // Once one track has notes the remaining visits return at once; the flag must be cleared before
  // each walk.
  if (gFoundMelodicNotes || IsDrumLaneKind(gCurrentTrack->laneKind)) return;
  gFoundMelodicNotes = HasNoteInSelection();
}

// Notes carrying work marks survive the clearing that precedes the rendered chords.
bool IsRemovableNote() { return gEventKind == kEventKindNote && (gCurrentEvent->flags & kEventWorkMarks) == 0; }

}  // namespace

void PrepareGeneration(char) {
  GeneratorSettings& settings = gGeneratorSettings;
  const int32_t start = gSelectionStartTick, end = gSelectionEndTick;
  // An empty selection leaves the stored range alone.
  if (end > start && (settings.rangeStart != start || settings.rangeEnd != end)) {
    settings.rangeStart = start;
    settings.rangeEnd = end;
    // The track's own record stays in the form the song file holds.
    StoreTrackGeneratorLong(gCurrentTrack->generatorSettings, kGeneratorRangeStartAt, start);
    StoreTrackGeneratorLong(gCurrentTrack->generatorSettings, kGeneratorRangeEndAt, end);
  }
  const int16_t savedVoices = gChordVoices, savedVoicing = gChordVoicing;
  const uint8_t type = gCurrentTrack->generatorKind;
  if (gChordVoices == kVoicesAllTones || gChordVoices == 0) gChordVoices = int16_t(kVoicesAllTones + RandomBelow(kVoicesDrawn));
  if (gChordVoicing == kVoicingAsBuilt) {
    const int32_t r = RandomBelow(kWholePercent);
    const int32_t* thresholds = type == kTrackTypeBass ? kBassVoicingThresholds : kVoicingThresholds;
    int16_t voicing = kVoicingAsBuilt;
    for (int32_t i = 0; i < 3; ++i) voicing = int16_t(voicing + (r >= thresholds[i] ? 1 : 0));
    gChordVoicing = voicing;
  }
  if (type == kTrackTypeDrums) {
    RunUndoableCurrentTrack(SetUndoKindCadrille);
  } else {
    gFoundMelodicNotes = false;
    ForEachTrack(LookForMelodicNotes, nullptr);
    bool markers = ChordMarkerIndexInSelection() != 0;
    if (!gFoundMelodicNotes && !markers) {
      // Both floors guard the start of the song and a missing bar length: the position asked for
      // is at least 1, and the division below cannot be by zero. With 1920 clocks to the bar, a
      // selection of 7680 asks for 4 bars.
      GetCurrentConductorStateAt(std::max(1, start));
      const int32_t bar = std::max(1, gConductorState.clocksPerBar);
      markers = GenerateChordMarkers(float(end - start) / float(bar));
    }
    const uint32_t enabled = settings.enabledAlgorithms;
    // Notes are removed only after the undo step has succeeded, and before the chords are written,
    // so the removal cannot reach the new ones.
    if (markers && enabled != kLeadGeneratorOnly && RunUndoableCurrentTrack(SetUndoKindCadrille) != 0) {
      RemoveEventsWhere(start, end, IsRemovableNote);
      WriteChordMarkerNotes(settings, settings.insertLow, settings.insertHigh);
    }
  }
  // Putting these back keeps the user's open choice open, so the next run draws afresh.
  gChordVoices = savedVoices;
  gChordVoicing = savedVoicing;
}
