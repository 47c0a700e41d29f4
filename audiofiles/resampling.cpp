/*
 * Stretches or squeezes the selected frames in time and puts the result in their place in the
 * track's region table. Input is read in blocks through a copy of the records; each input frame
 * releases the output frames whose positions it has reached, and these collect in a buffer that is
 * written to the output file when full. The table is rewritten after the last flush, so an error
 * in reading, writing or progress leaves it alone.
 */
#include "audiofiles/resampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "audiofiles/audio_edit_output.h"
#include "audiofiles/audio_regions.h"
#include "audiofiles/region_editing.h"
#include "audiofiles/sample_access.h"
#include "core/memory_helpers.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/region_table.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

constexpr int32_t kResampleBufferBytes = 16384;
// A region's byte offset is a 32-bit field: the output grows no larger.
constexpr int64_t kLargestResampleOffset = int64_t(std::numeric_limits<uint32_t>::max());

// The output as it fills: frames written to the file buffer by buffer.
struct ResampleOutput {
  const SampleScale* scale;
  EditOutput* output;
  std::vector<uint8_t> buffer;
  int32_t count = 0;  // frames in the buffer
  int32_t capacity = 0;

  OSErr Put(const double values[2]);
};

// The frames made so far written at the output's end; the buffer empty.
OSErr FlushResampleOutput(ResampleOutput* out) {
  if (out->count == 0) return noErr;
  const int64_t offset = out->output->dataStart + out->output->dataBytes;
  const int32_t bytes = out->count * out->scale->bytesPerFrame;
  if (OSErr status = NativeFileWriteAt(out->output->file, offset, out->buffer.data(), bytes, nullptr); status != noErr)
    return status;
  // Advanced after a successful write, since the next write's offset is derived from it.
  out->output->dataBytes += bytes;
  out->count = 0;
  return noErr;
}

OSErr ResampleOutput::Put(const double values[2]) {
  for (int16_t c = 0; c < scale->channels; ++c) {
    double v = values[c];
    // Integer samples are cut towards the silence value rather than towards 0: with zero at 128,
    // 127.4 becomes 128 + trunc(-0.6) = 128, where plain truncation would give 127.
    if (!scale->floatData) v = scale->zero + std::trunc(v - scale->zero);
    WriteEditSample(v, scale->floatData, scale->formatClass, buffer.data(), scale->bits, scale->channels, c, count);
  }
  // After a failed flush count stays at capacity and another Put would write past the buffer, so
  // callers stop at the first error.
  return ++count == capacity ? FlushResampleOutput(this) : noErr;
}

// Input frame k read: every output frame not yet made whose input
// position (its index times the ratio) lies at or before k, each on the
// straight line between frames k - 1 and k.
OSErr ResampleSample(ResampleOutput* out, int64_t k, const double previous[2], const double current[2], double ratio,
                     int64_t made, int64_t* next) {
  // The position is worked out anew from the index, so rounding does not add up. At ratio 1.5,
  // frame 2 yields output 1 at position 1.5, halfway from frame 1, and stops at position 3; at
  // ratio 0.5, frame 1 yields two outputs, at 0.5 and 1.
  for (double p = double(*next) * ratio; p <= double(k) && *next < made; p = double(++*next) * ratio) {
    const double back = double(k) - p;  // 0 at frame k, 1 at frame k - 1
    double values[2];
    for (int16_t c = 0; c < out->scale->channels; ++c) values[c] = current[c] + back * (previous[c] - current[c]);
    if (OSErr status = out->Put(values); status != noErr) return status;
  }
  return noErr;
}

}  // namespace

OSErr ReplaceSpanByOutput(Handle audioData, const std::vector<AudioRegion>& records, int64_t start, int64_t end,
                          int64_t made, const EditOutput& output, const SampleScale& scale) {
  const Handle table = AudioChannelDataOf(audioData)->regions;
  // The first record serves when start lies at or past the table's end, so the list must not be
  // empty. With records of 100 and 50 frames, start 120 picks the second.
  const AudioRegion* model = &records.front();
  int64_t first = 0;
  for (const AudioRegion& r : records) {
    if (start < first + int64_t(r.length)) {
      model = &r;
      break;
    }
    first += int64_t(r.length);
  }
  int64_t total = 0;
  for (const AudioRegion& r : records) total += int64_t(r.length);
  std::vector<AudioRegion> result = RecordsOfSpan(records, 0, start);
  const std::vector<AudioRegion> resampled = OutputRecords(*model, 0, made, output, scale);
  result.insert(result.end(), resampled.begin(), resampled.end());
  const std::vector<AudioRegion> tail = RecordsOfSpan(records, end, total);
  result.insert(result.end(), tail.begin(), tail.end());
  const auto bytes = int32_t(result.size() * sizeof(AudioRegion));
  // The last step whose failure is returned; it comes before the table's contents are overwritten.
  if (OSErr status = SetHandleSizeChecked(table, bytes); status != noErr) return status;
  std::memcpy(TbHandleDeref(table), result.data(), size_t(bytes));
  MarkLastRegion(table);
  AudioChannelDataOf(audioData)->regions = CoalesceRegions(table, false);
  // Covers the longer of the old and new spans: 2000 frames from 1000 that become 4000 are
  // refreshed up to 5000.
  RefreshEditedOverview(audioData, start, std::max(end, start + made));
  return noErr;
}

