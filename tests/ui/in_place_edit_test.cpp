// Editing in place: an edit laid over gScratchRect of the current port
// takes the typing; Return and Tab commit (Tab and Shift-Tab said to the
// caller), a press elsewhere commits, Escape leaves the text as it was; a
// committed text is cut at the record's maximum, never past it and never
// in the middle of a character; while the edit is open it is the text
// edit target, and afterwards the modal state and the focus are as before.
#include "ui/in_place_edit.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "core/standin_app.h"
#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "platform/draw/port.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/window_ports.h"
#include "tests/platform/win/win_fixture.h"
#include "ui/shell_commands.h"

namespace {

// Queues keys, characters and mouse input ahead of time, lets RunInPlaceEdit consume them, and
// then checks the record, the text, the focus and the modal flag. The fixture builds a frame with
// a child list, makes the list's port current and places gScratchRect in it, which the edit needs
// before it opens. Record and Text share the fixture's buffer, where a committed text arrives. The
// call returns only once the edit has ended, so input must be scripted before it; a test can look
// at the open edit only through the message handler.
struct Stroke {
  int32_t key;
  bool down;
};

class InPlaceEdit : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    frame_ = Frame(0, 0, 800, 600, "Kestel");
    SetStandInFrameWindow(frame_);
    list_ = Child(frame_, 50, 40, 400, 300, 7);
    ASSERT_NE(list_, 0u);
    port_ = TbPortCreateForWindow(list_, nullptr, 0);
    ASSERT_NE(port_, nullptr);
    TbPortCurrentSet(port_);
    gScratchRect = Rect{20, 30, 38, 130};  // top, left, bottom, right
    // The list holds the focus first, so the tests can see it come back.
    SetFocus(list_);
    gModalActive = 0;
  }
  void TearDown() override {
    // The handler may capture locals of a test body that has already ended, so it goes before any
    // teardown step that could send messages.
    TestHandler() = nullptr;
    // Unset before the port is disposed, so that the current port never refers to a disposed one.
    TbPortCurrentSet(nullptr);
    TbPortDisposeForWindow(port_);
    SetStandInFrameWindow(0);
    WinTest::TearDown();
  }

  // Virtual-key codes of letters equal their upper-case ASCII codes. No Shift is pressed, so the
  // letters still arrive in lower case.
  static void Type(const std::string& letters, std::vector<Stroke>* strokes) {
    for (const char letter : letters) {
      strokes->push_back({std::toupper(letter), true});
      strokes->push_back({std::toupper(letter), false});
    }
  }

  // Stores the text as a length byte and then the characters, with no terminator: "Piano" becomes
  // 5 and five bytes. The text must not exceed 255 bytes. The record points into the fixture, so a
  // second call overwrites the first one's text.
  InPlaceEditRecord Record(const char* text, int16_t maxLength) {
    text_[0] = uint8_t(std::strlen(text));
    std::memcpy(text_ + 1, text, text_[0]);
    InPlaceEditRecord record;
    record.text = text_;
    record.maxLength = maxLength;
    return record;
  }
  std::string Text() const { return std::string(reinterpret_cast<const char*>(text_ + 1), text_[0]); }

  HWND frame_ = 0, list_ = 0;
  TbPort* port_ = nullptr;
  Str255 text_{};
};

