// Overview entries: levels, runs, the tick patches and the block layout.
#include "audiofiles/overview_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audiofiles/sample_formats.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kOverviewLevels = 256;
// From this width on, OverviewLevel scales signed integers by a floating-point division; narrower
// ones go through a shift in 64-bit arithmetic.
constexpr int32_t kWidestShiftedBits = 32;

// Full-scale input can land one past the top: a float sample of 1.0 gives 128 + 128 = 256, which
// has to become 255 instead of wrapping to 0 in the byte.
uint8_t ClampLevel(int64_t level) { return uint8_t(std::clamp<int64_t>(level, 0, kOverviewTopLevel)); }

void PushEntry(OverviewChannel* channel, uint8_t lo, uint8_t b) {
  channel->entries.push_back(lo);
  channel->entries.push_back(b);
}

int32_t EntryTicksAt(const OverviewChannel& channel, int32_t entry) {
  return OverviewEntryTicks(channel.entries[size_t(entry) * 2], channel.entries[size_t(entry) * 2 + 1]);
}

// Runs of silence of `count` ticks, as the entries to insert.
std::vector<uint8_t> SilentRuns(int64_t count) {
  std::vector<uint8_t> runs;
  while (count > 0) {
    // 600 ticks become runs of 255, 255 and 90. A count of zero or less yields no entries, so
    // callers need no check of their own.
    const int64_t run = std::min<int64_t>(count, kOverviewLongestRun);
    runs.push_back(kOverviewMarker);
    runs.push_back(uint8_t(run));
    count -= run;
  }
  return runs;
}

}  // namespace

uint8_t OverviewLevel(double sample, int16_t formatClass, int16_t bits) {
  if (IsFloatFormatClass(formatClass)) {
    const double v = std::clamp(sample, -1.0, 1.0);
    return ClampLevel(int64_t(v * (kOverviewLevels / 2)) + kOverviewZeroLine);
  }
  const int64_t v = int64_t(sample);
  if (formatClass == kClassUnsigned) {
    const int64_t half = int64_t(1) << (bits - 1);
    // Adding half a step rounds to the nearest level. At 8 bits the sample 128 gives (32768 + 128)
    // >> 8 = 128; at 16 bits the sample 65535 rounds up to 256 and is clamped to 255.
    return ClampLevel((v * kOverviewLevels + half) >> bits);
  }
  // The shift rounds down, so at 16 bits -32768 becomes 0, -1 becomes 127, 0 becomes 128 and 32767
  // becomes 255.
  if (bits < kWidestShiftedBits) return ClampLevel(((v * kOverviewLevels) >> bits) + kOverviewZeroLine);
  // At 32 bits a sample of 2^30 gives 64 + 128 = 192. The cast drops the fraction towards zero,
  // unlike the shift above.
  return ClampLevel(int64_t(sample * kOverviewLevels / std::ldexp(1.0, bits)) + kOverviewZeroLine);
}

// The sum is formed in 32 bits because a byte would wrap: (255, 1) adds up to 256 and is a run,
// while (255, 0) is a single tick at the top level. Code that shortens a run must therefore leave
// it at least 1 tick, or it turns into a loud tick.
bool IsOverviewRun(uint8_t lo, uint8_t b) { return int32_t(lo) + b > kOverviewTopLevel; }

int32_t OverviewEntryTicks(uint8_t lo, uint8_t b) { return IsOverviewRun(lo, b) ? b : 1; }

void AppendOverviewRun(OverviewChannel* channel, int32_t n, uint8_t lo, uint8_t hi) {
  while (n >= 3) {
    // The n - 1 holds back the tick that has levels. For n = 300 the runs are 255 and 44, then one
    // entry follows; for n = 257 one run of 255 leaves 2, so the entry is written twice.
    const int32_t run = std::min(n - 1, int32_t(kOverviewLongestRun));
    PushEntry(channel, kOverviewMarker, uint8_t(run));
    n -= run;
  }
  // A hi below lo would make the difference negative and wrap it to a large byte. With top at
  // least lo, lo plus the difference is at most 255, so the entry can't be mistaken for a run.
  const uint8_t top = std::max(hi, lo);
  for (; n > 0; --n) PushEntry(channel, lo, uint8_t(top - lo));
}

void AppendOverviewSilence(OverviewChannel* channel, int32_t n) {
  const std::vector<uint8_t> runs = SilentRuns(n);
  channel->entries.insert(channel->entries.end(), runs.begin(), runs.end());
}

