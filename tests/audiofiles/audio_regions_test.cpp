// The region routines on the edge cases of a region table, with the checker
// run on every table a step leaves: merging neighbours (same file and name,
// other names, other files, the 0x3FFFFFFF-frame limit), regions of 0 frames
// turning into gaps and going, trailing gaps with and without drop-empty,
// the last-record mark, the tempo estimate of a new region, inserting
// records, cloning a channel (and routing its track to an audio driver) and
// comparing formats.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/audio_regions.h"
#include "audiofiles/sample_formats.h"
#include "model/audio_hooks.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/region_table.h"
#include "model/section_flags.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "tests/model/track_song_fixture.h"

namespace {

// Byte offsets in the tables below are frame counts times this. A record of 100 frames at offset 0
// ends at byte 400, so a neighbour follows on only when it starts there.
constexpr int32_t kBytesPerFrame = 4;  // 16-bit stereo

// A compact description of a record: file (-1 for a gap), byte offset,
// frames and name.
struct Piece {
  int32_t file;
  uint32_t offset;
  uint64_t frames;
  std::string name;
  // Lets whole tables be compared as vectors. Nominal and byte lengths are not part of a Piece, so
  // a test that cares about them has to read the records themselves.
  bool operator==(const Piece& o) const {
    return file == o.file && offset == o.offset && frames == o.frames && name == o.name;
  }
};

// gtest finds this operator when a comparison of tables fails and prints the pieces readably
// instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Piece& p) {
  return out << "{" << p.file << ", " << p.offset << ", " << p.frames << ", \"" << p.name << "\"}";
}

// Fills in a record whose lengths agree with each other: 100 frames give a nominal length of 100
// and 400 bytes. A gap carries the flag and file index 0, because -1 does not fit the unsigned
// index. The last-record mark is left off here; TableOf sets it once the order is known.
AudioRegion Record(const Piece& p) {
  AudioRegion r = {};
  r.channels = 2;
  r.bits = 16;
  r.bytesPerFrame = kBytesPerFrame;
  r.sampleRate = 44100.0f;
  r.step = 1;
  r.flags = p.file < 0 ? kRegionGap : 0;
  r.fileIndex = p.file < 0 ? 0 : uint16_t(p.file);
  r.byteOffset = p.offset;
  r.length = p.frames;
  r.nominalLength = uint32_t(p.frames);
  r.byteLength = uint32_t(p.frames * kBytesPerFrame);
  r.name[0] = uint8_t(p.name.size());
  std::memcpy(r.name + 1, p.name.data(), r.name[0]);
  return r;
}

// Builds a table the caller has to dispose of, unless CoalesceRegions does so first. An empty list
// skips the copy and gives a block of size 0, not a zero handle.
Handle TableOf(const std::vector<Piece>& pieces) {
  std::vector<AudioRegion> records;
  for (const Piece& p : pieces) records.push_back(Record(p));
  Handle h = TbHandleNewZeroed(0);
  if (!records.empty()) EXPECT_EQ(TbHandleFromBytes(records.data(), &h, int32_t(records.size()) * kRegionSize), noErr);
  MarkLastRegion(h);
  return h;
}

// The way back from Record. A gap is reported as file -1 at offset 0 whatever its record holds in
// those fields, so a comparison does not depend on leftovers there; its name and frames still
// count.
std::vector<Piece> PiecesOf(Handle table) {
  std::vector<Piece> pieces;
  const auto* r = static_cast<const AudioRegion*>(TbHandleDeref(table));
  for (int32_t i = 0; i < RegionCount(table); ++i) {
    const bool gap = (r[i].flags & kRegionGap) != 0;
    pieces.push_back({gap ? -1 : r[i].fileIndex, gap ? 0 : r[i].byteOffset, r[i].length,
                      std::string(reinterpret_cast<const char*>(r[i].name + 1), r[i].name[0])});
  }
  return pieces;
}

