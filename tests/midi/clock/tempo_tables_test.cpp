// The per-tempo tables: exact tick lengths at every resolution (slow ticks
// at 24 and 48 clocks per quarter are longer than 65,535 us), the cache in
// the preferences file, and damaged caches that must never be trusted; and
// the time code the running time starts from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stored_records.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/time_base.h"
#include "midi/clock/time_base_smpte.h"
#include "model/conductor_event.h"
#include "model/current_state.h"
#include "model/tempo_tables.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "tests/support/test_env.h"

namespace {

// Each test sets the resolution and format first and then calls LoadTempoTables itself, because
// the globals decide both what is computed and which cached resource is looked up. A test that
// opens no preferences file gets purely computed tables.
class TempoTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSmpteFormat = 3;
    gClocksPerQuarter = 384;
  }
  void TearDown() override {
    // Closing comes before the reload: with the file still open, the tables planted by a test at
    // 384 clocks and format 3 would be loaded again and reach the tests that follow.
    ClosePrefs();
    gClocksPerQuarter = 384;
    gSmpteFormat = 3;
    LoadTempoTables();
  }

  // Leaves gPrefsResFile on a newly opened file, which is what makes LoadTempoTables use a cache.
  // The assertions here return from this helper alone, not from the test that called it.
  void OpenPrefs(const std::string& name) {
    const std::string path = MakeTestFolder(name) + "/prefs";
    FileSpec spec;
    ASSERT_EQ(TbPathToFileSpec(path.c_str(), &spec), noErr);
    TbResourceFileCreate(&spec, FourCC("KSTL"), FourCC("pref"));
    gPrefsResFile = TbResourceFileOpen(&spec, kResPermReadWrite);
    ASSERT_NE(gPrefsResFile, -1);
  }
  void ClosePrefs() {
    if (gPrefsResFile != -1) TbResourceFileClose(gPrefsResFile);
    gPrefsResFile = -1;
  }

  // The cached table's entries as stored, empty when it is missing.
  std::vector<uint32_t> Cached(ResType type, int16_t id) {
    // The lookup below searches the current resource file, so the preferences file has to be
    // selected first.
    TbResourceFileUse(gPrefsResFile);
    Handle h = TbResourceGetInCurrent(type, id);
    std::vector<uint32_t> entries;
    if (h == 0) return entries;
    const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(h));
    for (int32_t i = 0; i < TbHandleSize(h) / 4; ++i) entries.push_back(ReadBE32(bytes + 4 * i));
    TbResourceRelease(h);
    return entries;
  }

  // Replaces the cached table by these bytes.
  void PutCached(ResType type, int16_t id, const std::vector<uint8_t>& bytes) {
    TbResourceFileUse(gPrefsResFile);
    // An earlier table under the same type and id must go before the new one is added, or two
    // resources would answer to one id. After removal the old handle is disposed of here, while
    // the new one is written and then released.
    if (Handle old = TbResourceGetInCurrent(type, id)) {
      TbResourceRemove(old);
      TbHandleDispose(old);
    }
    Handle h = 0;
    ASSERT_EQ(TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size())), noErr);
    TbResourceAdd(h, type, id, nullptr);
    ASSERT_EQ(TbResourceLastError(), noErr);
    TbResourceWrite(h);
    TbResourceRelease(h);
  }

  // Fills a table with one repeated big-endian entry. A count other than the default gives a cache
  // of the wrong size.
  static std::vector<uint8_t> Table(uint32_t entry, int32_t count = kTempoTableSize) {
    std::vector<uint8_t> bytes(size_t(count) * 4);
    for (int32_t i = 0; i < count; ++i) WriteBE32(bytes.data() + 4 * i, entry);
    return bytes;
  }
};

// The tempo is in tenths of a BPM and the fraction in 1/65536 us.
struct TickCase {
  int32_t clocksPerQuarter;
  int32_t tempo;
  uint32_t micros;
  uint16_t fraction;
};

