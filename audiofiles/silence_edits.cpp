#include "audiofiles/silence_edits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audiofiles/amplitude_edits.h"
#include "audiofiles/audio_regions.h"
#include "audiofiles/region_reading.h"
#include "core/memory_helpers.h"
#include "model/audio_records.h"
#include "model/region_table.h"
#include "platform/memory.h"
#include "platform/status.h"

SilenceSettings gSilenceSettings;

namespace {

constexpr int32_t kSilenceBufferBytes = 16384;

// Full scale in the units of a level kept for `bits` (0: float data): the
// positive half of the integer range, or 1.0, so that a level means the
// same share of full scale whatever the track's sample size.
double SilenceFullScale(int16_t bits) { return bits == 0 ? 1.0 : std::ldexp(1.0, bits - 1); }

// The level kept for `from` bits in the units of `to` bits.
double SilenceLevelIn(double threshold, int16_t from, int16_t to) {
  return threshold * (SilenceFullScale(to) / SilenceFullScale(from));
}

// The walk over the frames, one frame at a time with every channel: a
// stretch opens at the last frame where a channel crossed zero and stays
// open while every channel stays within the threshold.
struct SilenceWalk {
  double threshold;
  int64_t minimumFrames;
  std::vector<SilentStretch>* stretches;
  double previous[2] = {0, 0};
  int64_t lastCrossing = 0;
  bool crossingKnown = true;  // the range's start counts as one
  bool open = false;
  int64_t openedAt = 0;

  void CloseAt(int64_t end) {
    if (open && end - openedAt > minimumFrames) stretches->push_back({openedAt, end});
    open = false;
  }

  void Frame(int64_t position, const double* levels, int16_t channels) {
    bool quiet = true;
    for (int16_t c = 0; c < channels; ++c) {
      const double d = levels[c];
      if (d == 0 || (d < 0) != (previous[c] < 0)) {
        lastCrossing = position;
        crossingKnown = true;
      }
      previous[c] = d;
      if (std::fabs(d) > threshold) quiet = false;
    }
    if (quiet) {
      if (!open && crossingKnown) {
        open = true;
        openedAt = lastCrossing;
      }
      return;
    }
    if (open && crossingKnown) CloseAt(lastCrossing);
    open = false;
    // After a loud frame a stretch opens only at a later crossing.
    crossingKnown = false;
  }
};

}  // namespace

OSErr FindSilentStretches(Handle audioData, int64_t start, int64_t end, double threshold, int64_t minimumFrames,
                          std::vector<SilentStretch>* stretches) {
  SampleScale scale;
  if (OSErr status = SampleScaleOfChannel(audioData, &scale); status != noErr) return status;
  const Handle table = AudioChannelDataOf(audioData)->regions;
  SilenceWalk walk{threshold, minimumFrames, stretches};
  walk.lastCrossing = start;
  std::vector<uint8_t> buffer(kSilenceBufferBytes);
  const int32_t capacity = kSilenceBufferBytes / scale.bytesPerFrame;
  const double silence[2] = {0, 0};
  int64_t recordStart = 0;
  for (int32_t i = 0; i < RegionCount(table) && recordStart < end; ++i) {
    const AudioRegion region = static_cast<const AudioRegion*>(TbHandleDeref(table))[i];
    const int64_t recordEnd = recordStart + int64_t(region.length);
    const int64_t from = std::max(start, recordStart), to = std::min(end, recordEnd);
    if (from < to && RegionReadsSilence(region)) {
      for (int64_t at = from; at < to; ++at) walk.Frame(at, silence, scale.channels);
    } else if (from < to) {
      if (region.bytesPerFrame != scale.bytesPerFrame) return kErrParam;
      for (int64_t at = from; at < to;) {
        const auto wanted = int32_t(std::min<int64_t>(capacity, to - at));
        int32_t got = 0;
        if (OSErr status = ReadRegionFrames(buffer.data(), 0, &region, at - recordStart, wanted, &got, nullptr);
            status != noErr)
          return status;
        if (got <= 0) return kErrEndOfFile;
        for (int32_t frame = 0; frame < got; ++frame) {
          double levels[2] = {0, 0};
          for (int16_t c = 0; c < scale.channels; ++c)
            levels[c] = ReadEditValue(buffer.data(), scale, c, frame) - scale.zero;
          walk.Frame(at + frame, levels, scale.channels);
        }
        at += got;
      }
    }
    recordStart = recordEnd;
  }
  // The selection's end closes a stretch that reaches it.
  if (walk.open) walk.CloseAt(std::min(end, recordStart));
  return noErr;
}

