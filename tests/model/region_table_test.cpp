// The region-table checker and the audio test: every rule the checker
// holds a table to, each broken once in a sound table; what a playback copy
// may carry that an edited table may not; and spans with and without audio.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "model/region_table.h"
#include "platform/memory.h"

namespace {

// Audio regions may name entries 0 and 1, so a file index equal to this count is the first one
// refused.
constexpr int32_t kFiles = 2;

// Fills in a region that passes the checks by itself: two channels of 24 bits make 2 x 3 = 6 bytes
// a frame. A step of 1 leads to the next region.
AudioRegion Region(uint16_t file, uint64_t frames, bool gap = false) {
  AudioRegion r = {};
  r.channels = 2;
  r.bits = 24;
  r.bytesPerFrame = 6;
  r.sampleRate = 48000.0f;
  r.step = 1;
  r.fileIndex = file;
  r.flags = gap ? kRegionGap : 0;
  r.length = frames;
  r.byteLength = uint32_t(frames * 6);
  return r;
}

// Audio of file 0, a gap, audio of file 1 marked last.
std::vector<AudioRegion> SoundTable() {
  std::vector<AudioRegion> t = {Region(0, 1000), Region(0, 500, true), Region(1, 2000)};
  t.back().flags |= kRegionLast;
  return t;
}

// A negative size stands for the whole table, and a test may pass another size to cut a record
// short. The records are read straight from the vector, so AudioRegion must be exactly kRegionSize
// bytes long.
RegionFault Check(const std::vector<AudioRegion>& t, RegionTableUse use, int64_t size = -1) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(t.data());
  return CheckRegionRecords(bytes, size < 0 ? int64_t(t.size()) * kRegionSize : size, kFiles, use);
}

// One way to break a sound table, with the fault expected for each use. Where the two differ, a
// playback copy is allowed something an edited table is not.
struct Breach {
  const char* what;
  std::function<void(std::vector<AudioRegion>&)> damage;
  RegionFault edited;    // what the checker says of an edited table
  RegionFault playback;  // and of a playback copy
};