TEST_F(TempoTablesTest, TickLengthsAreExactAtEveryResolution) {
  const TickCase cases[] = {
      {24, 120, 208333, 21845},   // 12.0 BPM: far beyond 65,535 us
      {48, 120, 104166, 43690},   // also beyond 65,535 us
      {24, 300, 83333, 21845},
      {48, 1200, 10416, 43690},
      {384, 1200, 1302, 5461},    // 120 BPM
      {384, 4500, 347, 14563},
      {384, 120, 13020, 54613},
      {960, 4500, 138, 58254},
  };
  for (const TickCase& c : cases) {
    gClocksPerQuarter = c.clocksPerQuarter;
    LoadTempoTables();
    const TickLength length = TickLengthAtTempo(c.tempo);
    EXPECT_EQ(length.micros, c.micros) << c.clocksPerQuarter << " @ " << c.tempo;
    EXPECT_EQ(length.fraction, c.fraction) << c.clocksPerQuarter << " @ " << c.tempo;
  }
}

TEST_F(TempoTablesTest, OutOfRangeTemposReadTheEndEntries) {
  LoadTempoTables();
  // The table runs from tempo 120 to 4500, so anything outside is clamped to the first or last
  // entry rather than indexed.
  EXPECT_EQ(TickLengthAtTempo(0).micros, TickLengthAtTempo(120).micros);
  EXPECT_EQ(TickLengthAtTempo(9999).micros, TickLengthAtTempo(4500).micros);
  // Entries are 16.16 fixed point: 30 frames x 80 subframes is 2400 per second, 120 BPM x 384 is
  // 768 ticks per second, and 2400 / 768 x 65536 = 204800.
  EXPECT_EQ(TempoTableEntry(1200), 204800) << "3.125 subframes per tick at 384 per quarter, 30 fps, 120 BPM";
}

TEST_F(TempoTablesTest, ResourceIdsFollowResolutionAndFormat) {
  // The subframe table depends on resolution and format, so its id is their sum, 384 + 3. A tick's
  // length does not depend on the format, so its id adds a fixed 4096 to the resolution instead.
  EXPECT_EQ(SubframeTableId(), 387);
  EXPECT_EQ(TickLengthTableId(), 384 + 4096);
  gSmpteFormat = 1;
  gClocksPerQuarter = 96;
  EXPECT_EQ(SubframeTableId(), 97);
  EXPECT_EQ(TickLengthTableId(), 96 + 4096);
}

TEST_F(TempoTablesTest, ComputedTablesAreCachedAndReadBack) {
  OpenPrefs("cache");
  // At this resolution the slowest tempos have ticks too long for the 16-bit whole part of a
  // stored entry.
  gClocksPerQuarter = 24;
  LoadTempoTables();
  const std::vector<uint32_t> ticks = Cached(kTickLengthTableType, TickLengthTableId());
  const std::vector<uint32_t> subframes = Cached(kSubframeTableType, SubframeTableId());
  ASSERT_EQ(ticks.size(), size_t(kTempoTableSize));
  ASSERT_EQ(subframes.size(), size_t(kTempoTableSize));
  EXPECT_EQ(ticks[0], 0xFFFFu << 16 | 21845) << "the stored form caps the whole part";
  // Entry 0 is tempo 120, hence the subtraction. At 120 BPM the tick is 20833.333 us, which fits
  // and is stored uncapped.
  EXPECT_EQ(ticks[1200 - 120], uint32_t(20833) << 16 | 21845);
  EXPECT_EQ(int32_t(subframes[0]), TempoTableEntry(120));

  // Read back from the cache: the capped entries are computed in full.
  LoadTempoTables();
  EXPECT_EQ(TickLengthAtTempo(120).micros, 208333u);
  EXPECT_EQ(TickLengthAtTempo(1200).micros, 20833u);
}

TEST_F(TempoTablesTest, SoundCachedTablesAreUsed) {
  OpenPrefs("sound");
  // 2000.5 us is deliberately not the computed 1302, so reading it back proves that the cache was
  // used.
  PutCached(kTickLengthTableType, TickLengthTableId(), Table(uint32_t(2000) << 16 | 0x8000));
  PutCached(kSubframeTableType, SubframeTableId(), Table(0x00030000));
  LoadTempoTables();
  EXPECT_EQ(TickLengthAtTempo(1200).micros, 2000u);
  EXPECT_EQ(TickLengthAtTempo(1200).fraction, 0x8000);
  EXPECT_EQ(TempoTableEntry(1200), 0x00030000);
}