int32_t FindOverviewEntry(const OverviewChannel& channel, int32_t tick, int32_t* entry) {
  // The tick on which the entry at index starts. With a first entry of (255, 5), asking for tick 3
  // skips the whole run and returns 6 with entry 1; the caller compares the result with the tick
  // to tell a spanned run (greater) from an overview that ended early (smaller).
  int32_t running = 1;
  int32_t index = 0;
  const int32_t count = channel.EntryCount();
  while (index < count && running < tick) running += EntryTicksAt(channel, index++);
  *entry = index;
  return running;
}

void InsertOverviewTicks(OverviewChannel* channel, int32_t tick, int32_t count) {
  if (count <= 0) return;
  int32_t entry = 0;
  // With ticks 1 to 4 covered, inserting 3 ticks at tick 10 finds boundary 5, so 3 + 5 = 8 silent
  // ticks go in: 5 to 9 fill the gap and 10 to 12 are the new ones.
  const int32_t boundary = FindOverviewEntry(*channel, tick, &entry);
  // Past the end the gap up to the tick is silence too. A tick inside a run
  // of silence lands at the run's end: the same ticks either way.
  const int64_t ticks = int64_t(count) + (boundary < tick ? tick - boundary : 0);
  const std::vector<uint8_t> runs = SilentRuns(ticks);
  channel->entries.insert(channel->entries.begin() + int64_t(entry) * kOverviewEntryBytes, runs.begin(), runs.end());
}

void DeleteOverviewTicks(OverviewChannel* channel, int32_t tick, int32_t count) {
  if (count <= 0 || tick < 1) return;
  std::vector<uint8_t>& e = channel->entries;
  const int32_t total = channel->EntryCount();
  int32_t index = 0;
  int64_t start = 1;  // first tick of the entry at index
  while (index < total && start + EntryTicksAt(*channel, index) <= tick) start += EntryTicksAt(*channel, index++);
  // The overview ends before the tick, so there is nothing to remove.
  if (index == total) return;
  int64_t left = count;
  // The tick falls inside a run: the run keeps its ticks before the tick.
  if (start < tick) {
    const int32_t ticks = EntryTicksAt(*channel, index);
    // What the run has from the tick on, limited to what is still to be deleted. For a run over
    // ticks 1 to 10 and a deletion of 3 ticks at 4, min(7, 3) = 3 and the run shrinks to 7. As
    // start lies before the tick, at least one tick remains and the entry is still a run.
    const int64_t taken = std::min<int64_t>(start + ticks - tick, left);
    e[size_t(index) * 2 + 1] = uint8_t(ticks - taken);
    left -= taken;
    ++index;
  }
  // Whole entries from here up to index are erased together at the end, so the indexes stay valid
  // during the walk. When the deletion ended inside the first run the range is empty.
  int32_t removeFrom = index;
  while (left > 0 && index < total) {
    const int32_t ticks = EntryTicksAt(*channel, index);
    // Only a run can be longer than what is left, since left is at least 1 here. It keeps its tail
    // of one or more ticks. A count reaching past the overview's end simply stops at the last
    // entry.
    if (ticks > left) {
      e[size_t(index) * 2 + 1] = uint8_t(ticks - left);
      left = 0;
      break;
    }
    left -= ticks;
    ++index;
  }
  e.erase(e.begin() + int64_t(removeFrom) * kOverviewEntryBytes, e.begin() + int64_t(index) * kOverviewEntryBytes);
}

void SpliceOverviewRange(OverviewChannel* channel, int32_t first, const OverviewChannel& range) {
  const int64_t length = OverviewTickCount(range);
  // The old ticks go first, so that the insertion point is looked up in the shortened overview and
  // the ticks after the range keep their positions.
  DeleteOverviewTicks(channel, first, int32_t(length));
  // Silence up to the insertion point when the overview ended before it,
  // then the range's entries at the boundary of the tick; a run that spans
  // the tick is split so that its ticks after the tick follow the range.
  int32_t entry = 0;
  const int32_t boundary = FindOverviewEntry(*channel, first, &entry);
  if (boundary < first) {
    AppendOverviewSilence(channel, first - boundary);
    // The padding moved the end, so the range now belongs after the last entry.
    entry = channel->EntryCount();
  }
  std::vector<uint8_t> inserted = range.entries;
  // Ticks of the spanning run that lie from first on. Replacing ticks 4 and 5 in a run of 10
  // leaves a run of 8 and boundary 9, so after is 5: the run is cut to 3, the range's 2 ticks
  // follow, then a run of 5, again 10 in total.
  const int32_t after = boundary - first;
  if (after > 0 && entry > 0) {
    uint8_t& spanning = channel->entries[size_t(entry - 1) * 2 + 1];
    // The spanning run starts before first, so at least 1 tick remains. The reference must be
    // finished with before the insertion below, which can move the vector's storage.
    spanning = uint8_t(spanning - after);
    const std::vector<uint8_t> rest = SilentRuns(after);
    inserted.insert(inserted.end(), rest.begin(), rest.end());
  }
  channel->entries.insert(channel->entries.begin() + int64_t(entry) * kOverviewEntryBytes, inserted.begin(),
                          inserted.end());
}

