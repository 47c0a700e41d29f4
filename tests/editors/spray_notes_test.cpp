// The spray tool's notes from a seeded generator: the random length table
// by its percentages (a rest code making a rest), and each sprayed note
// exactly as the tool's steps give it, drawn again here in the same order:
// in the scale, within the ranges of time, length and velocity, and in a
// drum pane always on a row's pitch.
#include "editors/spray_notes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/arithmetic.h"
#include "core/note_names.h"
#include "core/random.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "model/resolution.h"
#include "tests/editors/major_scale_reference.h"

namespace {

// A whole note is 1536 clocks, so a quarter is 384 and an eighth 192, the values the expected
// times and lengths below are worked out from.
constexpr int32_t kClocksPerWhole = 4 * 384;
// One fixed seed, so a test can replay a run of draws by seeding again.
constexpr double kSeed = 1.3e17;
// Unlike the 384 and 192 of the quarter and eighth codes, so a note that took the editor's length
// can be told from one that took the table's.
constexpr int32_t kEditorLength = 100;
// The first three index gNoteLengths directly. The rest code is expected to give the quarter's
// length together with the rest flag.
constexpr uint8_t kQuarterCode = 6, kEighthCode = 9, kSixteenthCode = 12, kQuarterRestCode = 20;
const TransposeScale kMajor = {7, {0, 2, 4, 5, 7, 9, 11}};

class SprayNotes : public ::testing::Test {
 protected:
  // Both the length table and the generator are global state: every test starts from the same
  // seed, whatever the tests before it have drawn.
  void SetUp() override {
    FillNoteLengths(kClocksPerWhole);
    SeedRandomFromFileTime(kSeed);
  }
};

TEST_F(SprayNotes, TheLengthTableGoesByItsPercentagesAndTheEditorsLengthTakesTheRest) {
  struct Case {
    const char* name;
    // Pairs of a percentage and a length code; the percentages are used up in order against one
    // draw of 0 to 99.
    SprayLength table[kSprayLengthEntries];
  };
  const Case cases[] = {
      {"summing to 100", {{50, kQuarterCode}, {30, kEighthCode}, {20, kSixteenthCode}, {0, 0}}},
      {"summing to 60", {{30, kQuarterCode}, {30, kEighthCode}, {0, 0}, {0, 0}}},
      {"a quarter rest", {{100, kQuarterRestCode}, {0, 0}, {0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpraySettings settings;
    std::copy(std::begin(c.table), std::end(c.table), settings.lengths);
    // The same draws again, for the expected lengths.
    std::vector<int32_t> draws;
    SeedRandomFromFileTime(kSeed);
    // The draws are collected first and the generator seeded again, because RandomNoteLength takes
    // its own draw from the same stream. The two stay in step only if each call uses exactly one
    // draw.
    for (int i = 0; i < 200; ++i) draws.push_back(RandomBelow(100));
    SeedRandomFromFileTime(kSeed);
    for (const int32_t draw : draws) {
      // The editor's length stands unless an entry claims the draw. With 30 and 30 in the table, a
      // draw of 75 leaves 45, then 15, and no entry is left to take it.
      int32_t left = draw, want = kEditorLength;
      bool wantRest = false;
      for (const SprayLength& e : c.table) {
        // With 50, 30 and 20, a draw of 65 passes the first entry, leaves 15 and falls in the
        // second, an eighth. An entry of 0 percent can never match, since what is left is never
        // below 0.
        if (left < e.percent) {
          wantRest = e.code == kQuarterRestCode;
          // A rest is as long as the note it stands for, so the quarter rest is looked up under
          // the quarter's code.
          want = gNoteLengths[wantRest ? kQuarterCode : e.code];
          break;
        }
        left -= e.percent;
      }
      bool rest = false;
      ASSERT_EQ(RandomNoteLength(settings, kEditorLength, &rest), want) << draw;
      EXPECT_EQ(rest, wantRest);
    }
  }
}

// The tool's steps for one note, drawn here in the tool's order.
SprayedNote Expected(const SpraySettings& s, const SprayPointer& p) {
  SprayedNote n{};
  // The length is drawn first. The upper end is exclusive: 20 to 60 gives 20 to 59.
  n.length = std::max(1, RandomBelow(uint16_t(s.durationTo - s.durationFrom)) + s.durationFrom);
  // The scatter and the allowed error are two separate draws with the table's draw between them,
  // so they cannot be merged or moved without shifting every later value.
  const int32_t scattered = p.time + RandomSigned(int16_t(s.maximumInterval));
  // The table's length is thrown away here and only its rest flag kept, but the call must stay: it
  // uses up a draw the tool also makes.
  RandomNoteLength(s, kEditorLength, &n.rest);
  // Times start at 1. A pointer at 3 scattered by -50 would fall before the start and is held at
  // 1.
  n.time = std::max(1, scattered + RandomSigned(int16_t(s.allowedError)));
  if (p.drums != nullptr) {
    const int32_t rows = p.drums->rowCount;
    // Rows count from 1. The interval is first limited to the number of rows: with 4 rows and an
    // interval of 7, the draw is -3 to 3, so from row 2 it reaches -1 to 5 and is clamped to 1 to
    // 4.
    const int32_t row = std::clamp(p.row + RandomSigned(int16_t(std::min<int32_t>(rows, s.pitchInterval))), 1, rows);
    n.pitch = p.drums->rowToPitch[row];
  } else {
    const int32_t offset = RandomSigned(s.pitchInterval);
    // The offset is halved towards zero before it counts as scale degrees: an interval of 7 draws
    // -6 to 6, which moves the note at most three degrees either way.
    n.pitch = uint8_t(FoldNoteIntoMidiRange(StepPitchByScale(p.pitch, offset / 2, kMajor, 0, true)));
  }
  // Velocity is the last draw of a note; the next note's length follows it in the stream.
  n.velocity = uint8_t(std::clamp(RandomBelow(uint16_t(s.velocityTo - s.velocityFrom)) + s.velocityFrom, 0, 127));
  return n;
}

TEST_F(SprayNotes, SprayedNotesFollowTheStepsAndStayInTheScaleAndRanges) {
  SpraySettings s;
  s.maximumInterval = 96;
  s.allowedError = 5;
  s.pitchInterval = 7;
  s.durationFrom = 20, s.durationTo = 60;
  s.velocityFrom = 70, s.velocityTo = 110;
  s.lengths[0] = {100, kEighthCode};
  DrumSet drums{};
  // Four rows, numbered 1 to 4; the pointer of the drum case below sits on row 2.
  for (const uint8_t p : {36, 38, 42, 46}) AddPitchToDrumSet(&drums, p);
  struct Case {
    const char* name;
    SprayPointer pointer;
  };
  const Case cases[] = {
      {"a note pane", {1000, 61, 0, nullptr}},
      {"near the start", {3, 64, 0, nullptr}},
      {"a drum pane", {1000, 0, 2, &drums}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SprayedNote> want;
    SeedRandomFromFileTime(kSeed);
    // All the expected notes are drawn before the tool's. Drawing them in turn with the tool would
    // make both eat from one stream, and neither would see the draws it should.
    for (int i = 0; i < 100; ++i) want.push_back(Expected(s, c.pointer));
    SeedRandomFromFileTime(kSeed);
    for (const SprayedNote& w : want) {
      const SprayedNote n = SprayNote(s, c.pointer, kMajor, 0, kEditorLength, nullptr);
      // These are asserts because one wrong value usually means the draws have slipped, and then
      // every later note would differ as well.
      ASSERT_EQ(n.time, w.time);
      ASSERT_EQ(n.pitch, w.pitch);
      ASSERT_EQ(n.length, w.length);
      ASSERT_EQ(n.velocity, w.velocity);
      EXPECT_GE(n.time, 1);
      // The clamp to 1 only moves a time towards the pointer, so the bound also holds for the case
      // near the start.
      EXPECT_LE(std::abs(n.time - c.pointer.time), s.maximumInterval + s.allowedError);
      EXPECT_GE(n.length, s.durationFrom);
      EXPECT_LT(n.length, s.durationTo);
      EXPECT_GE(n.velocity, s.velocityFrom);
      EXPECT_LT(n.velocity, s.velocityTo);
      if (c.pointer.drums != nullptr) {
        // pitchToRow gives 0 for a pitch without a row, which works because rows count from 1.
        EXPECT_NE(drums.pitchToRow[n.pitch], 0) << int(n.pitch);
      } else {
        // The scale is used with a key of 0, so the pitch class can be looked up among the degrees
        // without shifting it first.
        const int pc = n.pitch % 12;
        EXPECT_NE(std::find(kMajor.degrees, kMajor.degrees + kMajor.count, pc), kMajor.degrees + kMajor.count)
            << int(n.pitch);
      }
    }
  }
}

TEST_F(SprayNotes, WithoutAPitchIntervalEveryNoteLandsOnThePointersPitchInTheScale) {
  SpraySettings s;
  // The upper end is exclusive, so a range one wide gives a single velocity, whatever is drawn.
  // The tests below use the same trick.
  s.velocityFrom = 64, s.velocityTo = 65;
  for (int i = 0; i < 20; ++i) {
    // C sharp is not in C major: it goes to a neighbouring degree.
    const SprayedNote n = SprayNote(s, {500, 61, 0, nullptr}, kMajor, 0, kEditorLength, nullptr);
    EXPECT_EQ(n.pitch, StepPitchByScale(61, 0, kMajor, 0, true));
    EXPECT_EQ(n.time, 500);
    EXPECT_EQ(n.velocity, 64);
  }
}

TEST_F(SprayNotes, AutoAdvanceLaysNotesOneAfterAnotherByTheTablesLengths) {
  struct Case {
    const char* name;
    uint8_t flagsB;
    SprayLength first;
    // The distance between note starts and the length of each note are kept apart, because the
    // flags can take one from the table and the other from the editor.
    int32_t step, length;
  };
  const int32_t eighth = kClocksPerWhole / 8;
  const Case cases[] = {
      {"the table's lengths", kSprayAutoAdvance, {100, kEighthCode}, eighth, eighth},
      {"the editor's duration, the table's rhythm", kSprayAutoAdvance | kSprayEditorDuration, {100, kEighthCode},
       eighth, kEditorLength},
      {"the step-entry length", kSprayAutoAdvance | kSprayStepDuration, {100, kEighthCode}, kEditorLength,
       kEditorLength},
      {"a table short of 100: the editor's length", kSprayAutoAdvance, {0, kEighthCode}, kEditorLength, kEditorLength},
  };
  constexpr int32_t kStart = 769;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpraySettings s;
    s.flagsB = c.flagsB;
    s.maximumInterval = 500;  // not used while advancing
    s.velocityFrom = 70, s.velocityTo = 71;
    s.lengths[0] = c.first;
    // The stroke carries the running time from note to note, so it is made once for each case and
    // handed to every SprayNote call.
    SprayStroke stroke = StartSprayStroke(s, kStart, kEditorLength);
    for (int32_t k = 0; k < 6; ++k) {
      // The pointer's time is far from the stroke's on purpose: a note placed by the pointer
      // instead of the stroke would show at once.
      const SprayedNote n = SprayNote(s, {9999, 62, 0, nullptr}, kMajor, 0, kEditorLength, nullptr, &stroke);
      // For eighths the starts are 769, 961, 1153 and so on; the first note lies on the stroke's
      // start itself.
      EXPECT_EQ(n.time, kStart + k * c.step) << k;
      EXPECT_EQ(n.length, c.length) << k;
      EXPECT_EQ(n.pitch, 62);
      EXPECT_EQ(n.velocity, 70);
      EXPECT_FALSE(n.rest);
    }
  }
  // A rest code: rests advancing by a quarter; quantizing to the
  // step-entry length leaves the table, and its rests, out.
  SpraySettings s;
  s.flagsB = kSprayAutoAdvance;
  s.lengths[0] = {100, kQuarterRestCode};
  SprayStroke stroke = StartSprayStroke(s, kStart, kEditorLength);
  for (int32_t k = 0; k < 3; ++k) {
    const SprayedNote n = SprayNote(s, {kStart, 62, 0, nullptr}, kMajor, 0, kEditorLength, nullptr, &stroke);
    EXPECT_TRUE(n.rest);
    // A rest still moves the stroke on by its own length: 769, 1153, 1537.
    EXPECT_EQ(n.time, kStart + k * kClocksPerWhole / 4);
  }
  s.flagsB |= kSprayStepDuration;
  // A new stroke, so the changed flags apply from its first note and nothing carries over from the
  // rests above.
  stroke = StartSprayStroke(s, kStart, kEditorLength);
  EXPECT_FALSE(SprayNote(s, {kStart, 62, 0, nullptr}, kMajor, 0, kEditorLength, nullptr, &stroke).rest);
  // Without advancing, the same table rests under the step-entry length
  // do not count either.
  s.flagsB = kSprayStepDuration;
  EXPECT_FALSE(SprayNote(s, {kStart, 62, 0, nullptr}, kMajor, 0, kEditorLength, nullptr).rest);
}

TEST_F(SprayNotes, AdvancingAPointerMovedUpOrDownMovesOnFromTheLastPitchByTheInterval) {
  SpraySettings s;
  s.flagsB = kSprayAutoAdvance;
  s.pitchInterval = 3;  // draws of -2..2, halved: a degree at most either way
  s.velocityFrom = 70, s.velocityTo = 71;
  struct Move {
    // The repeated 72 checks a pointer that stays put, and the step from 50 to 51 that even the
    // smallest move counts as a move up.
    int32_t pointer;
  } const moves[] = {{60}, {72}, {72}, {50}, {51}, {40}};
  SprayStroke stroke = StartSprayStroke(s, 1, kEditorLength);
  int32_t lastPitch = -1, lastPointer = -1;
  for (const Move& m : moves) {
    SCOPED_TRACE(m.pointer);
    const SprayedNote n = SprayNote(s, {1, m.pointer, 0, nullptr}, kMajor, 0, kEditorLength, nullptr, &stroke);
    int32_t from = m.pointer;
    // Only the direction of the pointer's move matters, not its size. After a first note on 60,
    // going to 72 starts from 63, which settles on 62, so the note is 60, 62 or 64. A first note
    // or an unmoved pointer starts from the pointer's own pitch.
    if (lastPitch >= 0 && m.pointer != lastPointer) from = m.pointer > lastPointer ? lastPitch + 3 : lastPitch - 3;
    // Within a degree of the scale tone of where the note moves from.
    const int32_t centre = NearestInMajor(from, 0);
    // Neighbouring degrees of a major scale are one or two semitones apart, so two semitones bound
    // a single degree; the check for a scale tone below rules out the pitches between.
    EXPECT_GE(n.pitch, centre - 2);
    EXPECT_LE(n.pitch, centre + 2);
    EXPECT_EQ(NearestInMajor(n.pitch, 0), n.pitch);
    lastPitch = n.pitch, lastPointer = m.pointer;
  }
}

TEST_F(SprayNotes, NoConsecutiveDuplicatesDrawsARepeatedPitchAgain) {
  SpraySettings s;
  s.pitchInterval = 3;
  s.velocityFrom = 70, s.velocityTo = 71;
  const auto repeats = [&](uint8_t flagsA) {
    // Both runs start from the same seed, so the flag is the only difference between them.
    SeedRandomFromFileTime(kSeed);
    s.flagsA = flagsA;
    SprayStroke stroke = StartSprayStroke(s, 1, kEditorLength);
    int32_t count = 0, last = -1;
    for (int i = 0; i < 60; ++i) {
      const SprayedNote n = SprayNote(s, {500, 64, 0, nullptr}, kMajor, 0, kEditorLength, nullptr, &stroke);
      // The first note is compared with -1 and so never counts as a repeat.
      count += n.pitch == last;
      last = n.pitch;
      // D, E and F: the pointer's E and one degree to each side.
      EXPECT_TRUE(n.pitch == 62 || n.pitch == 64 || n.pitch == 65) << int(n.pitch);
    }
    return count;
  };
  EXPECT_GT(repeats(0), 0) << "most draws stay on the pointer's pitch";
  EXPECT_EQ(repeats(kSprayNoDuplicates), 0);
  // An interval of 1 can give only the one pitch: nothing to draw again.
  s.pitchInterval = 1;
  s.flagsA = kSprayNoDuplicates;
  // Drawing until the pitch differs would never finish here, so the repeated pitch has to be
  // accepted even with the flag set.
  SprayStroke stroke = StartSprayStroke(s, 1, kEditorLength);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(SprayNote(s, {500, 64, 0, nullptr}, kMajor, 0, kEditorLength, nullptr, &stroke).pitch, 64);
}

TEST_F(SprayNotes, ScaleEntryWalksTheScaleFromTheStartPitchToTheEndPitchAStepApart) {
  struct Case {
    const char* name;
    int32_t startPitch, endPitch, span;
    // The share of each pair of steps, in percent, that goes to the first note; 50 is even.
    int16_t swing;
    int32_t percent;
    bool fit;
    std::vector<int> pitches;
  };
  const Case cases[] = {
      {"up a fifth, a step of the editor's length", 60, 67, 768, 50, 100, false, {60, 62, 64, 65, 67}},
      {"up a fifth, fitted to the drag", 60, 67, 768, 50, 100, true, {60, 62, 64, 65, 67}},
      {"down, swung, half the step long", 67, 60, 0, 60, 50, false, {67, 65, 64, 62, 60}},
      {"from C sharp: C first (a tie goes down)", 61, 64, 300, 50, 100, true, {60, 62, 64}},
      {"an end between degrees stops below it", 60, 66, 0, 50, 100, false, {60, 62, 64, 65}},
      {"one pitch: one note", 62, 62, 500, 50, 100, true, {62}},
      {"stops within 0..127", 124, 127, 0, 50, 100, false, {124, 125, 127}},
  };
  constexpr int32_t kStart = 97;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpraySettings s;
    s.velocityFrom = 70, s.velocityTo = 71;
    // The stroke's end only matters when the notes are fitted; the unfitted cases with a span of 0
    // still lay out their whole walk.
    const SprayScaleStroke stroke{kStart, kStart + c.span, c.startPitch, c.endPitch, kEditorLength, c.swing, c.percent, c.fit};
    const std::vector<SprayedNote> notes = SprayScaleNotes(s, stroke, kMajor, 0);
    ASSERT_EQ(notes.size(), c.pitches.size());
    const int32_t step = c.fit ? FittedStep(c.span, int32_t(c.pitches.size())) : kEditorLength;
    // For a step of 100 and a swing of 60 this gives 120 and 80. Taking the shorter from twice the
    // step keeps each pair exactly two steps long, however the longer one was rounded.
    const int32_t longer = (step * c.swing + 25) / 50, shorter = 2 * step - longer;
    int32_t time = kStart;
    for (size_t k = 0; k < notes.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(notes[k].pitch, c.pitches[k]);
      EXPECT_EQ(notes[k].time, time);
      // The length follows the even step, not the swung distance: at 50 percent, notes 120 and 80
      // apart are all 50 long.
      EXPECT_EQ(notes[k].length, step * c.percent / 100);
      EXPECT_EQ(notes[k].velocity, 70);
      EXPECT_FALSE(notes[k].rest);
      time += k % 2 == 0 ? longer : shorter;
    }
  }
}

// The tones of C major from 0 to 127, to walk and move by in the tests
// below.
std::vector<int> CMajorTones() {
  std::vector<int> tones;
  for (int p = 0; p < 128; ++p) {
    // A pitch is in the scale when it is its own nearest tone. The list rises, so the difference
    // between two indices is a number of degrees.
    if (NearestInMajor(p, 0) == p) tones.push_back(p);
  }
  return tones;
}

TEST_F(SprayNotes, ScaleDrawWalksTheScaleThroughEveryPitchDrawnInTurn) {
  struct Case {
    const char* name;
    std::vector<int32_t> drawn;
    std::vector<int> pitches;
  };
  const Case cases[] = {
      {"up a fifth and back to E", {60, 67, 64}, {60, 62, 64, 65, 67, 65, 64}},
      {"a straight line is Scale Entry's walk", {60, 62, 65}, {60, 62, 64, 65}},
      {"down, up, down", {67, 64, 69, 67}, {67, 65, 64, 65, 67, 69, 67}},
      {"a turn between degrees stops below it and goes on from there", {60, 66, 62}, {60, 62, 64, 65, 64, 62}},
      {"from C sharp: C first (a tie goes down)", {61, 64}, {60, 62, 64}},
      {"a pitch held: one note", {62}, {62}},
      {"nothing drawn: no notes", {}, {}},
  };
  constexpr int32_t kStart = 97, kSpan = 1200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpraySettings s;
    s.velocityFrom = 70, s.velocityTo = 71;
    // The stroke's own start and end pitch are left at 0, so the walk expected below can only come
    // from the drawn pitches.
    const SprayScaleStroke stroke{kStart, kStart + kSpan, 0, 0, kEditorLength, 60, 100, true};
    const std::vector<SprayedNote> notes = SprayDrawNotes(s, stroke, c.drawn, kMajor, 0);
    ASSERT_EQ(notes.size(), c.pitches.size());
    // Without notes there is no step to fit and nothing more to compare.
    if (notes.empty()) continue;
    const int32_t step = FittedStep(kSpan, int32_t(c.pitches.size()));
    const int32_t longer = (step * 60 + 25) / 50, shorter = 2 * step - longer;
    int32_t time = kStart;
    for (size_t k = 0; k < notes.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(notes[k].pitch, c.pitches[k]);
      EXPECT_EQ(notes[k].time, time);
      EXPECT_EQ(notes[k].length, step);
      EXPECT_EQ(notes[k].velocity, 70);
      time += k % 2 == 0 ? longer : shorter;
    }
  }
}

TEST_F(SprayNotes, PhrasePasteLaysThePhraseAlongThePathMovedInTheScaleToThePointersPitch) {
  // C E G and a C sharp, over a bar of 384 clocks.
  const SprayPhrase phrase{{{0, 96, 60}, {96, 48, 64}, {192, 96, 67}, {300, 20, 61}}, 384};
  const std::vector<int> tones = CMajorTones();
  // The phrase's pitch put on C major (a tie goes down) and moved by the
  // degrees from its first note to the pointer's pitch.
  const auto moved = [&](int pitch, int pointer) {
    const auto at = [&](int p) {
      return int(std::find(tones.begin(), tones.end(), NearestInMajor(p, 0)) - tones.begin());
    };
    // With the pointer on 65, three degrees above 60, the phrase's E at 64 becomes 69 and its C
    // sharp, first put on C, becomes 65. Counting degrees instead of semitones keeps every note in
    // the scale.
    return tones[size_t(at(pitch) + at(pointer) - at(60))];
  };
  struct Case {
    const char* name;
    std::vector<SprayPathPoint> path;
    int32_t end;
    std::vector<int> pointers;  // the pointer's pitch at each copy's start
    int32_t notes;
  };
  constexpr int32_t kStart = 97;
  const Case cases[] = {
      {"held still on C: the phrase once", {{kStart, 60}}, kStart, {60}, 4},
      {"three copies, up a fourth, then down to B; the last cut where the drag ends",
       {{kStart, 60}, {kStart + 300, 65}, {kStart + 700, 59}},
       kStart + 1000,
       {60, 65, 59},
       11},
      {"a pointer between degrees moves to the lower", {{kStart, 62}, {kStart + 10, 63}}, kStart + 768, {62, 63}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpraySettings s;
    s.velocityFrom = 40, s.velocityTo = 90;
    const std::vector<SprayedNote> notes = SprayPhraseNotes(s, phrase, c.path, kStart, c.end, kMajor, 0);
    ASSERT_EQ(int32_t(notes.size()), c.notes);
    // A stroke shorter than the phrase still lays one whole copy.
    const int32_t stop = std::max(c.end, kStart + phrase.length);
    size_t k = 0;
    for (size_t copy = 0; copy < c.pointers.size(); ++copy) {
      const int32_t copyStart = kStart + int32_t(copy) * phrase.length;
      for (const SprayPhraseNote& n : phrase.notes) {
        // Notes are cut by where they start. One that starts before the end keeps its full length,
        // even if it sounds past it.
        if (copyStart + n.offset >= stop) break;
        SCOPED_TRACE(k);
        ASSERT_LT(k, notes.size());
        EXPECT_EQ(notes[k].time, copyStart + n.offset);
        EXPECT_EQ(notes[k].pitch, moved(n.pitch, c.pointers[copy]));
        EXPECT_EQ(notes[k].length, n.length);
        // A phrase note has no velocity of its own, so it is drawn from the settings' range.
        EXPECT_GE(notes[k].velocity, 40);
        EXPECT_LT(notes[k].velocity, 90);
        ++k;
      }
    }
    EXPECT_EQ(k, notes.size());
  }
  EXPECT_TRUE(SprayPhraseNotes(SpraySettings{}, SprayPhrase{{}, 384}, {{kStart, 60}}, kStart, kStart + 999, kMajor, 0)
                  .empty())
      << "an empty phrase lays nothing";
  // One note per clock over nearly the whole range of an int32_t: the limit on the number of notes
  // has to end the loop, not the end of the stroke.
  const std::vector<SprayedNote> many =
      SprayPhraseNotes(SpraySettings{}, SprayPhrase{{{0, 1, 60}}, 1}, {{kStart, 60}}, kStart, INT32_MAX - 5, kMajor, 0);
  EXPECT_EQ(many.size(), kSprayMostPhraseNotes) << "a phrase of a tick over the longest stroke ends";
}

TEST_F(SprayNotes, OnDrumRowsTheWalkGoesRowByRowWithinTheSet) {
  DrumSet drums{};
  for (const uint8_t p : {36, 38, 42}) AddPitchToDrumSet(&drums, p);
  struct Case {
    const char* name;
    std::vector<int32_t> drawn;
    std::vector<int> pitches;
  };
  const Case cases[] = {
      {"down and back", {1, 3, 2}, {36, 38, 42, 38}},
      {"rows past the set are its first and last", {0, 9}, {36, 38, 42}},
      {"nothing drawn", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpraySettings s;
    s.velocityFrom = 70, s.velocityTo = 71;
    const SprayScaleStroke stroke{97, 97, 0, 0, kEditorLength, 50, 100, false};
    const std::vector<SprayedNote> notes = SprayDrumRowNotes(s, stroke, c.drawn, drums);
    ASSERT_EQ(notes.size(), c.pitches.size());
    for (size_t k = 0; k < notes.size(); ++k) {
      EXPECT_EQ(notes[k].pitch, c.pitches[k]) << k;
      EXPECT_EQ(notes[k].time, 97 + int32_t(k) * kEditorLength) << k;
    }
  }
  // Rows are clamped to the set's first and last, which an empty set does not have, so the drawn
  // rows must give no notes.
  EXPECT_TRUE(SprayDrumRowNotes(SpraySettings{}, SprayScaleStroke{97, 97, 0, 0, 1, 50, 100, false}, {1, 2}, DrumSet{})
                  .empty())
      << "a set of no rows";
}

TEST_F(SprayNotes, WithTheArpeggiatorsPatternTheVelocitiesFollowTheCurrentPage) {
  // The current arpeggiator's current page: four steps of velocity 100,
  // none (the played one), 40 and 200 (more than a velocity can be).
  Arpeggiator* record = NewArpeggiator(0);
  ASSERT_NE(record, nullptr);
  // The current arpeggiator and its pages are global, so the index, the page number and a copy of
  // the page's bytes are kept here and put back at the end for later tests.
  const int32_t keptIndex = gCurrentArpeggiatorIndex;
  const uint8_t keptPageIndex = record->bytes[kArpCurrentPageAt];
  std::vector<uint8_t> keptPage(ArpPage(record, 0), ArpPage(record, 0) + kArpPageSize);
  gCurrentArpeggiatorIndex = 0;
  record->bytes[kArpCurrentPageAt] = 0;
  uint8_t* page = ArpPage(record, 0);
  page[kPageStepCountAt] = 4;
  const int stepVelocities[] = {100, 0, 40, 200};
  for (int k = 0; k < 4; ++k) SetStepWord(ArpStep(page, k), kStepVelocityAt, int16_t(stepVelocities[k]));

  struct Case {
    const char* name;
    bool pattern;
    uint8_t mode, velocitySteps;
    std::vector<int> velocities;  // of the eight notes, the drawn one 70
  };
  const Case cases[] = {
      {"the option off: the range's", false, kArpVelocityAbsolute, 0, {70, 70, 70, 70, 70, 70, 70, 70}},
      {"absolute, the page repeating", true, kArpVelocityAbsolute, 0, {100, 70, 40, 127, 100, 70, 40, 127}},
      {"relative: halfway to the drawn one", true, kArpVelocityRelative, 0, {85, 70, 55, 127, 85, 70, 55, 127}},
      {"velocities repeating every three steps", true, kArpVelocityAbsolute, 3, {100, 70, 40, 100, 100, 70, 40, 100}},
      {"by key: the played one", true, kArpVelocityKey, 0, {70, 70, 70, 70, 70, 70, 70, 70}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page[kPageVelocityModeAt] = c.mode;
    page[kPageVelocityStepsAt] = c.velocitySteps;
    SpraySettings s;
    // The method and the pattern option share one byte, the method in the bits from
    // kSprayMethodShift up.
    s.flagsA = uint8_t((kSprayMethodScaleEntry << kSprayMethodShift) | (c.pattern ? kSprayArpPattern : 0));
    s.velocityFrom = 70, s.velocityTo = 71;
    // C up to the C above: eight notes.
    const SprayScaleStroke stroke{97, 97, 60, 72, kEditorLength, 50, 100, false};
    const std::vector<SprayedNote> notes = SprayScaleNotes(s, stroke, kMajor, 0);
    ASSERT_EQ(notes.size(), c.velocities.size());
    for (size_t k = 0; k < notes.size(); ++k) EXPECT_EQ(notes[k].velocity, c.velocities[k]) << k;
  }
  std::copy(keptPage.begin(), keptPage.end(), ArpPage(record, 0));
  record->bytes[kArpCurrentPageAt] = keptPageIndex;
  gCurrentArpeggiatorIndex = keptIndex;
}

}  // namespace
