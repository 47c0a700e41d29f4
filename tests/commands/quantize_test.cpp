// Quantizing on a 4/4 song at 384 clocks per quarter: each expected time is
// computed here from the rule (nearest straight grid position, a triplet or
// the next bar line winning ties in that order, swing on odd straight
// positions, the strength as a rounded fraction of the move), then the
// notes of the current track are quantized to the grid and to a groove
// kept on another track.
#include "commands/quantize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "commands/event_walk.h"
#include "commands/input_quantize_store.h"
#include "core/message_journal.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/section_flags.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "tests/commands/quantize_notes.h"
#include "tests/model/tempo_fixture.h"
#include "tests/support/feedback_answers.h"
#include "tests/support/track_lists.h"

namespace {

// Checks quantizing from single times up to whole tracks. Expected restates the rule independently
// and is compared with QuantizeTime over a table of settings and ticks; the track tests then use
// it to build the note lists that QuantizeTrack or QuantizeRecordedRange should leave. Ticks count
// from 1, so bar lines fall at 1, 1537, 3073 and so on, and positions are worked out relative to
// the bar start. The fixtures share the program's global track, range, filters and settings, which
// is why tests set them before a command and put changed ones back. Groove tests add a second
// track, and the last test scales a library groove without a song.
constexpr int32_t kBar = 4 * 384;

using quantize_notes::Note;
using quantize_notes::Notes;
using quantize_notes::RoundHalfAway;

struct Rule {
  int32_t grid;
  int32_t swing;
  bool triplets;
  int32_t strength;
};

// Picks the nearest position measured from the bar start, swings it if it is an odd straight one,
// then moves the tick part of the way by the strength. With grid 96, swing 50 and strength 100,
// tick 145 is 144 into the bar, 1.5 steps, which rounds to 2 and gives 193.
int32_t Expected(const Rule& rule, int32_t tick) {
  const int32_t barStart = 1 + (tick - 1) / kBar * kBar;
  const int32_t r = tick - barStart;
  const int64_t index = RoundHalfAway(double(r) / rule.grid);
  int64_t position = index * rule.grid;
  int64_t best = std::llabs(r - position);
  bool straight = true;
  if (rule.triplets) {
    // Triplet lines lie two thirds of a grid step apart: 64 for grid 96, and 85 for grid 128,
    // where the division truncates.
    const int32_t t = 2 * rule.grid / 3;
    const int64_t candidate = t * RoundHalfAway(double(r) / t);
    // Equal distance goes to the triplet. With grid 96, a tick 80 into the bar is 16 from both 96
    // and 64, and 64 is taken.
    if (std::llabs(r - candidate) <= best) {
      best = std::llabs(r - candidate);
      position = candidate;
      straight = false;
    }
  }
  // The next bar line is a candidate even where the grid does not reach it, and clearing the
  // straight mark keeps swing off it. Tick 1500 is 1499 into the bar, 37 short of the line, and
  // goes to 1537.
  if (std::llabs(r - kBar) <= best) {
    position = kBar;
    straight = false;
  }
  // Swing comes after the choice, so nearness is judged by the unswung lines. 50 adds nothing; 75
  // on grid 192 gives 288 - 192, a delay of 96.
  if (straight && index % 2 != 0) position += RoundHalfAway(rule.grid * 2.0 * rule.swing / 100.0) - rule.grid;
  const int64_t target = barStart + position;
  // A strength above 100 overshoots. With grid 192, swing 75 and strength 150, tick 200 has its
  // target at 289; the move of 89 becomes 133.5, rounded to 134, and the result is 334.
  return int32_t(tick + RoundHalfAway(double(target - tick) * rule.strength / 100.0));
}

// Fields not set here stay zero; the groove tests fill in their track and amounts afterwards.
QuantizeSettings Settings(const Rule& rule, uint8_t flags) {
  QuantizeSettings s{};
  s.grid = rule.grid;
  s.swing = int16_t(rule.swing);
  s.strength = int16_t(rule.strength);
  s.flags = flags;
  s.triplets = rule.triplets ? kQuantizeRecognizeTriplets : 0;
  s.mode = kQuantizeToGrid;
  return s;
}

class Quantize : public TempoSong {
 protected:
  void SetUp() override {
    TempoSong::SetUp();
    // With the other numbers marked unused, a groove track number finds a track only if a test
    // maps it.
    for (int32_t n = 0; n <= kMaxTrackNumber; ++n) gTrackNumberMap[n] = kTrackNumberUnused;
    gTrackNumberMap[0] = 0;
  }
  void TearDown() override {
    // These are globals: the recorded-range test leaves rejecting filters installed and the wrap
    // test leaves its switch on, and either would change the tests that follow.
    gEventWalkFilter = AcceptAnyEvent;
    gEventWalkFilter2 = AcceptAnyEvent;
    gQuantizeWrapsToRangeStart = false;
    TempoSong::TearDown();
  }
  // A failed ASSERT_TRUE marks the test failed but returns only from this helper, so the test body
  // runs on.
  static void GiveNotes(Track* track, const std::vector<Note>& notes) {
    ASSERT_TRUE(quantize_notes::GiveNotes(track, notes));
  }
};

TEST_F(Quantize, TimesGoToTheNearestGridTripletOrBarLineByTheStrength) {
  const Rule rules[] = {
      {96, 50, false, 100}, {96, 66, false, 100}, {96, 50, true, 100}, {96, 66, true, 100},
      {96, 50, false, 50},  {96, 58, true, 50},   {96, 50, false, 0},  {192, 75, false, 150},
      {128, 50, true, 100},
  };
  // Chosen around the boundaries: 48 and 49 lie on either side of the half step of grid 96, and
  // 1536 and 1537 are the last tick of bar 1 and the first of bar 2.
  const int32_t ticks[] = {1, 2, 48, 49, 50, 60, 61, 97, 100, 145, 200, 1500, 1536, 1537, 1600, 3072, 3100};
  for (const Rule& rule : rules) {
    const QuantizeSettings s = Settings(rule, kQuantizeAttacks);
    for (int32_t tick : ticks) {
      EXPECT_EQ(QuantizeTime(s, tick, SwingOffsetOf(s)), Expected(rule, tick))
          << "grid " << rule.grid << " swing " << rule.swing << " triplets " << rule.triplets << " strength "
          << rule.strength << " tick " << tick;
    }
  }
}

TEST_F(Quantize, TheEdgeCasesThatNameTheRule) {
  const QuantizeSettings straight = Settings({96, 50, false, 100}, kQuantizeAttacks);
  EXPECT_EQ(QuantizeTime(straight, 1 + 48, 0), 1 + 96);  // a half rounds away from zero
  EXPECT_EQ(QuantizeTime(straight, 1 + 47, 0), 1);
  EXPECT_EQ(QuantizeTime(straight, kBar - 10, 0), kBar + 1);  // onto the next bar's first tick
  const QuantizeSettings swung = Settings({96, 66, false, 100}, kQuantizeAttacks);
  // 96 * 2 * 66 / 100 is 126.72, rounded to 127, which is 31 past the straight line at 96.
  EXPECT_EQ(SwingOffsetOf(swung), 31);
  EXPECT_EQ(QuantizeTime(swung, 1 + 100, SwingOffsetOf(swung)), 1 + 96 + 31);
  const QuantizeSettings triplets = Settings({96, 66, true, 100}, kQuantizeAttacks);
  // 4 from the triplet line at 64, 36 from 96: the triplet stays unswung.
  EXPECT_EQ(QuantizeTime(triplets, 1 + 60, SwingOffsetOf(triplets)), 1 + 64);
}

TEST_F(Quantize, BarsAreCountedFromTheMeterInForce) {
  // 3/4 from bar 3 (tick 3073): a 1152-clock bar, whose next bar line is a
  // candidate of its own.
  gConductorState.beatsPerBar = 3;
  // The new meter is put in the conductor state first, and then entered at bar 3 by the call
  // below.
  gConductorState.clocksPerBeat = 384;
  gConductorState.clocksPerBar = 1152;
  ASSERT_EQ(SetTimeSignatureAt(2 * kBar + 1), noErr);
  // Grid 256 goes 4.5 times into 1152, so the 3/4 bar line is off the grid and can win only as its
  // own candidate.
  const QuantizeSettings s = Settings({256, 50, false, 100}, kQuantizeAttacks);
  for (int32_t tick : {100, 1500, 3000, 3073, 3200, 4000, 4200, 4300, 5000, 6000}) {
    // Bars are counted from the start of the meter the tick lies in, so ticks from 3073 on use
    // 1152-clock bars.
    const int32_t meterStart = tick < 2 * kBar + 1 ? 1 : 2 * kBar + 1;
    const int32_t barLength = tick < 2 * kBar + 1 ? kBar : 1152;
    const int32_t barStart = meterStart + (tick - meterStart) / barLength * barLength;
    const int32_t r = tick - barStart;
    int64_t position = RoundHalfAway(double(r) / 256) * 256;
    // Tick 4200 is 1127 into its bar: 103 from the grid line at 1024 but 25 from the bar line at
    // 1152, so it goes to 4225.
    if (std::llabs(r - barLength) <= std::llabs(r - position)) position = barLength;
    EXPECT_EQ(QuantizeTime(s, tick, 0), barStart + position) << tick;
  }
}

TEST_F(Quantize, AttacksAndReleasesOfTheRangeMoveOnTheTrack) {
  // The notes at 10 and 3300 start outside the range and must stay. The others include very short
  // notes and one with the longest duration.
  const std::vector<Note> given = {{10, 100, 90}, {150, 30, 90}, {400, 5, 90}, {700, 2, 90}, {1530, 80, 90},
                                   {1600, 65535, 90}, {3300, 50, 90}};
  struct Case {
    Rule rule;
    uint8_t flags;
  };
  const Case cases[] = {
      {{96, 50, false, 100}, kQuantizeAttacks},
      {{96, 50, false, 100}, kQuantizeReleases},
      {{96, 66, true, 50}, kQuantizeAttacks | kQuantizeReleases},
      {{192, 60, false, 150}, kQuantizeAttacks | kQuantizeReleases},
      {{96, 50, true, 0}, kQuantizeAttacks | kQuantizeReleases},
  };
  const int32_t rangeStart = 100;
  const int32_t rangeEnd = 3200;
  for (const Case& c : cases) {
    GiveNotes(gCurrentTrack, given);
    SetRangeTicks(rangeStart, rangeEnd);
    std::vector<Note> expected;
    for (Note n : given) {
      // The start alone decides whether a note belongs to the range; its release may lie beyond
      // the end.
      if (n.time >= rangeStart && n.time < rangeEnd) {
        if (c.flags & kQuantizeAttacks) n.time = Expected(c.rule, n.time);
        if (c.flags & kQuantizeReleases) {
          // The release is taken from the start as already moved plus the old duration, so the
          // attack has to be done first. With releases alone on grid 96, the note at 150 lasting
          // 30 ends at 180, which goes to 193, and the duration becomes 43.
          const int64_t d = int64_t(Expected(c.rule, n.time + n.duration)) - n.time;
          // A release can land before its start: 700 + 2 goes to 673, a duration of -27, which is
          // kept at 1. The upper limit is the largest 16-bit duration.
          n.duration = int32_t(std::min<int64_t>(std::max<int64_t>(d, 1), 65535));
        }
      }
      expected.push_back(n);
    }
    // Moved notes may pass others, so the list is put back in time order; notes with equal starts
    // keep their given order.
    std::stable_sort(expected.begin(), expected.end(), [](const Note& a, const Note& b) { return a.time < b.time; });
    QuantizeSettings s = Settings(c.rule, c.flags);
    ASSERT_TRUE(QuantizeTrack(&s));
    EXPECT_EQ(Notes(), expected) << "grid " << c.rule.grid << " flags " << int(c.flags);
    // The next case builds its own list from the given notes, so this one is released first.
    DisposeHandleAndClear(&gCurrentTrack->eventList);
  }
}

TEST_F(Quantize, AStartAtTheRangeEndWrapsToTheRangeStartWhenAsked) {
  // 1530 goes to the bar line at 1537, which is the range end and so just outside the range; with
  // the switch on it lands on 1 instead.
  GiveNotes(gCurrentTrack, {{1530, 10, 80}});
  SetRangeTicks(1, kBar + 1);
  gQuantizeWrapsToRangeStart = true;
  QuantizeSettings s = Settings({96, 50, false, 100}, kQuantizeAttacks);
  ASSERT_TRUE(QuantizeTrack(&s));
  EXPECT_EQ(Notes(), (std::vector<Note>{{1, 10, 80}}));
}

// A recording pass's range quantized with the recording's settings: its
// notes move, notes outside it stay, and
// the edit range and the walk filters the front window installed come back.
TEST_F(Quantize, ARecordedRangeMovesItsNotesByTheRecordingsSettings) {
  const Rule rule{96, 50, false, 100};
  const std::vector<Note> given = {{10, 20, 80}, {150, 30, 80}, {700, 40, 80}, {1000, 10, 80}, {1530, 10, 80}};
  GiveNotes(gCurrentTrack, given);
  const QuantizeSettings kept = gInputQuantizeSettings;
  gInputQuantizeSettings = Settings(rule, kQuantizeAttacks);
  // A grid of 384 would send the note at 150 to 1, while the recording's 96 sends it to 193, so
  // using the wrong record shows.
  gEditQuantizeSettings.grid = 384;  // the Options menu's record is not the one
  // This range and the rejecting filters would let no note move if the command worked with them;
  // the checks at the end expect them back unchanged.
  SetRangeTicks(1, 2);
  gEventWalkFilter = RejectAllEvents;
  gEventWalkFilter2 = RejectAllEvents;
  // The end is exclusive: the note at exactly 1000 must stay.
  constexpr int32_t kStart = 100, kEnd = 1000;
  QuantizeRecordedRange(kStart, kEnd);
  std::vector<Note> expected;
  for (Note n : given) {
    if (n.time >= kStart && n.time < kEnd) n.time = Expected(rule, n.time);
    expected.push_back(n);
  }
  std::stable_sort(expected.begin(), expected.end(), [](const Note& a, const Note& b) { return a.time < b.time; });
  EXPECT_EQ(Notes(), expected);
  EXPECT_EQ(gSelectionStartTick, 1);
  EXPECT_EQ(gSelectionEndTick, 2);
  EXPECT_EQ(gEventWalkFilter, RejectAllEvents);
  EXPECT_EQ(gEventWalkFilter2, RejectAllEvents);
  gEditQuantizeSettings.grid = 96;
  gInputQuantizeSettings = kept;
}

TEST_F(Quantize, AChordMovesAsOneByItsAverageStart) {
  // 190, 200 and 230 average 206 (within the 48-tick window of 190); 206
  // goes to 193 (1 + 2 x 96), so all three move by -13; 400 is a group alone.
  GiveNotes(gCurrentTrack, {{190, 20, 80}, {200, 20, 80}, {230, 20, 80}, {400, 20, 80}});
  SetRangeTicks(1, kBar + 1);
  // Releases are asked for as well, yet the durations are expected to stay 20.
  QuantizeSettings s = Settings({96, 50, false, 100}, kQuantizeAttacks | kQuantizeChords | kQuantizeReleases);
  ASSERT_TRUE(QuantizeTrack(&s));
  const int32_t shift = Expected({96, 50, false, 100}, (190 + 200 + 230) / 3) - (190 + 200 + 230) / 3;
  EXPECT_EQ(Notes(), (std::vector<Note>{{190 + shift, 20, 80},
                                        {200 + shift, 20, 80},
                                        {230 + shift, 20, 80},
                                        {Expected({96, 50, false, 100}, 400), 20, 80}}));
}

TEST_F(Quantize, ANoteTypeMustBeChosenAndAGrooveMustHoldNotes) {
  GiveNotes(gCurrentTrack, {{150, 10, 80}});
  SetRangeTicks(1, kBar + 1);
  // With neither attacks nor releases chosen, the command reports this and leaves the note where
  // it is.
  QuantizeSettings none = Settings({96, 50, false, 100}, 0);
  QuantizeSelectedTracks(&none);
  EXPECT_EQ(LastKeptReport().status, kMsgNoQuantizeNoteTypes);
  QuantizeSettings groove = Settings({96, 50, false, 100}, kQuantizeAttacks);
  groove.mode = kQuantizeToTrackGroove;
  groove.grooveTrack = 7;  // no such track
  EXPECT_FALSE(QuantizeTrack(&groove));
  EXPECT_EQ(LastKeptReport().status, kMsgNothingToQuantizeTo);
  EXPECT_EQ(Notes(), (std::vector<Note>{{150, 10, 80}}));
  // The kept reports are cleared so that they do not reach the next test.
  ClearKeptFeedback();
}

// A groove on a second track (looping over its 2-beat length) pulls the
// notes to its nearest note, ties going to the later one, and moves
// velocities and durations toward the groove note's.
class GrooveQuantizing : public Quantize {
 protected:
  void SetUp() override {
    Quantize::SetUp();
    // A second track record, number 1, holds the groove.
    const Handle section = gCurrentSectionHandle;
    // The section grows to hold two track records. A resize may move its memory, so it is made
    // current again afterwards and the pointer to the new record is taken only then.
    TbHandleUnlock(section);
    TbHandleResize(section, kSectionHeaderSize + 2 * kTrackRecordSize);
    ASSERT_EQ(TbMemoryLastError(), noErr);
    TbHandleLock(section);
    SetCurrentSection(section);
    section_ = section;
    gCurrentSection->trackCount = 2;
    Track* groove = NextTrackRecord(SectionFirstTrack(gCurrentSection));
    std::memset(groove, 0, kTrackRecordSize);
    groove->recordSize = kTrackRecordSize;
    groove->number = 1;
    gTrackNumberMap[1] = 1;
    SetCurrentTrackIndex(0);
  }
  void TearDown() override {
    Track* groove = NextTrackRecord(SectionFirstTrack(gCurrentSection));
    // The second track's list is released while its record can still be reached through the
    // current section.
    DisposeHandleAndClear(&groove->eventList);
    Quantize::TearDown();
  }
};

TEST_F(GrooveQuantizing, NotesGoToTheNearestGrooveNoteWithItsVelocityAndDuration) {
  Track* groove = NextTrackRecord(SectionFirstTrack(gCurrentSection));
  const std::vector<Note> grooveNotes = {{1, 40, 120}, {300, 100, 40}, {500, 60, 80}};
  GiveNotes(groove, grooveNotes);
  groove->playFlags |= kTrackLoops;
  const int32_t length = 2 * 384 + 1;
  groove->endTick = length;
  // Ticks count from 1, so an end tick of 769 means a lap of 768 clocks.
  const int32_t period = length - 1;
  GiveNotes(gCurrentTrack, {{10, 20, 100}, {150, 20, 100}, {420, 90, 20}, {700, 30, 100}, {800, 10, 100}});
  SetRangeTicks(1, kBar + 1);
  QuantizeSettings s = Settings({96, 50, false, 100}, kQuantizeAttacks);
  s.mode = kQuantizeToTrackGroove;
  s.grooveTrack = 1;
  s.velocityAmount = 50;
  s.durationAmount = 100;
  ASSERT_TRUE(QuantizeTrack(&s));
  // The groove's notes laid over the range, lap after lap.
  std::vector<Note> laid;
  // The third lap begins at 1537, the range end, so the laps cover the whole range.
  for (int32_t lap = 0; lap < 3; ++lap) {
    for (const Note& g : grooveNotes) laid.push_back({g.time + lap * period, g.duration, g.velocity});
  }
  std::vector<Note> expected;
  for (Note n : std::vector<Note>{{10, 20, 100}, {150, 20, 100}, {420, 90, 20}, {700, 30, 100}, {800, 10, 100}}) {
    const Note* best = nullptr;
    for (const Note& g : laid) {
      // ties go to the later groove note
      if (best == nullptr || std::abs(g.time - n.time) <= std::abs(best->time - n.time)) best = &g;
    }
    n.time = best->time;
    n.duration = best->duration;  // 100 %: all the way
    // Half of the difference is applied: velocity 100 against 120 becomes 110, and 20 against 80
    // becomes 50.
    n.velocity = n.velocity - int32_t(RoundHalfAway((n.velocity - best->velocity) * 0.5));
    expected.push_back(n);
  }
  std::stable_sort(expected.begin(), expected.end(), [](const Note& a, const Note& b) { return a.time < b.time; });
  EXPECT_EQ(Notes(), expected);
}

TEST_F(GrooveQuantizing, AGrooveWithoutNotesGivesNothingToQuantizeTo) {
  Track* groove = NextTrackRecord(SectionFirstTrack(gCurrentSection));
  // The groove track exists and has a length but no notes, unlike the unmapped track number tried
  // earlier; quantizing must still return false and leave the note alone.
  GiveNotes(groove, {});
  groove->endTick = kBar + 1;
  GiveNotes(gCurrentTrack, {{150, 10, 80}});
  SetRangeTicks(1, kBar + 1);
  QuantizeSettings s = Settings({96, 50, false, 100}, kQuantizeAttacks);
  s.mode = kQuantizeToTrackGroove;
  s.grooveTrack = 1;
  EXPECT_FALSE(QuantizeTrack(&s));
  EXPECT_EQ(Notes(), (std::vector<Note>{{150, 10, 80}}));
  ClearKeptFeedback();
}

}  // namespace