// Two audio files in the table, each with a file of its own open, and a
// third entry whose file is not open.
class AudioRegions : public testing::Test {
 protected:
  // Each open gives a descriptor of its own, so entries 0 and 1 count as different files although
  // both name /dev/null. The samples are not needed: these tests look at the records alone.
  void SetUp() override {
    gAudioFiles = TbHandleNewZeroed(3 * kAudioFileEntrySize);
    gAudioFileCount = 3;
    for (int32_t i = 0; i < 3; ++i) AudioFileEntryAt(i)->file = i < 2 ? open("/dev/null", O_RDONLY) : kNoNativeFile;
  }
  void TearDown() override { ClearAudioFileTable(); }

  // Reads gAudioFileCount at the time of the call, so a test that adds entries has to raise the
  // count before it checks a table that refers to them.
  static void ExpectSound(Handle table, const char* step) {
    EXPECT_EQ(CheckRegionTable(table, gAudioFileCount, RegionTableUse::kEdited), RegionFault::kNone) << step;
  }
};

// One table before and after CoalesceRegions. An empty `after` with `disposed` false means the
// table survives with no records; `disposed` true means the routine returns 0 and the handle
// itself is gone.
struct CoalesceCase {
  const char* what;
  std::vector<Piece> before;
  bool dropEmpty;
  std::vector<Piece> after;
  bool disposed;
};

