// The playback copy of a region table, cut for the song's end and the
// transport's loop range, with the links the stream follows: a step of 0
// or less jumps back, a counted loop runs its passes, and the end markers
// say where the song stops. Links live only in such copies; a stored table
// never carries them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "audiofiles/amplitude_edits.h"
#include "audiofiles/audio_regions.h"
#include "audiofiles/region_editing.h"
#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/playback/transport.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/tempo_samples.h"
#include "model/track_outputs_audio.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

using LoopRecords = std::vector<AudioRegion>;

// The record holding frame `at`, -1 past the end.
int32_t LoopRecordAt(const LoopRecords& records, int64_t at, int64_t* first) {
  int64_t s = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const auto length = int64_t(records[i].length);
    if (at >= s && at < s + length) {
      if (first != nullptr) *first = s;
      return int32_t(i);
    }
    s += length;
  }
  return -1;
}

// Record i cut in two at `at` frames into it; the head takes the step.
void SplitRegionAt(LoopRecords* records, int32_t i, int64_t at, int32_t step) {
  const AudioRegion r = (*records)[size_t(i)];
  AudioRegion head = PieceOfRegion(r, 0, at);
  AudioRegion tail = PieceOfRegion(r, at, int64_t(r.length));
  tail.flags |= kRegionPiece;
  head.step = step;
  (*records)[size_t(i)] = head;
  records->insert(records->begin() + i + 1, tail);
}

// Makes [start, end] begin and end on record boundaries; the record ending
// at `end` steps back to the one starting at `start`. An end past the table
// is reached by a gap one frame past it. A start past the table changes
// nothing.
void MakeRegionSpan(LoopRecords* records, int64_t start, int64_t end) {
  int64_t s = 0;
  int32_t i = LoopRecordAt(*records, start, &s);
  if (i < 0) return;
  if (start != s) {
    SplitRegionAt(records, i, start - s, 1);
    i += 1;
  }
  int64_t sj = 0;
  int32_t j = LoopRecordAt(*records, end, &sj);
  if (j < 0) {
    int64_t total = 0;
    for (const AudioRegion& r : *records) total += int64_t(r.length);
    AudioRegion gap = records->back();
    gap.flags = uint16_t((gap.flags & kRegionWave) | kRegionGap | kRegionPiece);
    gap.byteOffset = 0;
    gap.fileIndex = 0;
    gap.fileCopy = 0;
    gap.pendingAlias = 0;
    gap.memoryBlock = 0;
    gap.step = 1;
    gap.loopJump = gap.loopCount = gap.loopCounter = 0;
    SetRegionLength(&gap, gap.bytesPerFrame, uint32_t(end - total + 1), true);
    records->push_back(gap);
    j = int32_t(records->size()) - 1;
    sj = total;
  }
  if (j > 0 && end == sj) {
    (*records)[size_t(j - 1)].step = i - (j - 1);
  } else {
    SplitRegionAt(records, j, end - sj, i - j);
  }
}

// ORs the flags into the record before the one holding the frame of `tick`
// at `rate` (the last record past the end); that record's index, the count
// past the end.
int32_t MarkRegionBeforeTick(int32_t tick, LoopRecords* records, float rate, uint16_t flags) {
  int32_t k = LoopRecordAt(*records, ClocksToMs(tick, gCurrentSection, double(rate)), nullptr);
  if (k < 0) k = int32_t(records->size());
  if (k > 0) (*records)[size_t(k - 1)].flags |= flags;
  return k;
}

// A region's own repeats (a loop count with no jump back) are the song's
// material and stay; only the steps and the last marks go.
void ClearRegionLoopLinks(LoopRecords* records) {
  for (AudioRegion& r : *records) {
    r.flags &= uint16_t(~kRegionLast);
    r.step = 1;
  }
}

// The last-record mark on the last record only, no end marker anywhere.
void MarkLoopTableEnd(LoopRecords* records) {
  for (AudioRegion& r : *records) r.flags &= uint16_t(~(kRegionLast | kRegionEndMarker));
  if (!records->empty()) records->back().flags |= kRegionLast;
}

