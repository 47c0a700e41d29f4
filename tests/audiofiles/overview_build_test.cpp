// Waveform overviews built from files the test writes, in every readable
// sample layout, against the lowest and highest sample of each tick that the
// test measures itself; the run layout of the entries; and the tick patches
// against overviews rebuilt from the edited audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "audiofiles/overview_blocks.h"
#include "audiofiles/overview_builder.h"
#include "audiofiles/sample_formats.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/tempo_samples.h"
#include "platform/memory.h"
#include "tests/support/song_support.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/support/test_env.h"

namespace {

// A tick of a decoded overview: silent, or its lowest and highest level.
struct TickLevels {
  bool silent = true;
  int lo = 0;
  int hi = 0;
  // Two silent ticks are equal whatever their lo and hi hold, so a tick decoded from a run matches
  // one that was only padded in.
  bool operator==(const TickLevels& o) const { return silent == o.silent && (silent || (lo == o.lo && hi == o.hi)); }
};

// The test's own reading of entries: (lo, b) is a tick from lo to lo + b
// while lo + b <= 255, else b silent ticks.
std::vector<TickLevels> Decode(const OverviewChannel& channel) {
  std::vector<TickLevels> ticks;
  // The bound i + 1 keeps the loop off an unpaired last byte, and an empty channel gives no ticks.
  for (size_t i = 0; i + 1 < channel.entries.size(); i += 2) {
    const int lo = channel.entries[i];
    const int b = channel.entries[i + 1];
    // The sum is the tick's highest level, which can't pass 255, so a larger sum is free to mark
    // silence. (10, 190) is a tick from 10 to 200, (255, 45) sums to 300 and is 45 silent ticks,
    // and (255, 0) is still a tick at the top level.
    if (lo + b <= 255) {
      ticks.push_back({false, lo, lo + b});
    } else {
      ticks.insert(ticks.end(), size_t(b), TickLevels{});
    }
  }
  return ticks;
}

// Lengthens the list to n ticks and never cuts it. The added ticks are default-built and so
// silent, which lets two overviews that differ only in silence at their end compare equal.
std::vector<TickLevels> Padded(std::vector<TickLevels> ticks, size_t n) {
  ticks.resize(std::max(ticks.size(), n));
  return ticks;
}

// A readable layout of samples and how the test writes and scales one.
struct Layout {
  // The helpers below choose sign, byte order and float handling from formatClass and the width
  // from bits; the code goes only into the audio data. The name appears in failure messages.
  const char* name;
  OSType code;
  int16_t bits;
  int16_t formatClass;
};

// The order matters to PatchesMatchARebuild, which takes its 24-bit layout by index 4. The float
// rows must stay at 32 bits, since AppendSample copies the four bytes of a float.
const Layout kLayouts[] = {
    {"unsigned 8", kSampleRaw, 8, kClassUnsigned},
    {"signed 8", kSampleTwos, 8, kClassBigEndianInt},
    {"big-endian 16", kSampleTwos, 16, kClassBigEndianInt},
    {"little-endian 16", kSampleSowt, 16, kClassLittleEndianInt},
    {"big-endian 24", kSampleIn24, 24, kClassBigEndianInt},
    {"little-endian 24", kSample42ni, 24, kClassLittleEndianInt},
    {"big-endian 32", kSampleIn32, 32, kClassBigEndianInt},
    {"little-endian 32", kSample23ni, 32, kClassLittleEndianInt},
    {"big-endian float", kSampleFl32, 32, kClassBigEndianFloat},
    {"little-endian float", kSample23lf, 32, kClassLittleEndianFloat},
};

bool IsFloat(const Layout& l) { return l.formatClass == kClassBigEndianFloat || l.formatClass == kClassLittleEndianFloat; }
bool IsLittle(const Layout& l) {
  return l.formatClass == kClassLittleEndianInt || l.formatClass == kClassLittleEndianFloat;
}

// The stored bytes of a value (an integer in the layout's range, or a float).
void AppendSample(std::vector<uint8_t>* bytes, const Layout& l, double value) {
  const int n = l.bits / 8;
  uint32_t word = 0;
  if (IsFloat(l)) {
    const float f = float(value);
    std::memcpy(&word, &f, 4);
  } else {
    // Going through int64_t keeps negative values defined: converting a negative double straight
    // to an unsigned type is undefined, while integer narrowing wraps to two's complement. The
    // value -2 becomes FFFFFFFE, and a 24-bit layout stores its low three bytes.
    word = uint32_t(int64_t(value));
  }
  for (int i = 0; i < n; ++i) {
    // Little-endian layouts start at the lowest byte, the others at the highest one in use. With
    // 24 bits the shifts run 0, 8, 16 or 16, 8, 0.
    const int shift = 8 * (IsLittle(l) ? i : n - 1 - i);
    bytes->push_back(uint8_t(word >> shift));
  }
}

// The level the overview must show for a sample, by the scaling rules.
int Level(const Layout& l, double v) {
  double level;
  if (IsFloat(l)) {
    // Truncation goes toward zero, so small levels on either side of 0.0 both land on 128. A full
    // 1.0 gives 256 here and relies on the clamp at the end to become 255.
    level = std::trunc(std::clamp(v, -1.0, 1.0) * 128.0) + 128.0;
  } else if (l.formatClass == kClassUnsigned) {
    // For 8 bits the added half is lost again in the floor, so the level is the stored value
    // itself: 200 gives floor(200.5), which is 200.
    level = std::floor((v * 256.0 + std::ldexp(1.0, l.bits - 1)) / std::ldexp(1.0, l.bits));
  } else if (l.bits < 32) {
    // The floor moves small negative samples down a level: -1 in 16 bits scales to about -0.004,
    // floors to -1 and shows as 127, while 0 shows as 128.
    level = std::floor(v * 256.0 / std::ldexp(1.0, l.bits)) + 128.0;
  } else {
    // At 32 bits the fraction is dropped toward zero instead, so -1 shows as 128 and not as 127.
    level = std::trunc(v * 256.0 / std::ldexp(1.0, l.bits)) + 128.0;
  }
  return int(std::clamp(level, 0.0, 255.0));
}

// The stored value of digital silence: 128 for unsigned 8-bit samples, 0 for signed and float
// ones.
double ZeroOf(const Layout& l) { return l.formatClass == kClassUnsigned ? std::ldexp(1.0, l.bits - 1) : 0.0; }

// Holds what the builds need: a song whose section gives the tick positions, the files entered for
// the test, and the handles made by AudioData, which stay alive until teardown.
class OverviewBuild : public ::testing::Test {
 protected:
  void SetUp() override { song_ = MakeTempoSong(); }
  void TearDown() override {
    ReleaseTestAudioFiles();
    // The fixture owns both handles of each AudioData call, the region table as well as the data,
    // so tests must not dispose them.
    for (Handle h : blocks_) TbHandleDispose(h);
    FreeTempoSong(song_);
  }