TEST_F(InPlaceEdit, TheKeyThatEndsTheEditDecidesWhatBecomesOfTheText) {
  const struct Case {
    const char* name;
    std::string typed;
    // The key that ends the edit is only pressed, never released: the press alone must end it.
    std::vector<Stroke> ending;
    int16_t maxLength;
    bool changed;
    const char* text;
    int16_t endKey;
  } cases[] = {
      {"Return commits", "bass", {{VK_RETURN, true}}, 32, true, "bass", kEditEndOther},
      {"Tab commits and is told", "bass", {{VK_TAB, true}}, 32, true, "bass", kEditEndTab},
      {"Shift-Tab commits and is told",
       "bass",
       {{VK_SHIFT, true}, {VK_TAB, true}, {VK_SHIFT, false}},
       32,
       true,
       "bass",
       kEditEndShiftTab},
      {"Escape leaves the text", "bass", {{VK_ESCAPE, true}}, 32, false, "Piano", kEditEndOther},
      {"cut at the maximum", "strings", {{VK_RETURN, true}}, 4, true, "stri", kEditEndOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Stroke> strokes;
    Type(c.typed, &strokes);
    strokes.insert(strokes.end(), c.ending.begin(), c.ending.end());
    uint32_t at = TimeMilliseconds() + 10;
    // The time rises by 10 before each stroke, which keeps the strokes in their order.
    for (const Stroke& stroke : strokes) WinScriptKey(at += 10, stroke.key, stroke.down, 0);
    InPlaceEditRecord record = Record("Piano", c.maxLength);
    RunInPlaceEdit(&record, 0);
    EXPECT_EQ(record.changed, c.changed);
    // Typing replaces "Piano" instead of adding to it, as if the whole text were selected when the
    // edit opens.
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(record.endKey, c.endKey);
    EXPECT_EQ(InPlaceEditControl(), 0u);
    EXPECT_EQ(gModalActive, 0);
    EXPECT_EQ(GetFocus(), list_);
    // Drops input the edit did not consume, such as the Shift release after Shift-Tab, before the
    // next case.
    WinInputReset();
  }
}

TEST_F(InPlaceEdit, ACutNeverLeavesHalfACharacter) {
  InPlaceEditRecord record = Record("x", 2);
  // "é" takes two bytes: after "a" only one is left, so it goes whole.
  WinScriptCharacter(TimeMilliseconds() + 10, 'a');
  // This is the Unicode code point. In UTF-8 it is C3 A9, so the text is three bytes against a
  // maximum of two, and a plain byte cut would leave a lone C3.
  WinScriptCharacter(TimeMilliseconds() + 20, 0xE9);
  WinScriptKey(TimeMilliseconds() + 30, VK_RETURN, true, 0);
  RunInPlaceEdit(&record, 0);
  EXPECT_TRUE(record.changed);
  EXPECT_EQ(Text(), "a");
}

TEST_F(InPlaceEdit, WhileOpenTheFieldLiesOverTheScratchRectAndIsTheEditTarget) {
  HWND during = 0;
  int16_t kind = -1;
  RECT field{};
  // Runs while the edit is open and looks at it on the first mouse move over the list; later moves
  // are ignored because the handle is then set.
  TestHandler() = [&](HWND window, UINT message, WPARAM, LPARAM, LRESULT*) {
    if (window == list_ && message == WM_MOUSEMOVE && during == 0) {
      during = GetTextEditTarget(&kind);
      GetWindowRect(during, &field);
      // The window rectangle is in screen coordinates and gScratchRect in those of the list, so
      // both corners are converted.
      MapWindowPoints(0, list_, reinterpret_cast<POINT*>(&field), 2);
    }
    return false;
  };
  // Outside the scratch rect, which ends at 130 and 38, so the move reaches the list and not the
  // field.
  POINT over{200, 200};
  ClientToScreen(list_, &over);
  WinScriptMouseMove(TimeMilliseconds() + 10, over.x, over.y);
  // A press on another window commits.
  POINT elsewhere{300, 250};
  ClientToScreen(list_, &elsewhere);
  WinScriptClick(TimeMilliseconds() + 20, elsewhere.x, elsewhere.y);
  InPlaceEditRecord record = Record("Piano", 32);
  RunInPlaceEdit(&record, 0);
  // Without a captured field the rectangle checks below would mean nothing.
  ASSERT_NE(during, 0u);
  EXPECT_EQ(kind, 5);
  EXPECT_EQ(field.left, 30);
  EXPECT_EQ(field.top, 20);
  EXPECT_EQ(field.right, 130);
  // The field may be taller than the rect but not shorter.
  EXPECT_GE(field.bottom, 38);
  // The flag tells of a commit, not of a difference: the text is still "Piano".
  EXPECT_TRUE(record.changed);
  EXPECT_EQ(Text(), "Piano");
  // Starts at -1, so the 0 below shows that the call wrote it.
  int16_t after = -1;
  EXPECT_EQ(GetTextEditTarget(&after), 0u);
  EXPECT_EQ(after, 0);
}

TEST_F(InPlaceEdit, InsideADialogCtrlAndALetterRunTheEditCommands) {
  gModalActive = 1;
  std::vector<Stroke> strokes;
  Type("ab", &strokes);
  // Control goes down before A and up after it. The "c" then replaces the selection; without the
  // command the result would be "abc".
  strokes.insert(strokes.end(), {{VK_CONTROL, true}, {'A', true}, {'A', false}, {VK_CONTROL, false}});
  Type("c", &strokes);
  strokes.push_back({VK_RETURN, true});
  uint32_t at = TimeMilliseconds() + 10;
  for (const Stroke& stroke : strokes) WinScriptKey(at += 10, stroke.key, stroke.down, 0);
  InPlaceEditRecord record = Record("", 32);
  RunInPlaceEdit(&record, 0);
  EXPECT_EQ(Text(), "c") << "Ctrl+A selected everything typed before";
  // The flag returns to its earlier value and is not simply cleared.
  EXPECT_EQ(gModalActive, 1);
}

TEST_F(InPlaceEdit, AQuitEndsTheEditUndecidedAndStaysForTheMainLoop) {
  // Gives the edit a typed letter that must be thrown away.
  WinScriptKey(TimeMilliseconds() + 10, 'B', true, 0);
  PostQuitMessage(3);
  InPlaceEditRecord record = Record("Piano", 32);
  RunInPlaceEdit(&record, 0);
  EXPECT_FALSE(record.changed);
  EXPECT_EQ(Text(), "Piano");
  EXPECT_EQ(InPlaceEditControl(), 0u);
  MSG message{};
  // Passes over other waiting messages until the quit appears, and stops if the queue runs empty.
  bool quit = false;
  while (!quit && PeekMessage(&message, 0, 0, 0, PM_REMOVE)) quit = message.message == WM_QUIT;
  ASSERT_TRUE(quit);
  // The exit code must survive the edit's own message loop.
  EXPECT_EQ(message.wParam, 3u);
}

}  // namespace