TEST_F(AudioRegions, CoalescingMergesNeighboursAndDropsWhatHoldsNothing) {
  // Two of these make 0x40000000 frames, one more than the limit of 0x3FFFFFFF, and are refused.
  // With 2 frames fewer the sum is 0x3FFFFFFE and the records join.
  constexpr uint64_t kHalfLimit = 0x20000000;
  // Where the first half ends in the file: 0x20000000 frames of 4 bytes are 0x80000000 bytes,
  // which still fits the unsigned 32-bit offset. The pair is therefore kept apart by the frame
  // limit and not by a break in the file.
  constexpr uint32_t kHalfBytes = uint32_t(kHalfLimit * kBytesPerFrame);
  const CoalesceCase cases[] = {
      {"same file, following on, equal names", {{0, 0, 100, "a"}, {0, 400, 50, "a"}}, false, {{0, 0, 150, "a"}}, false},
      {"same file, following on, other names", {{0, 0, 100, "a"}, {0, 400, 50, "b"}}, false,
       {{0, 0, 100, "a"}, {0, 400, 50, "b"}}, false},
      {"same file, not following on", {{0, 0, 100, "a"}, {0, 404, 50, "a"}}, false,
       {{0, 0, 100, "a"}, {0, 404, 50, "a"}}, false},
      {"another file", {{0, 0, 100, "a"}, {1, 400, 50, "a"}}, false, {{0, 0, 100, "a"}, {1, 400, 50, "a"}}, false},
      {"a run of three", {{0, 0, 1, "a"}, {0, 4, 2, "a"}, {0, 12, 3, "a"}}, false, {{0, 0, 6, "a"}}, false},
      {"two of 0x20000000 frames stay apart", {{0, 0, kHalfLimit, "a"}, {0, kHalfBytes, kHalfLimit, "a"}}, false,
       {{0, 0, kHalfLimit, "a"}, {0, kHalfBytes, kHalfLimit, "a"}}, false},
      {"just below the limit joins", {{0, 0, kHalfLimit, "a"}, {0, kHalfBytes, kHalfLimit - 2, "a"}}, false,
       {{0, 0, 2 * kHalfLimit - 2, "a"}}, false},
      // After a refused merge the refused record leads the run: a later
      // record that follows on from the first run's end (a repeat of the
      // refused one's start) must not jump ahead of it.
      {"a refused record leads the next run",
       {{0, 0, kHalfLimit, "a"}, {0, kHalfBytes, kHalfLimit, "a"}, {0, kHalfBytes, 10, "a"}}, false,
       {{0, 0, kHalfLimit, "a"}, {0, kHalfBytes, kHalfLimit, "a"}, {0, kHalfBytes, 10, "a"}}, false},
      {"gaps join", {{0, 0, 10, "a"}, {-1, 0, 5, ""}, {-1, 0, 7, ""}, {1, 0, 3, "a"}}, false,
       {{0, 0, 10, "a"}, {-1, 0, 12, ""}, {1, 0, 3, "a"}}, false},
      {"0 frames go", {{0, 0, 0, "a"}, {1, 0, 10, "a"}, {0, 0, 0, "b"}, {1, 40, 5, "a"}}, false,
       {{1, 0, 15, "a"}}, false},
      {"trailing gaps go", {{0, 0, 10, "a"}, {-1, 0, 5, ""}, {-1, 0, 5, ""}}, false, {{0, 0, 10, "a"}}, false},
      {"a lone gap stays without drop-empty", {{-1, 0, 5, ""}, {-1, 0, 5, ""}}, false, {{-1, 0, 10, ""}}, false},
      {"a lone gap goes with drop-empty", {{-1, 0, 5, ""}}, true, {}, true},
      {"nothing left without drop-empty", {{0, 0, 0, "a"}}, false, {}, false},
      {"nothing left with drop-empty", {{0, 0, 0, "a"}}, true, {}, true},
      // Entries 1 and 2 are other files even when neither is open.
      {"two closed entries stay apart", {{2, 0, 10, "a"}, {2, 40, 10, "a"}, {3, 80, 10, "a"}}, false,
       {{2, 0, 20, "a"}, {3, 80, 10, "a"}}, false},
  };
  gAudioFileCount = 4;  // entry 3 exists (unopened) for the last case
  TbHandleResize(gAudioFiles, 4 * kAudioFileEntrySize);
  // Cleared first, so that nothing depends on what the resize leaves in the added bytes. The file
  // field has to be set after this, or the clearing would overwrite it.
  std::memset(AudioFileEntryAt(3), 0, kAudioFileEntrySize);
  AudioFileEntryAt(3)->file = kNoNativeFile;
  for (const CoalesceCase& c : cases) {
    Handle table = TableOf(c.before);
    // The starting table is checked as well, so that a fault reported after the merge comes from
    // CoalesceRegions and not from the case.
    ExpectSound(table, c.what);
    // Loop links of a playback copy are cleared on the way.
    static_cast<AudioRegion*>(TbHandleDeref(table))[0].loopCounter = 7;
    const Handle result = CoalesceRegions(table, c.dropEmpty);
    // After a drop, both the result and the old handle are tested: a caller that kept the old
    // handle would hold an invalid one, so it must take over the returned 0. There is nothing left
    // to dispose of here.
    if (c.disposed) {
      EXPECT_EQ(result, 0u) << c.what;
      EXPECT_FALSE(TbHandleIsValid(table)) << c.what;
      continue;
    }
    // When the table survives, the merge happens under the same handle, so other holders of that
    // handle see the merged records. The checks below read through the result and need this to
    // hold.
    ASSERT_EQ(result, table) << c.what;
    ExpectSound(result, c.what);
    EXPECT_EQ(PiecesOf(result), c.after) << c.what;
    // A merged run carries the summed nominal and byte lengths.
    const auto* r = static_cast<const AudioRegion*>(TbHandleDeref(result));
    // The largest merged run has 0x3FFFFFFE frames, or 0xFFFFFFF8 bytes, so its byte length still
    // fits 32 bits at 4 bytes per frame. Gaps are skipped, since no byte length is expected of
    // them.
    for (int32_t i = 0; i < RegionCount(result); ++i) {
      if (r[i].flags & kRegionGap) continue;
      EXPECT_EQ(uint64_t{r[i].nominalLength}, uint64_t{r[i].length}) << c.what;
      EXPECT_EQ(uint32_t{r[i].byteLength}, uint32_t(r[i].length * kBytesPerFrame)) << c.what;
    }
    if (RegionCount(result) > 0) EXPECT_EQ(int32_t{r[0].loopCounter}, 0);
    TbHandleDispose(result);
  }
  // A zero handle is accepted and gives zero back, also when empty tables are to be dropped.
  EXPECT_EQ(CoalesceRegions(0, true), 0u);
}

