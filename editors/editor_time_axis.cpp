// The editor's zoom and its conversions between times and window x.
//
// The sample axis's scale is 2^-(level + 5) pixels per frame from level -5
// (one pixel per frame) to -1 (sixteen frames per pixel). The closest level,
// -6, is not the two pixels per frame that rule would give but four: there
// both directions are an exact shift by two, x = frames << 2 and frames =
// x >> 2, so that every frame is a whole number of pixels wide when the
// audio view is zoomed all the way in. Whenever the level ends at -6 the
// scale is set to four, so that the stored scale always says what is drawn.
#include "editors/editor_time_axis.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "midi/files/setup_record.h"
#include "model/conductor_event.h"
#include "model/current_state.h"
#include "model/resolution.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"
#include "model/time_ruler.h"

int16_t gEditorZoomLevel = 4;  // sixteen clocks a pixel, as gEditorPixelsPerClock starts
int16_t gEditorRowZoom = 0;
int16_t gEditorScrollX = 0;
int16_t gPlayCursorWidth = 2;

namespace {

// At the closest level a frame is four pixels: an exact shift by two.
constexpr int32_t kClosestLevelShift = 2;
constexpr double kClosestLevelScale = 1 << kClosestLevelShift;
// The sample axis's levels are offset so that level -5 is one pixel a frame.
constexpr int16_t kWidestClockLevel = 12;
// A line step of the sample axis is 2^(level + 10) frames: 32 at level -5.
constexpr int16_t kLineStepShift = 10;

// The play cursor's width by clock level 0..4; 1 pixel from level 5 on.
constexpr int16_t kPlayCursorWidths[] = {4, 3, 3, 2, 2};
constexpr int16_t kNarrowPlayCursor = 1;

int32_t ClampX(double x) {
  if (!(x > kEditorXLowest)) return kEditorXLowest;  // NaN too
  if (x > kEditorXHighest) return kEditorXHighest;
  return int32_t(x);
}

int16_t PlayCursorWidth(int16_t level) {
  const int16_t index = std::max<int16_t>(level, 0);
  // The classic system's extra pixel for thin cursors was for Windows 7 and
  // older; this platform never needs it.
  return index < int16_t(std::size(kPlayCursorWidths)) ? kPlayCursorWidths[index] : kNarrowPlayCursor;
}

}  // namespace

bool EditorAxisCountsSamples() { return gEditorZoomLevel < 0; }

double EditorAxisSampleRate() { return gAudioSampleRate > 0.0f ? gAudioSampleRate : kDefaultRangeSampleRate; }

int32_t EditorLineScrollStep() {
  // The closest level steps frame by frame.
  if (gEditorZoomLevel <= kEditorLowestZoomLevel || gEditorZoomLevel >= 0) return 1;
  return int32_t(1) << (gEditorZoomLevel + kLineStepShift);
}

int16_t LargestEditorZoomLevel() {
  switch (gDocClocksPerQuarter) {
    case 24:
      return 7;
    case 48:
      return 8;
    case 96:
      return 9;
    default:
      return kWidestClockLevel;
  }
}

double EditorScaleOfLevel(int16_t level) {
  if (level <= kEditorLowestZoomLevel) return kClosestLevelScale;
  if (level < 0) return std::ldexp(1.0, -(level + kSampleLevelOffset));
  return std::ldexp(1.0, -level);
}

void SetEditorZoom(int16_t level, double scale) {
  int32_t wanted = level;
  if (scale > 0.0 && level < 0) {
    // A scale too far out of range for any level is limited like a level.
    const double octaves = std::clamp(std::trunc(std::log2(1.0 / scale)), -64.0, 64.0);
    wanted = int32_t(octaves) - kSampleLevelOffset;
  }
  const int32_t limited = std::clamp<int32_t>(wanted, kEditorLowestZoomLevel, LargestEditorZoomLevel());
  if (scale <= 0.0 || limited != wanted || limited == kEditorLowestZoomLevel) scale = EditorScaleOfLevel(int16_t(limited));
  gEditorZoomLevel = int16_t(limited);
  gEditorPixelsPerClock = scale;
  gPlayCursorWidth = PlayCursorWidth(gEditorZoomLevel);
}

int32_t MsToEditorX(int64_t samplePosition) {
  // The difference is bounded first: beyond the window's reach every scale
  // gives a clamped x, and the shift cannot overflow.
  constexpr int64_t kFar = int64_t(1) << 40;
  int64_t difference = 0;
  if (__builtin_sub_overflow(samplePosition, gViewStartSample, &difference)) {
    difference = samplePosition < gViewStartSample ? -kFar : kFar;
  }
  const int64_t frames = std::clamp<int64_t>(difference, -kFar, kFar);
  if (gEditorZoomLevel <= kEditorLowestZoomLevel) {
    return ClampX(double(frames * (int64_t(1) << kClosestLevelShift)) + gEditorTimeOrigin);
  }
  return ClampX(std::trunc(double(frames) * gEditorPixelsPerClock) + gEditorTimeOrigin);
}

int32_t ClocksToEditorX(int32_t tick, int32_t viewStart) {
  if (EditorAxisCountsSamples()) return MsToEditorX(ClocksToMs(tick, gCurrentSection, EditorAxisSampleRate()));
  return ClampX(double(int64_t(tick) - viewStart) * gEditorPixelsPerClock + gEditorTimeOrigin);
}

int32_t EditorXToClocks(int32_t x, bool clamp) {
  if (clamp) x = std::max<int32_t>(x, gEditorTimeOrigin);
  if (EditorAxisCountsSamples()) {
    ConductorState state = gConductorState;
    return std::max(1, SamplesToClocks(&state, gCurrentSection, std::max<int64_t>(EditorXToMs(x), 0),
                                       float(EditorAxisSampleRate())));
  }
  if (gEditorPixelsPerClock <= 0.0) return std::max(1, gViewStartTick);
  const double tick = double(x - gEditorTimeOrigin) / gEditorPixelsPerClock + gViewStartTick;
  return int32_t(std::clamp(tick, 1.0, double(INT32_MAX)));
}

int64_t EditorXToMs(int32_t x) {
  if (!EditorAxisCountsSamples()) {
    return ClocksToMs(EditorXToClocks(x, false), gCurrentSection, EditorAxisSampleRate());
  }
  const int64_t dx = int64_t(x) - gEditorTimeOrigin;
  if (gEditorZoomLevel <= kEditorLowestZoomLevel) return (dx >> kClosestLevelShift) + gViewStartSample;
  if (gEditorPixelsPerClock <= 0.0) return gViewStartSample;
  return int64_t(std::trunc(double(dx) / gEditorPixelsPerClock)) + gViewStartSample;
}

int32_t ClocksPerEditorPixel() {
  if (EditorAxisCountsSamples() || gEditorPixelsPerClock <= 0.0) return 1;
  return std::max(1, int32_t(1.0 / gEditorPixelsPerClock));
}