int64_t ResampledFrames(int64_t frames, double ratio) {
  // The negated test turns NaN away too. 1000 frames at 1.5 give 667; one frame at 4 would round
  // to 0 and is raised to 1.
  if (frames <= 0 || !(ratio > 0)) return 0;
  return std::max<int64_t>(1, std::llround(double(frames) / ratio));
}

OSErr ApplyResample(Handle audioData, int64_t start, int64_t end, double ratio, EditOutput* output) {
  SampleScale scale;
  if (OSErr status = SampleScaleOfChannel(audioData, &scale); status != noErr) return status;
  const int64_t frames = end - start;
  const int64_t made = ResampledFrames(frames, ratio);
  if (made <= 0 || start < 0) return kErrParam;
  if (output->dataStart + output->dataBytes + made * scale.bytesPerFrame > kLargestResampleOffset)
    return kErrDiskFull;
  const Handle table = AudioChannelDataOf(audioData)->regions;
  const std::vector<AudioRegion> records = CopyRegionRecords(table);
  if (records.empty()) return kErrParam;

  ResampleOutput out{&scale, output, {}};
  // Whole frames only: 6-byte frames give 2730, or 16380 bytes.
  out.capacity = kResampleBufferBytes / scale.bytesPerFrame;
  out.buffer.resize(size_t(out.capacity) * size_t(scale.bytesPerFrame));
  std::vector<uint8_t> input(out.buffer.size());
  double previous[2] = {scale.zero, scale.zero};
  double current[2] = {scale.zero, scale.zero};
  int64_t next = 0;  // the output frame to make
  // Output frame j lies at input position j x ratio: between input frames
  // k - 1 and k it is made once frame k has been read.
  for (int64_t at = 0; at < frames && next < made;) {
    const auto count = int32_t(std::min<int64_t>(out.capacity, frames - at));
    if (OSErr status = ReadEditFrames(records, scale, start + at, count, input.data()); status != noErr) return status;
    for (int32_t frame = 0; frame < count && next < made; ++frame) {
      const int64_t k = at + frame;
      for (int16_t c = 0; c < scale.channels; ++c) {
        // current survives from block to block, so the line also spans block borders. Frame 0 has
        // no predecessor and stands in for it.
        previous[c] = k == 0 ? ReadEditValue(input.data(), scale, c, frame) : current[c];
        current[c] = ReadEditValue(input.data(), scale, c, frame);
      }
      if (OSErr status = ResampleSample(&out, k, previous, current, ratio, made, &next); status != noErr)
        return status;
    }
    at += count;
    if (OSErr status = AdvanceEditProgress(count); status != noErr) return status;
  }
  // Positions past the last input frame hold its value.
  for (; next < made; ++next)
    if (OSErr status = out.Put(current); status != noErr) return status;
  // The partly filled buffer must be in the file before the new record is made from the output's
  // last frames.
  if (OSErr status = FlushResampleOutput(&out); status != noErr) return status;

  return ReplaceSpanByOutput(audioData, records, start, end, made, *output, scale);
}

namespace {

OSErr ResampleRange(Handle audioData, int64_t start, int64_t end, EditOutput* output, void* data) {
  return ApplyResample(audioData, start, end, *static_cast<const double*>(data), output);
}

}  // namespace

OSErr ResampleTrackAudio(double ratio, FileSpec* made) {
  constexpr int16_t kResamplingMessage = 30;
  *made = FileSpec{};
  if (!HasCurrentTrack() || gCurrentTrack->audioData == 0) return kErrParam;
  int64_t start = 0, end = 0;
  if (OSErr status = SetupSelectionEdit(&start, &end); status != noErr) return status;
  const EditProgress progress(kResamplingMessage, end - start);
  // A ratio not above 0 gets this far and is refused in ApplyResample, where it gives 0 output
  // frames.
  return RunTrackAudioEdit(start, end, ResampleRange, &ratio, made);
}