// Entries 0 and 2 have different indexes but the same descriptor, and the second record starts at
// byte 40, where the first one's 10 frames end. They join under the first record's entry. Two
// closed entries also hold equal file values, yet the case table above keeps those apart, so equal
// values count only for an open file.
TEST_F(AudioRegions, TwoEntriesOfOneOpenFileAreOneFile) {
  // An entry made again for a file another entry holds open shares its file.
  const NativeFile shared = AudioFileEntryAt(0)->file;
  AudioFileEntryAt(2)->file = shared;
  Handle table = TableOf({{0, 0, 10, "a"}, {2, 40, 10, "a"}});
  table = CoalesceRegions(table, false);
  EXPECT_EQ(PiecesOf(table), (std::vector<Piece>{{0, 0, 20, "a"}}));
  // Puts entry 2 back to unopened, so that just one entry holds the descriptor when TearDown
  // clears the table.
  AudioFileEntryAt(2)->file = kNoNativeFile;
  TbHandleDispose(table);
}

// Follows a middle record through both steps: SetRegionLength turns it into a gap of 0 frames in a
// table that is still sound, and CoalesceRegions then removes it.
TEST_F(AudioRegions, ARegionOfZeroFramesBecomesAGapAndThenGoes) {
  Handle table = TableOf({{0, 0, 100, "a"}, {1, 0, 100, "b"}, {0, 400, 30, "c"}});
  auto* r = static_cast<AudioRegion*>(TbHandleDeref(table));
  SetRegionLength(&r[1], kBytesPerFrame, 0, true);
  EXPECT_TRUE(r[1].flags & kRegionGap);
  EXPECT_EQ(r[1].byteLength, 0u);
  EXPECT_EQ(r[1].nominalLength, 0u);
  ExpectSound(table, "after SetRegionLength");
  table = CoalesceRegions(table, false);
  ExpectSound(table, "after CoalesceRegions");
  // With the gap gone, the neighbours follow on in file 0, since 100 frames end at byte 400. Their
  // names differ, so they stay two records.
  EXPECT_EQ(PiecesOf(table), (std::vector<Piece>{{0, 0, 100, "a"}, {0, 400, 30, "c"}}));

  // A length keeps its low 32 bits; the nominal length follows only when asked.
  r = static_cast<AudioRegion*>(TbHandleDeref(table));
  SetRegionLength(&r[0], kBytesPerFrame, 0xFFFFFFFFu, false);
  EXPECT_EQ(r[0].length, 0xFFFFFFFFull);
  // The product is cut to 32 bits: 0xFFFFFFFF frames of 4 bytes are 0x3FFFFFFFC bytes, stored as
  // 0xFFFFFFFC.
  EXPECT_EQ(r[0].byteLength, uint32_t(0xFFFFFFFFull * kBytesPerFrame));
  EXPECT_EQ(r[0].nominalLength, 100u);
  TbHandleDispose(table);
}

TEST_F(AudioRegions, TheLastMarkIsOnTheLastRecordOnly) {
  Handle empty = TbHandleNewZeroed(0);
  MarkLastRegion(empty);
  // A table without records has no last one to mark, and the call must not add one.
  EXPECT_EQ(TbHandleSize(empty), 0);
  TbHandleDispose(empty);
  // A zero handle has to be accepted too; returning at all is what is checked here.
  MarkLastRegion(0);

  Handle table = TableOf({{0, 0, 10, "a"}, {0, 80, 10, "b"}, {1, 0, 10, "c"}});
  auto* r = static_cast<AudioRegion*>(TbHandleDeref(table));
  // Sets the marks wrongly on purpose: the first two records carry marks they should not have and
  // the last one lacks its own. MarkLastRegion has to clear both kinds from the earlier records as
  // well as set the one at the end, as it must after records are removed or added.
  r[0].flags |= kRegionLast | kRegionEndMarker;
  r[1].flags |= kRegionEndMarker;
  r[2].flags = uint16_t(r[2].flags & ~kRegionLast);
  MarkLastRegion(table);
  EXPECT_EQ(r[0].flags & (kRegionLast | kRegionEndMarker), 0);
  EXPECT_EQ(r[1].flags & (kRegionLast | kRegionEndMarker), 0);
  EXPECT_EQ(r[2].flags & (kRegionLast | kRegionEndMarker), kRegionLast);
  ExpectSound(table, "marked");
  TbHandleDispose(table);
}

