// The notes of a drum track's polyrhythm rows, computed here from the rows'
// settings: a row of triplet eighths with accents every 4 pulses, the
// accent offsets, the shift, Lead In and Crescendo, exclusion groups and a
// locked row; on a track, the generating rows' notes of the edit range
// replaced by the generated ones in one undo step.
#include "commands/drum_polyrhythms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "model/drum_sets.h"
#include "model/resolution.h"
#include "model/selection_range.h"
#include "model/undo_exchange.h"
#include "platform/memory.h"
#include "tests/commands/command_song_fixture.h"

namespace {

constexpr int32_t kClocksPerWhole = 4 * 384;
constexpr int32_t kEighthIndex = 10;  // 1-based: whole, dotted half, ..., the eighth is code 9
constexpr uint8_t kAccent = 120, kPlain = 60, kAlternate = 20;

// A row striking `pitch` every triplet eighth (an eighth x 2 / 3).
void TripletRow(DrumSet* set, uint8_t pitch, uint8_t accentEvery) {
  ASSERT_TRUE(AddPitchToDrumSet(set, pitch));
  // pitchToRow counts rows from 1, with 0 for a pitch that has none, so the record index is one
  // less.
  uint8_t* r = set->rowRecords[set->pitchToRow[pitch] - 1];
  r[kPolyTupletNumerator] = 2;
  r[kPolyTupletDenominator] = 3;
  r[kPolyPulseLength] = kEighthIndex;
  r[kPolyAccentVelocity] = kAccent;
  r[kPolyPlainVelocity] = kPlain;
  r[kPolyAlternateVelocity] = kAlternate;
  r[kPolyFirstAccentEvery] = accentEvery;
}

class PolyrhythmRows : public ::testing::Test {
 protected:
  // Pulse() reads the note length table, so it has to be filled for 1536 clocks per whole note
  // first: an eighth is then 192 clocks and the pulse 192 * 2 / 3 = 128.
  void SetUp() override { FillNoteLengths(kClocksPerWhole); }
  static int32_t Pulse() { return gNoteLengths[kEighthIndex - 1] * 2 / 3; }
};

TEST_F(PolyrhythmRows, TripletEighthsWithAccentsEveryFour) {
  DrumSet set{};
  TripletRow(&set, 42, 4);
  ASSERT_EQ(Pulse(), kClocksPerWhole / 12);
  // The end is exclusive: the pulses run 1, 129 up to 1409, and one at 1537 would belong to the
  // next bar.
  const int32_t from = 1, to = 1 + kClocksPerWhole;  // one 4/4 bar: 12 pulses
  const std::vector<PolyrhythmNote> notes = PolyrhythmNotes(set, from, to);
  ASSERT_EQ(notes.size(), 12u);
  for (size_t k = 0; k < notes.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(notes[k].time, from + int32_t(k) * kClocksPerWhole / 12);
    EXPECT_EQ(notes[k].pitch, 42);
    EXPECT_EQ(notes[k].velocity, k % 4 == 0 ? kAccent : kPlain);
    EXPECT_EQ(notes[k].length, Pulse());
  }
}

TEST_F(PolyrhythmRows, OffsetsShiftsLeadInAndCrescendo) {
  struct Case {
    const char* name;
    uint8_t offsets;  // 1st level in the low nibble
    int16_t shift;
    uint8_t plain;
    std::vector<int> velocities;  // of pulses 0.. in the first bar, 0 silent
  } const cases[] = {
      {"offset 1", 0x01, 0, kPlain, {kPlain, kAccent, kPlain, kPlain, kPlain, kAccent}},
      {"shift of one pulse", 0x00, int16_t(kClocksPerWhole / 12), kPlain, {kAccent, kPlain, kPlain, kPlain, kAccent}},
      {"lead in", 0x00, 0, kPolyLeadIn, {kAccent, 0, 0, kAlternate, kAccent}},
      {"crescendo", 0x00, 0, kPolyLeadIn + 1,
       {kAccent, kAlternate + (kAccent - kAlternate) * 1 / 4, kAlternate + (kAccent - kAlternate) * 2 / 4,
        kAlternate + (kAccent - kAlternate) * 3 / 4, kAccent}},
  };
  // Accents every 4 fall on pulses 0 and 4. Offset 1 moves them to 1 and 5; the lead in keeps only
  // pulse 3, the last before the accent; the crescendo climbs 45, 70, 95 towards 120.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrumSet set{};
    TripletRow(&set, 38, 4);
    uint8_t* r = set.rowRecords[0];
    r[kPolyFirstOffsets] = c.offsets;
    // The shift is a signed 16 bit number split over two bytes; the 128 clocks of one pulse are
    // 0x80 in the low byte and 0 in the high one.
    r[kDrumRowDurationLow] = uint8_t(uint16_t(c.shift) & 0xFF);
    r[kDrumRowDurationHigh] = uint8_t(uint16_t(c.shift) >> 8);
    // This byte holds either a velocity or one of the codes kPolyLeadIn and kPolyLeadIn + 1, which
    // choose how the pulses between accents sound.
    r[kPolyPlainVelocity] = c.plain;
    const int32_t from = 1;
    const std::vector<PolyrhythmNote> notes = PolyrhythmNotes(set, from, from + kClocksPerWhole);
    std::vector<int> velocities;
    for (size_t k = 0; k < c.velocities.size(); ++k) {
      // The shift is added here, so pulse 0 is the row's first shifted strike and the expected
      // list starts on its accent in the shifted case too.
      const int32_t t = from + c.shift + int32_t(k) * Pulse();
      const auto at = std::find_if(notes.begin(), notes.end(), [t](const PolyrhythmNote& n) { return n.time == t; });
      velocities.push_back(at == notes.end() ? 0 : at->velocity);
    }
    EXPECT_EQ(velocities, c.velocities);
  }
}

