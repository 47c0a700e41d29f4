/*
 * Applies periodic fades and silences to a stretch of a channel's audio. The settings and sample
 * rate become whole frame counts, whose gain curve shapes each sample in an edit that runs first.
 * When the length is kept, the silence comes from a gain of zero; otherwise gap records are
 * spliced into the region table afterwards. A copy of that table, taken before the edit, is put
 * back if the splicing fails.
 */
#include "audiofiles/gap_edits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "audiofiles/audio_regions.h"
#include "core/memory_helpers.h"
#include "model/audio_records.h"
#include "model/region_table.h"
#include "platform/memory.h"
#include "platform/status.h"

GapSettings gGapSettings;

namespace {

// Passed through the sample edit's untyped data pointer, so it must outlive the ApplySampleEdit
// call.
struct GapRun {
  GapPeriod period;
  int64_t inputFrames;
};

// Scales the distance from scale.zero, not the raw value, so a gain of 0 lands on the format's
// silent level. The remainder restarts the gain curve at each period.
double GapSample(double value, int16_t, int64_t frame, const SampleScale& scale, void* data) {
  const auto* run = static_cast<const GapRun*>(data);
  return scale.zero + GapGain(run->period, frame % run->inputFrames) * (value - scale.zero);
}

// A gap record of `frames` frames shaped after `model`.
AudioRegion GapRecord(const AudioRegion& model, int64_t frames) {
  AudioRegion gap = PieceOfRegion(model, 0, 0);
  SetRegionLength(&gap, model.bytesPerFrame, uint32_t(frames), true);
  // The last mark may have come from the model; MarkLastRegion sets it again once the table is
  // complete.
  gap.flags = uint16_t((gap.flags | kRegionGap) & ~(kRegionSilenced | kRegionLast));
  gap.fileIndex = 0;
  gap.byteOffset = 0;
  gap.byteLength = 0;
  gap.name[0] = 0;
  return gap;
}

// Inserts `frames` frames of gap at each of the positions (ascending, each
// counted in the table as it stands before any insertion).
OSErr InsertGapsAt(Handle table, const std::vector<int64_t>& positions, int64_t frames) {
  // Each position adds a gap and cuts one record in two; a table is no
  // larger than a handle can be.
  const auto records = uint64_t(RegionCount(table)) + 2 * uint64_t(positions.size());
  // Checked before anything is built, so the later cast of the byte count to int32_t cannot
  // overflow.
  if (records * sizeof(AudioRegion) > uint64_t(std::numeric_limits<int32_t>::max())) return kErrMemFull;
  std::vector<AudioRegion> result;
  result.reserve(size_t(records));
  size_t next = 0;
  // Counts the frames of the original table only, because the positions ignore the gaps inserted
  // so far.
  int64_t recordStart = 0;
  for (int32_t i = 0; i < RegionCount(table); ++i) {
    const AudioRegion region = static_cast<const AudioRegion*>(TbHandleDeref(table))[i];
    const auto length = int64_t(region.length);
    int64_t at = 0;
    // A position on a boundary falls to the record that follows, with a cut of 0 and no empty
    // piece before the gap. A record of 100 frames cut at 40 becomes [0, 40), a gap and [40, 100).
    for (; next < positions.size() && positions[next] < recordStart + length; ++next) {
      const int64_t cut = positions[next] - recordStart;
      if (cut > at) result.push_back(PieceOfRegion(region, at, cut));
      result.push_back(GapRecord(region, frames));
      at = cut;
    }
    result.push_back(at == 0 ? region : PieceOfRegion(region, at, length));
    recordStart += length;
  }
  const auto bytes = int32_t(result.size() * sizeof(AudioRegion));
  if (OSErr status = SetHandleSizeChecked(table, bytes); status != noErr) return status;
  std::memcpy(TbHandleDeref(table), result.data(), size_t(bytes));
  MarkLastRegion(table);
  return noErr;
}

}  // namespace

// With the defaults at 44100 Hz, P = 5513, F = 826, R = 2896 and S = 965. The silence takes the
// remainder, so rounding never changes the sum.
GapPeriod GapPeriodAt(const GapSettings& settings, double rate) {
  GapPeriod p;
  p.period = int64_t(std::trunc(settings.gapSeconds * rate + 0.5));
  p.fade = int64_t(std::trunc(settings.fadePercent * 0.01 * double(p.period)));
  p.pass = std::max<int64_t>(0, std::llround(double(p.period - 2 * p.fade) * settings.passPercent / 100.0));
  p.silence = p.period - 2 * p.fade - p.pass;
  return p;
}

double GapSecondsOfTicks(int32_t ticks, int32_t tempoTenths, int32_t clocksPerWhole) {
  constexpr double kTenthSecondsPerMinute = 600, kQuartersPerWhole = 4;
  if (tempoTenths <= 0 || clocksPerWhole <= 0) return 0;
  return double(ticks) * kTenthSecondsPerMinute * kQuartersPerWhole / (double(tempoTenths) * clocksPerWhole);
}

double GapGain(const GapPeriod& p, int64_t n) {
  // Without fades the pass region passes whole.
  if (n < p.fade) return double(n) / double(p.fade);
  if (n < p.fade + p.pass) return 1.0;
  // For F = 826 and R = 2896 the fade falls from 1 at frame 3722 to 1/826 at frame 4547. With F =
  // 0 this branch is never taken, so nothing divides by zero.
  if (n < 2 * p.fade + p.pass) return double(2 * p.fade + p.pass - n) / double(p.fade);
  return 0.0;
}

int64_t GapInputFrames(const GapPeriod& p, bool preserveLength) {
  return preserveLength ? p.period : 2 * p.fade + p.pass;
}

OSErr ApplyCreateGaps(Handle audioData, int64_t start, int64_t end, const GapSettings& settings,
                      EditOutput* output) {
  const GapPeriod period = GapPeriodAt(settings, AudioChannelDataOf(audioData)->sampleRate);
  GapRun run{period, GapInputFrames(period, settings.preserveLength)};
  // Zero input frames, as with no fade and no pass when the length may grow, would divide by zero
  // in GapSample and keep the loop below from advancing.
  if (period.period <= 0 || run.inputFrames <= 0) return kErrNotHandled;
  Handle saved = 0;
  if (OSErr status = CloneHandleChecked(AudioChannelDataOf(audioData)->regions, &saved); status != noErr)
    return status;
  // The edit leaves the table as it was when it fails.
  OSErr status = ApplySampleEdit(audioData, start, end, GapSample, &run, output, EditLayout::kOneRegion);
  if (status == noErr && !settings.preserveLength && period.silence > 0) {
    // The silence follows each period that more audio follows.
    std::vector<int64_t> positions;
    // For a range of 10000 frames from 0 and 4548 input frames, the gaps go in at 4548 and 9096. A
    // period that ends exactly at the end gets none.
    for (int64_t at = start + run.inputFrames; at < end; at += run.inputFrames) positions.push_back(at);
    status = InsertGapsAt(AudioChannelDataOf(audioData)->regions, positions, period.silence);
    if (status == noErr) {
      const int64_t grown = int64_t(positions.size()) * period.silence;
      AudioChannelDataOf(audioData)->regions = CoalesceRegions(AudioChannelDataOf(audioData)->regions, false);
      RefreshEditedOverview(audioData, start, end + grown);
    } else {
      // The table as it was before the edit: the caller discards the output.
      std::swap(AudioChannelDataOf(audioData)->regions, saved);
    }
  }
  // After the swap this handle is the edited table, otherwise the copy; either way it is the one
  // no longer needed.
  TbHandleDispose(saved);
  return status;
}