// A channel of the format, without regions.
Handle Channel(OSType code, int16_t channels, int16_t bits, float rate = 44100.0f) {
  // The block starts zeroed, so the regions, the overview alias and the other handles in it are 0,
  // and disposing of the block is all the cleaning up a caller owes.
  Handle data = TbHandleNewZeroed(kAudioDataSize);
  auto* c = static_cast<AudioChannelData*>(TbHandleDeref(data));
  c->sampleRate = rate;
  c->format.code = code;
  c->format.channels = channels;
  c->format.bits = bits;
  return data;
}

TEST_F(AudioRegions, ANewRegionTakesTheChannelsFormatAndATempoEstimate) {
  struct Case {
    uint32_t frames;
    float rate;
    float tempo;  // 480 x rate / frames, doubled once below 60
    // Expected for the cases that last 2, 10, 20 and exactly 40 seconds, and not for those of half
    // a second, one second or a single frame more than 40 seconds.
    bool loop;
  };
  // Worked through: 441000 frames give 480 x 44100 / 441000 = 48, which is below 60 and doubles to
  // 96. The estimate is doubled once and not until it reaches 60, which is why 48 and 24 appear as
  // results.
  const Case cases[] = {
      {44100, 44100.0f, 480.0f, false},
      {441000, 44100.0f, 96.0f, true},
      {88200, 44100.0f, 240.0f, true},
      {882000, 44100.0f, 48.0f, true},    // 24, doubled to 48
      {1764000, 44100.0f, 24.0f, true},   // 12, doubled to 24
      {1764001, 44100.0f, float(2 * 480.0 * 44100.0 / 1764001.0), false},
      {48000, 96000.0f, 960.0f, false},
  };
  for (const Case& c : cases) {
    const Handle data = Channel(kSampleIn24, 2, 24, c.rate);
    AudioRegion r = {};
    InitRegionFromChannel(data, &r, c.frames, 1, kRegionLast);
    EXPECT_FLOAT_EQ(r.tempo, c.tempo) << c.frames;
    EXPECT_EQ((r.flags & kRegionLoop) != 0, c.loop) << c.frames;
    // The loop flag is decided by the routine and tested above, so it is masked out. What remains
    // must be exactly the flags passed in.
    EXPECT_EQ(r.flags & ~kRegionLoop, kRegionLast);
    EXPECT_EQ(r.bits, 24);
    // 2 channels of 24 bits are 2 x 3 = 6 bytes per frame.
    EXPECT_EQ(r.bytesPerFrame, 6);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.sampleRate, c.rate);
    EXPECT_EQ(r.length, c.frames);
    EXPECT_EQ(r.nominalLength, c.frames);
    EXPECT_EQ(r.byteLength, c.frames * 6);
    EXPECT_EQ(r.step, 1);
    EXPECT_EQ(r.fileIndex, 1);
    TbHandleDispose(data);
  }
  // No frames: the estimate stays as it was. A length of 2^31 frames or more
  // stays what it is: never a region longer than its file.
  const Handle data = Channel(kSampleTwos, 1, 16);
  AudioRegion r = {};
  r.tempo = 123.0f;
  // The estimate divides by the frame count, so 0 frames have to leave the tempo alone; the format
  // fields are still filled in, as the 2 bytes per frame of 16-bit mono show.
  InitRegionFromChannel(data, &r, 0, 0, 0);
  EXPECT_EQ(r.tempo, 123.0f);
  EXPECT_EQ(r.bytesPerFrame, 2);
  // Taken as a signed 32-bit number this count would be negative, and widening it to the 64-bit
  // length would give an enormous region.
  InitRegionFromChannel(data, &r, 0x80000000u, 0, kRegionLast);
  EXPECT_EQ(r.length, 0x80000000ull);
  TbHandleDispose(data);
}

