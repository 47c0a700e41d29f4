// Samples read through region tables over files the tests write: runs of
// frames across regions, gaps and files too short for their regions, the
// zero-crossing snap and its window, region lookup by position, the track
// audio accessors and the edit selection as frame positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/audio_edit_commands.h"
#include "audiofiles/audio_positions.h"
#include "audiofiles/region_reading.h"
#include "audiofiles/sample_access.h"
#include "audiofiles/sample_formats.h"
#include "audiofiles/track_audio.h"
#include "audiofiles/zero_crossings.h"
#include "docs/file_layer.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/section_flags.h"
#include "model/selection_range.h"
#include "platform/memory.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/support/song_support.h"
#include "tests/support/test_env.h"

namespace {

// One region record of the table: a stretch of an entry's file, or a gap.
struct RegionSpec {
  uint16_t fileIndex;
  uint32_t byteOffset;
  uint64_t length;
  uint16_t flags;
};

// The document's audio file table with entries whose files the test wrote
// (opened read-only through the file layer), and region tables over them.
class TrackSamples : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int32_t i = 0; i < gAudioFileCount; ++i) {
      if (AudioFileEntry* entry = AudioFileEntryAt(i); entry && entry->file != kNoNativeFile) CloseFile(entry->file);
    }
    if (gAudioFiles) TbHandleDispose(gAudioFiles);
    gAudioFiles = 0;
    gAudioFileCount = 0;
    for (Handle h : blocks_) TbHandleDispose(h);
  }

  // A file of the bytes, entered in the table; its index.
  uint16_t AddFile(const std::vector<uint8_t>& bytes) {
    const std::string path = MakeTestFolder("file" + std::to_string(gAudioFileCount)) + "/samples.raw";
    WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
    const FileSpec spec = SpecOfPath(path);
    NativeFile file = kNoNativeFile;
    EXPECT_EQ(OpenFileSpec(&spec, kOpenRead, &file), noErr);
    return AddEntry(file);
  }

  uint16_t AddEntry(NativeFile file) { return EnterTestAudioEntry(file); }

  // A region table of 16-bit records of `channels` channels.
  Handle Table(const std::vector<RegionSpec>& specs, int32_t channels = 1, uint8_t bits = 16) {
    const Handle table = TbHandleNewZeroed(int32_t(specs.size()) * kRegionSize);
    auto* regions = static_cast<AudioRegion*>(TbHandleDeref(table));
    for (size_t i = 0; i < specs.size(); ++i) {
      AudioRegion& r = regions[i];
      r.fileIndex = specs[i].fileIndex;
      r.byteOffset = specs[i].byteOffset;
      r.length = specs[i].length;
      r.flags = specs[i].flags;
      r.channels = channels;
      r.bits = bits;
      r.bytesPerFrame = uint8_t(channels * ((bits + 7) / 8));
      r.step = 1;
      r.sampleRate = 44100.0f;
    }
    if (!specs.empty()) regions[specs.size() - 1].flags |= kRegionLast;
    blocks_.push_back(table);
    return table;
  }

  // Channel data holding the table, in the sample format `code`.
  Handle ChannelData(Handle table, OSType code, int16_t channels = 1, int16_t bits = 16) {
    const Handle data = TbHandleNewZeroed(kAudioDataSize);
    auto* channel = static_cast<AudioChannelData*>(TbHandleDeref(data));
    channel->sampleRate = 44100.0f;
    channel->format.code = code;
    channel->format.channels = channels;
    channel->format.bits = bits;
    channel->regions = table;
    blocks_.push_back(data);
    return data;
  }

  std::vector<Handle> blocks_;
};

// 16-bit big-endian mono samples of the values.
std::vector<uint8_t> Samples16(const std::vector<int16_t>& values) {
  std::vector<uint8_t> bytes;
  for (int16_t v : values) {
    bytes.push_back(uint8_t(uint16_t(v) >> 8));
    bytes.push_back(uint8_t(v));
  }
  return bytes;
}