int64_t OverviewTickCount(const OverviewChannel& channel) {
  int64_t ticks = 0;
  for (int32_t i = 0; i < channel.EntryCount(); ++i) ticks += EntryTicksAt(channel, i);
  return ticks;
}

int64_t OverviewSummaryBytes(int64_t count) {
  // Rounds up to whole groups: 65 entries take 2 records, 8 bytes, and no entries take none.
  return (count + kOverviewSummaryGroup - 1) / kOverviewSummaryGroup * kOverviewSummaryRecordBytes;
}

int64_t OverviewChannelBlockBytes(const AudioOverview& header) {
  // The count is widened before the closing entry is added, so the largest 32-bit count can't
  // wrap. UnpackOverviewChannels relies on this when it tests a header it has not yet accepted.
  return kOverviewHeaderBytes + (int64_t(header.count) + 1) * kOverviewEntryBytes + int64_t(header.summaryBytes);
}

namespace {

// The summary of the entries, record after record.
void BuildOverviewSummary(const uint8_t* entries, int32_t count, uint8_t* summary) {
  for (int32_t first = 0; first < count; first += kOverviewSummaryGroup) {
    const int32_t end = std::min(count, first + kOverviewSummaryGroup);
    int32_t low = kOverviewTopLevel, high = 0, ticks = 0;
    bool heard = false;
    for (int32_t i = first; i < end; ++i) {
      const uint8_t lo = entries[2 * i], b = entries[2 * i + 1];
      // Counted before runs are skipped: silence adds to the ticks of its group but must not pull
      // its levels towards the marker value.
      ticks += OverviewEntryTicks(lo, b);
      if (IsOverviewRun(lo, b)) continue;
      low = heard ? std::min<int32_t>(low, lo) : lo;
      high = heard ? std::max<int32_t>(high, lo + b) : lo + b;
      heard = true;
    }
    uint8_t* at = summary + int64_t(first / kOverviewSummaryGroup) * kOverviewSummaryRecordBytes;
    // Silence: the lowest level above the highest.
    at[0] = uint8_t(heard ? low : kOverviewTopLevel);
    at[1] = uint8_t(heard ? high : 0);
    // A full group of longest runs is 64 x 255 = 16320 ticks, stored as 0x3F, 0xC0.
    at[2] = uint8_t(ticks >> 8);
    at[3] = uint8_t(ticks);
  }
}

}  // namespace

Handle PackOverviewChannels(const std::vector<OverviewChannel>& channels) {
  int64_t bytes = 0;
  for (const OverviewChannel& channel : channels) {
    // Must add up to exactly what the loop below writes, closing entry included: a channel of 3
    // entries takes 80 + 6 + 2 + 4 = 92 bytes.
    bytes += kOverviewHeaderBytes + int64_t(channel.entries.size()) + kOverviewEntryBytes +
             OverviewSummaryBytes(channel.EntryCount());
  }
  // The allocation takes a 32-bit size, so a larger total is refused before the cast.
  if (channels.empty() || bytes > INT32_MAX) return 0;
  const Handle block = TbHandleNewZeroed(int32_t(bytes));
  if (block == 0) return 0;
  auto* at = static_cast<uint8_t*>(TbHandleDeref(block));
  for (size_t c = 0; c < channels.size(); ++c) {
    // Zeroed, which clears the cached peak and drawing positions. The fingerprint stays 0 until
    // StampOverview sets it.
    AudioOverview header{};
    header.channels = uint16_t(channels.size());
    header.count = uint32_t(channels[c].EntryCount());
    header.link = c + 1 < channels.size() ? 1 : 0;
    header.summaryBytes = uint32_t(OverviewSummaryBytes(channels[c].EntryCount()));
    header.summaryGroup = uint16_t(kOverviewSummaryGroup);
    std::memcpy(at, &header, sizeof header);
    at += kOverviewHeaderBytes;
    if (!channels[c].entries.empty()) std::memcpy(at, channels[c].entries.data(), channels[c].entries.size());
    // Kept because the write position moves past the entries and the closing entry before the
    // summary is built from them.
    const uint8_t* entries = at;
    at += channels[c].entries.size();
    *at++ = kOverviewMarker;
    *at++ = 1;
    BuildOverviewSummary(entries, channels[c].EntryCount(), at);
    at += header.summaryBytes;
  }
  return block;
}

