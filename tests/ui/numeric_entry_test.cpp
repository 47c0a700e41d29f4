// The in-window numeric entry: characters typed, stepped and taken back,
// the commit that clamps into the range with a beep, the ending keys, the
// special entries (tempo in tenths, "--" for the minimum, real numbers) and
// where the field's text is drawn.
#include "ui/numeric_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/standin_user_feedback.h"
#include "core/win32_helpers.h"
#include "platform/draw/port.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"

namespace {

std::string Text() {
  return std::string(reinterpret_cast<const char*>(gNumericEntry.text + 1), gNumericEntry.text[0]);
}

struct Commit {
  int calls = 0;
  int32_t value = 0;
  uint32_t flags = 0;
};
Commit gCommit;
int gAfterEnd = 0;
std::vector<int16_t> gFirstKeys;
std::vector<int32_t> gSteps;

void RecordCommit() {
  ++gCommit.calls;
  gCommit.value = gNumericEntry.value;
  gCommit.flags = gNumericEntry.flags;
}
int32_t RecordAfterEnd() { return ++gAfterEnd; }
void RecordFirstKey(int16_t length) { gFirstKeys.push_back(length); }
void RecordStep(int32_t value) { gSteps.push_back(value); }
void Replacement() { ++gCommit.calls; }

class NumericEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_ = DrawSurfaceNew(200, 40);
    port_ = TbPortNewOnSurface(surface_);
    TbPortCurrentSet(port_);
    gCommit = {};
    gAfterEnd = 0;
    gFirstKeys.clear();
    gSteps.clear();
    ClearKeptFeedback();
  }
  void TearDown() override {
    gNumericEntry = NumericEntryState{};
    TbPortCurrentSet(nullptr);
    TbPortDispose(port_);
    DrawSurfaceFree(surface_);
  }

  // An integer field 0 .. 150 showing "42", typed into right-aligned, whose
  // first typed character replaces the text.
  void Start(uint32_t extraFlags = 0, int32_t minimum = 0, int32_t maximum = 150) {
    gNumericEntry = NumericEntryState{};
    NumericEntryState& e = gNumericEntry;
    e.flags = kNumericEntryOpen | kNumericEntryReplaceText | extraFlags;
    e.typingMode = kEntryTypingRight;
    e.minimum = minimum;
    e.maximum = maximum;
    e.maxTextLength = 3;
    e.port = port_;
    e.field = {10, 100, 30, 160};
    e.textColour = {0, 0, 0};
    e.fieldColour = {0xFFFF, 0xFFFF, 0xFFFF};
    e.commit = RecordCommit;
    e.afterEnd = RecordAfterEnd;
    e.step = RecordStep;
    SetNumericEntryValue(42);
    gSteps.clear();
  }

  static void Type(const std::string& keys) {
    for (char c : keys) NumericEntryKey(uint8_t(c));
  }

  DrawSurface* surface_ = nullptr;
  TbPort* port_ = nullptr;
};

TEST_F(NumericEntryTest, KeysTypeStepAndTakeBack) {
  struct Case {
    const char* keys;
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"7", "7", 7},            // the first character replaces "42"
      {"12\b", "1", 1},         // Backspace takes the last back
      {"\b", "", 42},           // at first it empties the text to be replaced
      {"\b\b\b", "", 0},        // an empty text stays empty
      {"1234", "123", 123},     // the field keeps three characters
      {"-", "41", 41},          // no negative numbers here: "-" steps down
      {"=", "43", 43},          // "=" steps up
      {"+", "52", 52},          // "+" steps by ten
      {"7h", "4", 4},           // "h" takes half of 7 (3) away
      {"0d", "0", 0},           // "d" doubles, and 0 stays as it is
      {"145+", "150", 150},     // steps stop at the maximum
      {"x", "42", 42},          // other characters are ignored
  };
  for (const Case& c : cases) {
    Start();
    Type(c.keys);
    EXPECT_EQ(Text(), c.text) << c.keys;
    EXPECT_EQ(gNumericEntry.value, c.value) << c.keys;
    EXPECT_EQ(gCommit.calls, 0) << c.keys;
  }
  Start();
  Type("-+");
  EXPECT_EQ(gSteps, (std::vector<int32_t>{41, 51}));
}

TEST_F(NumericEntryTest, EndingKeysCommitClampedWithABeepWhenOutOfRange) {
  struct Case {
    const char* keys;
    int32_t value;
    uint8_t endKey;
    bool beep;
    bool stillOpen;
  };
  const Case cases[] = {
      {"99\r", 99, 13, false, true},
      {"200\r", 150, 13, true, true},  // beyond the maximum: 150 and a beep
      {"5\x03", 5, 3, false, true},    // Enter
      {"5\x1b", 5, 27, false, true},   // Escape ends it too, with its key
      {"5\x1f", 5, 31, false, true},   // an arrow
      {"6\t", 6, 9, false, false},     // Tab clears the open bit
      {"6]", 6, ']', false, false},    // "]" while typing is a Tab
  };
  for (const Case& c : cases) {
    Start();
    ClearKeptFeedback();
    gAfterEnd = 0;
    gCommit = {};
    Type(c.keys);
    ASSERT_EQ(gCommit.calls, 1) << c.keys;
    EXPECT_EQ(gCommit.value, c.value) << c.keys;
    EXPECT_EQ((gCommit.flags & kNumericEntryEndKeyMask) >> kNumericEntryEndKeyShift, c.endKey) << c.keys;
    EXPECT_TRUE(gCommit.flags & kNumericEntryCommitting) << c.keys;
    EXPECT_EQ((gCommit.flags & kNumericEntryOpen) != 0, c.stillOpen) << c.keys;
    EXPECT_EQ(KeptBeeps(), c.beep ? std::vector<int16_t>{5} : std::vector<int16_t>{}) << c.keys;
    EXPECT_EQ(gNumericEntry.flags, 0u) << c.keys;
    EXPECT_EQ(gAfterEnd, 1) << c.keys;
  }
  EXPECT_EQ(CommitNumericEntry(), 0);  // no entry, nothing to do
}