namespace {

// A library groove made at another resolution: times scaled from tick 1 and
// durations truncated (a duration kept within 1..65535), the end tick
// rounded, at a ratio that leaves remainders both ways.
TEST(LibraryGrooveScaling, TimesAndDurationsAreTruncatedAndTheEndRounded) {
  struct Case {
    int32_t from, to;
  };
  for (const Case c : {Case{120, 384}, Case{480, 384}, Case{96, 480}}) {
    SCOPED_TRACE(c.from);
    LibraryGroove groove;
    groove.clocksPerQuarter = c.from;
    // The 8 extra clocks make the scaled end fractional: from 120 to 384, 247 * 3.2 = 790.4 rounds
    // down, and from 480 to 384, 967 * 0.8 = 773.6 rounds up.
    groove.length = 2 * c.from + 8;
    // The durations reach both limits: 1 scaled by 0.8 truncates to 0 and is kept at 1, and 30000
    // scaled by 3.2 is 96000 and is kept at 65535.
    const std::vector<GrooveNote> given = {{1, 64, 1}, {38, 90, 3}, {100, 70, 30000}, {241, 10, 1}};
    groove.notes = given;
    RescaleGrooveSection(&groove, c.to);
    ASSERT_EQ(groove.notes.size(), given.size());
    for (size_t i = 0; i < given.size(); ++i) {
      // The offset from tick 1 is what scales: from 480 to 384, time 38 gives 37 * 0.8 = 29.6,
      // truncated to 29, so 30.
      const int64_t time = 1 + (int64_t(given[i].time) - 1) * c.to / c.from;
      const int64_t duration = std::clamp<int64_t>(int64_t(given[i].duration) * c.to / c.from, 1, 65535);
      EXPECT_EQ(groove.notes[i].time, time) << i;
      EXPECT_EQ(groove.notes[i].duration, duration) << i;
      EXPECT_EQ(groove.notes[i].velocity, given[i].velocity) << i;
    }
    EXPECT_EQ(groove.length, RoundHalfAway(double(2 * c.from + 7) * c.to / c.from) + 1);
    EXPECT_EQ(groove.clocksPerQuarter, c.to);
  }
}

}  // namespace