// A ramp of n distinct 16-bit samples starting at `first`.
std::vector<uint8_t> Ramp(int n, int first) {
  std::vector<int16_t> values;
  for (int i = 0; i < n; ++i) values.push_back(int16_t(first + i));
  return Samples16(values);
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
  return std::vector<uint8_t>(bytes.begin() + long(from), bytes.begin() + long(from + count));
}

TEST_F(TrackSamples, RegionsGapsAndSilencedRegionsTileTheBuffer) {
  const std::vector<uint8_t> a = Ramp(300, 1000);
  const std::vector<uint8_t> b = Ramp(300, -9000);
  const uint16_t fileA = AddFile(a);
  const uint16_t fileB = AddFile(b);
  // A from frame 10 (40 frames), a gap (25), B from frame 100 (60),
  // silenced A (15), A from frame 0 (30).
  const Handle table = Table({{fileA, 20, 40, 0},
                              {0, 0, 25, kRegionGap},
                              {fileB, 200, 60, 0},
                              {fileA, 0, 15, kRegionSilenced},
                              {fileA, 0, 30, 0}});
  std::vector<uint8_t> expected;
  auto append = [&](const std::vector<uint8_t>& bytes) { expected.insert(expected.end(), bytes.begin(), bytes.end()); };
  append(Slice(a, 20, 80));
  append(std::vector<uint8_t>(50, 0));
  append(Slice(b, 200, 120));
  append(std::vector<uint8_t>(30, 0));
  append(Slice(a, 0, 60));
  // Every start and length over the whole timeline, and past its end.
  for (int64_t start : {0, 1, 39, 40, 64, 65, 124, 139, 169}) {
    for (int32_t count : {1, 17, 100, 170}) {
      std::vector<uint8_t> buffer(400, 0xEE);
      ASSERT_EQ(ReadRegionTableRange(buffer.data(), table, start, count, 400), noErr) << start << " " << count;
      std::vector<uint8_t> want(400, 0);
      const size_t from = size_t(start) * 2;
      const size_t bytes = std::min(size_t(count) * 2, expected.size() - from);
      std::memcpy(want.data(), expected.data() + from, bytes);
      EXPECT_EQ(buffer, want) << "from frame " << start << ", " << count << " frames";
    }
  }
}

TEST_F(TrackSamples, ARegionTrimmedPastItsFileReadsZerosAndTheNextStaysInPlace) {
  const std::vector<uint8_t> a = Ramp(100, 500);
  const std::vector<uint8_t> b = Ramp(80, -300);
  const uint16_t fileA = AddFile(a);
  const uint16_t fileB = AddFile(b);
  // The first region claims 150 frames from frame 20 of a 100-frame file.
  const Handle table = Table({{fileA, 40, 150, 0}, {fileB, 0, 80, 0}});
  std::vector<uint8_t> buffer(600, 0xEE);
  ASSERT_EQ(ReadRegionTableRange(buffer.data(), table, 0, 250, 600), noErr);
  std::vector<uint8_t> want(600, 0);
  std::memcpy(want.data(), a.data() + 40, 160);  // frames 20..99 of the file
  std::memcpy(want.data() + 300, b.data(), 160);  // the next region at frame 150
  EXPECT_EQ(buffer, want);

  // Alone, the short region reports every frame it placed.
  const auto* regions = static_cast<const AudioRegion*>(TbHandleDeref(table));
  int32_t framesRead = 0;
  uint8_t silent = 9;
  std::vector<uint8_t> one(40, 0xEE);
  EXPECT_EQ(ReadRegionFrames(one.data(), 0, &regions[0], 70, 20, &framesRead, &silent), noErr);
  EXPECT_EQ(framesRead, 20);
  EXPECT_EQ(silent, 0);
  std::vector<uint8_t> wantOne(40, 0);
  std::memcpy(wantOne.data(), a.data() + 180, 20);
  EXPECT_EQ(one, wantOne);
}

