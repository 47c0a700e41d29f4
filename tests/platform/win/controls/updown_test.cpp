// Up-down arrows: ranges either way round and clamping, the buddy edit that
// shows the position, presses that ask the parent before each step, and the
// repeat of a held arrow on the virtual clock.
#include <string>
#include <vector>

#include "platform/win/controls/common_controls.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/controls_fixture.h"

namespace {

// Fixture that answers the frame's UDN_DELTAPOS and notes each one in asked_. With refuse_ set the
// answer is 1, which stops the step. GoogleTest makes a new fixture for each test, so both fields
// start fresh, but a loop inside one test has to reset them itself.
class UpDownTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    TestHandler() = [this](HWND window, UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
      if (window != frame_ || message != WM_NOTIFY) return false;
      const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
      // Other notifications and messages return false, so they are left to the usual handling and
      // asked_ holds position changes alone.
      if (change->hdr.code != UDN_DELTAPOS) return false;
      // iPos is the position before the step and iDelta the change proposed, so a press upward at
      // 9 is noted as {9, 1}.
      asked_.push_back({change->iPos, change->iDelta});
      *result = refuse_ ? 1 : 0;
      return true;
    };
  }

  HWND UpDown(uint32_t style, HWND buddy = 0) {
    const HWND upDown = Control(UPDOWN_CLASS, nullptr, style, 200, 10, 16, 40, 8);
    if (buddy != 0) SendMessage(upDown, UDM_SETBUDDY, WPARAM(buddy), 0);
    Drain();
    // Forgets what creation and the buddy call sent, so that Told afterwards lists only the test's
    // own actions. asked_ is not cleared here.
    MessageLog().clear();
    return upDown;
  }

  // The 32-bit message is needed because positions here reach 2147483647, too large for the 16
  // bits UDM_GETPOS returns.
  static int32_t Pos(HWND upDown) { return int32_t(SendMessage(upDown, UDM_GETPOS32, 0, 0)); }

  // The positions the frame was told by WM_VSCROLL (or WM_HSCROLL),
  // SB_ENDSCROLL as -1.
  std::vector<int32_t> Told(UINT message = WM_VSCROLL) const {
    std::vector<int32_t> found;
    // The position travels in the high word of wParam, so the int16_t cast gives it its sign back.
    // A real position of -1 would look like SB_ENDSCROLL here, so use this with other positions.
    for (const auto& scroll : Scrolls(message))
      found.push_back(scroll.first == SB_ENDSCROLL ? -1 : int16_t(scroll.second));
    return found;
  }

  std::vector<std::pair<int32_t, int32_t>> asked_;  // iPos, iDelta of each UDN_DELTAPOS
  bool refuse_ = false;
};

struct RangeCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // As UDM_GETRANGE32 returns them, not sorted: the reversed case has lower 100 and upper 0.
  int32_t lower, upper;
  int32_t asked, kept;  // a position set and the one kept
};

TEST_F(UpDownTest, RangesKeepThePositionInsideWhicheverEndIsLarger) {
  // UDM_SETRANGE packs the upper end in the low word and the lower in the high word, so 0xE000
  // read as signed 16 bits is -8192. UDM_SETRANGE32 takes lower in wParam and upper in lParam.
  const std::vector<RangeCase> cases = {
      {"16-bit, negative lower end", UDM_SETRANGE, 0, MAKELPARAM(8191, 0xE000), -8192, 8191, 9000, 8191},
      {"16-bit, below", UDM_SETRANGE, 0, MAKELPARAM(8191, 0xE000), -8192, 8191, -9000, -8192},
      {"16-bit, inside", UDM_SETRANGE, 0, MAKELPARAM(5, -2), -2, 5, 3, 3},
      {"32-bit, full", UDM_SETRANGE32, 0, 2147483647, 0, 2147483647, 2147483647, 2147483647},
      {"32-bit, reversed", UDM_SETRANGE32, 100, 0, 100, 0, 150, 100},
  };
  // One control serves all the cases, each range replacing the one before.
  const HWND upDown = UpDown(0);
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessage(upDown, c.message, c.wParam, c.lParam);
    int32_t lower = 0, upper = 0;
    SendMessage(upDown, UDM_GETRANGE32, WPARAM(&lower), LPARAM(&upper));
    EXPECT_EQ(lower, c.lower);
    EXPECT_EQ(upper, c.upper);
    SendMessage(upDown, UDM_SETPOS32, 0, c.asked);
    EXPECT_EQ(Pos(upDown), c.kept);
  }
  // The last case's range is still set: upper 0 in the low word, lower 100 in the high word.
  EXPECT_EQ(SendMessage(upDown, UDM_GETRANGE, 0, 0), LRESULT(MAKELPARAM(0, 100)));
}

struct ArrowCase {
  const char* name;
  uint32_t style;
  // In client coordinates of the 16 by 40 control: y 5 and 35 fall in its upper and lower halves,
  // x 12 and 3 in its right and left halves.
  POINT up, down;  // a point on each arrow
  UINT told;       // the scroll message the parent gets
};