  uint16_t AddFile(const std::vector<uint8_t>& bytes) {
    return EnterTestAudioFile("overview", std::string(bytes.begin(), bytes.end()));
  }

  // Audio data over a table of the records.
  Handle AudioData(const Layout& l, int16_t channels, float rate, uint16_t file, const std::vector<TestRegion>& pieces) {
    std::vector<TestRegion> records = pieces;
    // Each record is pointed at the given file, gaps included, so the file number a caller writes
    // in its pieces has no effect.
    for (TestRegion& r : records) r.file = file;
    const Handle table = NewTestRegionTable(records, channels, l.bits, rate);
    const Handle data = NewTestAudioData(table, l.code, channels, l.bits, rate);
    blocks_.push_back(table);
    blocks_.push_back(data);
    return data;
  }

  std::vector<OverviewChannel> Build(Handle data, int32_t first = 1, int32_t last = 0) {
    // Starts as an error, so a builder that leaves the status unset fails the check below.
    OSErr status = 1;
    const Handle block = BuildTrackOverview(data, first, last, &status);
    EXPECT_EQ(status, noErr);
    std::vector<OverviewChannel> channels;
    int16_t trackChannels = 0;
    // A build without a block returns no channels, so the number of channels has to be checked
    // before indexing where that can happen.
    if (block != 0) {
      // The check lets the function go on after a failure, so the block is still disposed. The
      // channels keep their entries in vectors of their own and outlive it.
      EXPECT_TRUE(UnpackOverviewChannels(static_cast<uint8_t*>(TbHandleDeref(block)), TbHandleSize(block), &channels,
                                         &trackChannels));
      TbHandleDispose(block);
    }
    return channels;
  }