TEST_F(TrackSamples, OnlyARealReadErrorStopsAndTheRestIsZeroed) {
  const std::vector<uint8_t> a = Ramp(50, 7);
  const uint16_t fileA = AddFile(a);
  const uint16_t closed = AddEntry(kNoNativeFile);
  const Handle table = Table({{fileA, 0, 50, 0}, {closed, 0, 50, 0}, {fileA, 0, 50, 0}});
  std::vector<uint8_t> buffer(300, 0xEE);
  const OSErr status = ReadRegionTableRange(buffer.data(), table, 10, 150, 300);
  EXPECT_NE(status, noErr);
  EXPECT_NE(status, kErrEndOfFile);
  std::vector<uint8_t> want(300, 0);
  std::memcpy(want.data(), a.data() + 20, 80);
  EXPECT_EQ(buffer, want);
}

TEST_F(TrackSamples, ReadsStayInsideTheBufferAndRefuseRegionsWithoutAFrameSize) {
  const std::vector<uint8_t> a = Ramp(100, 1);
  const uint16_t fileA = AddFile(a);
  const Handle table = Table({{fileA, 0, 100, 0}});
  // More frames asked than the buffer holds: it is filled, never passed.
  std::vector<uint8_t> buffer(31 + 16, 0xEE);
  EXPECT_EQ(ReadRegionTableRange(buffer.data(), table, 0, 100, 31), noErr);
  std::vector<uint8_t> want(31 + 16, 0xEE);
  std::memcpy(want.data(), a.data(), 30);
  want[30] = 0;
  EXPECT_EQ(buffer, want);
  // No frames asked: the whole buffer is zeroed.
  EXPECT_EQ(ReadRegionTableRange(buffer.data(), table, 0, 0, 31), noErr);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 31), std::vector<uint8_t>(31, 0));

  auto* regions = static_cast<AudioRegion*>(TbHandleDeref(table));
  regions[0].bytesPerFrame = 0;
  int32_t framesRead = 5;
  EXPECT_EQ(ReadRegionFrames(buffer.data(), 0, &regions[0], 0, 10, &framesRead, nullptr), kErrNoFrameSize);
  EXPECT_EQ(framesRead, 0);
  std::vector<uint8_t> filled(20, 0xEE);
  EXPECT_EQ(ReadRegionTableRange(filled.data(), table, 0, 10, 20), kErrNoFrameSize);
  EXPECT_EQ(filled, std::vector<uint8_t>(20, 0));
}

// A region that holds no file data for any reader reads as zeros, never as
// the frames of the file it names, however readable that file is.
TEST_F(TrackSamples, RegionsWithoutFileDataReadAsSilence) {
  const std::vector<uint8_t> a = Ramp(120, 40);
  const uint16_t fileA = AddFile(a);
  for (const uint16_t flag : {kRegionGap, kRegionSilenced, kRegionOfflineForRun}) {
    SCOPED_TRACE(flag);
    const Handle table = Table({{fileA, 0, 30, 0}, {fileA, 60, 40, flag}, {fileA, 160, 20, 0}});
    std::vector<uint8_t> buffer(180, 0xEE);
    ASSERT_EQ(ReadRegionTableRange(buffer.data(), table, 0, 90, 180), noErr);
    std::vector<uint8_t> want(180, 0);
    std::memcpy(want.data(), a.data(), 60);
    std::memcpy(want.data() + 140, a.data() + 160, 40);
    EXPECT_EQ(buffer, want);

    const auto* regions = static_cast<const AudioRegion*>(TbHandleDeref(table));
    std::vector<uint8_t> one(20, 0xEE);
    int32_t framesRead = 0;
    uint8_t silent = 0;
    EXPECT_EQ(ReadRegionFrames(one.data(), 0, &regions[1], 5, 10, &framesRead, &silent), noErr);
    EXPECT_EQ(framesRead, 10);
    EXPECT_EQ(silent, 1);
    EXPECT_EQ(one, std::vector<uint8_t>(20, 0));
  }
}