TEST_F(NumericEntryTest, SpecialEntries) {
  // "--" stands for the minimum, shown and typed.
  Start(kNumericEntryDashMinimum, 1, 16);
  SetNumericEntryValue(1);
  EXPECT_EQ(Text(), "--");
  gNumericEntry.flags |= kNumericEntryReplaceText;
  Type("-\r");
  EXPECT_EQ(gCommit.value, 1);

  // A negative minimum lets "-" be typed.
  Start(0, -64, 63);
  Type("-12");
  EXPECT_EQ(gNumericEntry.value, -12);

  // Tempo in tenths, typed with a point, shown with one.
  Start(kNumericEntryTempo, 100, 3000);
  gNumericEntry.maxTextLength = 6;
  SetNumericEntryValue(1200);
  EXPECT_EQ(Text(), "120.0");
  gNumericEntry.flags |= kNumericEntryReplaceText;
  Type("98.5");
  EXPECT_EQ(ParseNumericEntryText(), 985);

  // Pad bytes at the front are skipped when the text is read.
  Start();
  gNumericEntry.text[0] = 3;
  gNumericEntry.text[1] = kEntryTextPad;
  gNumericEntry.text[2] = '1';
  gNumericEntry.text[3] = '7';
  EXPECT_EQ(ParseNumericEntryText(), 17);

  // A real number is clamped as a real number.
  Start(kNumericEntryReal, 0, 2);
  gNumericEntry.maxTextLength = 5;
  Type("2.5");  // "." is no character of an integer-typed field: it is ignored
  EXPECT_EQ(Text(), "25");
  gNumericEntry.realValue = 2.5f;
  gNumericEntry.text[0] = 0;
  for (char c : std::string("2.5")) gNumericEntry.text[++gNumericEntry.text[0]] = uint8_t(c);
  ClearKeptFeedback();
  Type("\r");
  EXPECT_FLOAT_EQ(gNumericEntry.realValue, 2.0f);
  EXPECT_EQ(KeptBeeps(), std::vector<int16_t>{5});
}

TEST_F(NumericEntryTest, BeforeTypingKeysGoToTheFirstKeyRoutine) {
  Start();
  gNumericEntry.typingMode = kEntryNotTyping;
  gNumericEntry.firstKey = RecordFirstKey;
  Type("9[");  // "[" only ends an entry being typed into; else it is ignored
  EXPECT_EQ(gFirstKeys, (std::vector<int16_t>{1}));
  EXPECT_EQ(Text(), "9");
  EXPECT_EQ(gCommit.calls, 0);
  // Not typing, the value is taken as it stands.
  Type("\r");
  EXPECT_EQ(gCommit.value, 42);
  EXPECT_EQ(gNumericEntry.firstKey, nullptr);
}

TEST_F(NumericEntryTest, AReplacementCommitTakesOverTheWholeCommit) {
  Start();
  gNumericEntry.replacementCommit = Replacement;
  Type("200\r");
  EXPECT_EQ(gCommit.calls, 1);
  EXPECT_EQ(gAfterEnd, 0);
  EXPECT_TRUE(KeptBeeps().empty());
  EXPECT_EQ(gNumericEntry.replacementCommit, nullptr);
  EXPECT_EQ(gNumericEntry.flags, 0u);
}

TEST_F(NumericEntryTest, TheTextIsDrawnWhereTheTypingModeSaysWithPadsAsBlanks) {
  for (uint8_t mode : {kEntryTypingRight, kEntryTypingCentred, kEntryNotTyping}) {
    Start();
    gNumericEntry.typingMode = mode;
    gNumericEntry.text[0] = 3;
    gNumericEntry.text[1] = kEntryTextPad;
    gNumericEntry.text[2] = '8';
    gNumericEntry.text[3] = '8';
    DrawTextJournalClear();
    DrawNumericEntry();
    const std::vector<DrawTextRecord> drawn = DrawTextJournalRead();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, " 88");
    const Rect& field = gNumericEntry.field;
    const int width = drawn[0].rect.right - drawn[0].rect.left;
    const int expectedLeft = mode == kEntryTypingRight     ? field.right - width
                             : mode == kEntryTypingCentred ? field.left + (field.right - field.left - width) / 2
                                                           : field.left;
    EXPECT_NEAR(drawn[0].rect.left, expectedLeft, 1) << int(mode);
  }
  // The string drawn against the right edge of the shared rectangle.
  gScratchRect = {0, 0, 20, 80};
  DrawTextJournalClear();
  DrawPStringRightAligned(reinterpret_cast<ConstStringPtr>("\x03" "123"), true, 4);
  const std::vector<DrawTextRecord> drawn = DrawTextJournalRead();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_NEAR(drawn[0].rect.right, 80, 1);
}

}  // namespace
