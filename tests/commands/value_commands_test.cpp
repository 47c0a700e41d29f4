// Limit, Velocity, Thin Data and Channel on a two-track song: the events of
// the edit range change as each rule, written out here, computes them; the
// events outside it and the tracks not selected stay; each command is one
// undo step that gives back every list byte for byte.
#include "commands/value_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/commands/command_song_fixture.h"

namespace {

// The range is half open: its last tick is kStart + 100 = 1101, and kEnd = 1102 already lies
// outside.
constexpr int32_t kStart = 1001;
constexpr int32_t kLength = 101;  // the range's ticks
constexpr int32_t kEnd = kStart + kLength;

class ValueCommands : public CommandSong {
 protected:
  void SetUp() override {
    MakeCommandSong(3);
    // A fatal assertion in a helper returns only from that helper, so SetUp has to stop here by
    // itself before it selects tracks in a song that was not built.
    if (HasFatalFailure()) return;
    // Track 0 and 1 selected, track 2 not.
    SelectTrackRange(0, 1);
    SelectRange(kStart, kEnd);
    // These settings are globals and outlive a test, so each test starts from the defaults and not
    // from what the one before left behind.
    gLimitSettings = LimitSettings{};
    gVelocitySettings = VelocitySettings{};
    gThinSettings = ThinSettings{};
    gDataFilterFlags = 0;
  }
  // Notes every 10 ticks across the range and one on each side, with
  // velocities 0..127 and one carrying the random mark; controllers and
  // pressure between.
  static std::vector<Ev> Song() {
    std::vector<Ev> song = {NoteEv(500, 60, 100, 50)};
    // The seventh value is 90 with the top bit as the random mark, so the whole byte reads 218.
    // Rules that work on seven bits see 90, rules that work on the byte see 218.
    const uint8_t velocities[] = {0, 5, 20, 64, 100, 127, 0x80 | 90, 1, 126, 50, 99};
    for (int32_t k = 0; k <= 10; ++k) {
      song.push_back(NoteEv(kStart + 10 * k, uint8_t(60 + k), velocities[k], 30));
      song.back().release = uint8_t(10 * k);
      // For k = 10 this controller falls on tick 1103 and the pressure below on 1104, both past
      // kEnd, so that last pair must stay while the note at 1101 is edited.
      song.push_back(ShortEv(kStart + 10 * k + 2, 0xB1, 7, uint8_t(12 * k)));
      song.push_back(ShortEv(kStart + 10 * k + 3, 0xD1, uint8_t(127 - 12 * k), 0));
    }
    // This note starts exactly on the exclusive end, so a command that took the range as closed
    // would change it and fail the comparison.
    song.push_back(NoteEv(kEnd, 72, 127, 10));
    return song;
  }
  void GiveSong() {
    for (int32_t i = 0; i < 3; ++i) Give(i, Song());
  }
  // Runs the command, checks that only the selected tracks' range changed
  // as `expected` says, then that one undo gives the lists back.
  template <class Change>
  void Check(void (*command)(), Change expected) {
    // The lists are given afresh on each call, so a test can run Check many times without one case
    // building on the result of another.
    GiveSong();
    std::vector<std::vector<uint8_t>> before;
    for (int32_t i = 0; i < 3; ++i) before.push_back(ListBytes(i));
    command();
    std::vector<Ev> want;
    for (Ev e : Song()) {
      const bool inRange = e.time >= kStart && e.time < kEnd;
      // `expected` edits its copy of the event in place and returns whether the event survives.
      // The short circuit keeps it from being called for events outside the range, which go into
      // `want` as they are.
      if (!inRange || expected(e)) want.push_back(e);
    }
    EXPECT_EQ(Read(0), want);
    EXPECT_EQ(Read(1), want);
    EXPECT_EQ(Read(2), Song()) << "an unselected track stays";
    UndoLastStep();
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(ListBytes(i), before[size_t(i)]) << "track " << i;
  }
};

int32_t Clamp7(int32_t v) { return v < 0 ? 0 : v > 127 ? 127 : v; }
// Halves go away from zero on both sides: 2.5 gives floor(3.0) = 3 and -2.5 gives ceil(-3.0) = -3.
int32_t RoundHalfAway(double v) { return int32_t(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

TEST_F(ValueCommands, VelocityRewritesNotesByEachRule) {
  struct Case {
    std::string name;
    VelocitySettings settings;
    // Gets the velocity without its top bit and the event's time, and may return a value outside
    // 0..127; the caller clamps it.
    int32_t (*rule)(int32_t v, int32_t t, const VelocitySettings& s);
  };
  const Case cases[] = {
      {"set", {kVelocitySet, 77}, [](int32_t, int32_t, const VelocitySettings& s) { return s.setValue; }},
      {"add", {kVelocityAdd, 0, 30}, [](int32_t v, int32_t, const VelocitySettings& s) { return v + s.addValue; }},
      {"subtract", {kVelocityAdd, 0, -30}, [](int32_t v, int32_t, const VelocitySettings& s) { return v + s.addValue; }},
      {"scale 150", {kVelocityScale, 0, 0, 150.0f},
       [](int32_t v, int32_t, const VelocitySettings& s) { return int32_t(v * double(s.scalePercent) / 100.0 + 0.5); }},
      {"scale 33.3", {kVelocityScale, 0, 0, 33.3f},
       [](int32_t v, int32_t, const VelocitySettings& s) {
         // The product is formed in float and only then widened, unlike in the rule above; the
         // order matters where float rounding moves a product across a half. For 100 it is 3330 *
         // 0.01 + 0.5 = 33.8, cut to 33.
         return int32_t(double(float(v) * s.scalePercent) * 0.01 + 0.5);
       }},
      // From 10 at the range start to 110 at its last tick (start + 100).
      {"gradual values", {kVelocityGradualValues, 0, 0, 100.0f, 10, 110},
       [](int32_t, int32_t t, const VelocitySettings& s) {
         // Dividing by kLength - 1 = 100 makes the last tick reach the end value: tick 1011 gives
         // 10 + 10 = 20 and tick 1101 gives 110.
         return s.gradualFrom + RoundHalfAway(double(t - kStart) * (s.gradualTo - s.gradualFrom) / (kLength - 1));
       }},
      {"gradual percent", {kVelocityGradualPercent, 0, 0, 100.0f, 0, 0, 50, 150},
       [](int32_t v, int32_t t, const VelocitySettings& s) {
         // This ramp divides by the full length of 101, so the last tick stops at 50 + 99 = 149
         // percent, short of 150. At tick 1031 it is 50 + 30 = 80 percent, which turns velocity 64
         // into 51.
         const int32_t p =
             s.percentFrom + RoundHalfAway(double(t - kStart) * (s.percentTo - s.percentFrom) / kLength);
         return RoundHalfAway(p * v / 100.0);
       }},
  };
  for (const Case& c : cases) {
    for (const bool release : {false, true}) {
      SCOPED_TRACE(c.name + (release ? " release" : " attack"));
      gVelocitySettings = c.settings;
      if (release) gVelocitySettings.flags |= kVelocityRelease;
      Check(RunVelocity, [&](Ev& e) {
        if (!e.IsNote()) return true;
        uint8_t& byte = release ? e.release : e.data2;
        // The top bit is put back after clamping, so the random mark survives: adding 30 to the
        // marked 90 gives 120 with the mark still set.
        byte = uint8_t((byte & 0x80) | Clamp7(c.rule(byte & 0x7F, e.time, c.settings)));
        return true;
      });
    }
  }
}

TEST_F(ValueCommands, VelocityEdgesAndTheRandomMark) {
  // 150 % of 100 is 127 after clamping, of 0 still 0; gradual values reach
  // their end value at the range's last tick.
  gVelocitySettings = {kVelocityScale, 0, 0, 150.0f};
  GiveSong();
  RunVelocity();
  EXPECT_EQ(Read(0)[1].data2, 0);
  // Each step of the song adds three events after the leading note, so note k is at index 1 + 3 *
  // k; this is note 4 with velocity 100.
  EXPECT_EQ(Read(0)[1 + 3 * 4].data2, 127);
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "random mark on" : "random mark off");
    gVelocitySettings = {uint8_t(kVelocityAdd | kVelocitySetsRandomMark | (on ? kVelocityRandomMarkOn : 0)), 0, 1};
    Check(RunVelocity, [&](Ev& e) {
      // The old mark is masked off before the new one is set, so the marked note loses its mark in
      // the "off" pass and the others gain one in the "on" pass. 127 + 1 stays at 127.
      if (e.IsNote()) e.data2 = uint8_t((on ? 0x80 : 0) | Clamp7((e.data2 & 0x7F) + 1));
      return true;
    });
  }
}

TEST_F(ValueCommands, LimitClampsTheChosenBytes) {
  struct Case {
    const char* name;
    LimitSettings settings;
    bool onlyOne;
    // Returns the one byte of the event that the mode limits, or null for an event the mode leaves
    // alone.
    uint8_t* (*byte)(Ev& e, bool onlyOne, int32_t controller);
  };
  const Case cases[] = {
      {"note on velocities 20..100", {LimitMode::kNoteOnVelocity, 20, 100, 0}, false,
       [](Ev& e, bool, int32_t) { return e.IsNote() ? &e.data2 : nullptr; }},
      {"note off velocities 30..60", {LimitMode::kNoteOffVelocity, 30, 60, 0}, false,
       [](Ev& e, bool, int32_t) { return e.IsNote() ? &e.release : nullptr; }},
      {"aftertouch 40..80", {LimitMode::kAftertouch, 40, 80, 0}, false,
       [](Ev& e, bool, int32_t) { return (e.status & 0xF0) == 0xD0 ? &e.data1 : nullptr; }},
      {"all controllers 10..50", {LimitMode::kControllers, 10, 50, 0}, false,
       [](Ev& e, bool, int32_t) { return (e.status & 0xF0) == 0xB0 ? &e.data2 : nullptr; }},
      {"only controller 8 (none here)", {LimitMode::kControllers, 10, 50, 8}, true,
       [](Ev& e, bool, int32_t c) { return (e.status & 0xF0) == 0xB0 && e.data1 == c ? &e.data2 : nullptr; }},
      {"only controller 7", {LimitMode::kControllers, 10, 50, 7}, true,
       [](Ev& e, bool, int32_t c) { return (e.status & 0xF0) == 0xB0 && e.data1 == c ? &e.data2 : nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gLimitSettings = c.settings;
    gDataFilterFlags = c.onlyOne ? kDataFilterOnlyController : 0;
    // 99 is none of the controllers used in the cases, so a value left over from the command would
    // show in the check after the run.
    gLaneController = 99;
    Check(RunLimit, [&](Ev& e) {
      // The whole byte is compared, top bit included: with the limits 20..100 the marked velocity
      // 218 becomes 100 and carries no mark afterwards.
      if (uint8_t* b = c.byte(e, c.onlyOne, c.settings.controller)) {
        *b = uint8_t(std::min<int32_t>(std::max<int32_t>(*b, c.settings.low), c.settings.high));
      }
      return true;
    });
    EXPECT_EQ(gLaneController, 99) << "the lane's controller comes back";
  }
}

TEST_F(ValueCommands, ChannelMovesChannelMessagesOnly) {
  for (const int32_t channel : {0, 5, 15}) {
    SCOPED_TRACE(channel);
    gEditChannel = channel;
    Check(RunChannel, [&](Ev& e) {
      // Only the low four bits hold the channel, so the kind of message stays: 0xB1 moved to
      // channel 5 becomes 0xB5.
      e.status = uint8_t((e.status & 0xF0) | channel);
      return true;
    });
  }
}

// Thin Data: a history (last value, last time) per class; the rule as
// stated, with pitch bend weighed by its whole 14-bit value and the first
// event of a class always kept.
struct ThinCase {
  const char* name;
  ThinSettings settings;
  std::vector<Ev> song;
};
std::vector<Ev> ThinnedByRule(const std::vector<Ev>& song, const ThinSettings& s) {
  std::vector<Ev> out;
  // 131 histories: pitch bend, channel pressure and poly pressure take 0 to 2, and the 128
  // controllers follow from 3.
  int32_t lastValue[131];
  uint32_t lastTime[131];
  for (int32_t i = 0; i < 131; ++i) lastValue[i] = -1, lastTime[i] = 0;
  for (const Ev& e : song) {
    int32_t cls = -1, value = 0, scale = 1;
    const int kind = e.status & 0xF0;
    // The scale turns a distance given in steps of the high byte into 14-bit units, so a distance
    // of 2 means 256 here.
    if (kind == 0xE0 && (s.kinds & kThinPitchBend)) cls = 0, value = e.data1 + 128 * e.data2, scale = 128;
    if (kind == 0xD0 && (s.kinds & kThinAftertouch)) cls = 1, value = e.data1;
    if (kind == 0xA0 && (s.kinds & kThinPolyAftertouch)) cls = 2, value = e.data2;
    if (kind == 0xB0 && (s.kinds & kThinControllers)) cls = 3 + e.data1, value = e.data2;
    const bool inRange = e.time >= kStart && e.time < kEnd;
    bool keep = true;
    if (inRange && cls >= 0) {
      bool weigh = true;
      if (s.kinds & kThinByTime) {
        const uint32_t d = uint32_t(e.time) - lastTime[cls];
        // An event far enough in time is kept without being weighed by value, and the value
        // history is not updated. Since times start at 0, the first event of a class, at tick 1001
        // or later, always passes here.
        if (d >= 255 || d >= s.timeDistance) lastTime[cls] = uint32_t(e.time), weigh = false;
      }
      if (weigh) {
        if (s.kinds & kThinByValue) {
          // A dropped event leaves the history alone, so distances are measured from the last
          // value recorded here and slow changes still add up to a kept event.
          if (lastValue[cls] >= 0 && std::abs(value - lastValue[cls]) < s.valueDistance * scale) {
            keep = false;
          } else {
            lastValue[cls] = value;
          }
        } else {
          keep = !(s.kinds & kThinByTime);
        }
      }
    }
    if (keep) out.push_back(e);
  }
  return out;
}

TEST_F(ValueCommands, ThinDataRemovesEventsCloseToTheLastKeptOne) {
  std::vector<Ev> controllers, bends;
  for (int32_t k = 0; k < 20; ++k) {
    // Neighbours differ by 3 in value and 5 in time, but events of the same controller by 6 and
    // 10. A history shared between controllers would therefore drop events that the cases below
    // expect to stay.
    controllers.push_back(ShortEv(kStart + 5 * k, 0xB0, uint8_t(k % 2 ? 7 : 10), uint8_t(3 * k)));
    // A bend whose low byte is always 0: only its top byte moves.
    bends.push_back(ShortEv(kStart + 5 * k, 0xE0, 0, uint8_t(64 + k)));
  }
  const ThinCase cases[] = {
      {"values closer than 5, per controller", {uint8_t(kThinControllers | kThinByValue), 5, 0}, controllers},
      {"times closer than 10", {uint8_t(kThinControllers | kThinByTime), 0, 10}, controllers},
      {"times closer than 12 and values closer than 7", {uint8_t(kThinControllers | kThinByTime | kThinByValue), 7, 12},
       controllers},
      {"controllers not asked for stay", {uint8_t(kThinPitchBend | kThinByValue), 5, 0}, controllers},
      {"pitch bend by its whole value", {uint8_t(kThinPitchBend | kThinByValue), 2, 0}, bends},
  };
  for (const ThinCase& c : cases) {
    SCOPED_TRACE(c.name);
    gThinSettings = c.settings;
    Give(0, c.song);
    const std::vector<uint8_t> before = ListBytes(0);
    RunThinData();
    EXPECT_EQ(Read(0), ThinnedByRule(c.song, c.settings));
    UndoLastStep();
    EXPECT_EQ(ListBytes(0), before);
    // Frees the list and zeroes the track's handle, so the next case starts with no list on track
    // 0.
    DisposeHandleAndClear(&TrackAt(0)->eventList);
  }
}

TEST_F(ValueCommands, TimesCloserThanTenKeepEveryOtherEventFiveClocksApart) {
  std::vector<Ev> song;
  for (int32_t k = 0; k < 10; ++k) song.push_back(ShortEv(kStart + 5 * k, 0xB0, 1, uint8_t(k)));
  Give(0, song);
  gThinSettings = {uint8_t(kThinControllers | kThinByTime), 0, 10};
  RunThinData();
  std::vector<Ev> everyOther;
  // Tick 1006 is 5 after 1001 and goes; tick 1011 is 10 after 1001 and stays, because the removed
  // event did not move the last time.
  for (size_t k = 0; k < song.size(); k += 2) everyOther.push_back(song[k]);
  EXPECT_EQ(Read(0), everyOther);
}

TEST_F(ValueCommands, AnEmptyRangeChangesNothing) {
  GiveSong();
  SelectRange(kStart, kStart);
  gVelocitySettings = {kVelocitySet, 1};
  RunVelocity();
  EXPECT_EQ(Read(0), Song());
}

}  // namespace