TEST_F(PolyrhythmRows, ExclusionGroupsAndLockedRows) {
  struct Case {
    const char* name;
    uint8_t upperGroup, lowerGroup;
    bool lowerLocked;
    size_t lowerNotes;
  } const cases[] = {
      {"no groups", 0, 0, false, 12},
      {"one group", 3, 3, false, 0},
      {"other groups", 3, 4, false, 12},
      {"all groups", kPolyAllGroups, 4, false, 0},
      {"locked", 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrumSet set{};
    TripletRow(&set, 42, 4);
    // Both rows strike at the same times, so a group that excludes the lower row takes away all of
    // its 12 notes.
    TripletRow(&set, 46, 4);
    set.rowRecords[0][kPolyExclusionGroup] = c.upperGroup;
    set.rowRecords[1][kPolyExclusionGroup] = c.lowerGroup;
    // The lock is a bit in the byte of the alternate velocity, so it is added with OR to leave the
    // velocity as it is.
    if (c.lowerLocked) set.rowRecords[1][kPolyAlternateVelocity] |= kPolyLockedRow;
    const std::vector<PolyrhythmNote> notes = PolyrhythmNotes(set, 1, 1 + kClocksPerWhole);
    EXPECT_EQ(std::count_if(notes.begin(), notes.end(), [](const PolyrhythmNote& n) { return n.pitch == 42; }), 12);
    EXPECT_EQ(size_t(std::count_if(notes.begin(), notes.end(), [](const PolyrhythmNote& n) { return n.pitch == 46; })),
              c.lowerNotes);
  }
}

class PolyrhythmTrack : public CommandSong {
 protected:
  void SetUp() override {
    MakeCommandSong(1);
    FillNoteLengths(kClocksPerWhole);
    Give(0, song_);
    SelectTrackNumber(0);
    DrumSet set{};
    TripletRow(&set, 42, 4);
    ASSERT_TRUE(AddPitchToDrumSet(&set, 36));  // no pulse: it keeps its notes
    Handle h = 0;
    ASSERT_EQ(TbHandleFromBytes(&set, &h, int32_t(sizeof set)), noErr);
    TrackAt(0)->drumSet = h;
  }
  void TearDown() override {
    TbHandleDispose(TrackAt(0)->drumSet);
    TrackAt(0)->drumSet = 0;
    CommandSong::TearDown();
  }
  // The notes of 42 at 5 and 400 lie in the half bar that is generated, the one at 1700 after it,
  // and the note of 36 belongs to a row without a pulse.
  const std::vector<Ev> song_ = {NoteEv(5, 42, 90, 10), NoteEv(50, 36, 100, 20), NoteEv(400, 42, 70, 10),
                                 NoteEv(1700, 42, 80, 10)};
};

TEST_F(PolyrhythmTrack, TheRowsNotesInTheRangeAreReplacedAsOneUndoStep) {
  const int32_t from = 1, to = 1 + kClocksPerWhole / 2;  // half a bar: 6 pulses
  SetRangeTicks(from, to);
  const auto before = ListBytes(0);
  ASSERT_EQ(GenerateDrumPolyrhythms(), noErr);
  std::vector<Ev> want = {NoteEv(50, 36, 100, 20), NoteEv(1700, 42, 80, 10)};
  const int32_t pulse = gNoteLengths[kEighthIndex - 1] * 2 / 3;
  // The pulses fall at 1, 129, 257, 385, 513 and 641, with accents on the first and fifth; 769 is
  // the end and stays out.
  for (int32_t k = 0; from + k * pulse < to; ++k)
    want.push_back(NoteEv(from + k * pulse, 42, k % 4 == 0 ? kAccent : kPlain, pulse));
  std::vector<Ev> got = Read(0);
  // Sorted by time and then pitch, the lists compare without regard to the order in which notes of
  // equal time are stored.
  const auto order = [](const Ev& a, const Ev& b) { return std::tie(a.time, a.data1) < std::tie(b.time, b.data1); };
  std::sort(want.begin(), want.end(), order);
  std::sort(got.begin(), got.end(), order);
  EXPECT_EQ(got, want);
  UndoLastStep();
  EXPECT_EQ(ListBytes(0), before);
}

TEST_F(PolyrhythmTrack, WithoutARangeNothingIsGenerated) {
  SetRangeTicks(100, 100);
  const auto before = ListBytes(0);
  EXPECT_EQ(GenerateDrumPolyrhythms(), kErrParam);
  EXPECT_EQ(ListBytes(0), before);
}

}  // namespace
