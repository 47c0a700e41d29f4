// The keys the Keyboard window keeps while it has the focus: its note keys,
// the velocity digits, the other letters; the solo letter, command keys and
// every key without the focus or without the window go on.
#include "windows/keyboard_window_keys.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "editors/step_entry_values.h"
#include "midi/clock/transport_state.h"
#include "platform/status.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/numeric_entry.h"
#include "ui/toolkit/key_map.h"
#include "ui/window_records.h"
#include "windows/keyboard_notes.h"
#include "windows/window_keys.h"

namespace {

constexpr uint8_t kCodeQ = 12;      // a note key
constexpr uint8_t kCodeA = 0;       // no note
constexpr uint8_t kCodeDigit1 = 18;  // no note
constexpr uint8_t kCodeF = 3;

// Each test runs with the fixture's own record as the Keyboard window, focused, and a velocity of
// 100, so a test takes away one condition at a time to see a key refused.
class KeyboardWindowKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gKeyboardWindow;
    record_.window = 1;
    gKeyboardWindow = &record_;
    gKeyboardWindowFocused.store(1);
    gKeyboardVelocity.store(100);
  }
  // These globals outlive the fixture. The window pointer must go back before record_ is
  // destroyed, and the digit keys also write gStepVelocity, which SetUp does not set.
  void TearDown() override {
    gKeyboardWindow = saved_;
    gKeyboardWindowFocused.store(0);
    gKeyboardVelocity.store(100);
    gStepVelocity = kDefaultStepVelocity;
    gInputStreamsActive.store(0);
  }
  static int32_t Key(uint16_t character, uint8_t code, uint16_t modifiers = 0) {
    EventRecord event = {};
    // The shift binds tighter than the or: the key code lands above the character in one message
    // word.
    event.message = uint32_t(code) << kEventKeyCodeShift | character;
    event.modifiers = modifiers;
    return HandleKeyboardWindowKey(character, &event);
  }
  WindowRecord record_{};
  WindowRecord* saved_ = nullptr;
};

TEST_F(KeyboardWindowKeys, DigitsSetTheVelocityBothWaysOfPlayingNotesUse) {
  for (int32_t d = 0; d <= 9; ++d) {
    // round(127 d / 9) + 4, at most 127.
    const int32_t expected = std::min(127, int32_t(127.0 * d / 9 + 0.5) + 4);
    EXPECT_EQ(DigitKeyVelocity(d), expected) << d;
    // The key code stays the same for all ten digits, so only the character can pick the velocity.
    EXPECT_EQ(Key(uint16_t('0' + d), kCodeDigit1), noErr);
    EXPECT_EQ(gKeyboardVelocity.load(), expected) << d;
    EXPECT_EQ(gStepVelocity, expected) << d;
  }
  EXPECT_EQ(DigitKeyVelocity(0), 4);
  EXPECT_EQ(DigitKeyVelocity(9), 127);
}

TEST_F(KeyboardWindowKeys, WhichKeysTheWindowKeeps) {
  struct Case {
    const char* what;
    uint16_t character;
    uint8_t code;
    uint16_t modifiers;
    int32_t result;
  };
  const Case cases[] = {
      {"a note key", 'q', kCodeQ, 0, noErr},
      {"a letter", 'f', kCodeF, 0, noErr},
      {"the solo letter", 's', 40, 0, kErrNotHandled},
      {"a period", '.', 60, 0, noErr},
      {"tab", 9, 60, 0, noErr},
      {"a letter with the command key", 'f', kCodeF, kModifierCommand, kErrNotHandled},
      {"a note key with control", 'q', kCodeQ, kModifierControl, kErrNotHandled},
      {"a letter with shift", 'F', kCodeF, kModifierShift, noErr},
      {"an arrow while no arpeggiator runs", 28, 60, 0, kErrNotHandled},
      {"a space", ' ', 60, 0, kErrNotHandled},
      {"a letter A", 'a', kCodeA, 0, noErr},
  };
  // No case is a digit, so the velocity set by SetUp must survive the whole table.
  for (const Case& c : cases) EXPECT_EQ(Key(c.character, c.code, c.modifiers), c.result) << c.what;
  gInputStreamsActive.store(1);
  EXPECT_EQ(Key(29, 60), noErr) << "an arrow while the arpeggiators run";

  gKeyboardWindowFocused.store(0);
  // The same key was kept in the table, so the lost focus alone accounts for the refusal.
  EXPECT_EQ(Key('q', kCodeQ), kErrNotHandled) << "without the focus";
  gKeyboardWindowFocused.store(1);
  gNumericEntry.flags = 1;
  EXPECT_EQ(Key('5', kCodeDigit1), kErrNotHandled) << "a number being typed";
  gNumericEntry.flags = 0;
  // Had the refused '5' been taken as a velocity digit, this would read 75.
  EXPECT_EQ(gKeyboardVelocity.load(), 100);
  // Focus is back and the number entry is over, leaving the null window as the only reason to
  // refuse.
  gKeyboardWindow = nullptr;
  EXPECT_EQ(Key('q', kCodeQ), kErrNotHandled) << "without the window";
}

}  // namespace