// The walk over a table: the records it enters and the bytes it takes from
// each, in table order, in the order the song plays and in its reverse.
// Records 0 to 4 of 10 bytes each; record 2 ends a loop of three passes
// back to record 1, record 3 is marked last.
TEST_F(TrackSamples, TheWalkOrderDecidesWhichRecordFollows) {
  static constexpr int32_t kRecordBytes = 10;
  const Handle table = Table({{0, 0, 5, kRegionGap}, {0, 0, 5, kRegionGap}, {0, 0, 5, kRegionGap},
                              {0, 0, 5, kRegionGap}, {0, 0, 5, kRegionGap}});
  auto* regions = static_cast<AudioRegion*>(TbHandleDeref(table));
  regions[2].loopJump = -1;
  regions[2].loopCount = 3;
  regions[3].flags |= kRegionLast;
  // Every record a part of its own, each taken whole.
  struct Recorder {
    std::vector<int32_t> entered;
    int64_t Take(const AudioRegion&, int64_t byteInRegion, int64_t bytes) {
      EXPECT_EQ(byteInRegion, 0);
      EXPECT_EQ(bytes, kRecordBytes);
      return bytes;
    }
    void Enter(int32_t index) { entered.push_back(index); }
  };
  struct Case {
    RegionOrder order;
    bool loopsRepeat;
    int32_t step3;  // record 3's step: 1 goes on, less jumps back
    int32_t first;
    // The records entered in turn; a walk that used its budget up with a
    // record has already stepped to the next one.
    std::vector<int32_t> records;
    RegionWalkStop stop;
  };
  const Case cases[] = {
      {RegionOrder::kTimeline, false, 1, 0, {0, 1, 2, 3, 4}, RegionWalkStop::kTableEnded},
      {RegionOrder::kTimeline, true, -3, 0, {0, 1, 2, 3, 4}, RegionWalkStop::kTableEnded},
      {RegionOrder::kPlayback, false, 1, 0, {0, 1, 2, 1, 2, 1, 2, 3}, RegionWalkStop::kTableEnded},
      {RegionOrder::kPlayback, true, 1, 0, {0, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}, RegionWalkStop::kBudgetTaken},
      {RegionOrder::kPlayback, false, -3, 0, {0, 1, 2, 1, 2, 1, 2, 3, 0, 1, 2}, RegionWalkStop::kBudgetTaken},
      {RegionOrder::kPlayback, false, -4, 0, {0, 1, 2, 1, 2, 1, 2, 3}, RegionWalkStop::kDamaged},
      {RegionOrder::kPlaybackReversed, false, 1, 3, {3, 2, 1, 2, 1, 2, 1, 0}, RegionWalkStop::kTableEnded},
      {RegionOrder::kPlaybackReversed, true, 1, 3, {3, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1}, RegionWalkStop::kBudgetTaken},
  };
  constexpr size_t kBudgetRecords = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.order) << " " << c.loopsRepeat << " " << c.step3);
    regions[3].step = c.step3;
    const RegionWalk walk = WalkOfTable(table, c.order, c.loopsRepeat);
    RegionWalkPlace place;
    place.index = c.first;
    place.bytesLeft = RegionBytes(regions[c.first]);
    Recorder recorder;
    recorder.entered.push_back(c.first);
    int64_t taken = 0;
    EXPECT_EQ(WalkRegionTable(walk, &place, int64_t(kBudgetRecords) * kRecordBytes, &taken, recorder), c.stop);
    EXPECT_EQ(recorder.entered, c.records);
    EXPECT_EQ(taken, int64_t(std::min(c.records.size(), kBudgetRecords)) * kRecordBytes);
  }
}