TEST_F(AudioRegions, InsertingRecordsAddsZeroRecordsOrNothing) {
  Handle table = TableOf({{0, 0, 10, "a"}, {1, 0, 20, "b"}});
  // Two records go in before index 1, so "a" stays at 0 and "b" moves from 1 to 3.
  ASSERT_EQ(InsertRegionRecords(table, 1, 2), noErr);
  ASSERT_EQ(RegionCount(table), 4);
  // Fetched after the insertion, because a block that grows may be moved and an older pointer
  // could be stale.
  const auto* r = static_cast<const AudioRegion*>(TbHandleDeref(table));
  const AudioRegion zero = {};
  EXPECT_EQ(std::memcmp(&r[1], &zero, kRegionSize), 0);
  EXPECT_EQ(std::memcmp(&r[2], &zero, kRegionSize), 0);
  EXPECT_EQ(r[0].length, 10u);
  EXPECT_EQ(r[3].length, 20u);
  // With 4 records, index 4 means appending and is accepted further down; 5 would leave a hole and
  // is refused, like a negative index. The count checked after the three refusals shows that a
  // failed call leaves the table as it was.
  EXPECT_EQ(InsertRegionRecords(table, 5, 1), kErrParam);
  EXPECT_EQ(InsertRegionRecords(table, -1, 1), kErrParam);
  EXPECT_EQ(InsertRegionRecords(table, 0, 0x01000000), kErrMemFull);  // past what a block holds
  EXPECT_EQ(RegionCount(table), 4);
  ASSERT_EQ(InsertRegionRecords(table, 4, 1), noErr);
  EXPECT_EQ(RegionCount(table), 5);
  TbHandleDispose(table);
}

TEST_F(AudioRegions, SameFormatTellsByteOrdersApart) {
  struct Case {
    OSType a;
    OSType b;
    int16_t bits;
    bool same;
  };
  // kSampleNone equals the big-endian code of the same width, 'twos' at 16 bits and 'in24' at 24.
  // Equal widths are not enough: integer and float samples of 32 bits differ, as do the two byte
  // orders.
  const Case cases[] = {
      {kSampleTwos, kSampleSowt, 16, false},  {kSampleTwos, kSampleTwos, 16, true},
      {kSampleTwos, kSampleNone, 16, true},   {kSampleIn24, kSample42ni, 24, false},
      {kSampleIn24, kSampleNone, 24, true},   {kSample42ni, kSample42ni, 24, true},
      {kSampleFl32, kSampleIn32, 32, false},  {kSampleFl32, kSampleFl32, 32, true},
      {kSample23lf, kSample23ni, 32, false},
  };
  for (const Case& c : cases) {
    const Handle a = Channel(c.a, 2, c.bits);
    const Handle b = Channel(c.b, 2, c.bits);
    EXPECT_EQ(SameAudioFormat(a, b), c.same) << c.bits;
    TbHandleDispose(a);
    TbHandleDispose(b);
  }
  const Handle mono = Channel(kSampleTwos, 1, 16);
  const Handle stereo = Channel(kSampleTwos, 2, 16);
  const Handle wide = Channel(kSampleIn24, 2, 24);
  EXPECT_FALSE(SameAudioFormat(mono, stereo));
  EXPECT_FALSE(SameAudioFormat(stereo, wide));
  // A missing channel matches no format; it is an answer of false and not an error.
  EXPECT_FALSE(SameAudioFormat(stereo, 0));
  for (Handle h : {mono, stereo, wide}) TbHandleDispose(h);
}

