// Scrubbing. The rate is the distance the mouse moved over the time it took,
// kept within -8..8; a change of direction passes through 0.
#include "midi/playback/playback_scrub.h"

#include <cstring>

#include "core/memory_helpers.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/play_views_hooks.h"
#include "model/audio_hooks.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/track_end.h"
#include "platform/memory.h"

// Turns mouse moves into a signed 16.16 play rate and, where audio cannot be scrubbed, builds a
// time-reversed copy of the current track's events. BeginScrub clears the rate and picks the way
// of working, TrackScrub derives each new rate from the last position, time and rate, and EndScrub
// stops the engine and frees the copy. RampScrubRate stands apart and uses none of this state.
uint8_t gScrubOption = 0;
uint8_t gScrubFailed = 0;
Handle gScrubReversedEvents = 0;

namespace {

constexpr uint16_t kModifierAlt = 0x800;
constexpr int32_t kScrubForwardMode = 6;
constexpr int32_t kScrubBackwardMode = 4;
constexpr int64_t kDeadZoneSamples = 64;

int32_t gScrubMode = 0;
int32_t gScrubRate = 0;
int64_t gScrubLastSamples = 0;
uint32_t gScrubLastTime = 0;

bool RecordOrPunchRequested() { return TransportRequestHas(kTransportRecordStart | kTransportPunch); }

// The current track's events between tick 1 and its end, reversed in time:
// an event at t lands at end - t + 1, in a list of its own.
Handle ReversedEventsOfCurrentTrack() {
  const EventBlock block = EventBlockOf(gCurrentTrack->eventList);
  if (block.start == nullptr) return 0;
  const int32_t end = GetTrackEndTick();
  const int32_t size = int32_t(block.end - block.start);
  Handle copy = NewHandleChecked(size);
  if (copy == 0) return 0;
  auto* out = static_cast<uint8_t*>(TbHandleDeref(copy));
  // Walk backwards from the end record, writing forwards.
  int32_t written = 0;
  uint8_t* after = nullptr;
  // The first pass only finds where the last event ends; it stops at the time 0 end record or at a
  // length that does not check out.
  for (TrackEvent* e = reinterpret_cast<TrackEvent*>(block.start); EventHeadInBlock(e, block.end) && e->time != 0;) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length <= 0) break;
    after = reinterpret_cast<uint8_t*>(e) + length;
    e = EventAfter(e, length);
  }
  for (TrackEvent* e = after ? PreviousEventStart(block.start, after) : nullptr; e != nullptr;
       e = PreviousEventStart(block.start, reinterpret_cast<uint8_t*>(e))) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length <= 0 || written + length > size) break;
    std::memcpy(out + written, e, size_t(length));
    auto* placed = reinterpret_cast<TrackEvent*>(out + written);
    // With the end at 1000, an event at 1 lands at 1000 and one at 1000 lands at 1; events beyond
    // the end are held at 1.
    const int32_t reversed = end - e->time + 1;
    placed->time = reversed >= 1 ? reversed : 1;
    written += length;
  }
  const int32_t tail = size - written;
  if (tail >= kEventEndRecordSize) {
    // The zeroed tail gives the list an end record, since time 0 ends a walk.
    std::memset(out + written, 0, size_t(tail));
  }
  return copy;
}

}  // namespace

bool IsScrubPossible() {
  return (RecordOrPunchRequested() || gPlaying == 0) && gScrubFailed == 0 && gScrubOption != 0 &&
         gPlayViews.EditorShowsAudioScrubLane();
}

void BeginScrub(uint16_t modifiers) {
  FlushTimedEventsLocked();
  gScrubRate = 0;
  if (!IsScrubPossible()) {
    // The copy is built once and kept until EndScrub, so a second begin does not build another.
    if (gPlaying == 0 && gScrubOption != 0 && gScrubReversedEvents == 0) {
      gScrubReversedEvents = ReversedEventsOfCurrentTrack();
    }
    return;
  }
  gScrubMode = (modifiers & kModifierAlt) ? kScrubFollowMouse : 0;
}

int32_t TrackScrub(int64_t targetSamples, uint32_t when) {
  int64_t distance = targetSamples - gScrubLastSamples;
  if (distance > -kDeadZoneSamples && distance < kDeadZoneSamples) distance = 0;
  const uint32_t elapsed = when - gScrubLastTime;
  const float rate = gAudioEngine.AudioDeviceSampleRate();
  double value;
  if (gScrubMode == kScrubFollowMouse && elapsed > 0 && rate > 0.0f) {
    // Time is in sixtieths of a second: 4800 samples in 6 ticks at 48000 Hz give 1.0, normal
    // speed.
    value = 60.0 * double(distance) / (double(elapsed) * rate);
  } else {
    // Here the distance in seconds is added to the last rate: 4800 samples at 48000 Hz take 1.0 to
    // 1.1. Following the mouse also comes here when no time has passed, which avoids a division by
    // zero.
    value = rate > 0.0f ? double(distance) / rate + double(gScrubRate) / kScrubRateOne : 0.0;
  }
  // A resting mouse halves the carried rate on each call, 1.0 to 0.5 to 0.25.
  if (distance == 0) value /= 2.0;
  if (value > kScrubMaxRate) value = kScrubMaxRate;
  if (value < -kScrubMaxRate) value = -kScrubMaxRate;
  int32_t next = int32_t(value * kScrubRateOne);
  if ((next < 0 && gScrubRate > 0) || (next > 0 && gScrubRate < 0)) {
    // Through 0, then the engine plays the other way from the position.
    next = 0;
    PositionRecord at = {0, targetSamples, rate};
    // gScrubRate still holds the old direction here, so a positive rate selects backward. The next
    // move starts from 0 and may take the new sign.
    gAudioEngine.StartAudioEngine(&at, &at, 0, nullptr, gScrubRate > 0 ? kScrubBackwardMode : kScrubForwardMode);
  }
  gScrubRate = next;
  gScrubLastSamples = targetSamples;
  gScrubLastTime = when;
  return gScrubRate;
}

void EndScrub() {
  gScrubRate = kScrubRateOne;
  if (gScrubReversedEvents != 0) DisposeHandleAndClear(&gScrubReversedEvents);
  StopAudioEngineAndReport(false);
}

int32_t RampScrubRate(int32_t current, int32_t target) {
  if (current == target) return current;
  int64_t next = current;
  const int64_t t = target;
  const int64_t magnitude = next < 0 ? -next : next;
  const int64_t wanted = t < 0 ? -t : t;
  // Opposite signs or too large a magnitude shrink the rate towards 0; otherwise it grows. From
  // 65536 to 98304 the steps are 81920, then 102400, which is cut to 98304.
  if ((next >= 0) != (t >= 0) || magnitude > wanted) {
    next = next * 3 / 4;
    if ((next < t && current > t) || (next > t && current < t)) next = t;
  } else {
    next = next == 0 ? (t > 0 ? 1 : -1) : next * 5 / 4;
    if ((current < t && next > t) || (current > t && next < t)) next = t;
  }
  // Integer division can swallow a step, as 1 * 5 / 4 is 1, and the rate would then never arrive;
  // it takes the target at once.
  if (next == current) next = t;
  return int32_t(next);
}