OSErr StoreLoopRecords(Handle table, const LoopRecords& records) {
  if (records.size() * sizeof(AudioRegion) > size_t(INT32_MAX)) return kErrMemFull;
  const auto bytes = int32_t(records.size() * sizeof(AudioRegion));
  if (OSErr status = SetHandleSizeChecked(table, bytes); status != noErr) return status;
  if (bytes > 0) std::memcpy(TbHandleDeref(table), records.data(), size_t(bytes));
  return noErr;
}

OSErr CutForLoops(Handle table, PositionRecord* loopStart, PositionRecord* loopEnd, int32_t endTick, bool loop) {
  const bool cycling = gCycleOn != 0 || (gEngineEvents.load() & kEngineCueCycling) != 0;
  const Handle data = GetTrackAudioHandle();
  if (data == 0 || table == 0) return noErr;
  const float rate = AudioChannelDataOf(data)->sampleRate;
  LoopRecords records = CopyRegionRecords(table);
  if (records.empty()) return noErr;
  const auto frameOf = [rate](int32_t tick) { return ClocksToMs(tick, gCurrentSection, double(rate)); };
  const int64_t endFrame = frameOf(endTick);
  MakeRegionSpan(&records, frameOf(1), endFrame);
  MarkLoopTableEnd(&records);
  if (!loop && !cycling) {
    // The song ends here: the step back the span gave this record would
    // take the walk round to the song's start, ahead of its end mark.
    const int32_t k = MarkRegionBeforeTick(endTick, &records, rate, kRegionLast | kRegionEndMarker);
    if (k > 0) records[size_t(k - 1)].step = 1;
    return StoreLoopRecords(table, records);
  }
  PositionRecord a = *loopStart;
  PositionRecord b = *loopEnd;
  // The song's length in ticks: a cycle range beyond it is folded into it.
  const int32_t songTicks = endTick - 1;
  bool exchanged = false;
  if (loop && cycling) {
    if (endTick != b.tick && songTicks > 0) {
      a.tick = (a.tick - 1) % songTicks + 1;
      b.tick = (b.tick - 1) % songTicks + 1;
    }
    if (a.tick > b.tick) {
      std::swap(a, b);
      exchanged = true;
    }
  } else if (loop) {
    a = PositionRecord{1, 0, 0.0f};
    b = PositionRecord{endTick, 0, 0.0f};
  } else {
    ClearRegionLoopLinks(&records);
  }
  a.rate = 0.0f;
  b.rate = 0.0f;
  RescalePositionForRate(&a, a.tick, rate);
  RescalePositionForRate(&b, b.tick, rate);
  MakeRegionSpan(&records, int64_t(a.sample), int64_t(b.sample));
  MarkLoopTableEnd(&records);
  const int32_t k = MarkRegionBeforeTick(endTick, &records, rate, kRegionEndMarker);
  if (loop) {
    ClearRegionLoopLinks(&records);
    if (k > 0) records[size_t(k - 1)].step = -(k - 1);
  }
  if (exchanged) std::swap(a, b);
  if (loop && cycling) {
    int32_t m = LoopRecordAt(records, int64_t(b.sample), nullptr) - 1;
    if (m < 0) m += k;
    const int32_t at = LoopRecordAt(records, int64_t(a.sample), nullptr);
    if (m >= 0 && at >= 0) {
      // A song of one tick has no length to count passes of.
      const int32_t passes = songTicks > 0 ? (loopEnd->tick - loopStart->tick - 1) / songTicks : 0;
      AudioRegion& r = records[size_t(m)];
      r.flags |= kRegionLast;
      r.loopCount = passes;
      r.loopCounter = passes;
      r.loopJump = at - m;
      r.step = passes != 0 ? (m != k - 1 ? 1 : -m) : r.loopJump;
    }
  }
  if (OSErr status = StoreLoopRecords(table, records); status != noErr) return status;
  *loopEnd = b;
  return noErr;
}

}  // namespace

OSErr PrepareRegionLoops(Handle table, PositionRecord* loopStart, PositionRecord* loopEnd, int32_t endTick,
                         bool loop) {
  const OSErr status = CutForLoops(table, loopStart, loopEnd, endTick, loop);
  if (status != noErr) ReportError(status);
  return status;
}
