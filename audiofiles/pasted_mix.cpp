// Mixing pasted audio into the audio of a track: both read frame by frame
// through their region tables, summed (or crossfaded, or modulated) and
// written to a new file, so that the files either named are never written
// and an undo snapshot of the table brings the old audio back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "audiofiles/amplitude_edits.h"
#include "audiofiles/audio_edit_output.h"
#include "audiofiles/audio_headers.h"
#include "audiofiles/audio_regions.h"
#include "audiofiles/region_editing.h"
#include "audiofiles/region_reading.h"
#include "audiofiles/sample_access.h"
#include "core/memory_helpers.h"
#include "model/audio_records.h"
#include "model/region_table.h"
#include "platform/memory.h"
#include "platform/status.h"

CrossfadeSettings gCrossfadeSettings;

namespace {

// The mix reads and writes in pieces of this many bytes.
constexpr int32_t kMixBufferBytes = 16384;
// A region's byte offset is a 32-bit field: the output grows no larger.
constexpr int64_t kLargestMixOffset = int64_t(std::numeric_limits<uint32_t>::max());
// The modulate mode's scale of the logarithm of the audio there.
constexpr double kModulateScale = 0.25;

using MixRecords = std::vector<AudioRegion>;

struct MixRun {
  PasteMixOptions options;
  FadeShape fadeOut, fadeIn;
  int sign[2] = {0, 0};  // of the last audio there that was not silence, per channel
};

// The mixed value of the audio there `d` and the pasted `s` (both about
// silence) at `position` frames into the paste, held inside full scale.
double MixSample(double d, double s, int16_t channel, int64_t position, const SampleScale& scale, MixRun* run) {
  if (run->options.crossfade) {
    d *= FadeGain(run->fadeOut, position);
    s *= FadeGain(run->fadeIn, position);
  }
  if (!run->options.modulate) {
    s += d;
  } else if (d != 0) {
    const int sign = d < 0 ? -1 : 1;
    const bool turned = run->sign[channel] != 0 && run->sign[channel] != sign;
    run->sign[channel] = sign;
    s = turned ? 0.0 : s * sign * std::log10(std::fabs(d)) * kModulateScale;
  }
  // Float data reaches full scale at 1 either way.
  const double top = scale.floatData ? double(scale.half) : double(scale.half) - 1;
  s = std::clamp(s, -double(scale.half), top);
  return scale.floatData ? s : std::trunc(s);
}

}  // namespace

OSErr MixRegionsIntoChannel(Handle channel, void* mixContext, Handle source, int32_t first, int32_t sourceEnd,
                       int64_t start, int64_t end, Handle* mixed) {
  *mixed = 0;
  if (channel == 0 || source == 0 || start < 0 || end < start) return kErrParam;
  SampleScale scale;
  if (OSErr status = SampleScaleOfChannel(channel, &scale); status != noErr) return status;
  const MixRecords all = CopyRegionRecords(source);
  if (first < 0 || sourceEnd > int32_t(all.size()) || first >= sourceEnd) return kErrParam;
  const MixRecords pasted(all.begin() + first, all.begin() + sourceEnd);
  int64_t sourceFrames = 0;
  for (const AudioRegion& r : pasted) {
    if (!RegionReadsSilence(r)) {
      if (r.pendingAlias != 0) return kErrParam;
      if (r.bytesPerFrame != scale.bytesPerFrame) return kMsgAudioFormatMismatch;
    }
    sourceFrames += int64_t(r.length);
  }
  const int64_t frames = std::min(end - start, sourceFrames);
  if (frames <= 0) return noErr;
  const MixRecords destination = CopyRegionRecords(AudioChannelDataOf(channel)->regions);

  MixRun run;
  if (mixContext != nullptr) run.options = *static_cast<const PasteMixOptions*>(mixContext);
  // Both fades run over the pasted audio's frames.
  run.fadeOut = FadeShape{100, 0,
                          gCrossfadeSettings.fadeOutMirrored ? FadeCurve::kPowerMirrored : FadeCurve::kPower,
                          gCrossfadeSettings.fadeOutExponent, sourceFrames};
  run.fadeIn = FadeShape{0, 100, gCrossfadeSettings.fadeInMirrored ? FadeCurve::kPowerMirrored : FadeCurve::kPower,
                         gCrossfadeSettings.fadeInExponent, sourceFrames};

  constexpr int16_t kMergingMessage = 17;
  const EditProgress progress(kMergingMessage, frames);
  EditOutputFile out;
  OSErr status = CreateEditOutputFile(channel, &out);
  if (status != noErr) return status;
  if (out.output.dataStart + frames * scale.bytesPerFrame > kLargestMixOffset) status = kErrDiskFull;
  const int32_t capacity = kMixBufferBytes / scale.bytesPerFrame;
  std::vector<uint8_t> there(size_t(capacity) * size_t(scale.bytesPerFrame));
  std::vector<uint8_t> added(there.size());
  for (int64_t at = 0; status == noErr && at < frames;) {
    const auto count = int32_t(std::min<int64_t>(capacity, frames - at));
    status = ReadEditFrames(destination, scale, start + at, count, there.data());
    if (status == noErr) status = ReadEditFrames(pasted, scale, at, count, added.data());
    if (status != noErr) break;
    for (int32_t frame = 0; frame < count; ++frame) {
      for (int16_t c = 0; c < scale.channels; ++c) {
        const double d = ReadEditValue(there.data(), scale, c, frame) - scale.zero;
        const double s = ReadEditValue(added.data(), scale, c, frame) - scale.zero;
        const double mixedValue = scale.zero + MixSample(d, s, c, at + frame, scale, &run);
        WriteEditSample(mixedValue, scale.floatData, scale.formatClass, there.data(), scale.bits,
                        scale.channels, c, frame);
      }
    }
    status = WriteEditBuffer(&out.output, there.data(), count, scale.bytesPerFrame);
    at += count;
  }
  if (status == noErr) status = FinishEditOutputFile(channel, &out);
  Handle table = 0;
  if (status == noErr) {
    AudioRegion model = pasted.front();
    model.sampleRate = AudioChannelDataOf(channel)->sampleRate;
    model.flags = uint16_t((model.flags & ~(kRegionWave | kRegionPiece | kRegionLoop)) |
                           (out.fileType == kFileTypeWave ? kRegionWave : 0));
    const MixRecords records = OutputRecords(model, 0, frames, out.output, scale);
    table = NewHandleChecked(int32_t(records.size() * sizeof(AudioRegion)));
    if (table == 0) {
      status = gAllocStatus;
    } else {
      std::memcpy(TbHandleDeref(table), records.data(), records.size() * sizeof(AudioRegion));
      MarkLastRegion(table);
    }
  }
  if (status != noErr) {
    DiscardEditOutputFile(&out);
    return status;
  }
  *mixed = table;
  return noErr;
}