TEST(RegionTableChecker, EachRuleRefusesItsBreach) {
  // Each entry breaks one rule and keeps the others. With 33 bits, two channels of 5 bytes do make
  // 10, so the width alone is at fault. A step of -2 from region 2 lands on region 0, but from
  // region 1 it lands before the table. Playback copies may step back inside the table, while
  // edited ones may not.
  const Breach breaches[] = {
      {"sound", [](auto&) {}, RegionFault::kNone, RegionFault::kNone},
      {"no channels", [](auto& t) { t[0].channels = 0; }, RegionFault::kChannels, RegionFault::kChannels},
      {"three channels", [](auto& t) { t[1].channels = 3; }, RegionFault::kChannels, RegionFault::kChannels},
      {"no bits", [](auto& t) { t[0].bits = 0; t[0].bytesPerFrame = 0; }, RegionFault::kFrameSize,
       RegionFault::kFrameSize},
      {"33 bits", [](auto& t) { t[0].bits = 33; t[0].bytesPerFrame = 10; }, RegionFault::kFrameSize,
       RegionFault::kFrameSize},
      {"frame size not channels x bytes", [](auto& t) { t[2].bytesPerFrame = 4; }, RegionFault::kFrameSize,
       RegionFault::kFrameSize},
      {"64-bit float frames", [](auto& t) { t[0].bits = 64; t[0].bytesPerFrame = 16; }, RegionFault::kNone,
       RegionFault::kNone},
      {"audio naming no entry", [](auto& t) { t[2].fileIndex = kFiles; }, RegionFault::kFileIndex,
       RegionFault::kFileIndex},
      {"a gap names any entry", [](auto& t) { t[1].fileIndex = 999; }, RegionFault::kNone, RegionFault::kNone},
      {"step of 2", [](auto& t) { t[0].step = 2; }, RegionFault::kStep, RegionFault::kStep},
      {"step back inside", [](auto& t) { t[2].step = -2; }, RegionFault::kStep, RegionFault::kNone},
      {"step back past the first", [](auto& t) { t[1].step = -2; }, RegionFault::kStep, RegionFault::kStep},
      {"loop jump inside", [](auto& t) { t[2].loopJump = -1; t[2].loopCount = 3; }, RegionFault::kStep,
       RegionFault::kNone},
      {"loop jump before the table", [](auto& t) { t[2].loopJump = -3; }, RegionFault::kStep, RegionFault::kStep},
      {"loop jump forward", [](auto& t) { t[0].loopJump = 1; }, RegionFault::kStep, RegionFault::kStep},
      {"last mark missing", [](auto& t) { t[2].flags = 0; }, RegionFault::kLastMark, RegionFault::kNone},
      {"inner last mark", [](auto& t) { t[0].flags |= kRegionLast; }, RegionFault::kLastMark, RegionFault::kNone},
      {"length past 32 bits", [](auto& t) { t[0].length = 0x100000000ull; }, RegionFault::kLength,
       RegionFault::kNone},
      {"timeline past 63 bits",
       [](auto& t) {
         // This leaves room for 15 more frames below the 63-bit limit, and the 32 frames set next
         // exceed that. A playback copy may hold a single length past 32 bits, so its kLength here
         // comes from the sum.
         t[0].length = 0x7FFFFFFFFFFFFFF0ull;
         t[2].length = 0x20;
       },
       RegionFault::kLength, RegionFault::kLength},
  };
  for (const Breach& b : breaches) {
    // A fresh table for each entry keeps one breach from hiding the next.
    std::vector<AudioRegion> table = SoundTable();
    b.damage(table);
    EXPECT_EQ(Check(table, RegionTableUse::kEdited), b.edited) << b.what;
    EXPECT_EQ(Check(table, RegionTableUse::kPlayback), b.playback) << b.what;
  }
}

// The size must be a whole number of records. Zero bytes and a missing table are both accepted as
// a table without regions.
TEST(RegionTableChecker, BlocksOfPartialRecordsAreRefused) {
  const std::vector<AudioRegion> table = SoundTable();
  EXPECT_EQ(Check(table, RegionTableUse::kEdited, 3 * kRegionSize - 1), RegionFault::kPartialRecord);
  EXPECT_EQ(Check(table, RegionTableUse::kEdited, 300), RegionFault::kPartialRecord);
  EXPECT_EQ(Check(table, RegionTableUse::kEdited, 0), RegionFault::kNone);
  EXPECT_EQ(CheckRegionTable(0, 0, RegionTableUse::kEdited), RegionFault::kNone);

  // The zeroed record has no channels and would be refused for that as well. Getting
  // kPartialRecord shows that the size is judged before the contents.
  Handle partial = TbHandleNewZeroed(kRegionSize + 10);
  EXPECT_EQ(CheckRegionTable(partial, kFiles, RegionTableUse::kEdited), RegionFault::kPartialRecord);
  TbHandleDispose(partial);
}

Handle HandleOfTable(const std::vector<AudioRegion>& t) {
  Handle h = 0;
  EXPECT_EQ(TbHandleFromBytes(t.data(), &h, int32_t(t.size()) * kRegionSize), noErr);
  return h;
}

// A stereo 24-bit channel at 48 kHz holding the table (none for empty).
Handle Channel(const std::vector<AudioRegion>& t) {
  Handle data = TbHandleNewZeroed(kAudioDataSize);
  auto* c = static_cast<AudioChannelData*>(TbHandleDeref(data));
  c->sampleRate = 48000.0f;
  c->format.channels = 2;
  c->format.bits = 24;
  if (!t.empty()) c->regions = HandleOfTable(t);
  return data;
}

