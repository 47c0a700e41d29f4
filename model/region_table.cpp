// Region tables: the audio test and the checker. Every walk takes whole
// records inside the block only, and reads each record through a copy, so a
// damaged table can neither be over-read nor misaligned.
#include "model/region_table.h"

#include <cmath>
#include <cstring>

#include "platform/bytes.h"
#include "platform/memory.h"

namespace {

// Answers questions about the audio and positions in a region table, strips run-time state from
// its records, and checks them, reporting the first rule broken. CheckAudioChannelData tests the
// channel's own format, then hands its table to CheckRegionTable, which resolves the handle for
// CheckRegionRecords. The queries do no checking of their own: RegionSpanAtFrame adds up lengths
// in signed 64 bits and relies on the sum limit that the checker enforces. Only the two functions
// that forget run state write to a table.
constexpr uint64_t kLongestEditedRegion = 0xFFFFFFFFu;  // lengths are made from 32-bit counts
constexpr uint64_t kLongestTimeline = uint64_t(INT64_MAX);

AudioRegion RecordAt(const uint8_t* records, int32_t index) {
  AudioRegion r;
  std::memcpy(&r, records + int64_t(index) * kRegionSize, sizeof r);
  return r;
}

bool IsSampleSize(int32_t bits) { return (bits >= 1 && bits <= 32) || bits == 64; }

RegionFault CheckFormat(const AudioRegion& r) {
  if (r.channels != 1 && r.channels != 2) return RegionFault::kChannels;
  // Bits round up to whole bytes per sample: 24-bit stereo needs 2 x 3 = 6 bytes per frame, 12-bit
  // mono needs 2.
  if (!IsSampleSize(r.bits) || r.bytesPerFrame != r.channels * ((r.bits + 7) / 8)) return RegionFault::kFrameSize;
  return RegionFault::kNone;
}

// Steps and loop jumps of record i: a step of 1 goes on, one of 0 or
// less jumps back to a record of the table; a loop jump leads back too.
RegionFault CheckLinks(const AudioRegion& r, int32_t i, RegionTableUse use) {
  if (use == RegionTableUse::kEdited) {
    if (r.step != 1 || r.loopJump != 0 || r.loopCount != 0) return RegionFault::kStep;
    return RegionFault::kNone;
  }
  // The sum is the target record: from record 3 a step of -3 reaches record 0 and passes, while -4
  // would leave the table.
  if (r.step > 1 || int64_t(i) + r.step < 0) return RegionFault::kStep;
  if (r.loopJump > 0 || int64_t(i) + r.loopJump < 0) return RegionFault::kStep;
  return RegionFault::kNone;
}

}  // namespace

// The division drops a trailing partial record, so walks bounded by this count stay inside the
// block.
int32_t RegionCount(Handle table) { return table != 0 ? TbHandleSize(table) / kRegionSize : 0; }

bool RegionSpanHasAudio(Handle table, int32_t first, int32_t end) {
  const auto* records = static_cast<const uint8_t*>(table != 0 ? TbHandleDeref(table) : nullptr);
  if (records == nullptr) return false;
  const int32_t count = RegionCount(table);
  // After both cuts an empty or reversed span runs no pass of the loop and gives false.
  if (first < 0) first = 0;
  if (end > count) end = count;
  for (int32_t i = first; i < end; ++i) {
    const AudioRegion r = RecordAt(records, i);
    if ((r.flags & kRegionGap) == 0 && r.length != 0) return true;
  }
  return false;
}

bool AnyAudioInRegions(Handle table) { return RegionSpanHasAudio(table, 0, RegionCount(table)); }

// Adds up record lengths until the running end passes the frame. With lengths 100 and 50, frame
// 120 gives start 100 and end 150. A record of length 0 can't match, and *start and *end are
// written only on success.
bool RegionSpanAtFrame(Handle table, int64_t frame, int64_t* start, int64_t* end) {
  const auto* records = static_cast<const uint8_t*>(table != 0 ? TbHandleDeref(table) : nullptr);
  if (records == nullptr || frame < 0) return false;
  const int32_t count = RegionCount(table);
  int64_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t length = int64_t(LoadField<uint64_t>(records + int64_t(i) * kRegionSize, kRegionLength));
    if (frame < at + length) {
      *start = at;
      *end = at + length;
      return true;
    }
    at += length;
  }
  return false;
}

