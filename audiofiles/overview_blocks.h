// Waveform overviews: for every tick of the song's time line, the lowest and
// highest sample of each channel scaled to one byte, 128 being the zero
// line. Indexed by ticks rather than samples, an overview draws at any zoom
// and is patched tick by tick when time is inserted or deleted.
//
// A track's overview is one block (the audio data's overview handle) that
// holds one channel block after another, channel 0 first. A channel block is
// an 80-byte header followed by 2-byte entries:
//   (lo, b) with lo + b <= 255: one tick from lo to lo + b;
//   otherwise lo is 255 and b (1..255) counts that many silent ticks.
// The first entry covers tick 1. The header's count is the number of
// entries readers walk; one closing entry (255, 1) follows them. After it
// comes the summary: one 4-byte record per group of kOverviewSummaryGroup
// entries (the last group may be shorter), holding the lowest and highest
// level of the group's ticks (lowest above highest when the group is all
// silence) and the ticks the group covers (16 bits, big-endian), so that a
// view zoomed far out takes a group at a time. A channel block thus takes
// 80 + 2 x (count + 1) + summary bytes. Blocks made before the summary
// existed have none (0 summary bytes in the header); every packing builds
// it from the entries, so a summary read from a file is only ever compared
// with the one built, never trusted. A header's link is non-zero exactly
// when another channel block follows it; overview files store the same
// blocks. Safe on any thread: nothing here keeps state.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/types.h"

#pragma pack(push, 1)
// A channel block of an overview as it starts: its entries follow the header.
struct AudioOverview {
  uint16_t channels;       // 0: the track's channel count when the overview was built
  uint16_t reserved2;      // 2
  uint32_t fingerprint;    // 4: of the audio and tempo map it was built from
  uint32_t count;          // 8: entries readers walk (the closing entry not counted)
  uint32_t peakTick;       // 12: the tick last asked of the peak reader
  uint32_t peakEntry;      // 16: the entry it reached
  uint32_t drawTick;       // 20: first tick of the drawing's cached entry, 0 = none
  uint32_t drawEntry;      // 24
  uint32_t summaryBytes;   // 28: bytes of the summary after the closing entry, 0 = none
  uint16_t summaryGroup;   // 32: entries a summary record stands for
  uint8_t reserved34[38];  // 34
  uint32_t link;           // 72: non-zero when another channel block follows
  uint32_t reserved76;     // 76
};
#pragma pack(pop)
static_assert(sizeof(AudioOverview) == 80);

constexpr int32_t kOverviewHeaderBytes = sizeof(AudioOverview);
constexpr int32_t kOverviewEntryBytes = 2;
constexpr uint8_t kOverviewMarker = 255;     // lo of a run of silent ticks
constexpr uint8_t kOverviewLongestRun = 255;
constexpr uint8_t kOverviewZeroLine = 128;
// The highest level; an entry whose lo + b passes it is a run of silence.
constexpr int32_t kOverviewTopLevel = 255;
constexpr int32_t kOverviewMaxChannels = 2;
// Entries a summary record stands for: a group covers at most 64 x 255
// ticks, which its 16-bit tick count holds.
constexpr int32_t kOverviewSummaryGroup = 64;
constexpr int32_t kOverviewSummaryRecordBytes = 4;
static_assert(kOverviewSummaryGroup * 255 <= 0xFFFF);

// The summary's size for a channel of `count` entries.
int64_t OverviewSummaryBytes(int64_t count);
// The bytes of a channel block with this header, summary included.
int64_t OverviewChannelBlockBytes(const AudioOverview& header);
// A summary record: the lowest and highest level of its group (lowest
// above highest for silence) and the ticks it covers.
struct OverviewSummaryRecord {
  int32_t low;
  int32_t high;
  int32_t ticks;
};
inline OverviewSummaryRecord ReadOverviewSummaryRecord(const uint8_t* summary, int32_t group) {
  const uint8_t* at = summary + int64_t(group) * kOverviewSummaryRecordBytes;
  return {at[0], at[1], int32_t(at[2]) << 8 | at[3]};
}