TEST_F(UpDownTest, EachPressAsksTheParentThenStepsAndTellsItUnlessRefused) {
  const std::vector<ArrowCase> cases = {
      {"vertical", 0, {8, 5}, {8, 35}, WM_VSCROLL},
      {"horizontal", UDS_HORZ, {12, 20}, {3, 20}, WM_HSCROLL},
  };
  for (const ArrowCase& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND upDown = UpDown(c.style);
    SendMessage(upDown, UDM_SETRANGE32, 0, 10);
    SendMessage(upDown, UDM_SETPOS32, 0, 9);
    asked_.clear();
    refuse_ = false;
    Click(upDown, c.up);
    Click(upDown, c.up);  // again, at the end of the range
    Click(upDown, c.down);
    EXPECT_EQ(asked_, (std::vector<std::pair<int32_t, int32_t>>{{9, 1}, {10, 1}, {10, -1}}));
    // From 9 the first press gives 10. The second is asked and told although the position stays at
    // 10, and the third goes back to 9. Each press closes with SB_ENDSCROLL.
    EXPECT_EQ(Told(c.told), (std::vector<int32_t>{10, -1, 10, -1, 9, -1}));
    EXPECT_EQ(HWND(Received(frame_, c.told)[0].lParam), upDown);
    refuse_ = true;
    MessageLog().clear();
    Click(upDown, c.down);
    EXPECT_EQ(Pos(upDown), 9);
    // A refused press tells no position, yet its end is still reported.
    EXPECT_EQ(Told(c.told), (std::vector<int32_t>{-1}));
    DestroyWindow(upDown);
  }
}

TEST_F(UpDownTest, AHeldArrowRepeatsAfterTheFirstDelayUntilReleased) {
  const HWND upDown = UpDown(UDS_WRAP);
  SendMessage(upDown, UDM_SETRANGE32, 0, 100);
  // Hold lets the press be taken before it returns, so the waits below count from the press. The
  // first repeat comes at 500 ms, then one each 100 ms: 99 down to 96 in 300 ms.
  Hold(upDown, {8, 35});
  EXPECT_EQ(Pos(upDown), 100);  // down from 0 wraps round
  Wait(499);
  EXPECT_EQ(Pos(upDown), 100);
  Wait(1);
  EXPECT_EQ(Pos(upDown), 99);
  Wait(300);
  EXPECT_EQ(Pos(upDown), 96);
  Release();
  Wait(1000);
  EXPECT_EQ(Pos(upDown), 96);
  EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(UpDownTest, ABuddyEditShowsThePositionAndWhatIsTypedThereBecomesIt) {
  // The edit must be created before the arrows, as UDS_AUTOBUDDY picks the window that precedes
  // them.
  const HWND edit = Control(WC_EDIT, "", 0, 10, 10, 100, 22, 3);
  const HWND upDown = Control(UPDOWN_CLASS, nullptr, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS,
                              300, 300, 16, 50, 4);
  EXPECT_EQ(HWND(SendMessage(upDown, UDM_GETBUDDY, 0, 0)), edit);
  RECT editRect, upDownRect;
  GetWindowRect(edit, &editRect);
  GetWindowRect(upDown, &upDownRect);
  // The arrows take their 16 pixels out of the edit's 100, and their own place at 300, 300 and
  // height of 50 give way to the edit's.
  EXPECT_EQ(editRect.right - editRect.left, 84);
  EXPECT_EQ(upDownRect.left, editRect.right);
  EXPECT_EQ(upDownRect.top, editRect.top);
  EXPECT_EQ(upDownRect.bottom - upDownRect.top, 22);

  SendMessage(upDown, UDM_SETRANGE32, WPARAM(-8192), 8191);
  SendMessage(upDown, UDM_SETPOS32, 0, -20);
  EXPECT_EQ(Text(edit), "-20");
  SetWindowText(edit, "40000");
  int32_t error = 1;
  // Reading the position parses the buddy's text: 40000 is a number, so it is clamped to 8191
  // without an error.
  EXPECT_EQ(SendMessage(upDown, UDM_GETPOS32, 0, LPARAM(&error)), 8191);
  EXPECT_EQ(error, 0);
  SetWindowText(edit, "many");
  // Text that is no number sets the error flag and leaves the last position standing.
  EXPECT_EQ(SendMessage(upDown, UDM_GETPOS32, 0, LPARAM(&error)), 8191);
  EXPECT_EQ(error, 1);
  SetWindowText(edit, "7");
  Drain();
  Click(upDown, {8, 5});
  // The press starts from the typed 7 without a UDM_GETPOS32 in between. Setting the position
  // earlier asked nothing, so this is the only entry.
  EXPECT_EQ(asked_, (std::vector<std::pair<int32_t, int32_t>>{{7, 1}}));
  EXPECT_EQ(Text(edit), "8");

  // Up and Down in the buddy step as the arrows do, until the arrows go.
  SetFocus(edit);
  MessageLog().clear();
  auto press = [](int32_t key) {
    WinScriptKey(TimeMilliseconds(), key, true, 0);
    WinScriptKey(TimeMilliseconds(), key, false, 0);
    Wait(1);
  };
  press(VK_DOWN);
  press(VK_DOWN);
  EXPECT_EQ(Text(edit), "6");
  EXPECT_EQ(Told(), (std::vector<int32_t>{7, -1, 6, -1}));
  DestroyWindow(upDown);
  press(VK_UP);
  WinScriptCharacter(TimeMilliseconds(), '5');
  Wait(1);
  // With the arrows destroyed, Up no longer steps the 6 to 7, while the edit still takes typed
  // characters.
  EXPECT_EQ(Text(edit), "65");
}

}  // namespace