TEST_F(AudioRegions, ACloneHasTheFormatAndNothingItsSourceOwns) {
  const Handle source = Channel(kSampleIn24, 2, 24, 48000.0f);
  auto* s = static_cast<AudioChannelData*>(TbHandleDeref(source));
  const char aliasBytes[] = "overview alias";
  Handle alias = 0;
  ASSERT_EQ(TbHandleFromBytes(aliasBytes, &alias, sizeof aliasBytes), noErr);
  s->overviewAlias = alias;
  // These numbers are not live handles. The clone has to zero the fields without following or
  // disposing of them; a plain copy would show up below as a nonzero value.
  s->overview = 11;
  s->regions = 12;
  s->rack = 13;
  s->node = 14;
  s->automation = 15;
  s->overviewState = 1;
  // All bits are set so that the cleared ones show: 0xFF becomes 0xE7 in the clone, so 0x08 and
  // 0x10 are not carried over and the other six are.
  s->flags = 0xFF;
  s->colour[0] = 200;

  Handle slot = 0;
  ASSERT_EQ(CloneAudioChannelData(source, &slot, false), noErr);
  ASSERT_NE(slot, 0u);
  const auto* c = static_cast<const AudioChannelData*>(TbHandleDeref(slot));
  const Handle cloneAlias = c->overviewAlias;
  // The alias is copied in depth, with equal bytes under a new handle. Source and clone each own
  // one, and the test disposes of both at the end; a shared handle would be disposed of twice.
  EXPECT_NE(cloneAlias, alias);
  ASSERT_EQ(TbHandleSize(cloneAlias), int32_t(sizeof aliasBytes));
  EXPECT_EQ(std::memcmp(TbHandleDeref(cloneAlias), aliasBytes, sizeof aliasBytes), 0);
  EXPECT_EQ(uint64_t(c->overview), 0u);
  EXPECT_EQ(uint64_t(c->regions), 0u);
  EXPECT_EQ(uint64_t(c->rack), 0u);
  EXPECT_EQ(uint64_t(c->node), 0u);
  EXPECT_EQ(uint64_t(c->automation), 0u);
  EXPECT_EQ(int(c->overviewState), 0);
  EXPECT_EQ(int(c->flags), 0xE7);
  EXPECT_EQ(int(c->colour[0]), 200);
  EXPECT_EQ(float(c->sampleRate), 48000.0f);
  EXPECT_TRUE(SameAudioFormat(source, slot));

  // A slot that holds data keeps it.
  const Handle kept = slot;
  // The status is noErr here too, so it does not tell a caller whether a new channel was made. The
  // slot must hold 0 beforehand to receive a clone.
  ASSERT_EQ(CloneAudioChannelData(source, &slot, false), noErr);
  EXPECT_EQ(slot, kept);
  // The alias goes before its channel, because its handle is read out of the channel's block.
  TbHandleDispose(static_cast<AudioChannelData*>(TbHandleDeref(slot))->overviewAlias);
  TbHandleDispose(slot);
  TbHandleDispose(alias);
  TbHandleDispose(source);
}

TEST_F(AudioRegions, TheCurrentChannelsTableIsCoalescedInPlace) {
  // The current track's audio data, where the track accessors find it.
  Track track = {};
  Track* const saved = gCurrentTrack;
  // Points the global at a local variable, so the saved pointer must be back before the function
  // ends. The checks that follow are EXPECTs, which do not return early and skip that.
  gCurrentTrack = &track;
  EXPECT_EQ(CoalesceCurrentChannelRegions(true), 0u);  // no audio data

  const Handle current = Channel(kSampleTwos, 2, 16);
  track.audioData = current;
  static_cast<AudioChannelData*>(TbHandleDeref(current))->regions = TableOf({{-1, 0, 10, ""}});
  // A lone gap with drop-empty disposes of the table. The channel's own handle must be zeroed
  // along with it, or it would go on naming a disposed block.
  EXPECT_EQ(CoalesceCurrentChannelRegions(true), 0u);
  EXPECT_EQ(Handle(static_cast<AudioChannelData*>(TbHandleDeref(current))->regions), 0u);

  static_cast<AudioChannelData*>(TbHandleDeref(current))->regions =
      TableOf({{0, 0, 10, "a"}, {0, 40, 10, "a"}, {-1, 0, 3, ""}});
  // The first 10 frames end at byte 40, where the second record starts, so they join to 20 frames.
  // The trailing gap goes even without drop-empty, because a record with sound remains before it.
  const Handle table = CoalesceCurrentChannelRegions(false);
  EXPECT_EQ(Handle(static_cast<AudioChannelData*>(TbHandleDeref(current))->regions), table);
  EXPECT_EQ(PiecesOf(table), (std::vector<Piece>{{0, 0, 20, "a"}}));
  EXPECT_EQ(CheckAudioChannelData(current, gAudioFileCount), RegionFault::kNone);
  TbHandleDispose(table);
  TbHandleDispose(current);
  gCurrentTrack = saved;
}

}  // namespace