// The memory block handle is dropped, not disposed, since another table owns it. Flag bits other
// than the two run-only ones keep their values.
void ForgetRegionRunState(uint8_t* record) {
  StoreField<Handle>(record, kRegionMemoryBlock, 0);
  StoreField<uint16_t>(record, kRegionFlags,
                       LoadField<uint16_t>(record, kRegionFlags) & uint16_t(~(kRegionInMemory | kRegionOfflineForRun)));
}

void ForgetRegionTableRunState(Handle table) {
  auto* records = static_cast<uint8_t*>(table != 0 ? TbHandleDeref(table) : nullptr);
  if (records == nullptr) return;
  const int32_t count = RegionCount(table);
  for (int32_t i = 0; i < count; ++i) ForgetRegionRunState(records + int64_t(i) * kRegionSize);
}

// An empty table passes. The fixed order of the tests decides which fault is reported when a
// record breaks several rules.
RegionFault CheckRegionRecords(const uint8_t* records, int64_t size, int32_t fileCount, RegionTableUse use) {
  if (size < 0 || size % kRegionSize != 0) return RegionFault::kPartialRecord;
  const int32_t n = int32_t(size / kRegionSize);
  uint64_t timeline = 0;
  for (int32_t i = 0; i < n; ++i) {
    const AudioRegion r = RecordAt(records, i);
    if (RegionFault f = CheckFormat(r); f != RegionFault::kNone) return f;
    // A gap plays no file, so its file index is not looked at.
    if ((r.flags & kRegionGap) == 0 && r.fileIndex >= fileCount) return RegionFault::kFileIndex;
    if (RegionFault f = CheckLinks(r, i, use); f != RegionFault::kNone) return f;
    if (use == RegionTableUse::kEdited) {
      // Both sides must agree, which catches a missing mark at the end as well as a stray one
      // earlier.
      if (((r.flags & kRegionLast) != 0) != (i == n - 1)) return RegionFault::kLastMark;
      if (r.length > kLongestEditedRegion) return RegionFault::kLength;
    }
    // Comparing with the room left avoids the wrap that timeline + length could suffer; timeline
    // never exceeds the limit, so the subtraction can't wrap either.
    if (r.length > kLongestTimeline - timeline) return RegionFault::kLength;
    timeline += r.length;
  }
  return RegionFault::kNone;
}

RegionFault CheckRegionTable(Handle table, int32_t fileCount, RegionTableUse use) {
  if (table == 0) return RegionFault::kNone;
  int32_t size = 0;
  const auto* records = static_cast<const uint8_t*>(TbHandleDerefSized(table, &size));
  // A null address is accepted only with size 0, which then passes as an empty table.
  if (records == nullptr && size != 0) return RegionFault::kPartialRecord;
  return CheckRegionRecords(records, size, fileCount, use);
}

RegionFault CheckAudioChannelData(Handle data, int32_t fileCount) {
  if (data == 0) return RegionFault::kNone;
  int32_t size = 0;
  const void* bytes = TbHandleDerefSized(data, &size);
  // The size must match exactly before the fixed-size copy below reads the block.
  if (bytes == nullptr || size != kAudioDataSize) return RegionFault::kPartialRecord;
  AudioChannelData channel;
  std::memcpy(&channel, bytes, sizeof channel);
  // The finite test is needed for NaN, which would pass the comparison with 0.
  if (!std::isfinite(channel.sampleRate) || channel.sampleRate < 0.0f) return RegionFault::kRate;
  const int32_t channels = channel.format.channels;
  const int32_t bits = channel.format.bits;
  if (channels < 0 || channels > 2) return RegionFault::kChannels;
  if (bits != 0 && !IsSampleSize(bits)) return RegionFault::kFrameSize;
  // A channel without records may leave its channel count, bits and rate at 0; once it has
  // records, each of them must be set.
  if (RegionCount(channel.regions) > 0) {
    if (channels == 0) return RegionFault::kChannels;
    if (bits == 0) return RegionFault::kFrameSize;
    if (!(channel.sampleRate > 0.0f)) return RegionFault::kRate;
  }
  return CheckRegionTable(channel.regions, fileCount, RegionTableUse::kEdited);
}