void Release(Handle data) {
  // The regions handle is stored inside the data block, so it is read and disposed before the
  // block itself goes.
  const Handle regions = static_cast<AudioChannelData*>(TbHandleDeref(data))->regions;
  if (regions != 0) TbHandleDispose(regions);
  TbHandleDispose(data);
}

// Some faults count even without regions: three channels, 40 bits, or a rate that is not finite.
// Zero channels and bits are accepted as long as no region depends on them.
TEST(RegionTableChecker, ChannelDataHasAFormatItsRegionsCanUse) {
  struct Case {
    const char* what;
    std::function<void(AudioChannelData*)> damage;
    bool withRegions;
    RegionFault expected;
  };
  const Case cases[] = {
      {"sound", [](auto*) {}, true, RegionFault::kNone},
      {"no format yet, no regions",
       [](auto* c) {
         c->format.channels = 0;
         c->format.bits = 0;
       },
       false, RegionFault::kNone},
      {"no channels with regions", [](auto* c) { c->format.channels = 0; }, true, RegionFault::kChannels},
      {"three channels", [](auto* c) { c->format.channels = 3; }, false, RegionFault::kChannels},
      {"40 bits", [](auto* c) { c->format.bits = 40; }, false, RegionFault::kFrameSize},
      {"no bits with regions", [](auto* c) { c->format.bits = 0; }, true, RegionFault::kFrameSize},
      {"rate not a number", [](auto* c) { c->sampleRate = std::nanf(""); }, false, RegionFault::kRate},
      {"infinite rate", [](auto* c) { c->sampleRate = std::numeric_limits<float>::infinity(); }, false,
       RegionFault::kRate},
      {"rate 0 with regions", [](auto* c) { c->sampleRate = 0.0f; }, true, RegionFault::kRate},
  };
  for (const Case& c : cases) {
    const Handle data = Channel(c.withRegions ? SoundTable() : std::vector<AudioRegion>{});
    // The damage is done after the channel is built, so the regions stay sound and the fault found
    // belongs to the channel data.
    c.damage(static_cast<AudioChannelData*>(TbHandleDeref(data)));
    EXPECT_EQ(CheckAudioChannelData(data, kFiles), c.expected) << c.what;
    Release(data);
  }
  // The table itself is checked with the channel.
  std::vector<AudioRegion> broken = SoundTable();
  broken[0].fileIndex = kFiles;
  const Handle data = Channel(broken);
  EXPECT_EQ(CheckAudioChannelData(data, kFiles), RegionFault::kFileIndex);
  // The same table passes once there are three files, because index 2 then names an entry.
  EXPECT_EQ(CheckAudioChannelData(data, kFiles + 1), RegionFault::kNone);
  Release(data);
}

// A span runs from its first index up to but not including its last, so 0 to 2 covers regions 0
// and 1. Region 2, with 10 frames of file 1, is the one that counts as audio.
TEST(RegionSpans, AudioIsARegionWithAFileAndFrames) {
  std::vector<AudioRegion> t = {Region(0, 0), Region(0, 500, true), Region(1, 10), Region(0, 400, true)};
  const Handle table = HandleOfTable(t);
  EXPECT_TRUE(AnyAudioInRegions(table));
  EXPECT_FALSE(RegionSpanHasAudio(table, 0, 2));  // 0 frames, then a gap
  EXPECT_TRUE(RegionSpanHasAudio(table, 1, 3));
  EXPECT_FALSE(RegionSpanHasAudio(table, 3, 4));
  EXPECT_TRUE(RegionSpanHasAudio(table, -5, 99));  // cut to the table
  // Cut to the table, this span holds region 3 alone, which is a gap.
  EXPECT_FALSE(RegionSpanHasAudio(table, 3, 99));
  TbHandleDispose(table);
  // A missing table is answered as one without audio.
  EXPECT_FALSE(AnyAudioInRegions(0));
  const Handle silent = HandleOfTable({Region(0, 500, true)});
  EXPECT_FALSE(AnyAudioInRegions(silent));
  TbHandleDispose(silent);
}

}  // namespace