TEST_F(TrackSamples, SegmentsAreFoundByTheirRunningStartAndEnd) {
  const Handle table = Table({{0, 0, 100, kRegionGap}, {0, 0, 50, kRegionGap}});
  struct Case {
    int64_t position;
    int32_t index;
    int64_t start, end;
  };
  for (const Case& c : {Case{0, 0, 0, 100}, Case{99, 0, 0, 100}, Case{100, 1, 100, 150}, Case{149, 1, 100, 150},
                        Case{150, -1, 100, 150}, Case{1000, -1, 100, 150}, Case{-1, -1, 0, 0}}) {
    int64_t start = -7;
    int64_t end = -7;
    EXPECT_EQ(FindSegmentAtPosition(&start, &end, c.position, table), c.index) << c.position;
    EXPECT_EQ(start, c.start) << c.position;
    EXPECT_EQ(end, c.end) << c.position;
  }
  int64_t start = -7;
  int64_t end = -7;
  EXPECT_EQ(FindSegmentAtPosition(&start, &end, 5, 0), -1);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
  // A record whose end saturates holds every later position.
  const Handle endless = Table({{0, 0, 10, kRegionGap}, {0, 0, UINT64_MAX - 3, kRegionGap}, {0, 0, 5, kRegionGap}});
  EXPECT_EQ(FindSegmentAtPosition(&start, &end, INT64_MAX - 1, endless), 1);
  EXPECT_EQ(start, 10);
  EXPECT_EQ(end, INT64_MAX);
}

// A window of 16-bit big-endian mono samples, or 8-bit unsigned, 24-bit
// big-endian or float little-endian ones of the same values.
std::vector<uint8_t> Window(const std::vector<double>& values, int16_t formatClass, int16_t bits) {
  std::vector<uint8_t> bytes;
  for (double v : values) {
    if (formatClass == kClassUnsigned) {
      bytes.push_back(uint8_t(int(v) + 128));
    } else if (formatClass == kClassLittleEndianFloat) {
      const float f = float(v);
      uint8_t word[4];
      std::memcpy(word, &f, 4);
      bytes.insert(bytes.end(), word, word + 4);
    } else {
      const int width = bits / 8;
      for (int i = width - 1; i >= 0; --i) bytes.push_back(uint8_t(uint32_t(int32_t(v)) >> (8 * i)));
    }
  }
  return bytes;
}

struct CrossingCase {
  const char* what;
  std::vector<double> values;
  int16_t formatClass;
  int16_t bits;
  int32_t index;
  int16_t direction;
  int32_t threshold;
  int32_t found;
};

TEST(ZeroCrossings, EachLevelAcceptsItsCrossings) {
  // Sign changes at 3 (-100 after 100), 5 (-40 after 100), 6 (1 after -40)
  // and an exact zero at 7.
  const std::vector<double> v = {100, 100, 100, -100, 100, -40, 1, 0, 100, 100};
  const std::vector<double> prevSmall = {900, 900, 50, -1000, -1000, -1000};
  const std::vector<double> wide = {100000, 100000, 100000, -10000, -10000, 200000, 200000};
  const std::vector<double> floats = {0.5, 0.5, 0.5, -0.001, -0.001, 0.5, 0.5};
  const CrossingCase cases[] = {
      {"level 0 takes only exact zeros", v, kClassBigEndianInt, 16, 1, 1, 0, 7},
      {"level 1 takes any sign change", v, kClassBigEndianInt, 16, 1, 1, 32767, 3},
      {"level 2 within 64", v, kClassBigEndianInt, 16, 1, 1, 64, 5},
      {"level 3 within 1", v, kClassBigEndianInt, 16, 1, 1, 1, 6},
      {"backward, level 1", v, kClassBigEndianInt, 16, 9, -1, 32767, 7},
      {"backward from a sign change", v, kClassBigEndianInt, 16, 6, -1, 64, 5},
      {"the side it came from when that is small", prevSmall, kClassBigEndianInt, 16, 1, 1, 64, 2},
      {"nothing within the threshold", prevSmall, kClassBigEndianInt, 16, 1, 1, 1, -1},
      {"from the first frame forward", v, kClassBigEndianInt, 16, 0, 1, 32767, 3},
      {"from the last frame backward", v, kClassBigEndianInt, 16, 9, -1, 0, 7},
      {"outside the window", v, kClassBigEndianInt, 16, 10, 1, 32767, -1},
      {"unsigned 8-bit around 128", {20, 20, -3, -3, 9}, kClassUnsigned, 8, 0, 1, 5, 2},
      {"24-bit thresholds scale by 256", wide, kClassBigEndianInt, 24, 1, 1, 64, 3},
      {"24-bit level 3", wide, kClassBigEndianInt, 24, 1, 1, 1, -1},
      {"float thresholds divide by 32767", floats, kClassLittleEndianFloat, 32, 1, 1, 64, 3},
      {"float level 3", floats, kClassLittleEndianFloat, 32, 1, 1, 1, -1},
  };
  for (const CrossingCase& c : cases) {
    const std::vector<uint8_t> window = Window(c.values, c.formatClass, c.bits);
    EXPECT_EQ(FindZeroCrossing(window.data(), c.index, c.direction, int32_t(c.values.size()), c.bits, 1, c.threshold,
                               c.formatClass),
              c.found)
        << c.what;
  }
}