TEST_F(TempoTablesTest, DamagedCachesAreRecomputedAndReplaced) {
  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> oneZero = Table(uint32_t(2000) << 16);
  // Entry 500 belongs to tempo 620. The size stays right, so only a check of the entries
  // themselves can reject this table.
  WriteBE32(oneZero.data() + 4 * 500, 0);
  const Damage damages[] = {
      {"short", Table(uint32_t(2000) << 16, kTempoTableSize - 1)},
      {"long", Table(uint32_t(2000) << 16, kTempoTableSize + 1)},
      {"one entry", Table(uint32_t(2000) << 16, 1)},
      {"a zero entry", oneZero},
  };
  OpenPrefs("damaged");
  for (const Damage& d : damages) {
    // Both tables get the same damage, and each round overwrites the repaired cache that the
    // previous round left.
    PutCached(kTickLengthTableType, TickLengthTableId(), d.bytes);
    PutCached(kSubframeTableType, SubframeTableId(), d.bytes);
    LoadTempoTables();
    EXPECT_EQ(TickLengthAtTempo(1200).micros, 1302u) << d.what;
    // Tempo 620 is the entry zeroed above: 60,000,000 / (62 x 384) = 2520.16 us.
    EXPECT_EQ(TickLengthAtTempo(120 + 500).micros, 2520u) << d.what;
    EXPECT_EQ(TempoTableEntry(1200), 204800) << d.what;
    EXPECT_EQ(Cached(kTickLengthTableType, TickLengthTableId()).size(), size_t(kTempoTableSize)) << d.what;
    EXPECT_EQ(Cached(kTickLengthTableType, TickLengthTableId())[1200 - 120], uint32_t(1302) << 16 | 5461)
        << d.what << ": the cache is repaired";
  }
}

TEST_F(TempoTablesTest, ATickIsNeverShorterThanOneMicrosecond) {
  OpenPrefs("tiny");
  // The entry is not zero, so the table is accepted as a cache, but its whole part is 0 and has to
  // be raised to 1.
  PutCached(kTickLengthTableType, TickLengthTableId(), Table(0x00000001));  // 1/65536 us
  LoadTempoTables();
  EXPECT_EQ(TickLengthAtTempo(1200).micros, 1u);
}

TEST_F(TempoTablesTest, WithoutPreferencesFileTheTablesAreOnlyComputed) {
  ASSERT_EQ(gPrefsResFile, -1);
  gClocksPerQuarter = 48;
  LoadTempoTables();
  EXPECT_EQ(TickLengthAtTempo(120).micros, 104166u);
}

// The time code that the running time starts from.
class TimeCodeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    gSmpteFormat = 3;
    gTimecodeOffset = 0;
  }
};

// The formats 0 to 3 count 24, 25, 30 drop-frame and 30 frames per second, with 80 subframes to a
// frame. A second is therefore 1920, 2000 or 2400 subframes.
struct SmpteCase {
  uint16_t format;
  int32_t subframes;
  SmpteFields time;
};

TEST_F(TimeCodeTest, SubframesReadAsTimeCode) {
  // In drop-frame, 144000 subframes are the 1800 frames of minute 0, so the next frame is labelled
  // 2. Second 1 of that minute then comes after 28 frames, or 2240 subframes, instead of 30.
  const SmpteCase cases[] = {
      {3, 2400, {0, 0, 1, 0, 0}},
      {3, 2400 * 3600 + 81, {1, 0, 0, 1, 1}},
      {1, 2000 * 61 + 79, {0, 1, 1, 0, 79}},
      {0, 1920 * 3600 + 1920 + 80, {1, 0, 1, 1, 0}},
      {0, 1920 - 1, {0, 0, 0, 23, 79}},
      {2, 144000, {0, 1, 0, 2, 0}},  // frames 0 and 1 of minute 1 do not exist
      {2, 144000 + 2240, {0, 1, 1, 0, 0}},
      {2, 144000 + 143840, {0, 2, 0, 2, 0}},
      {2, 1438560, {0, 10, 0, 0, 0}},  // minute 10 keeps its frames
      {2, 2400 * 3600 - 8640, {1, 0, 0, 0, 0}},
  };
  for (const SmpteCase& c : cases) {
    gSmpteFormat = c.format;
    SmpteFields t{};
    SubframesToSmpteByFormat(c.subframes, &t);
    EXPECT_EQ(t.hours, c.time.hours) << c.subframes;
    EXPECT_EQ(t.minutes, c.time.minutes) << c.subframes;
    EXPECT_EQ(t.seconds, c.time.seconds) << c.subframes;
    EXPECT_EQ(t.frames, c.time.frames) << c.subframes;
    EXPECT_EQ(t.subframes, c.time.subframes) << c.subframes;
  }
}