namespace {

// Drivers of the test's own: a device type per slot, 0 for none.
uint8_t gDriverTypes[kTrackOutputDrivers];
// Makes a stand-alone driver pointer out of the address of the slot's type byte. It must not be
// used as a real AudioDriverOps; DriverType casts it back to read the byte, so both hooks have to
// be installed together.
AudioDriverOps* DriverInSlot(int32_t slot) {
  return gDriverTypes[slot] ? reinterpret_cast<AudioDriverOps*>(&gDriverTypes[slot]) : nullptr;
}
uint8_t DriverType(const AudioDriverOps* driver) { return *reinterpret_cast<const uint8_t*>(driver); }

struct Assigned {
  int32_t type;
  int32_t port;
};
// A global, because the lambda put into the AssignOutputToTrack hook captures nothing. It has to
// be emptied before each case, or calls of an earlier one would be counted again.
std::vector<Assigned> gAssigned;

class RoutedClone : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(1);
    SetCurrentTrackIndex(0);
    savedEngine_ = gAudioEngine;
    savedWindows_ = gWindows;
    gAudioEngine.GetTrackOutputDriver = DriverInSlot;
    gAudioEngine.AudioDriverDeviceType = DriverType;
    gWindows.AssignOutputToTrack = [](Track*, int32_t type, int32_t port, bool) { gAssigned.push_back({type, port}); };
    gAssigned.clear();
  }
  // The hooks are restored before the base class tears down, so its clean-up runs with the hooks
  // that were in place before the test's own were installed.
  void TearDown() override {
    gAudioEngine = savedEngine_;
    gWindows = savedWindows_;
    TrackSong::TearDown();
  }
  AudioEngineHooks savedEngine_ = {};
  WindowsHooks savedWindows_ = {};
};

TEST_F(RoutedClone, AnAudioTrackOffEveryDriverMovesToTheFirstDriver) {
  struct Case {
    const char* what;
    uint8_t kind;
    uint8_t trackType;
    // Slots without a listed value are 0 and so hold no driver. The array has the size of
    // gDriverTypes, which the memcpy below relies on.
    uint8_t drivers[kTrackOutputDrivers];
    bool route;
    std::vector<int32_t> assignedTypes;
  };
  // Device type 40 is in no slot, so such a track is off every driver. With {0, 24} the empty
  // first slot is passed over and the track gets type 24. An empty list of assigned types means
  // that the hook must not be called at all.
  const Case cases[] = {
      {"on a driver already", kTrackKindAudio, 24, {17, 24}, true, {}},
      {"on no driver", kTrackKindAudio, 40, {0, 24}, true, {24}},
      {"no driver at all", kTrackKindAudio, 40, {0, 0}, true, {}},
      {"not asked to route", kTrackKindAudio, 40, {17, 0}, false, {}},
      {"a MIDI track", 0, 40, {17, 0}, true, {}},
  };
  for (const Case& c : cases) {
    gAssigned.clear();
    std::memcpy(gDriverTypes, c.drivers, sizeof gDriverTypes);
    gCurrentTrack->kind = c.kind;
    gCurrentTrack->deviceType = c.trackType;
    Handle source = TbHandleNewZeroed(kAudioDataSize);
    Handle slot = 0;
    ASSERT_EQ(CloneAudioChannelData(source, &slot, c.route), noErr) << c.what;
    // The clone is made in every case; routing the current track is an extra step that does not
    // decide whether there is a channel.
    EXPECT_NE(slot, 0u) << c.what;
    // Just the device types are compared; the port is recorded but not checked.
    std::vector<int32_t> types;
    for (const Assigned& a : gAssigned) types.push_back(a.type);
    EXPECT_EQ(types, c.assignedTypes) << c.what;
    TbHandleDispose(slot);
    TbHandleDispose(source);
  }
}

}  // namespace