double SilenceThresholdFor(Handle audioData, const SilenceSettings& settings) {
  SampleScale scale;
  if (SampleScaleOfChannel(audioData, &scale) != noErr) return settings.threshold;
  return SilenceLevelIn(settings.threshold, settings.bits, scale.floatData ? 0 : scale.bits);
}

OSErr MeasureSilenceLevel(Handle audioData, int64_t start, int64_t end, SilenceSettings* settings) {
  SampleScale scale;
  if (OSErr status = SampleScaleOfChannel(audioData, &scale); status != noErr) return status;
  double peaks[2] = {};
  if (OSErr status = MeasureRangePeaks(audioData, start, end, peaks); status != noErr) return status;
  // A level measured on a track of another sample size is carried over in
  // this track's units, so that tracks of several sizes compare fairly.
  const int16_t bits = scale.floatData ? 0 : scale.bits;
  settings->threshold = std::max(SilenceLevelIn(settings->threshold, settings->bits, bits), std::max(peaks[0], peaks[1]));
  settings->bits = bits;
  return noErr;
}

double SilenceLevelDecibels(double threshold, int16_t bits) {
  if (!(threshold > 0)) return -HUGE_VAL;
  return 20 * std::log10(threshold / SilenceFullScale(bits));
}

double SilenceLevelOfDecibels(double decibels, int16_t bits) {
  return std::min(std::pow(10.0, decibels / 20), 1.0) * SilenceFullScale(bits);
}

int32_t SilenceSliderPosition(double decibels) {
  const double root = std::pow(std::min(std::pow(10.0, decibels / 20), 1.0), 1.0 / 8);
  return int32_t(std::lround(kSilenceSliderBottom - root * kSilenceSliderBottom));
}

double SilenceSliderDecibels(int32_t position) {
  const double share = double(kSilenceSliderBottom - std::clamp(position, 0, kSilenceSliderBottom)) / kSilenceSliderBottom;
  return 8 * 20 * std::log10(share);
}

OSErr RemoveSilenceInRange(Handle audioData, int64_t start, int64_t end, const SilenceSettings& settings) {
  std::vector<SilentStretch> stretches;
  const float rate = AudioChannelDataOf(audioData)->sampleRate;
  const auto minimumFrames = int64_t(settings.spacingSeconds * rate);
  if (OSErr status = FindSilentStretches(audioData, start, end, SilenceThresholdFor(audioData, settings), minimumFrames,
                                         &stretches);
      status != noErr)
    return status;
  if (stretches.empty()) return noErr;
  const Handle table = AudioChannelDataOf(audioData)->regions;
  std::vector<AudioRegion> result;
  int64_t recordStart = 0;
  for (int32_t i = 0; i < RegionCount(table); ++i) {
    const AudioRegion region = static_cast<const AudioRegion*>(TbHandleDeref(table))[i];
    const int64_t length = int64_t(region.length);
    // The record's pieces at the stretches' ends: those inside a stretch
    // become gaps.
    int64_t at = 0;
    for (const SilentStretch& s : stretches) {
      const int64_t from = std::clamp(s.start - recordStart, at, length);
      const int64_t to = std::clamp(s.end - recordStart, from, length);
      if (from >= to) continue;
      if (from > at) result.push_back(PieceOfRegion(region, at, from));
      AudioRegion gap = PieceOfRegion(region, from, to);
      gap.flags = uint16_t((gap.flags | kRegionGap) & ~kRegionSilenced);
      gap.fileIndex = 0;
      gap.byteOffset = 0;
      gap.byteLength = 0;
      result.push_back(gap);
      at = to;
    }
    if (at == 0) {
      result.push_back(region);
    } else if (at < length) {
      result.push_back(PieceOfRegion(region, at, length));
    }
    recordStart += length;
  }
  const auto bytes = int32_t(result.size() * sizeof(AudioRegion));
  if (OSErr status = SetHandleSizeChecked(table, bytes); status != noErr) return status;
  std::memcpy(TbHandleDeref(table), result.data(), size_t(bytes));
  MarkLastRegion(table);
  AudioChannelDataOf(audioData)->regions = CoalesceRegions(table, true);
  RefreshEditedOverview(audioData, start, end);
  return noErr;
}
