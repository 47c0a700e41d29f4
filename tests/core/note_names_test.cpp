// Note names and typed numbers: spelling in keys and modes, reading names
// back, the octave setting, and the clamp of values stored as MIDI bytes.
#include "core/note_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/number_formatting.h"
#include "core/standin_user_feedback.h"
#include "tests/support/pascal_text.h"

namespace {

// A length byte followed by the characters, so at most 255 of them fit; the longest texts below
// are exactly 255.
struct PString {
  Str255 bytes{};
  explicit PString(const std::string& text) {
    bytes[0] = uint8_t(text.size());
    std::memcpy(bytes + 1, text.data(), text.size());
  }
  operator ConstStringPtr() const { return bytes; }
};

// Positions on the flat side count down from 12: 11 is one flat (F), 8 is four (Ab), 5 is seven
// (Cb).
uint8_t FlatKey(int position) { return uint8_t(kKeyFlatSide | position); }

std::vector<uint32_t> Beeps() {
  std::vector<uint32_t> beeps;
  for (const int16_t units : KeptBeeps()) beeps.push_back(uint32_t(units) * 16);
  return beeps;
}

class NoteNamesTest : public ::testing::Test {
 protected:
  // gTypedAccidentals collects bits over calls and the kept beeps add up, so tests that compare
  // them exactly need both emptied first.
  void SetUp() override {
    gKeyByte = 0;
    gNoteNameOptions = kNoteNameMiddleCIsC4;
    gTypedAccidentals = 0;
    ClearKeptFeedback();
  }
  std::string Name(int n, int mode = kSpellByKey) {
    Str255 out;
    return Text(FormatNoteName(out, int16_t(n), int16_t(mode)));
  }
};

TEST_F(NoteNamesTest, SpellsByKeyAndMode) {
  struct Case {
    uint8_t key;
    int n;
    int mode;
    const char* name;
  };
  // The octave number follows the pitch, not the letter: 60 / 12 - 1 = 4, so 60 as a raised B is
  // B#4, and 71 as a lowered C is Cb4. For note 61, modes 3 and 9 give the key's own spelling.
  const Case cases[] = {
      {0, 60, 0, "C4"},           {0, 61, 0, "C#4"},           {0, 63, 0, "D#4"},
      {0, 70, 0, "A#4"},          {FlatKey(11), 61, 0, "Db4"}, {FlatKey(11), 70, 0, "Bb4"},
      {FlatKey(11), 71, 0, "B4"}, {FlatKey(5), 71, 0, "Cb4"},  {FlatKey(5), 64, 0, "E4"},
      {FlatKey(4), 64, 0, "Fb4"}, {0, 65, 1, "E#4"},           {0, 60, 1, "B#4"},
      {0, 48, 1, "B#3"},          {0, 64, 2, "Fb4"},           {0, 62, 4, "C##4"},
      {0, 62, 5, "Ebb4"},         {0, 127, 0, "G9"},           {0, 0, 0, "C-1"},
      {0, 61, 3, "C#4"},          {0, 61, 9, "C#4"},           {kKeyMinor | 2, 66, 0, "F#4"},
  };
  for (const Case& c : cases) {
    gKeyByte = c.key;
    EXPECT_EQ(Name(c.n, c.mode), c.name) << "key " << int(c.key) << " note " << c.n << " mode " << c.mode;
  }
}

TEST_F(NoteNamesTest, MiddleCSettingMovesTheOctave) {
  EXPECT_EQ(Name(60), "C4");
  EXPECT_EQ(Name(0), "C-1");
  EXPECT_EQ(Name(127), "G9");
  EXPECT_EQ(ParseNoteName(PString("C4"), nullptr), 60);
  // With the option set the octave is note / 12 - 1, without it note / 12 - 2, so 60 gives 4 or 3.
  // Reading reverses this: "C4" is now (4 + 2) * 12 = 72.
  gNoteNameOptions = 0;
  EXPECT_EQ(Name(60), "C3");
  EXPECT_EQ(Name(0), "C-2");
  EXPECT_EQ(Name(127), "G8");
  EXPECT_EQ(ParseNoteName(PString("C4"), nullptr), 72);
  EXPECT_EQ(ParseNoteName(PString("C-2"), nullptr), 0);
}

TEST_F(NoteNamesTest, LetterAloneSetsTheOctaveOfThePitch) {
  Str255 out;
  gKeyByte = FlatKey(5);
  EXPECT_EQ(Text(FormatNoteLetter(out, 71, kSpellByKey)), "Cb");
  // The raw octave, 71 / 12 = 5, before the middle C setting is taken off; the full name would be
  // Cb4.
  EXPECT_EQ(gNoteOctave, 5);
}

TEST_F(NoteNamesTest, NullOutWritesTheSharedBuffer) {
  StringPtr result = FormatNoteName(nullptr, 61, kSpellByKey);
  EXPECT_EQ(Text(result), "C#4");
}

// A modal accidental that cannot name the pitch (one sharp on D, a flat key's
// Cb with a sharp mode) would spell another note; every spelling must read
// back as the note it was made from.
TEST_F(NoteNamesTest, EverySpellingReadsBackAsItsNote) {
  for (int options : {0, int(kNoteNameMiddleCIsC4)}) {
    gNoteNameOptions = uint8_t(options);
    for (int key = 0; key < 256; ++key) {
      if ((key & kKeyPositionMask) > 11) continue;
      gKeyByte = uint8_t(key);
      for (int mode = 0; mode <= 6; ++mode) {
        for (int n = 0; n <= 127; ++n) {
          std::string name = Name(n, mode);
          ASSERT_EQ(ParseNoteName(PString(name), nullptr), n)
              << name << " key " << key << " mode " << mode << " options " << options;
        }
      }
    }
  }
}

TEST_F(NoteNamesTest, ModesThatCannotNameThePitchSpellByTheKey) {
  // A modal accidental needs a natural letter to stand on: one sharp on 62 would need one at 61,
  // where there is none, so D4 stays. Two sharps on 61 need 59, a B, giving B##4.
  EXPECT_EQ(Name(62, kSpellSharp), "D4");
  EXPECT_EQ(Name(62, kSpellFlat), "D4");
  EXPECT_EQ(Name(63, kSpellDoubleSharp), "D#4");
  EXPECT_EQ(Name(61, kSpellDoubleSharp), "B##4");
  gKeyByte = FlatKey(5);
  EXPECT_EQ(Name(72, kSpellSharp), "B#5");
  EXPECT_EQ(Name(70, kSpellFlat), "Bb4");
}

TEST_F(NoteNamesTest, ParsesTypedNames) {
  struct Case {
    const char* text;
    int32_t note;
    int16_t accidental;
  };
  // An octave out of range moves to the nearest that fits and the letter stays: "G#9" is 10 * 12 +
  // 8 = 128, so 116, and "C-3" becomes 0. A missing octave counts as 0, so "G" is 12 + 7 = 19; the
  // space in "A 4" has the same effect.
  const Case cases[] = {
      {"c#3", 49, kSpellSharp}, {"Cb4", 71, kSpellFlat},   {"B#3", 48, kSpellSharp},
      {"Ebb4", 62, kSpellDoubleFlat}, {"C##4", 62, kSpellDoubleSharp}, {"G", 19, kSpellByKey},
      {"C-1", 0, kSpellByKey},  {"G#9", 116, kSpellSharp}, {"C-3", 0, kSpellByKey},
      {"A 4", 21, kSpellByKey}, {"200", 200, kSpellByKey}, {"", 0, kSpellByKey},
  };
  for (const Case& c : cases) {
    int16_t accidental = -1;
    EXPECT_EQ(ParseNoteName(PString(c.text), &accidental), c.note) << c.text;
    EXPECT_EQ(accidental, c.accidental) << c.text;
  }
}

TEST_F(NoteNamesTest, ParseLetterReportsRestAndAccidentals) {
  PString text("Db7x");
  const uint8_t* rest = nullptr;
  int16_t accidental = -1;
  EXPECT_EQ(ParseNoteLetter(text, &rest, &accidental), 1);
  EXPECT_EQ(rest, text.bytes + 3);
  EXPECT_EQ(accidental, kSpellFlat);
  EXPECT_EQ(gTypedAccidentals, kTypedFlat);
  // Null outputs are allowed, and the sharp joins the flat noted by the call before.
  ParseNoteLetter(PString("f#"), nullptr, nullptr);
  EXPECT_EQ(gTypedAccidentals, kTypedFlat | kTypedSharp);
  // An unknown letter gives 0, the same as C, so the result alone can't tell them apart.
  EXPECT_EQ(ParseNoteLetter(PString("H"), nullptr, nullptr), 0);
  // Accidentals wrap inside the octave: 0 - 1 becomes 11 and 11 + 1 becomes 0.
  EXPECT_EQ(ParseNoteLetter(PString("Cb"), nullptr, nullptr), 11);
  EXPECT_EQ(ParseNoteLetter(PString("B#"), nullptr, nullptr), 0);
}

// A full 255-byte text must be read without touching a byte past its end.
TEST_F(NoteNamesTest, LongestTextStaysInsideItsBuffer) {
  std::string digits(254, '9');
  int32_t note = ParseNoteName(PString("D" + digits), nullptr);
  // The three checks together leave only 122, the highest D: 10 * 12 + 2.
  EXPECT_GE(note, 116);
  EXPECT_LE(note, 127);
  EXPECT_EQ(note % 12, 2);
  note = ParseNoteName(PString("D-" + std::string(253, '9')), nullptr);
  EXPECT_EQ(note, 2);
}

// ParseNoteName passes typed numbers on unchecked; a value stored as a MIDI
// data byte goes through the checked reading, which clamps with a beep.
TEST_F(NoteNamesTest, MidiByteReadingClampsWithBeep) {
  EXPECT_EQ(ParseMidiNoteName(PString("64"), nullptr), 64);
  EXPECT_TRUE(Beeps().empty());
  EXPECT_EQ(ParseMidiNoteName(PString("200"), nullptr), 127);
  // 65600 is 65536 + 64 and would pass as a valid 64 if it were cut to 16 bits before the range
  // check.
  EXPECT_EQ(ParseMidiNoteName(PString("65600"), nullptr), 127);
  EXPECT_EQ(ParseMidiNoteName(PString("G#9"), nullptr), 116);
  EXPECT_EQ(Beeps(), (std::vector<uint32_t>{32, 32}));
}

TEST(NumberFormattingTest, FormatsWithTwoDecimals) {
  // Whole values drop the decimals, but 1.005e10, whole yet beyond 32-bit integers, keeps them.
  const std::pair<double, const char*> cases[] = {
      {2.0, "2"}, {2.5, "2.50"}, {-3.0, "-3"}, {0.0, "0"}, {1.005e10, "10050000000.00"}, {-0.25, "-0.25"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(Text(FormatNumber2(value)), text) << value;
}

TEST(NumberFormattingTest, ReadsTypedNumbers) {
  EXPECT_FALSE(IsAllDigits(PString("")));
  EXPECT_TRUE(IsAllDigits(PString("0123")));
  EXPECT_FALSE(IsAllDigits(PString("12a")));
  EXPECT_FALSE(IsAllDigits(PString("-1")));
  EXPECT_EQ(ParseLeadingNumber("  -12x"), -12);
  EXPECT_EQ(ParseLeadingNumber(""), 0);
  EXPECT_EQ(ToUpperAscii('q'), 'Q');
  EXPECT_EQ(ToUpperAscii('#'), '#');
  EXPECT_EQ(ParseFloatText("-o"), 1.0);
  EXPECT_EQ(ParseFloatText("-off"), 1.0);
  EXPECT_EQ(ParseFloatText("-2.5"), -2.5);
  EXPECT_EQ(ParseFloatText("x"), 0.0);
}

TEST(NumberFormattingTest, TenthsKeepTheTypedValue) {
  // -1.25 is -12.5 tenths and gives -12, not -13. Values too large for 32 bits stop at the limits
  // and "nan" gives 0; converting either straight to an integer would be undefined in C++.
  const std::pair<const char*, int32_t> cases[] = {
      {"120.3", 1203}, {"0.7", 7}, {"-1.25", -12}, {"abc", 0}, {"1e30", INT32_MAX}, {"-1e30", INT32_MIN}, {"nan", 0},
  };
  for (const auto& [text, tenths] : cases) EXPECT_EQ(ParseTenths(PString(text)), tenths) << text;
  // Read again because the table ended on "nan"; the global keeps the value as typed, not its
  // tenths.
  ParseTenths(PString("120.3"));
  EXPECT_FLOAT_EQ(gLastTypedValue, 120.3f);
}

TEST(NumberFormattingTest, ClampBeepsOnlyWhenItClamps) {
  // No fixture here, so beeps left by earlier tests must be cleared by hand.
  ClearKeptFeedback();
  EXPECT_EQ(ClampWithBeep(0, 127, 64), 64);
  EXPECT_TRUE(Beeps().empty());
  EXPECT_EQ(ClampWithBeep(0, 127, 130), 127);
  EXPECT_EQ(ClampWithBeep(0, 127, -5), 0);
  EXPECT_EQ(Beeps(), (std::vector<uint32_t>{32, 32}));
}

}  // namespace
