/*
 * Stretches or shrinks the selected range in time about its start tick, which stays put. ScaleTime
 * applies one factor in turn to the audio, the events and, when every track is selected, the
 * markers and the conductor list. RunScaleTime wraps it in an undo step, while
 * ScaleTimeKeepingDuration adds tempo changes to it and opens no undo step itself. The workers
 * take the range from the selection globals, so these must hold the old range until the scaling is
 * done.
 */
#include "commands/scale_time.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audiofiles/audio_edit_output.h"
#include "audiofiles/audio_positions.h"
#include "audiofiles/region_editing.h"
#include "audiofiles/resampling.h"
#include "commands/edit_commands.h"
#include "commands/tempo_changes.h"
#include "commands/event_walk.h"
#include "commands/track_walks.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/song_position.h"
#include "model/audio_records.h"
#include "model/conductor_edits.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_sort.h"
#include "model/iterators.h"
#include "model/markers.h"
#include "model/section.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/tempo_map.h"
#include "model/tempo_table.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/status.h"
#include "ui/alerts.h"

namespace {

// The most that the event's 16 low and 8 high length bits can hold together.
constexpr int32_t kLongestSubsection = 0xFFFFFF;
constexpr int32_t kSubsectionLowBits = 16;
constexpr uint8_t kSubsectionMarker = 1;
// Every conductor event type: time signatures, tempos, keys, master volume.
constexpr uint32_t kAllConductorTypes = (1u << kConductorTimeSignature) | (1u << kConductorTempo) |
                                        (1u << kConductorKeySignature) | (1u << kConductorMasterVolume);

// Truncates, then keeps the result between 1 and the longest: a length of 5 at factor 0.1 gives
// 0.5, cut to 0 and raised to 1.
int32_t ScaledLength(int32_t length, double factor, int32_t longest) {
  return int32_t(std::clamp(std::trunc(length * factor), 1.0, double(longest)));
}


void ScaleTrackTime(void* data) {
  const double factor = *static_cast<const double*>(data);
  // Read before the events move, so that the test below compares the old end with the old range.
  const int32_t endBefore = gCurrentTrack->endTick;
  ScaleEventTimes(factor);
  const int32_t last = endBefore - 1;
  // When the track's last tick lies strictly inside the range, the end scales with the material:
  // with the start at 1, an end tick of 961 and factor 2, last is 960 and becomes 1919. Otherwise
  // the end is worked out afresh.
  if (gSelectionStartTick < last && last < gSelectionEndTick) {
    const double scaled = std::trunc((last - gSelectionStartTick) * factor + gSelectionStartTick);
    SetTrackEndRoundedToBar(int32_t(std::clamp(scaled, 1.0, double(INT32_MAX - 1))), false);
  } else {
    RecalcTrackEnd(true);
  }
}

// One audio track's frames of the range stretched by the factor.
struct AudioScaling {
  double factor;
  uint8_t audio;
};

OSErr StretchCurrentTrackAudio(const AudioScaling& scaling) {
  int64_t start = 0, end = 0;
  // A range after the track's audio has nothing to stretch.
  if (SetupSelectionEdit(&start, &end) != noErr || end <= start) return noErr;
  // The resampling ratio is the inverse of the time factor: twice the length means a ratio of 0.5.
  const double ratio = 1.0 / scaling.factor;
  FileSpec made = {};
  if (OSErr status = ResampleTrackAudio(ratio, &made); status != noErr) return status;
  if ((scaling.audio & kScaleTimeInsertDeleteAudio) != 0) return noErr;
  // The material after the range goes back to where it was.
  const Handle channel = gCurrentTrack->audioData;
  const float rate = AudioChannelDataOf(channel)->sampleRate;
  const int64_t newEnd = start + ResampledFrames(end - start, ratio);
  // The smaller and larger of the two ends are taken, so the ticks run forward whether the audio
  // grew or shrank.
  const int32_t fromTick = ClampedTicksAtFrame(std::min(newEnd, end), rate);
  const int32_t toTick = ClampedTicksAtFrame(std::max(newEnd, end), rate);
  // Say frames 1000 to 2000 now reach 3000: the 1000 frames from 3000 on are cut, which pulls the
  // later audio back by the amount it was pushed. If the audio shrank, the gap from the new end to
  // the old is opened instead.
  if (newEnd > end) return DeleteChannelAudioRange(channel, fromTick, toTick, newEnd, newEnd + (newEnd - end), 1, false);
  if (newEnd < end) return InsertTimeInChannelAudio(channel, fromTick, toTick, newEnd, end);
  return noErr;
}

void StretchTrackAudio(void* data) {
  if (OSErr status = StretchCurrentTrackAudio(*static_cast<const AudioScaling*>(data)); status != noErr) {
    // kErrNotHandled passes without an alert, but like any other failure it leaves the track end
    // alone.
    if (status != kErrNotHandled) ShowErrorAlert(status);
    return;
  }
  RecalcTrackEnd(true);
}

}  // namespace