TEST_F(TrackSamples, TheSnapSearchesAWindowAroundThePosition) {
  // Mono 16-bit: the window holds 8192 frames and starts at 0 for position
  // 100. A sign change onto frame 8191 lies inside it, one onto 8192 does not.
  for (int32_t change : {8191, 8192}) {
    std::vector<int16_t> values(9000, 1000);
    for (size_t i = size_t(change); i < values.size(); ++i) values[i] = -1000;
    const Handle data = ChannelData(Table({{AddFile(Samples16(values)), 0, 9000, 0}}), kSampleTwos);
    int64_t result = -1;
    const OSErr status = SnapToZeroCrossing(data, 100, 1, &result);
    if (change == 8191) {
      EXPECT_EQ(status, noErr);
      EXPECT_EQ(result, 8191);
    } else {
      EXPECT_EQ(status, kErrFileNotFound);
      EXPECT_EQ(result, 100);
    }
  }
}

TEST_F(TrackSamples, TheNearerCrossingWinsAndTheForwardOneOnATie) {
  struct Case {
    int32_t before, after;
    int64_t snapped;
  };
  for (const Case& c : {Case{990, 1010, 1010}, Case{995, 1010, 995}, Case{990, 1004, 1004}}) {
    std::vector<int16_t> values(20000, 1000);
    values[size_t(c.before)] = 0;
    values[size_t(c.after)] = 0;
    const Handle data = ChannelData(Table({{AddFile(Samples16(values)), 0, 20000, 0}}), kSampleTwos);
    int64_t result = -1;
    EXPECT_EQ(SnapToZeroCrossing(data, 1000, 3, &result), noErr);
    EXPECT_EQ(result, c.snapped) << c.before << " / " << c.after;
  }
  // Far into the file the window centres on the position: 5000 frames in, a
  // crossing 3000 frames back is found, the window then starting at 904.
  std::vector<int16_t> values(20000, 1000);
  values[2000] = 0;
  const Handle data = ChannelData(Table({{AddFile(Samples16(values)), 0, 20000, 0}}), kSampleTwos);
  int64_t result = -1;
  EXPECT_EQ(SnapToZeroCrossing(data, 5000, 2, &result), noErr);
  EXPECT_EQ(result, 2000);
}

TEST_F(TrackSamples, ASnapWithoutAUsableFormatKeepsThePosition) {
  const uint16_t file = AddFile(Ramp(100, -50));
  struct Case {
    const char* what;
    int32_t channels;
    uint8_t bits;
    uint8_t bytesPerFrame;
    OSType code;
    OSErr status;
  };
  const Case cases[] = {
      {"no frame size", 1, 16, 0, kSampleTwos, kErrNoFrameSize},
      {"no channels", 0, 16, 2, kSampleTwos, kErrParam},
      {"three channels", 3, 16, 6, kSampleTwos, kErrParam},
      {"a frame size that is not channels x bytes", 2, 16, 2, kSampleTwos, kErrParam},
      {"no bits", 1, 0, 2, kSampleTwos, kErrParam},
      {"a compressed code", 1, 16, 2, FourCC("MAC3"), kErrUnreadableSamples},
  };
  for (const Case& c : cases) {
    const Handle table = Table({{file, 0, 100, 0}});
    auto* region = static_cast<AudioRegion*>(TbHandleDeref(table));
    region->channels = c.channels;
    region->bits = c.bits;
    region->bytesPerFrame = c.bytesPerFrame;
    int64_t result = -1;
    EXPECT_EQ(SnapToZeroCrossing(ChannelData(table, c.code), 60, 1, &result), c.status) << c.what;
    EXPECT_EQ(result, 60) << c.what;
  }
  int64_t result = -1;
  EXPECT_EQ(SnapToZeroCrossing(0, 60, 1, &result), kErrParam);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(SnapToZeroCrossing(ChannelData(0, kSampleTwos), 60, 1, &result), kErrParam);
  EXPECT_EQ(result, 60);
  EXPECT_EQ(SnapToZeroCrossing(ChannelData(Table({{file, 0, 100, 0}}), kSampleTwos), 0, 1, &result), noErr);
  EXPECT_EQ(result, 0);
}