// The overview state byte of a track's audio data.
constexpr int8_t kOverviewStateReady = 0;        // ready, or nothing built yet
constexpr int8_t kOverviewStateBuilding = 1;
constexpr int8_t kOverviewStateNone = -1;        // none wanted: drawn from the samples
constexpr int8_t kOverviewStateUnreadable = -2;  // a format no reader takes

// One channel's overview as the builder and the patches work on it: the
// walked entries as (lo, b) byte pairs, without the closing entry.
struct OverviewChannel {
  std::vector<uint8_t> entries;
  int32_t EntryCount() const { return int32_t(entries.size() / kOverviewEntryBytes); }
};

// The level (0..255) of a sample of format class `formatClass` and `bits`
// bits: unsigned samples around half scale, signed integers scaled from
// their full scale, floats from -1..1 (values beyond clamped).
uint8_t OverviewLevel(double sample, int16_t formatClass, int16_t bits);

// Ticks an entry advances the time line by: 1, or a run's count.
int32_t OverviewEntryTicks(uint8_t lo, uint8_t b);
bool IsOverviewRun(uint8_t lo, uint8_t b);

// Appends n ticks that end in a tick from lo to hi, the n - 1 before it
// silent: runs of up to 255 silent ticks while 3 or more ticks are left,
// then the tick's entry once or twice (a lone silent tick before a tick
// takes its values).
void AppendOverviewRun(OverviewChannel* channel, int32_t n, uint8_t lo, uint8_t hi);
// Appends n silent ticks as runs.
void AppendOverviewSilence(OverviewChannel* channel, int32_t n);

// The first entry boundary at or after the tick (or the overview's end when
// it ends before), with that entry's index.
int32_t FindOverviewEntry(const OverviewChannel& channel, int32_t tick, int32_t* entry);
// Inserts `count` silent ticks at the tick (an overview that ends before
// the tick is first extended with silence up to it).
void InsertOverviewTicks(OverviewChannel* channel, int32_t tick, int32_t count);
// Removes `count` ticks from the tick on; nothing when the overview ends
// before it.
void DeleteOverviewTicks(OverviewChannel* channel, int32_t tick, int32_t count);
// Replaces ticks first .. first + length - 1 with the ticks of `range` (an
// overview of exactly that many ticks, from its own tick 1).
void SpliceOverviewRange(OverviewChannel* channel, int32_t first, const OverviewChannel& range);
// The ticks the entries cover.
int64_t OverviewTickCount(const OverviewChannel& channel);

// The overview block of the channels (1 or 2), caches cleared; 0 when out
// of memory.
Handle PackOverviewChannels(const std::vector<OverviewChannel>& channels);
// The fingerprint every channel header of the block carries (0 for none).
void StampOverview(Handle block, uint32_t fingerprint);
uint32_t OverviewStamp(Handle block);

// The channels of an overview block. False, with nothing taken, for a block
// that breaks the layout: fewer than 80 bytes to a header, a count or a
// summary size its bytes do not hold, a channel count other than 1 or 2,
// more channel blocks than that, or a link that does not match what
// follows. An overview file holds the same blocks, so its loader checks
// with this. The summaries are not taken: packing builds them again.
bool UnpackOverviewChannels(const uint8_t* bytes, int64_t size, std::vector<OverviewChannel>* channels,
                            int16_t* trackChannels);

// How the summaries a block carries compare with those its entries give.
enum class OverviewSummaryState : uint8_t { kMatches, kMissing, kDamaged };
// The summaries of a block that UnpackOverviewChannels accepts against
// those of `packed`, the same channels packed again: missing when the
// block has none (one made before there were summaries), damaged when any
// differs in size, group or bytes.
OverviewSummaryState CompareOverviewSummaries(const uint8_t* bytes, int64_t size, Handle packed);
