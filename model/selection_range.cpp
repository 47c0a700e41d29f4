// The edit range in ticks and in sample positions. Whichever side is set,
// the other follows through the tempo map at the range's sample rate, so the
// two always describe the same span.
#include "model/selection_range.h"

#include "core/ui_hooks.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/tempo_samples.h"
#include "model/track_outputs_audio.h"

// Holds the edit range twice, in ticks and in samples, with the rate that links them.
// SetRangeTicks derives the samples from ticks, SetRangeFromAudioPositions goes the other way, and
// RescaleRangeForTrackRate adapts the range to another track's rate. The section's stored copy is
// not touched here; that is left to StoreSelectionInSection.
int32_t gSelectionStartTick = 1;
int32_t gSelectionEndTick = 1;
int64_t gSelectionStartSample = 0;
int64_t gSelectionEndSample = 0;
float gSelectionSampleRate = 0.0f;
int16_t gNoteRangeLow = kNoPitchRangeLow;
int16_t gNoteRangeHigh = kNoPitchRangeHigh;
int16_t gDrumRowRangeFirst = 0;
int16_t gDrumRowRangeLast = 0;

namespace {
float CurrentTrackAudioRate() { return GetAudioDataSampleRate(GetTrackAudioHandle()); }
}  // namespace

void ResetPitchRange() {
  gNoteRangeLow = kNoPitchRangeLow;
  gNoteRangeHigh = kNoPitchRangeHigh;
  gDrumRowRangeFirst = 0;
  gDrumRowRangeLast = 0;
}

// Equal ends count as empty, as with the initial 1..1.
bool IsSelectionNonEmpty() { return gSelectionStartTick < gSelectionEndTick; }

void GetSelectionLocators(PositionRecord* start, PositionRecord* end) {
  *start = {gSelectionStartTick, gSelectionStartSample, gSelectionSampleRate};
  *end = {gSelectionEndTick, gSelectionEndSample, gSelectionSampleRate};
}

void SetSelectionLocators(const PositionRecord* start, const PositionRecord* end) {
  gSelectionStartTick = start->tick;
  gSelectionStartSample = start->sample;
  gSelectionEndTick = end->tick;
  gSelectionEndSample = end->sample;
  // One rate serves both ends and is taken from start, so both records must use the same rate.
  gSelectionSampleRate = start->rate;
}

void SetRangeTicks(int32_t start, int32_t end) {
  float rate = CurrentTrackAudioRate();
  // Covers a current track without audio. Written as a negated test, it catches NaN as well as 0
  // and negative rates.
  if (!(rate > 0.0f)) rate = kDefaultRangeSampleRate;
  gSelectionStartTick = start;
  gSelectionEndTick = end;
  gSelectionSampleRate = rate;
  // The result is in samples at the given rate, following the current section's tempo map.
  gSelectionStartSample = ClocksToMs(start, gCurrentSection, rate);
  gSelectionEndSample = ClocksToMs(end, gCurrentSection, rate);
}

void SetRangeFromAudioPositions(float rate, int64_t startSamples, int64_t endSamples) {
  // A rate of 0 asks for the current track's own rate.
  if (rate == 0.0f) rate = CurrentTrackAudioRate();
  gSelectionStartSample = startSamples;
  gSelectionEndSample = endSamples;
  // Without a usable rate ticks cannot be worked out, so only the sample positions change.
  if (!(rate > 0.0f)) return;
  gSelectionSampleRate = rate;
  ConductorState state = {};
  gSelectionStartTick = SamplesToClocks(&state, startSamples, rate);
  gSelectionEndTick = SamplesToClocks(&state, endSamples, rate);
}

// Does nothing unless the current track is an audio kind, has data and reports a positive rate.
void RescaleRangeForTrackRate() {
  const uint8_t kind = gCurrentTrack->kind;
  if (kind != kTrackKindAudio && kind != kTrackKindRoutedAudio) return;
  const Handle data = GetTrackAudioHandle();
  if (data == 0) return;
  const float rate = GetAudioDataSampleRate(data);
  if (!(rate > 0.0f)) return;
  PositionRecord start, end;
  GetSelectionLocators(&start, &end);
  // Each end is passed with its own tick, which anchors it while its samples change rate.
  RescalePositionForRate(&start, start.tick, rate);
  RescalePositionForRate(&end, end.tick, rate);
  SetSelectionLocators(&start, &end);
}

// Without refresh the range is always reset and nothing is redrawn. With it, the range is reset
// only when one of the listed windows is in front, and the views are redrawn either way.
void ResetRangeAndRefreshWindow(bool refresh) {
  bool reset = !refresh;
  switch (gUserInterface.GetFrontWindowKind()) {
    case kKindSections:
    case kKindGraphicEditor:
    case kKindTracks:
    case kKindEventEditor:
    case kKindSectionEventEditor:
    case kKindUnused15:
      reset = true;
      break;
    default:
      break;
  }
  // The range runs from tick 1 to the section's length; without a section it is 1..1, which is
  // empty.
  if (reset) SetRangeTicks(1, gCurrentSection ? gCurrentSection->sectionLength : 1);
  if (!refresh) return;
  gUserInterface.RefreshFrontWindow();
  gEditors.RedrawTrackViews(true);
}