void StampOverview(Handle block, uint32_t fingerprint) {
  int32_t size = 0;
  auto* bytes = static_cast<uint8_t*>(block != 0 ? TbHandleDerefSized(block, &size) : nullptr);
  // A zero block skips the loop, so BuildTrackOverview may pass on the result of a failed packing.
  // The offset grows by at least a header and a closing entry each round, which ends the walk even
  // when links are set.
  for (int64_t offset = 0; bytes != nullptr && size - offset >= kOverviewHeaderBytes;) {
    AudioOverview header;
    std::memcpy(&header, bytes + offset, sizeof header);
    header.fingerprint = fingerprint;
    std::memcpy(bytes + offset, &header, sizeof header);
    offset += OverviewChannelBlockBytes(header);
    if (header.link == 0) break;
  }
}

uint32_t OverviewStamp(Handle block) {
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(block != 0 ? TbHandleDerefSized(block, &size) : nullptr);
  // Reading the first header is enough, as StampOverview writes the same value into the headers it
  // walks.
  if (bytes == nullptr || size < kOverviewHeaderBytes) return 0;
  AudioOverview header;
  std::memcpy(&header, bytes, sizeof header);
  return header.fingerprint;
}

bool UnpackOverviewChannels(const uint8_t* bytes, int64_t size, std::vector<OverviewChannel>* channels,
                            int16_t* trackChannels) {
  // Collected here and moved out only after the last check, so a refused block leaves both outputs
  // as they were.
  std::vector<OverviewChannel> found;
  int64_t offset = 0;
  int32_t declared = 0;
  for (;;) {
    if (size - offset < kOverviewHeaderBytes) return false;
    AudioOverview header;
    std::memcpy(&header, bytes + offset, sizeof header);
    if (header.channels < 1 || header.channels > kOverviewMaxChannels) return false;
    if (declared != 0 && header.channels != declared) return false;
    declared = header.channels;
    const int64_t entryBytes = (int64_t(header.count) + 1) * kOverviewEntryBytes;
    // Tested before the entries are copied, so the copy below stays within the block.
    if (OverviewChannelBlockBytes(header) > size - offset) return false;
    OverviewChannel channel;
    const uint8_t* entries = bytes + offset + kOverviewHeaderBytes;
    // The closing entry is left out; PackOverviewChannels writes a new one.
    channel.entries.assign(entries, entries + entryBytes - kOverviewEntryBytes);
    found.push_back(std::move(channel));
    offset += OverviewChannelBlockBytes(header);
    if (header.link == 0) break;
    // Another block is announced although the declared channels are already there.
    if (int32_t(found.size()) >= declared) return false;
  }
  // Bytes left over after the last linked block refuse the whole block.
  if (offset != size) return false;
  *channels = std::move(found);
  *trackChannels = int16_t(declared);
  return true;
}

OverviewSummaryState CompareOverviewSummaries(const uint8_t* bytes, int64_t size, Handle packed) {
  int32_t packedSize = 0;
  const auto* rebuilt = static_cast<const uint8_t*>(packed != 0 ? TbHandleDerefSized(packed, &packedSize) : nullptr);
  if (rebuilt == nullptr) return OverviewSummaryState::kDamaged;
  // Missing holds only while both summary fields are 0 in the headers visited. The group is tested
  // too because a channel without entries has a summary of 0 bytes even when packed with one.
  bool missing = true, damaged = false;
  int64_t offset = 0, packedOffset = 0;
  while (size - offset >= kOverviewHeaderBytes && packedSize - packedOffset >= kOverviewHeaderBytes) {
    AudioOverview stored, built;
    std::memcpy(&stored, bytes + offset, sizeof stored);
    std::memcpy(&built, rebuilt + packedOffset, sizeof built);
    const int64_t summaryAt = kOverviewHeaderBytes + (int64_t(stored.count) + 1) * kOverviewEntryBytes;
    if (stored.summaryBytes != 0 || stored.summaryGroup != 0) missing = false;
    // The order matters: equal sizes and a stored block that fits are established before memcmp
    // reads the summaries. The stored count locates both of them, so the two blocks must have the
    // same entries.
    if (stored.summaryBytes != built.summaryBytes || stored.summaryGroup != built.summaryGroup ||
        OverviewChannelBlockBytes(stored) > size - offset ||
        std::memcmp(bytes + offset + summaryAt, rebuilt + packedOffset + summaryAt, built.summaryBytes) != 0) {
      damaged = true;
    }
    offset += OverviewChannelBlockBytes(stored);
    packedOffset += OverviewChannelBlockBytes(built);
    if (stored.link == 0 || built.link == 0) break;
  }
  // Decided first, because a block without summaries differs from the packed one and has set
  // damaged as well.
  if (missing) return OverviewSummaryState::kMissing;
  return damaged ? OverviewSummaryState::kDamaged : OverviewSummaryState::kMatches;
}
