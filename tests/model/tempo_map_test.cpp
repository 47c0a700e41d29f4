// The tempo map: ticks to and from time-code subframes and milliseconds, the
// cached segment tables against the walk over the list, repetition with the
// section, and the rounding of round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "model/conductor_state.h"
#include "model/tempo_map.h"
#include "model/tempo_table.h"
#include "model/tempo_tables.h"
#include "tests/model/tempo_fixture.h"

namespace {

using TempoMap = TempoSong;

// The walk from tick 1 at the section's default tempo, which the cached
// conversions must reproduce exactly.
int32_t WalkedSubframes(int32_t tick, ConductorEvent** position) {
  ConductorState state{};
  // No event has been applied at tick 1, so the walk has to be given the default tempo itself.
  state.tempo = int16_t(gCurrentSection->defaultTempo);
  *position = GetConductorList(gCurrentSection);
  // The position goes in as the head of the list and comes out where the walk stopped, which
  // callers compare with the cached position.
  return TicksToSubframesInRange(&state, position, 1, tick);
}

// Tempo changes at random ticks, with meter and key changes between them.
void PutRandomTempos(std::mt19937& random, int32_t count, int32_t lowTempo, int32_t highTempo) {
  // Ticks start at 2, so the stretch from tick 1 always runs at the default tempo.
  std::uniform_int_distribution<int32_t> tick(2, 400000);
  std::uniform_int_distribution<int32_t> tempo(lowTempo, highTempo);
  for (int32_t i = 0; i < count; ++i) {
    ASSERT_EQ(SetTempoAt(tick(random), tempo(random)), noErr);
    // Every fifth pass adds a key change, a record the conversions must step over without changing
    // the rate.
    if (i % 5 == 0) {
      gConductorState.key = uint8_t(i);
      ASSERT_EQ(SetKeySignatureAt(tick(random)), noErr);
    }
  }
}

// The smallest subframes per tick of the list's tempos.
double SlowestRate() {
  // Subframes per tick fall as the tempo rises, so the slowest rate belongs to the highest tempo
  // in the list, the default included.
  int32_t fastest = ScaleTempo(gCurrentSection->defaultTempo, 0);
  for (ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; ++e) {
    if (e->type == kConductorTempo) fastest = std::max(fastest, ScaleTempo(e->value, 0));
  }
  return TempoTableEntry(fastest) / gFixedOne;
}

TEST_F(TempoMap, TheTableAndTheFirstTicks) {
  // Tempos are in tenths of a BPM and the table starts at 120. At 120.0 BPM a quarter lasts half a
  // second, which is 1200 subframes at 2400 a second, and 1200 / 384 = 3.125.
  EXPECT_EQ(gTempoTickTable[1200 - 120], 204800);  // 3.125 subframes per tick
  // Tempos outside the table take its nearest end entry.
  EXPECT_EQ(TempoTableEntry(100), gTempoTickTable[0]);
  EXPECT_EQ(TempoTableEntry(9000), gTempoTickTable[kTempoTableSize - 1]);
  EXPECT_EQ(TicksToSubframes(1), 0);
  // Ticks count from 1, so 385 lies exactly one quarter of 384 ticks after the start.
  EXPECT_EQ(TicksToSubframes(385), 1200);
  EXPECT_EQ(SubframesToTicks(1200), 385);
  EXPECT_EQ(SubframesToTicks(0), 1);
  EXPECT_EQ(SubframesToTicks(-500), 1);
  int64_t ms = 0;
  TickToMilliseconds(385, &ms);
  // Milliseconds are fixed point with 32 fraction bits.
  EXPECT_EQ(ms, int64_t(500) << 32);
  EXPECT_EQ(MillisecondsToTick(int64_t(500) << 32), 385);
}

TEST_F(TempoMap, SegmentsFollowTheTempoEventsAndTheScale) {
  SetTempoAt(1537, 600);  // 60.0 BPM: 6.25 subframes per tick
  // 1536 ticks at 3.125 make 4800. The 384 ticks after the change take 6.25 each, 2400 more.
  EXPECT_EQ(TicksToSubframes(1537), 4800);
  EXPECT_EQ(TicksToSubframes(1537 + 384), 4800 + 2400);
  EXPECT_EQ(SubframesToTicks(4800 + 2400), 1537 + 384);
  SetTempoAt(1537, 2400);  // replaces it: 1.5625 per tick
  EXPECT_EQ(TicksToSubframes(1537 + 384), 4800 + 600);
  gTempoScale = kTempoScaleUnity / 2;  // everything at half speed
  EXPECT_EQ(TicksToSubframes(385), 2400);
  gTempoScale = kTempoScaleUnity;
  // Written straight into the section without any notice, yet the next conversion must already use
  // it.
  gCurrentSection->defaultTempo = 600;
  EXPECT_EQ(TicksToSubframes(385), 2400);
}

TEST_F(TempoMap, ATempoTableRebuildIsSeenAtOnce) {
  // This first conversion fills the cache at 30 frames; segments kept past the rebuild would still
  // give 1200 below.
  EXPECT_EQ(TicksToSubframes(385), 1200);
  gSmpteFormat = 1;  // 25 frames: 2000 subframes per second
  LoadTempoTables();
  EXPECT_EQ(TicksToSubframes(385), 1000);
  int64_t ms = 0;
  TickToMilliseconds(385, &ms);
  EXPECT_EQ(ms, int64_t(500) << 32);
}

TEST_F(TempoMap, CachedConversionsEqualTheWalk) {
  std::mt19937 random(7);
  PutRandomTempos(random, 200, 120, 4500);
  // The range goes past 400000, the highest tick a tempo can have, so the open stretch after the
  // last event is covered too.
  std::uniform_int_distribution<int32_t> tick(1, 450000);
  for (int32_t i = 0; i < 2000; ++i) {
    int32_t t = tick(random);
    ConductorEvent* walked = nullptr;
    ConductorEvent* cached = nullptr;
    int32_t expected = WalkedSubframes(t, &walked);
    ASSERT_EQ(TicksToSubframesWithPosition(t, &cached), expected) << t;
    ASSERT_EQ(cached, walked) << t;
    ASSERT_EQ(TicksToSubframes(t), expected) << t;
  }
}

TEST_F(TempoMap, RoundTripsAreExactWhereATickSpansThreeSubframes) {
  std::mt19937 random(11);
  PutRandomTempos(random, 300, 200, 1250);  // at most 125.0 BPM
  // At 125.0 BPM a quarter is 1152 subframes, and 1152 / 384 is exactly 3. Below three subframes a
  // tick, rounding could land on a neighbouring tick, so the limit is checked before the loop
  // relies on it.
  ASSERT_GE(SlowestRate(), 3.0);
  std::uniform_int_distribution<int32_t> tick(1, 450000);
  for (int32_t i = 0; i < 5000; ++i) {
    int32_t t = tick(random);
    int64_t ms = 0;
    TickToMilliseconds(t, &ms);
    ASSERT_EQ(MillisecondsToTick(ms), t) << t;
    ASSERT_EQ(SubframesToTicks(TicksToSubframes(t)), t) << t;
  }
}

TEST_F(TempoMap, FastTemposRoundTripWithinTheirRounding) {
  std::mt19937 random(13);
  PutRandomTempos(random, 300, 1250, 4500);
  // A nonzero offset has to cancel out between the two directions.
  gTimecodeOffset = 12345;
  // Whole subframes and a truncated remainder cost up to 1.5 subframes.
  int32_t tolerance = int32_t(std::ceil(1.5 / SlowestRate()));
  std::uniform_int_distribution<int32_t> tick(1, 450000);
  for (int32_t i = 0; i < 5000; ++i) {
    int32_t t = tick(random);
    int64_t ms = 0;
    TickToMilliseconds(t, &ms);
    // At 450.0 BPM a tick is 320 / 384, about 0.83 subframes, and 1.5 / 0.83 rounds up to a
    // tolerance of 2 ticks.
    ASSERT_LE(std::abs(MillisecondsToTick(ms) - t), tolerance) << t;
  }
}

TEST_F(TempoMap, ListsOutOfOrderStayInsideTheBlock) {
  SetTempoAt(5000, 600);
  SetTempoAt(9000, 900);
  GetConductorList(gCurrentSection)[0].time = 20000;  // now after 9000
  // The time was changed directly in the block, so the cached segments have to be told.
  NoteConductorListChanged();
  EXPECT_GT(TicksToSubframes(30000), 0);
  ConductorEvent* position = nullptr;
  TicksToSubframesWithPosition(10000, &position);
  EXPECT_EQ(position, GetConductorList(gCurrentSection));  // the walk stops at 20000
  EXPECT_GE(SubframesToTicks(100000), 1);
}

TEST_F(TempoMap, LoopedSubframesRepeatWithTheSection) {
  gCurrentSection->sectionLength = 1537;  // one bar
  SetTempoAt(769, 600);
  // The section spans 1537 - 1 = 1536 ticks, and the change at 769 splits it into halves of 768:
  // 2400 + 4800 = 7200 subframes.
  double bar = 768 * 3.125 + 768 * 6.25;
  EXPECT_NEAR(TicksToSubframesLooped(gCurrentSection, 1537), bar, 1e-6);
  // Without the repeat flag the slower tempo simply holds for the remaining 2304 of 3072 ticks.
  EXPECT_NEAR(TicksToSubframesLooped(gCurrentSection, 3073), 768 * 3.125 + 2304 * 6.25, 1e-6);
  EXPECT_NEAR(TicksToSubframesLooped(gCurrentSection, 0), 0.0, 1e-9);
  gCurrentSection->playFlags |= kSectionConductorRepeats;
  EXPECT_NEAR(TicksToSubframesLooped(gCurrentSection, 3073), 2 * bar, 1e-6);
  // 2304 ticks are one full pass and half of the next, which is back at the first tempo.
  EXPECT_NEAR(TicksToSubframesLooped(gCurrentSection, 1537 + 768), bar + 768 * 3.125, 1e-6);
  EXPECT_NEAR(TicksToSubframesLooped(gCurrentSection, 1000 * 1536 + 1), 1000 * bar, 1e-3);
  gCurrentSection->sectionLength = 1;  // no progress per pass: plays without repetition
  EXPECT_NEAR(TicksToSubframesLooped(gCurrentSection, 3073), 768 * 3.125 + 2304 * 6.25, 1e-6);
  EXPECT_EQ(TicksToSubframesLooped(nullptr, 3073), 0.0);
}

TEST_F(TempoMap, ExactSubframesTurnBackIntoTheirTicks) {
  SetTempoAt(769, 600);
  SetTempoAt(5000, 3333);
  ConductorState state{};
  // The ticks lie on both sides of each tempo change, where choosing the wrong segment would show.
  for (int32_t t : {1, 2, 768, 769, 770, 4999, 5000, 5001, 100000}) {
    SCOPED_TRACE(t);
    // At 333.3 BPM a tick is only about 1.125 subframes, so the exact return depends on the looped
    // conversion giving an unrounded double.
    EXPECT_EQ(SubframesToTicksExact(&state, gCurrentSection, TicksToSubframesLooped(gCurrentSection, t)), t);
  }
  EXPECT_EQ(state.tempo, 3333);
  EXPECT_EQ(SubframesToTicksExact(&state, nullptr, 5000.0), 1);
}

TEST_F(TempoMap, WalkingARangeAppliesTheEventsAndStopsAfterTheEnd) {
  SetTempoAt(1000, 600);
  gConductorState.key = 3;
  SetKeySignatureAt(1000);
  SetTempoAt(2000, 900);
  ConductorState state{};
  state.tempo = 1200;
  ConductorEvent* position = GetConductorList(gCurrentSection);
  int32_t first = TicksToSubframesInRange(&state, &position, 1, 1000);
  // The range covers 999 ticks, 3121.875 subframes, which rounds to 3122.
  EXPECT_EQ(first, int32_t(999 * 3.125 + 0.5));
  EXPECT_EQ(state.tempo, 600);  // the tempo at the end tick is applied
  EXPECT_EQ(state.key, 0);      // the key at the end tick is not
  EXPECT_EQ(+position->time, 2000);
  // The state and position carry over from the first call, so these 1000 ticks run at 6.25 without
  // starting from the head of the list.
  int32_t second = TicksToSubframesInRange(&state, &position, 1000, 2000);
  EXPECT_EQ(second, 6250);
  EXPECT_EQ(state.tempo, 900);
  EXPECT_EQ(state.key, 0);  // stepped over with the events at 1000
}

TEST_F(TempoMap, NoTimeBaseGivesNoTimeInsteadOfADivisionByZero) {
  gClocksPerQuarter = 0;
  // The tables are built from the time base, so a change to it takes effect only with a reload.
  LoadTempoTables();
  EXPECT_EQ(TicksToSubframes(385), 0);
  EXPECT_EQ(SubframesToTicks(5000), 1);
  EXPECT_EQ(TicksToSubframesAtTempo(1200, 384), 0.0);
  ConductorState state{};
  EXPECT_EQ(SubframesToTicksExact(&state, gCurrentSection, 5000.0), 1);
  // The time base and its tables are globals that outlive this test, so both are put back
  // together.
  gClocksPerQuarter = 384;
  LoadTempoTables();
}

}  // namespace
