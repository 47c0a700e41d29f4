// The key map over scripted keys of the headless window layer: each PC key
// of the table sets its classic code and only it, codes without a PC key
// never read as down, modifiers held during a drag are seen as they change,
// and with the Keyboard window focused the answer waits for the next scan.
#include "ui/toolkit/key_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"

namespace {

class KeyMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TimeUseVirtualClock(true);
    WinInputReset();
    gKeyboardWindowFocused.store(0);
    FreezeKeyMap(KeyMap{});
  }
  void TearDown() override {
    gKeyboardWindowFocused.store(0);
    WinInputReset();
    TimeUseVirtualClock(false);
  }
  static uint32_t Now() { return TimeMilliseconds(); }
  static void PressNow(int32_t virtualKey, bool down) {
    WinScriptKey(Now(), virtualKey, down, 0);
    GetAsyncKeyState(virtualKey);  // lets the scripted key take effect
  }
  static std::vector<int32_t> CodesDown() {
    std::vector<int32_t> down;
    for (int32_t code = 0; code < 128; ++code)
      if (IsKeyDown(code)) down.push_back(code);
    return down;
  }
};

TEST_F(KeyMapTest, EachKeyOfTheTableSetsItsCodeAloneAndClearsItOnRelease) {
  struct Case {
    int32_t virtualKey;
    int32_t code;
  };
  const Case cases[] = {{'Z', 6},        {'S', 1},           {'Q', 12},          {'0', 29},
                        {VK_OEM_6, 30},  {'N', 45},          {VK_OEM_PERIOD, 47}, {VK_OEM_7, 39},
                        {VK_MENU, 58},   {VK_CONTROL, 55},   {VK_OEM_2, 44},     {VK_SHIFT, 56},
                        {VK_LEFT, 123},  {VK_RIGHT, 124},   {'A', kKeyCodeA}};
  for (const Case& c : cases) {
    PressNow(c.virtualKey, true);
    EXPECT_EQ(CodesDown(), std::vector<int32_t>{c.code}) << c.virtualKey;
    KeyMap map;
    ReadKeyMap(&map);
    EXPECT_EQ(map.words[c.code / 32], 1u << (c.code % 32)) << c.virtualKey;
    PressNow(c.virtualKey, false);
    EXPECT_TRUE(CodesDown().empty()) << c.virtualKey;
  }
  // A PC key outside the table (Escape, F1, the up arrow) sets nothing.
  for (int32_t key : {int32_t(VK_ESCAPE), int32_t(VK_F1), int32_t(VK_UP), int32_t('K')}) {
    PressNow(key, true);
    EXPECT_TRUE(CodesDown().empty()) << key;
    PressNow(key, false);
  }
}

TEST_F(KeyMapTest, CodesWithoutAPcKeyNeverReadAsDownWhateverIsHeld) {
  const int32_t every[] = {'Z', 'S', 'X', 'D', 'C', 'V', 'G', 'B', 'H', 'Q', '2', 'W', '3', 'E',
                           'R', '5', 'T', '6', 'Y', '7', '9', 'O', '0', VK_OEM_6, 'N', 'J', 'M',
                           VK_OEM_COMMA, 'L', VK_OEM_PERIOD, 'U', 'I', 'P', VK_OEM_4, VK_OEM_1,
                           VK_OEM_7, VK_MENU, VK_CONTROL, VK_OEM_2, VK_SHIFT, VK_LEFT, VK_RIGHT,
                           'A', VK_ESCAPE, VK_LWIN};
  for (int32_t key : every) PressNow(key, true);
  EXPECT_EQ(CodesDown().size(), 43u);
  KeyMap map;
  ReadKeyMap(&map);
  EXPECT_EQ(map.words[2], 0u);
  for (int32_t code : {kKeyCodeEscape, kKeyCodeControl, 64, 80, 95, -1, 128, 0x7FFFFFFF})
    EXPECT_FALSE(IsKeyDown(code)) << code;
}

// A drag as a window does it: it polls while the button is held and asks
// for shift and option on every step while the scripted keys go down and up;
// every answer agrees with the keys held at the moment it was given.
TEST_F(KeyMapTest, ModifiersHeldDuringADragAreSeenAsTheyChange) {
  const uint32_t t = Now();
  WinScriptButton(t + 10, WinButton::kLeft, true);
  WinScriptKey(t + 20, VK_SHIFT, true, 0);
  WinScriptKey(t + 25, VK_MENU, true, 0);
  WinScriptKey(t + 30, VK_SHIFT, false, 0);
  WinScriptKey(t + 35, VK_MENU, false, 0);
  WinScriptButton(t + 40, WinButton::kLeft, false);
  while (GetAsyncKeyState(VK_LBUTTON) >= 0 && WinScriptPending()) {
  }
  struct Held {
    int32_t code;
    uint32_t fromMs, toMs;
  };
  const Held script[] = {{kKeyCodeShift, 20, 30}, {kKeyCodeOption, 25, 35}};
  int32_t seenDown[2] = {0, 0};
  while (GetAsyncKeyState(VK_LBUTTON) < 0) {
    for (int32_t i = 0; i < 2; ++i) {
      const bool down = IsKeyDown(script[i].code);
      const uint32_t at = TimeMilliseconds() - t;
      EXPECT_EQ(down, at >= script[i].fromMs && at < script[i].toMs) << script[i].code << " at " << at;
      seenDown[i] += down ? 1 : 0;
    }
  }
  EXPECT_GT(seenDown[0], 0);
  EXPECT_GT(seenDown[1], 0);
  EXPECT_FALSE(IsKeyDown(kKeyCodeShift));
}

TEST_F(KeyMapTest, WithTheKeyboardWindowFocusedAKeyIsSeenOnlyAfterTheNextScan) {
  gKeyboardWindowFocused.store(1);
  PressNow(VK_SHIFT, true);
  EXPECT_FALSE(IsKeyDown(kKeyCodeShift));  // the scan has not run
  KeyMap scanned;
  ReadKeyMap(&scanned);
  FreezeKeyMap(scanned);
  EXPECT_TRUE(IsKeyDown(kKeyCodeShift));
  PressNow(VK_SHIFT, false);
  EXPECT_TRUE(IsKeyDown(kKeyCodeShift));  // still what the scan saw
  gKeyboardWindowFocused.store(0);
  EXPECT_FALSE(IsKeyDown(kKeyCodeShift));  // the keys now
}

}  // namespace