class TrackAudio : public TrackSamples {
 protected:
  void SetUp() override { section_ = MakeTempoSong(); }
  void TearDown() override {
    Track* track = SectionFirstTrack(gCurrentSection);
    track->audioData = 0;
    track->audioData2 = 0;
    FreeTempoSong(section_);
    gCurrentTrack = &gDummyTrack;
    TrackSamples::TearDown();
  }
  Handle section_ = 0;
};

TEST_F(TrackAudio, AccessorsAnswerForAudioDataWithARegionTable) {
  Track* track = SectionFirstTrack(gCurrentSection);
  const Handle withTable = ChannelData(Table({{0, 0, 10, kRegionGap}}), kSampleTwos);
  const Handle without = ChannelData(0, kSampleTwos);
  struct Case {
    uint8_t kind;
    Handle first, second;
    bool secondSlot;
    bool trackData, currentData, audio, regions;
  };
  const Case cases[] = {
      {kTrackKindAudio, withTable, 0, false, true, true, true, true},
      {kTrackKindAudio, without, 0, false, false, false, false, false},
      {kTrackKindAudio, 0, 0, false, false, false, false, false},
      // The current data follows the slot in use; the track's data is its own.
      {kTrackKindAudio, withTable, without, true, true, false, true, true},
      {kTrackKindAudio, without, withTable, true, false, true, false, false},
      // A MIDI track with audio data is no audio track.
      {0, withTable, 0, false, true, true, false, false},
  };
  for (const Case& c : cases) {
    track->kind = c.kind;
    track->audioData = c.first;
    track->audioData2 = c.second;
    track->audioFlags = c.secondSlot ? kTrackAudioSecondSlot : 0;
    const std::string what = "kind " + std::to_string(c.kind) + " slot " + std::to_string(c.secondSlot);
    EXPECT_EQ(GetTrackAudioData(nullptr) != 0, c.trackData) << what;
    EXPECT_EQ(GetTrackAudioData(track) != 0, c.trackData) << what;
    EXPECT_EQ(GetCurrentAudioData() != 0, c.currentData) << what;
    EXPECT_EQ(IsCurrentTrackAudio(nullptr), c.audio) << what;
    EXPECT_EQ(CurrentTrackHasRegions(), c.regions) << what;
  }
  EXPECT_EQ(GetChannelAudioNode(withTable), nullptr);
}

TEST_F(TrackAudio, TicksAndFramesConvertThroughTheTempoMap) {
  // 120 BPM at 384 clocks per quarter: tick t is (t - 1) / 768 seconds in.
  for (int32_t tick : {1, 2, 385, 769, 100000}) {
    for (float rate : {1000.0f, 44100.0f, 96000.0f}) {
      const double seconds = (tick - 1) / 768.0;
      EXPECT_EQ(ClocksToMs(tick, gCurrentSection, rate), int64_t(seconds * rate + 0.5)) << tick << " at " << rate;
    }
  }
  EXPECT_EQ(ClocksToMs(0, gCurrentSection, 44100.0f), ClocksToMs(1, gCurrentSection, 44100.0f));
  ConductorState walk{};
  EXPECT_EQ(SamplesToClocks(&walk, 22050, 44100.0f), 385);
  EXPECT_EQ(SamplesToClocks(&walk, 0, 44100.0f), 1);
  for (int32_t tick : {1, 97, 385, 12345}) {
    EXPECT_EQ(SamplesToClocks(&walk, ClocksToMs(tick, gCurrentSection, 44100.0f), 44100.0f), tick);
  }
}

