// Tooltips: a tool's tip shows after the pointer rests for the initial delay
// on the virtual clock, whether the tooltip is told of the mouse or watches
// it itself, and hides on leave, on a press and after the autopop delay;
// texts asked of the tool's window; a tracking tool placed, re-texted and
// wrapped by the program; the tip transparent to the mouse.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/controls/common_controls.h"
#include "tests/platform/win/controls_fixture.h"

namespace {

class TooltipTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    tip_ = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 10, 10,
                          frame_, 0, 0, nullptr);
    TestHandler() = [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
      if (window != frame_) return false;
      if (relay_ && ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_NCMOUSEMOVE)) {
        MSG relayed{window, message, wParam, lParam, 0, {0, 0}, 0};
        SendMessage(tip_, TTM_RELAYEVENT, 0, LPARAM(&relayed));
      }
      if (message != WM_NOTIFY) return false;
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->hwndFrom != tip_) return false;
      told_.push_back(header->code);
      if (header->code == TTN_GETDISPINFO) {
        EXPECT_EQ(header->idFrom, 7u);
        std::snprintf(reinterpret_cast<NMTTDISPINFO*>(lParam)->szText, 80, "Solo");
      }
      return false;
    };
  }

  // A tool on the frame's client rectangle 100, 100 to 200, 150.
  void AddTool(UINT flags, const char* text) {
    TOOLINFO tool{sizeof(TOOLINFO), flags, frame_, 7, {100, 100, 200, 150}, 0, const_cast<char*>(text), 0, nullptr};
    ASSERT_EQ(SendMessage(tip_, TTM_ADDTOOL, 0, LPARAM(&tool)), 1);
  }

  void MoveTo(int32_t x, int32_t y) {
    POINT at{x, y};
    ClientToScreen(frame_, &at);
    WinScriptMouseMove(TimeMilliseconds(), at.x, at.y);
    Wait(1);
  }

  std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const DrawTextRecord& record : DrawnBy(tip_)) texts.push_back(record.text);
    return texts;
  }

  HWND tip_ = 0;
  bool relay_ = false;
  std::vector<UINT> told_;
};