  Handle song_ = 0;
  std::vector<Handle> blocks_;
};

// Signal with stretches of digital silence (each several ticks long) and
// values over the layout's whole range, extremes included.
std::vector<double> Signal(const Layout& l, int64_t frames, int16_t channels, uint32_t seed) {
  std::mt19937 random(seed);
  const double zero = ZeroOf(l);
  // Floats go past full scale to 1.25 so that clamping is tested too. Integers use the signed
  // range here, and unsigned layouts are shifted up by their zero when the value is stored.
  const double top = IsFloat(l) ? 1.25 : std::ldexp(1.0, l.bits - 1) - 1;
  const double bottom = IsFloat(l) ? -1.25 : -std::ldexp(1.0, l.bits - 1);
  std::uniform_real_distribution<double> spread(0.0, 1.0);
  std::vector<double> values;
  for (int64_t f = 0; f < frames; ++f) {
    // Silence covers frames 3000 to 5999, 12000 to 14999 and so on, in all channels at once.
    const bool silent = (f / 3000) % 3 == 1;
    for (int16_t c = 0; c < channels; ++c) {
      double v = 0.0;
      if (!silent) {
        // The product of two random factors favours small amplitudes, so ticks differ in range
        // instead of nearly all reaching the extremes. The value stays between bottom and top
        // because it moves at most half the range from the middle.
        const double amplitude = spread(random) * spread(random);
        v = bottom + (top - bottom) * (0.5 + (spread(random) - 0.5) * amplitude);
        if (!IsFloat(l)) v = std::floor(v);
        // Frames 5, 1002, 1999 and so on hold an extreme, unless they fall in silence. Channel 0
        // gets the highest value and the other channel the lowest, so swapped channels would show.
        if (f % 997 == 5) v = c == 0 ? top : bottom;
      }
      values.push_back(l.formatClass == kClassUnsigned ? v + zero : v);
    }
  }
  return values;
}

TEST_F(OverviewBuild, EveryLayoutGivesTheLowestAndHighestSampleOfEachTick) {
  for (const Layout& l : kLayouts) {
    for (int16_t channels : {int16_t(1), int16_t(2)}) {
      // At 96000 a tick is a whole 125 frames; at 44100 the same time is about 57.4 frames, so
      // tick borders there depend on rounding.
      for (float rate : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(std::string(l.name) + " channels " + std::to_string(channels) + " rate " + std::to_string(rate));
        const int64_t frames = 20000;
        const std::vector<double> values = Signal(l, frames, channels, uint32_t(l.bits * 7 + channels));
        std::vector<uint8_t> bytes;
        for (double v : values) AppendSample(&bytes, l, l.formatClass == kClassUnsigned ? v : v);
        // The file's frames, then a gap of 4000 frames, then its frames again
        // from frame 1000.
        const uint16_t file = AddFile(bytes);
        // Records give their start in bytes and their length in frames, so the third piece starts
        // at 1000 * frameBytes. For 24-bit stereo that is byte 6000.
        const uint32_t frameBytes = uint32_t(channels * l.bits / 8);
        const Handle data =
            AudioData(l, channels, rate, file, {{file, 0, uint64_t(frames), false}, {file, 0, 4000, true},
                                                {file, 1000 * frameBytes, uint64_t(frames - 1000), false}});
        // The expected audio is laid out in memory as the records describe it: 20000 frames, 4000
        // of silence and 19000 more, 43000 in all, with the channels interleaved.
        std::vector<double> timeline(values);
        timeline.insert(timeline.end(), size_t(4000 * channels), ZeroOf(l));
        timeline.insert(timeline.end(), values.begin() + 1000 * channels, values.end());
        const int64_t total = int64_t(timeline.size()) / channels;

        const std::vector<OverviewChannel> overview = Build(data);
        ASSERT_EQ(int(overview.size()), channels);
        for (int16_t c = 0; c < channels; ++c) {
          const std::vector<TickLevels> ticks = Decode(overview[size_t(c)]);
          int mismatches = 0;
          // Ticks count from 1, and ClocksToMs gives a tick's first frame at this rate. The loop
          // takes in the last tick even when the audio ends inside it.
          for (int32_t t = 1; ClocksToMs(t, gCurrentSection, rate) < total; ++t) {
            const int64_t from = ClocksToMs(t, gCurrentSection, rate);
            // The end is exclusive and is the next tick's start, so each frame belongs to one
            // tick; the last tick stops where the audio does.
            const int64_t to = std::min(ClocksToMs(t + 1, gCurrentSection, rate), total);
            double low = timeline[size_t(from * channels + c)];
            double high = low;
            for (int64_t f = from; f < to; ++f) {
              low = std::min(low, timeline[size_t(f * channels + c)]);
              high = std::max(high, timeline[size_t(f * channels + c)]);
            }
            const bool silent = low == ZeroOf(l) && high == ZeroOf(l);
            // A tick past the end of the decoded entries counts as silent, so an overview may
            // leave out silence at its end but not sound.
            const TickLevels got = size_t(t - 1) < ticks.size() ? ticks[size_t(t - 1)] : TickLevels{};
            if (silent) {
              // A lone silent tick before a tick is drawn with that tick's values.
              if (!got.silent && !(size_t(t) < ticks.size() && ticks[size_t(t)] == got)) ++mismatches;
            } else if (!(got == TickLevels{false, Level(l, low), Level(l, high)})) {
              // The first three wrong levels of a channel are printed in full. Later ones are only
              // counted, so a broken layout doesn't flood the output.
              if (mismatches++ < 3) {
                ADD_FAILURE() << "tick " << t << " channel " << c << " got " << got.lo << ".." << got.hi
                              << " silent " << got.silent << " expected " << Level(l, low) << ".." << Level(l, high);
              }
            }
          }
          EXPECT_EQ(mismatches, 0);
        }
      }
    }
  }
}

TEST(OverviewEntries, RunsAndLevelsFollowTheirRules) {
  struct RunCase {
    int32_t n;
    std::vector<uint8_t> entries;
  };
  // The count n covers the whole run: n - 1 silent ticks and then one from 10 to 200. For 301 the
  // 300 silent ticks take two pairs, 255 and 45. For 2 the lone silent tick is written as a copy
  // of the tick after it, while 3 gives a real silent pair of 2.
  const RunCase runs[] = {
      {301, {255, 255, 255, 45, 10, 190}},
      {2, {10, 190, 10, 190}},
      {1, {10, 190}},
      {3, {255, 2, 10, 190}},
  };
  for (const RunCase& r : runs) {
    OverviewChannel channel;
    AppendOverviewRun(&channel, r.n, 10, 200);
    EXPECT_EQ(channel.entries, r.entries) << "n " << r.n;
    EXPECT_EQ(OverviewTickCount(channel), r.n);
  }
  // The lowest and highest level are both 255, so the pair sums to exactly 255, the largest sum
  // still read as a tick.
  OverviewChannel top;
  AppendOverviewRun(&top, 1, 255, 255);
  EXPECT_EQ(top.entries, (std::vector<uint8_t>{255, 0})) << "a tick at the top level is no run";
  EXPECT_EQ(OverviewTickCount(top), 1);

  struct LevelCase {
    double sample;
    int16_t formatClass;
    int16_t bits;
    int level;
  };
  // The levels are written out as numbers, so OverviewLevel is checked here apart from the test's
  // own Level. For 16 bits, 32767 scales to 127.996, floors to 127 and shows as 255; 1.0 and 1.5
  // both end at 255 through clamping.
  const LevelCase levels[] = {
      {-32768, kClassBigEndianInt, 16, 0},       {32767, kClassBigEndianInt, 16, 255},
      {0, kClassLittleEndianInt, 24, 128},       {-8388608, kClassLittleEndianInt, 24, 0},
      {8388607, kClassBigEndianInt, 24, 255},    {1.5, kClassBigEndianFloat, 32, 255},
      {-1.5, kClassLittleEndianFloat, 32, 0},    {1.0, kClassLittleEndianFloat, 32, 255},
      {0.0, kClassUnsigned, 8, 0},               {255, kClassUnsigned, 8, 255},
      {-2147483648.0, kClassBigEndianInt, 32, 0}, {2147483647.0, kClassBigEndianInt, 32, 255},
  };
  for (const LevelCase& c : levels) {
    EXPECT_EQ(OverviewLevel(c.sample, c.formatClass, c.bits), c.level) << c.sample << " class " << c.formatClass;
  }
}

TEST(OverviewEntries, DeletingInsideARunShortensIt) {
  OverviewChannel channel;
  AppendOverviewRun(&channel, 1, 10, 20);    // tick 1
  AppendOverviewSilence(&channel, 20);       // ticks 2..21
  AppendOverviewRun(&channel, 1, 30, 40);    // tick 22
  DeleteOverviewTicks(&channel, 5, 10);      // 3 ticks into the run
  // Ticks 5 to 14 all lie in the run, so it shrinks from 20 to 10 and the ticks on both sides keep
  // their entries.
  EXPECT_EQ(channel.entries, (std::vector<uint8_t>{10, 10, 255, 10, 30, 10}));
  // Twelve ticks are left, 1 + 10 + 1, so a deletion starting at tick 50 has nothing to remove.
  DeleteOverviewTicks(&channel, 50, 5);
  EXPECT_EQ(OverviewTickCount(channel), 12) << "nothing goes past the end";
}

// The same audio edited by inserting or deleting whole ticks, or by changing
// samples in a range: the patched overview reads as a rebuilt one.
TEST_F(OverviewBuild, PatchesMatchARebuild) {
  const Layout& l = kLayouts[4];  // 24-bit
  const float rate = 96000.0f;     // 125 frames to a tick
  const int64_t framesPerTick = 125;
  // The edits below are made in whole ticks of frames, so the test means something only if a tick
  // is exactly 125 frames long.
  ASSERT_EQ(ClocksToMs(2, gCurrentSection, rate), framesPerTick);
  const int16_t channels = 2;
  const int64_t frames = 30000;
  const std::vector<double> values = Signal(l, frames, channels, 99);
  std::vector<uint8_t> bytes;
  for (double v : values) AppendSample(&bytes, l, v);
  const uint16_t file = AddFile(bytes);
  const uint32_t frameBytes = uint32_t(channels * l.bits / 8);
  const Handle whole = AudioData(l, channels, rate, file, {{file, 0, uint64_t(frames), false}});
  // The overview of the unedited audio, 240 ticks long. Each case patches a copy of it, so the
  // cases don't build on one another.
  const std::vector<OverviewChannel> original = Build(whole);

  struct PatchCase {
    const char* name;
    bool insert;
    int32_t tick;
    int32_t count;
  };
  // Tick 100 lies in sound, 30 and 47 in the first stretch of silence.
  const PatchCase cases[] = {
      {"delete in sound", false, 100, 7},
      {"delete silence", false, 25, 24},
      {"insert in sound", true, 100, 7},
      {"insert silence", true, 30, 300},
  };
  for (const PatchCase& p : cases) {
    SCOPED_TRACE(p.name);
    // The number of frames before the edited tick: tick 25 starts after 24 * 125 = 3000 frames.
    const uint32_t at = uint32_t((p.tick - 1) * framesPerTick);
    const uint64_t moved = uint64_t(p.count * framesPerTick);
    // An insertion plays the head, a gap and then the file from the same frame on. A deletion
    // skips the moved frames: for tick 25 and 24 ticks the second piece starts at frame 6000, byte
    // 36000, and has 24000 frames.
    const Handle edited =
        p.insert ? AudioData(l, channels, rate, file,
                             {{file, 0, at, false}, {file, 0, moved, true}, {file, at * frameBytes, uint64_t(frames) - at, false}})
                 : AudioData(l, channels, rate, file,
                             {{file, 0, at, false}, {file, uint32_t((at + moved) * frameBytes), uint64_t(frames) - at - moved, false}});
    const std::vector<OverviewChannel> rebuilt = Build(edited);
    for (int16_t c = 0; c < channels; ++c) {
      OverviewChannel patched = original[size_t(c)];
      if (p.insert) {
        InsertOverviewTicks(&patched, p.tick, p.count);
      } else {
        DeleteOverviewTicks(&patched, p.tick, p.count);
      }
      // Decoded ticks are compared and not entries, since the same ticks can be split into pairs
      // in more than one way. Both sides are padded to the longer one, as they may differ in
      // silence at the end.
      const std::vector<TickLevels> want = Decode(rebuilt[size_t(c)]);
      const size_t n = std::max(want.size(), Decode(patched).size());
      EXPECT_EQ(Padded(Decode(patched), n), Padded(want, n)) << "channel " << c;
    }
  }

  // Samples changed in ticks 40..80 (the range rebuilt and spliced in).
  const Handle changed = AudioData(l, channels, rate, file,
                                   {{file, 0, 39 * framesPerTick, false},
                                    {file, uint32_t(10000 * frameBytes), 41 * framesPerTick, false},
                                    {file, uint32_t(80 * framesPerTick * frameBytes), uint64_t(frames - 80 * framesPerTick), false}});
  // The middle piece puts frames 10000 to 15124 into ticks 40 to 80, and the last piece carries on
  // from frame 10000, where tick 81 starts in the original too. The length is unchanged, so the
  // ticks outside the range must keep their levels.
  const std::vector<OverviewChannel> rebuilt = Build(changed);
  // Both ends are included, which makes 41 ticks, with tick 40 first in the result.
  const std::vector<OverviewChannel> range = Build(changed, 40, 80);
  for (int16_t c = 0; c < channels; ++c) {
    OverviewChannel patched = original[size_t(c)];
    // The range starts inside the old silence of ticks 25 to 48 and brings its own in ticks 56 to
    // 79, so the splice has to cut one run and take in another.
    SpliceOverviewRange(&patched, 40, range[size_t(c)]);
    const std::vector<TickLevels> want = Decode(rebuilt[size_t(c)]);
    const size_t n = std::max(want.size(), Decode(patched).size());
    EXPECT_EQ(Padded(Decode(patched), n), Padded(want, n)) << "channel " << c;
  }
}

TEST(OverviewEntries, DamagedBlocksAreRefused) {
  OverviewChannel a;
  // Five ticks give two pairs, four silent ticks and then one from 100 to 150, so the block holds
  // both kinds of entry.
  AppendOverviewRun(&a, 5, 100, 150);
  const Handle block = PackOverviewChannels({a, a});
  const auto* bytes = static_cast<uint8_t*>(TbHandleDeref(block));
  // The bytes are copied out before the block is disposed; each damaged version starts from this
  // copy.
  const std::vector<uint8_t> good(bytes, bytes + TbHandleSize(block));
  TbHandleDispose(block);
  std::vector<OverviewChannel> channels;
  int16_t trackChannels = 0;
  // The undamaged bytes must be accepted first, or the refusals below would prove nothing.
  ASSERT_TRUE(UnpackOverviewChannels(good.data(), int64_t(good.size()), &channels, &trackChannels));
  EXPECT_EQ(trackChannels, 2);
  EXPECT_EQ(channels[1].entries, a.entries);

  // The second channel's block starts halfway only because both channels hold the same entries.
  const size_t second = good.size() / 2;
  struct Damage {
    const char* name;
    size_t offset;
    uint8_t value;
    size_t keep;
  };
  // The rows that cut the block write 2 over the channel count, which is 2 already, so the missing
  // bytes are their only damage. The last two rows change the second block, at its link to a
  // further block and at its channel count.
  const Damage damages[] = {
      {"count past the block", 8, 200, good.size()},
      {"three channels", 0, 3, good.size()},
      {"no channels", 0, 0, good.size()},
      {"cut short", 0, 2, good.size() - 3},
      {"header cut", 0, 2, 40},
      {"another block promised", second + 72, 1, good.size()},
      {"channel counts differ", second, 1, good.size()},
  };
  for (const Damage& d : damages) {
    // The block is cut before the byte is set, so a row's offset must lie below the number of
    // bytes it keeps.
    std::vector<uint8_t> bad(good.begin(), good.begin() + long(d.keep));
    bad[d.offset] = d.value;
    EXPECT_FALSE(UnpackOverviewChannels(bad.data(), int64_t(bad.size()), &channels, &trackChannels)) << d.name;
  }
}

}  // namespace