// A track's audio ends where its last region that is not a gap ends: gaps
// before it count, gaps after it do not; the tick is the one that many
// frames reach at the data's 44.1 kHz through the song's 120 BPM (768
// ticks a second, tick 1 at frame 0).
TEST_F(TrackAudio, TheAudioEndsWithItsLastRegionThatIsNotAGap) {
  const auto tickAt = [](int64_t frames) { return 1 + int32_t(frames * 768 / 44100); };
  struct Case {
    const char* what;
    std::vector<RegionSpec> regions;
    int64_t frames;
  };
  const Case cases[] = {
      {"one region", {{0, 0, 44100, 0}}, 44100},
      {"a gap between counts", {{0, 0, 22050, 0}, {0, 0, 44100, kRegionGap}, {0, 0, 22050, 0}}, 88200},
      {"trailing gaps do not", {{0, 0, 44100, 0}, {0, 0, 441000, kRegionGap}, {0, 0, 7, kRegionGap}}, 44100},
      {"only gaps", {{0, 0, 44100, kRegionGap}}, 0},
  };
  for (const Case& c : cases) {
    int64_t frames = -1;
    EXPECT_EQ(LastAudioRegionEnd(ChannelData(Table(c.regions), kSampleTwos), &frames), tickAt(c.frames)) << c.what;
    EXPECT_EQ(frames, c.frames) << c.what;
  }
  // Without data or a table there is no end.
  for (const Handle data : {Handle(0), ChannelData(0, kSampleTwos)}) {
    int64_t frames = -1;
    EXPECT_EQ(LastAudioRegionEnd(data, &frames), 0);
    EXPECT_EQ(frames, 0);
  }
}

TEST_F(TrackAudio, SelectionPositionsKeepEveryFrameAtAnyLength) {
  // Positions far past 2^24 frames (6.3 minutes at 44.1 kHz) that a float
  // would round by several frames.
  const int64_t positions[][2] = {{44100, 88200}, {16777217, 16777219}, {158760001, 317520007}, {44100LL * 36000 + 1, 44100LL * 36000 + 3}};
  for (const auto& p : positions) {
    gSelectionStartSample = p[0];
    gSelectionEndSample = p[1];
    gSelectionSampleRate = 44100.0f;
    int64_t start = 0;
    int64_t end = 0;
    GetSelectionSamplePositions(&start, &end, 48000.0f);
    EXPECT_EQ(start, (p[0] * 48000 * 2 + 44100) / 88200) << p[0];
    EXPECT_EQ(end, (p[1] * 48000 * 2 + 44100) / 88200) << p[1];
    GetSelectionSamplePositions(&start, &end, 44100.0f);
    EXPECT_EQ(start, p[0]);
    EXPECT_EQ(end, p[1]);
  }
  // No rate asked and no audio on the track: the stored positions.
  int64_t start = 0;
  int64_t end = 0;
  GetSelectionSamplePositions(&start, &end, 0.0f);
  EXPECT_EQ(start, 44100LL * 36000 + 1);
  // Asked at no rate, the track's audio rate counts.
  Track* track = SectionFirstTrack(gCurrentSection);
  const Handle data = ChannelData(0, kSampleTwos);
  static_cast<AudioChannelData*>(TbHandleDeref(data))->sampleRate = 88200.0f;
  track->audioData = data;
  GetSelectionSamplePositions(&start, &end, 0.0f);
  EXPECT_EQ(start, (44100LL * 36000 + 1) * 2);
  // A selection without a rate takes its positions from its ticks first.
  gSelectionSampleRate = 0.0f;
  gSelectionStartTick = 385;
  gSelectionEndTick = 769;
  GetSelectionSamplePositions(&start, &end, 44100.0f);
  EXPECT_EQ(start, 22050);
  EXPECT_EQ(end, 44100);
}

}  // namespace
