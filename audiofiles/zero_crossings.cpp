// Zero-crossing search. The format comes from the first region of the table
// and is checked before any frame is addressed: a frame size that does not
// match channels and bits would walk the search out of its window.
#include "audiofiles/zero_crossings.h"

#include <cmath>
#include <memory>
#include <new>

#include "audiofiles/region_reading.h"
#include "audiofiles/sample_access.h"
#include "audiofiles/sample_formats.h"
#include "model/audio_records.h"
#include "platform/memory.h"

namespace {

// Moves a frame position to a nearby zero crossing of the first channel. SnapToZeroCrossing checks
// the format of the first region, reads a window of frames around the position, runs
// FindZeroCrossing backward and forward from it, and turns the nearer hit into a track position.
// FirstChannelValue brings the sample formats to signed values around zero, so one sign test
// serves them all.
constexpr int32_t kSnapWindowBytes = 16384;

// Thresholds by snap level for samples of 8 bits or less, and wider.
constexpr int32_t kNarrowThresholds[4] = {0, 127, 5, 1};
// Level 0 accepts only an exact zero. Level 1 accepts any sign change at 16 bits, since the
// non-negative side never exceeds 32767.
constexpr int32_t kWideThresholds[4] = {0, 32767, 64, 1};

// The first channel of frame i relative to its zero level.
double FirstChannelValue(const uint8_t* window, int32_t i, int16_t bits, int16_t channels, int16_t formatClass) {
  const int16_t bytes = int16_t((bits + 7) / 8);
  if (formatClass == kClassUnsigned) {
    return double(ReadUnsignedSample(window, bits, channels, 0, i)) - (bits <= 8 ? 128.0 : 32768.0);
  }
  if (IsFloatFormatClass(formatClass)) {
    return ReadFloatSample(window, bytes, channels, 0, i, formatClass == kClassBigEndianFloat);
  }
  if (formatClass == kClassLittleEndianInt) return ReadSampleLittleEndian(window, bytes, channels, 0, i);
  return ReadSampleBigEndian(window, bytes, channels, 0, i);
}

}  // namespace

int32_t FindZeroCrossing(const uint8_t* window, int32_t index, int16_t direction, int32_t frames, int16_t bits,
                         int16_t channels, int32_t threshold, int16_t formatClass) {
  if (index < 0 || index >= frames) return -1;
  double limit = threshold;
  if (IsFloatFormatClass(formatClass)) {
    // Float samples keep their own scale, so the threshold shrinks to match: 64 becomes about
    // 0.00195.
    limit = double(float(threshold) / 32767.0f);
  } else if (bits > 16) {
    limit = double(threshold) * 256.0;
  }
  auto value = [&](int32_t i) { return FirstChannelValue(window, i, bits, channels, formatClass); };
  // cur at i, its neighbour on the side we came from at `from`.
  auto crossing = [&](int32_t i, int32_t from) -> int32_t {
    const double cur = value(i);
    if (cur == 0.0) return i;
    const double prev = value(from);
    // Zero counts as non-negative here, so a step from 0 to -5 is a sign change and yields the
    // zero frame through prev.
    if ((cur < 0.0) == (prev < 0.0)) return -1;
    // With a limit of 64, -90 to 40 gives i, -40 to 90 gives the neighbour, and -90 to 90 gives
    // nothing, so the search goes on.
    if (std::fabs(cur) <= limit) return i;
    if (std::fabs(prev) <= limit) return from;
    return -1;
  };
  if (direction > 0) {
    // Starting at 1, or at frames - 2 going backward, keeps the neighbour inside the window.
    for (int32_t i = index < 1 ? 1 : index; i < frames; ++i) {
      if (int32_t hit = crossing(i, i - 1); hit >= 0) return hit;
    }
  } else {
    for (int32_t i = index > frames - 2 ? frames - 2 : index; i > 0; --i) {
      if (int32_t hit = crossing(i, i + 1); hit >= 0) return hit;
    }
  }
  return -1;
}

OSErr SnapToZeroCrossing(Handle audioData, int64_t position, int16_t level, int64_t* result) {
  *result = 0;
  int32_t dataBytes = 0;
  const auto* data = static_cast<const AudioChannelData*>(audioData ? TbHandleDerefSized(audioData, &dataBytes) : nullptr);
  if (data == nullptr || dataBytes < kAudioDataSize) return kErrParam;
  if (position <= 0) return noErr;
  *result = position;
  // The level indexes the four-entry threshold tables below.
  if (level < 0 || level > 3) return kErrParam;
  const Handle table = data->regions;
  const OSType code = data->format.code;
  int32_t tableBytes = 0;
  const auto* regions = static_cast<const AudioRegion*>(table ? TbHandleDerefSized(table, &tableBytes) : nullptr);
  if (regions == nullptr || tableBytes < kRegionSize) return kErrParam;
  const int32_t bytesPerFrame = regions[0].bytesPerFrame;
  const int32_t channels = regions[0].channels;
  const int16_t bits = regions[0].bits;
  if (bytesPerFrame == 0) return kErrNoFrameSize;
  // Two channels of 24 bits must give 2 x 3 = 6 bytes per frame.
  if (channels < 1 || channels > 2 || bits == 0 || bytesPerFrame != channels * ((bits + 7) / 8)) return kErrParam;
  const int16_t formatClass = GetSampleFormatClass(code, bits);
  if (formatClass == kClassUnreadable) return kErrUnreadableSamples;

  std::unique_ptr<uint8_t[]> window(new (std::nothrow) uint8_t[kSnapWindowBytes]);
  if (!window) return kErrMemFull;
  const int32_t frames = kSnapWindowBytes / bytesPerFrame;
  // At 4 bytes per frame the window holds 4096 frames: position 10000 starts it at 7952 and sits
  // at index 2048, while position 1000 starts it at 0 and sits at index 1000.
  const int64_t windowStart = position - frames / 2 < 0 ? 0 : position - frames / 2;
  OSErr status = ReadRegionTableRange(window.get(), table, windowStart, frames, kSnapWindowBytes);
  const int32_t at = int32_t(position - windowStart);
  const int32_t threshold = (bits <= 8 ? kNarrowThresholds : kWideThresholds)[level];
  const int32_t back = FindZeroCrossing(window.get(), at, -1, frames, bits, int16_t(channels), threshold, formatClass);
  const int32_t ahead = FindZeroCrossing(window.get(), at, 1, frames, bits, int16_t(channels), threshold, formatClass);
  if (back < 0 && ahead < 0) return kErrFileNotFound;
  // With at = 2048, hits at 2040 and 2050 give 2050; hits at 2046 and 2050 tie, and the strict
  // comparison keeps 2050.
  const int32_t found = ahead < 0 || (back >= 0 && at - back < ahead - at) ? back : ahead;
  *result = windowStart + found;
  return status;
}