TEST_F(TooltipTest, ATipShowsAfterTheInitialDelayAndHidesOnLeaveOrPress) {
  for (const bool relay : {true, false}) {
    SCOPED_TRACE(relay ? "relayed" : "watched");
    relay_ = relay;
    AddTool(relay ? 0 : TTF_SUBCLASS, "Tempo");
    DrawTextJournalClear();
    MoveTo(150, 120);
    Wait(450);
    EXPECT_FALSE(IsWindowVisible(tip_));
    Wait(110);
    ASSERT_TRUE(IsWindowVisible(tip_));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Tempo"}));
    RECT rect;
    GetWindowRect(tip_, &rect);
    POINT pointer;
    GetCursorPos(&pointer);
    EXPECT_GT(rect.top, pointer.y);  // below the pointer
    EXPECT_NE(GetWindowLongPtr(tip_, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_NE(GetActiveWindow(), tip_);
    MoveTo(300, 300);
    Wait(60);
    EXPECT_FALSE(IsWindowVisible(tip_));

    MoveTo(150, 120);
    Wait(600);
    ASSERT_TRUE(IsWindowVisible(tip_));
    WinScriptButton(TimeMilliseconds(), WinButton::kLeft, true);
    Wait(60);  // long enough for the watch to see
    WinScriptButton(TimeMilliseconds(), WinButton::kLeft, false);
    Wait(1);
    EXPECT_FALSE(IsWindowVisible(tip_));
    MoveTo(160, 125);  // still on the tool clicked: no tip
    Wait(1000);
    EXPECT_FALSE(IsWindowVisible(tip_));
    EXPECT_EQ(told_, (std::vector<UINT>{TTN_SHOW, TTN_POP, TTN_SHOW, TTN_POP}));
    TOOLINFO tool{sizeof(TOOLINFO), 0, frame_, 7, {}, 0, nullptr, 0, nullptr};
    SendMessage(tip_, TTM_DELTOOL, 0, LPARAM(&tool));
    EXPECT_EQ(SendMessage(tip_, TTM_GETTOOLCOUNT, 0, 0), 0);
    MoveTo(0, 0);
    told_.clear();
  }
}

// A watched tool hears of the pointer as the input changes it, not on a
// later look: a click whose press and release come at one instant still
// hides the tip and quiets the tool.
TEST_F(TooltipTest, AWatchedToolSeesAClickOfNoLength) {
  AddTool(TTF_SUBCLASS, "Tempo");
  MoveTo(150, 120);
  Wait(600);
  ASSERT_TRUE(IsWindowVisible(tip_));
  WinScriptButton(TimeMilliseconds(), WinButton::kLeft, true);
  WinScriptButton(TimeMilliseconds(), WinButton::kLeft, false);
  Wait(1);
  EXPECT_FALSE(IsWindowVisible(tip_));
  MoveTo(160, 125);
  Wait(1000);
  EXPECT_FALSE(IsWindowVisible(tip_)) << "the tool clicked stays quiet";
  MoveTo(0, 0);
}

TEST_F(TooltipTest, ACallbackTextIsAskedOfTheToolsWindowAndTheAutopopDelayHidesTheTip) {
  relay_ = true;
  AddTool(0, LPSTR_TEXTCALLBACK);
  SendMessage(tip_, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 100);
  EXPECT_EQ(SendMessage(tip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 100);
  EXPECT_EQ(SendMessage(tip_, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 1000);
  EXPECT_EQ(SendMessage(tip_, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 20);
  DrawTextJournalClear();
  MoveTo(150, 120);
  Wait(100);
  ASSERT_TRUE(IsWindowVisible(tip_));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Solo"}));
  Wait(999);
  EXPECT_TRUE(IsWindowVisible(tip_));
  Wait(1);
  EXPECT_FALSE(IsWindowVisible(tip_));
  EXPECT_EQ(told_, (std::vector<UINT>{TTN_GETDISPINFO, TTN_SHOW, TTN_POP}));
  SendMessage(tip_, TTM_ACTIVATE, 0, 0);
  MoveTo(300, 300);
  MoveTo(150, 120);
  Wait(500);
  EXPECT_FALSE(IsWindowVisible(tip_));
}

TEST_F(TooltipTest, ATrackingToolShowsWhereTheProgramPutsItWithItsNewTextWrapped) {
  AddTool(TTF_TRACK | TTF_ABSOLUTE, "");
  EXPECT_EQ(SendMessage(tip_, TTM_SETMAXTIPWIDTH, 0, 400), -1);
  TOOLINFO tool{sizeof(TOOLINFO), 0, frame_, 7, {}, 0, nullptr, 0, nullptr};
  SendMessage(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(300, 200));
  SendMessage(tip_, TTM_TRACKACTIVATE, 1, LPARAM(&tool));
  EXPECT_FALSE(IsWindowVisible(tip_));  // nothing to show yet
  tool.lpszText = const_cast<char*>("Velocity 100 & more");
  SendMessage(tip_, TTM_UPDATETIPTEXT, 0, LPARAM(&tool));
  ASSERT_TRUE(IsWindowVisible(tip_));
  RECT rect;
  GetWindowRect(tip_, &rect);
  EXPECT_EQ(rect.left, 300);
  EXPECT_EQ(rect.top, 200);
  EXPECT_EQ(SendMessage(tip_, TTM_GETBUBBLESIZE, 0, LPARAM(&tool)),
            LRESULT(MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top)));
  const int32_t oneLine = rect.bottom - rect.top;
  DrawTextJournalClear();
  Drain();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Velocity 100 & more"}));  // no prefix: the '&' stays

  std::string longText;
  for (int word = 0; word < 40; ++word) longText += "note ";
  tool.lpszText = const_cast<char*>(longText.c_str());
  SendMessage(tip_, TTM_UPDATETIPTEXT, 0, LPARAM(&tool));
  SendMessage(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(320, 210));
  GetWindowRect(tip_, &rect);
  EXPECT_EQ(rect.left, 320);
  EXPECT_LE(rect.right - rect.left, 400);
  EXPECT_GT(rect.bottom - rect.top, 2 * oneLine);

  POINT inside{rect.left + 5, rect.top + 5};
  EXPECT_EQ(SendMessage(tip_, WM_NCHITTEST, 0, MAKELPARAM(inside.x, inside.y)), HTTRANSPARENT);
  relay_ = true;  // the mouse does not hide a tracking tip
  MoveTo(150, 120);
  Wait(1000);
  EXPECT_TRUE(IsWindowVisible(tip_));
  SendMessage(tip_, TTM_TRACKACTIVATE, 0, LPARAM(&tool));
  EXPECT_FALSE(IsWindowVisible(tip_));
  SendMessage(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(10, 10));
  EXPECT_FALSE(IsWindowVisible(tip_));
  // A hidden tip takes the size of a new text, for the program to place it.
  tool.lpszText = const_cast<char*>("Bar");
  SendMessage(tip_, TTM_UPDATETIPTEXT, 0, LPARAM(&tool));
  EXPECT_FALSE(IsWindowVisible(tip_));
  GetWindowRect(tip_, &rect);
  EXPECT_EQ(SendMessage(tip_, TTM_GETBUBBLESIZE, 0, LPARAM(&tool)),
            LRESULT(MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top)));
  EXPECT_LT(rect.bottom - rect.top, 2 * oneLine);
}

}  // namespace
