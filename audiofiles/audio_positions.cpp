// Conversions between ticks and frame positions, and region lookup by
// position. Region tables store no start positions: a record's start is the
// sum of the lengths before it, so every lookup walks from the first record.
#include "audiofiles/audio_positions.h"

#include <cstdint>
#include <cstdio>

#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "model/audio_records.h"
#include "model/conductor_event.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"
#include "model/track_outputs_audio.h"
#include "platform/bytes.h"
#include "platform/memory.h"

int32_t FindSegmentAtPosition(int64_t* start, int64_t* end, int64_t position, Handle table) {
  *start = 0;
  *end = 0;
  int32_t bytes = 0;
  const auto* regions = static_cast<const AudioRegion*>(table ? TbHandleDerefSized(table, &bytes) : nullptr);
  const int32_t count = regions ? bytes / kRegionSize : 0;
  if (position < 0 || count == 0) return -1;
  // The walk keeps its sums in locals: stores through the out pointers on
  // every record would cost as much as the walk itself.
  int64_t running = 0;
  int64_t next = 0;
  int32_t i = 0;
  for (; i < count; ++i) {
    // One record's length per 256 bytes: fetched well ahead, the walk runs
    // at the memory's pace across page boundaries too.
    __builtin_prefetch(&regions[i + 16 < count ? i + 16 : i].length);
    const uint64_t length = regions[i].length;
    next = length >= uint64_t(INT64_MAX - running) ? INT64_MAX : running + int64_t(length);
    if (position < next) break;
    if (i + 1 < count) running = next;
  }
  *start = running;
  *end = next;
  return i < count ? i : -1;
}

int32_t LastAudioRegionEnd(Handle audioData, int64_t* samples) {
  *samples = 0;
  const AudioChannelData* data = AudioChannelDataOf(audioData);
  if (data == nullptr) return 0;
  const Handle table = LoadField<Handle>(data, kAudioDataRegions);
  int32_t bytes = 0;
  const auto* regions = static_cast<const AudioRegion*>(table ? TbHandleDerefSized(table, &bytes) : nullptr);
  const int32_t count = regions ? bytes / kRegionSize : 0;
  int64_t running = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t length = regions[i].length;
    running = length >= uint64_t(INT64_MAX - running) ? INT64_MAX : running + int64_t(length);
    if ((regions[i].flags & kRegionGap) == 0) *samples = running;
  }
  if (count == 0) return 0;
  ConductorState state = gConductorState;
  return SamplesToClocks(&state, *samples, GetAudioDataSampleRate(audioData));
}

void GetSelectionSamplePositions(int64_t* start, int64_t* end, float rate) {
  if (gSelectionSampleRate == 0.0f) SetRangeTicks(gSelectionStartTick, gSelectionEndTick);
  // The lanes show the current track's channel: no window selects an aux
  // channel's data for them yet.
  if (rate <= 0.0f) rate = GetAudioDataSampleRate(GetTrackAudioHandle());
  PositionRecord first;
  PositionRecord last;
  GetSelectionLocators(&first, &last);
  if (rate > 0.0f) {
    RescalePositionForRate(&first, first.tick, rate);
    RescalePositionForRate(&last, last.tick, rate);
  }
  *start = first.sample;
  *end = last.sample;
}

int32_t ClampedTicksAtFrame(int64_t frame, float rate) {
  ConductorState state = gConductorState;
  return SamplesToClocks(&state, frame, rate);
}

void FormatSecondsHms(StringPtr out, double seconds, int16_t) {
  // The longest time the text tells: as many seconds as a 32-bit count
  // holds, some 68 years, far past any job the progress window times.
  constexpr double kLongestSeconds = double(INT32_MAX);
  int64_t whole = 0;
  if (seconds >= kLongestSeconds) {
    whole = INT32_MAX;
  } else if (seconds > 0) {
    whole = int64_t(seconds);
  }
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(whole / 3600), int(whole / 60 % 60),
                int(whole % 60));
  Str255 pascal;
  PascalFromString(text, pascal);
  AppendPString(out, pascal);
}