void ScaleEventTimes(double factor) {
  const int32_t start = gSelectionStartTick;
  ForEachEventInRange([&](TrackEvent* e, int32_t time) {
    if (gEventWalkFilter2()) {
      // With the start at 481 and factor 1.5, tick 721 moves to 841. The floor of 1 matters
      // because a time of 0 marks the end of an event list.
      e->time = int32_t(std::clamp(std::trunc((time - start) * factor + start), 1.0, double(INT32_MAX - 1)));
      if (gEventKind == kEventKindNote) {
        auto* note = reinterpret_cast<NoteEvent*>(e);
        // A zero duration is left alone, as ScaledLength would raise it to 1.
        if (note->duration != 0) note->duration = uint16_t(ScaledLength(note->duration, factor, kLongestNoteDuration));
      } else if (gEventKind == kEventKindSubsection) {
        auto* sub = reinterpret_cast<SubsectionEvent*>(e);
        const int32_t scaled = ScaledLength(SubsectionEventLength(e), factor, kLongestSubsection);
        // The length is split over two fields: 70000 is stored as 4464 low and 1 high.
        sub->lengthLow = uint16_t(scaled);
        sub->lengthHigh = uint8_t(scaled >> kSubsectionLowBits);
        sub->marker = kSubsectionMarker;
      }
    }
  });
  // Scaled events can pass those the filter left in place or those beyond the range, so time order
  // has to be restored.
  SortTrackEvents(gCurrentTrack->eventList);
}

void ScaleTime(int32_t numerator, int32_t denominator, bool scaleConductor, uint8_t audio) {
  if (denominator == 0 || gCurrentSection == nullptr) return;
  double factor = double(numerator) / double(denominator);
  // A zero or negative ratio would collapse the range onto its start or turn it backwards.
  if (!(factor > 0.0) || !std::isfinite(factor)) return;
  if ((audio & kScaleTimeStretchAudio) != 0) {
    AudioScaling scaling{factor, audio};
    ForEachSelectedAudioTrack(StretchTrackAudio, &scaling);
  }
  // The clock keeps off each track while its events are re-timed.
  ForEachSelectedTrackWithEventsUnderEdit(ScaleTrackTime, &factor);
  // Markers and conductor events are shared by all tracks, so scaling them for a partial selection
  // would shift them against the unselected tracks.
  if (EveryTrackSelected()) {
    ScaleMarkerTimes(factor);
    if (scaleConductor) ScaleConductorTimes(kAllConductorTypes, factor);
  }
  gDocumentDirty = 1;
  gEditors.RedrawTrackViews(true);
}

void SetUndoKindScaleTime() { SetCurrentUndoKind(kUndoKindScaleTime); }

void RunScaleTime(int32_t numerator, int32_t denominator, bool scaleConductor, uint8_t audio) {
  if (!RequireTimeSelection()) return;
  // The engine never reads a table the stretch replaces.
  if ((audio & kScaleTimeStretchAudio) != 0) StopPlaybackForEdit(0);
  if (RunUndoable(SetUndoKindScaleTime) == 0) return;
  ScaleTime(numerator, denominator, scaleConductor, audio);
}

// Scales the range, then with kScaleTimeKeepDuration adjusts its tempos to offset the change in
// playing time. The later steps read the range that SetRangeTicks has moved to the new end.
void ScaleTimeKeepingDuration(int32_t numerator, int32_t denominator, uint8_t actions) {
  if ((actions & kScaleTimeSwapRatio) != 0) std::swap(numerator, denominator);
  if (denominator == 0 || numerator <= 0 || denominator < 0 || gCurrentSection == nullptr) return;
  const double factor = double(numerator) / double(denominator);
  const int32_t start = gSelectionStartTick;
  // Conductor scaling is off here because only the tempos are to move, in the step below; meters,
  // keys and volumes stay.
  ScaleTime(numerator, denominator, false);
  // The tempo map moves with the material.
  if (EveryTrackSelected()) ScaleConductorTimes(1u << kConductorTempo, factor);
  const double scaledEnd = std::trunc((gSelectionEndTick - start) * factor + start);
  SetRangeTicks(start, int32_t(std::clamp(scaledEnd, double(start), double(INT32_MAX - 1))));
  if ((actions & kScaleTimeKeepDuration) == 0) return;
  const int32_t end = gSelectionEndTick;
  const bool reachesSectionEnd = end >= gCurrentSection->sectionLength;
  // Read before the tempos change, so that the music after the range can get its own tempo back.
  const int32_t after = TempoInForceAt(end);
  const double old = double(TicksToSubframes(end)) - double(TicksToSubframes(start));
  BeginConductorEdit();
  // The target is the present playing time divided by the ratio: at 2:1, a range now lasting 20
  // seconds is brought to 10.
  ScaleTemposToDuration(start, end, old, old * denominator / numerator);
  // A range that reaches the section's end has nothing after it to restore the tempo for.
  if (!reachesSectionEnd) SetTempoIfChanged(after, end);
  EndConductorEdit(start);
  SetTempoScale(kTempoScaleUnity);
  UpdateSectionEndFromConductor(end);
  UpdateMarkerTimes(true);
  LocateSongPosition(start);
  gDocumentDirty = 1;
  gEditors.RedrawTrackViews(true);
}