TEST_F(TimeCodeTest, DropFrameNeverShowsFrame30AndReadsBack) {
  gSmpteFormat = 2;
  // Steps one frame at a time through two drop-frame hours, so every dropped label and every tenth
  // minute in them is crossed.
  for (int32_t subframes = 0; subframes < 2 * (2400 * 3600 - 8640); subframes += 80) {
    SmpteFields t{};
    SubframesToSmpteDrop(subframes, &t);
    ASSERT_LT(t.frames, 30) << subframes;
    const SmpteTime time{uint8_t(t.hours), uint8_t(t.minutes), uint8_t(t.seconds), uint8_t(t.frames)};
    ASSERT_EQ(SmpteToSubframes(&time, 0), subframes) << subframes;
  }
}

// Each format reads back from its time code on both sides of every carry:
// frame to second, second to minute, minute to hour (and in drop-frame the
// minutes that skip their first two frames and the tenth that keeps them).
TEST_F(TimeCodeTest, EveryFormatReadsBackAtTheEdgesOfItsUnits) {
  for (uint16_t format : {0, 1, 2, 3}) {
    gSmpteFormat = format;
    const int32_t second = FramesPerSecond() * 80;
    const int32_t minute = FramesPerSecond() * 80 * 60;
    // A drop-frame hour skips 2 labels in 54 of its 60 minutes: 108 frames x 80 = 8640 subframes.
    const int32_t hour = minute * 60 - (format == 2 ? 8640 : 0);
    std::vector<int32_t> edges = {0, 80, second, minute, 10 * minute, hour, 23 * hour};
    // Plain multiples of a minute are not carries in drop-frame, where ten minutes take 1438560
    // subframes and not 1440000, so this format gets its own edges.
    if (format == 2) edges = {0, 80, 2400, 144000, 144000 + 2240, 144000 + 143840, 1438560, hour, 23 * hour};
    for (int32_t edge : edges) {
      // Takes the frame before the edge, the edge itself and the last subframe of the edge's
      // frame. At edge 0 the first of these is negative and is skipped.
      for (int32_t subframes : {edge - 80, edge, edge + 79}) {
        if (subframes < 0) continue;
        SmpteFields t{};
        SubframesToSmpteByFormat(subframes, &t);
        const SmpteTime time{uint8_t(t.hours), uint8_t(t.minutes), uint8_t(t.seconds), uint8_t(t.frames)};
        EXPECT_LT(t.frames, FramesPerSecond()) << "format " << format << ", " << subframes;
        EXPECT_EQ(SmpteToSubframes(&time, t.subframes), subframes) << "format " << format;
      }
    }
  }
}

TEST_F(TimeCodeTest, RunningTimeStartsAtTheTimeCodeOfTheTick) {
  Section* saved = gCurrentSection;
  gCurrentSection = nullptr;  // tick 1 only: the time code is the offset
  gSmpteFormat = 2;
  // This is 0:01:01:00 in drop-frame plus 85 subframes, which make one more frame and 5 left over.
  gTimecodeOffset = 144000 + 2240 + 85;
  gConductorState.tempo = 1100;
  SetRunningTimeFromTick(1);
  // Restored before the checks, since TearDown does not put the section back.
  gCurrentSection = saved;
  EXPECT_EQ(gTimecodeStartSubframes.load(), 144000 + 2240 + 85);
  EXPECT_EQ(gRunningMinutes.load(), 1);
  EXPECT_EQ(gRunningSeconds.load(), 1);
  EXPECT_EQ(gRunningFrames.load(), 1);
  // The 5 subframes that do not fill a frame are carried on in 16.16 fixed point.
  EXPECT_EQ(gSubframeAccumulator.load(), 5 * 65536);
  EXPECT_EQ(gFramesPerSecond.load(), 30);
  EXPECT_EQ(gTempoWord.load(), 1100);
}

}  // namespace
