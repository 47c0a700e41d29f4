// Custom-drawn buttons: the states they take when custom drawing starts,
// their checked look kept apart from the picture flag, their colours and
// caption, the hover look, and clicks that toggle, choose from a popup menu
// or run the group's action.
#include "ui/custom_controls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/control_buttons.h"
#include "platform/draw/text.h"
#include "platform/win/manager/menu.h"
#include "tests/ui/custom_control_fixture.h"
#include "ui/control_drawing_hooks.h"

namespace {

constexpr uint32_t kPushLike = 0x1000;  // BS_PUSHLIKE
// AttachMenu numbers its items from here, so a control's one-based choice n stands for command
// kFirstItem + n - 1: 502 is choice 2.
constexpr UINT kFirstItem = 501;

// The arguments of one run of the group's action, kept so that a test can count the runs and check
// what was passed.
struct Action {
  int16_t index, flag;
};
// The list is reached through a function because the action hook is a plain function pointer and
// cannot carry a fixture with it. It outlives a single test, so SetUp empties it.
std::vector<Action>& Actions() {
  static std::vector<Action> actions;
  return actions;
}
void RecordAction(int16_t index, int16_t flag) { Actions().push_back({index, flag}); }
// Answers for any control with index 3 and RecordAction. A recorded index of 3 therefore shows
// that the index found here was handed on to the action.
CustomButtonAction FindThirdOfGroup(HWND, int16_t* index) {
  *index = 3;
  return RecordAction;
}

class CustomButtons : public CustomControlTest {
 protected:
  void SetUp() override {
    CustomControlTest::SetUp();
    // The hook table is global to the process, so it is copied before the finder is replaced and
    // put back whole in TearDown.
    savedHooks_ = gCustomButtons;
    gCustomButtons.FindCustomButtonHandler = FindThirdOfGroup;
    Actions().clear();
  }
  void TearDown() override {
    gCustomButtons = savedHooks_;
    CustomControlTest::TearDown();
  }

  // At the default place the button covers x 50 to 110 and y 100 to 120 of the parent. The points
  // and pixels that the tests use, such as 70,110 for a click, depend on these numbers.
  HWND Button(const char* caption, uint32_t style, int32_t x = 50, int32_t y = 100) {
    return CreateWindowEx(0, "Button", caption, WS_CHILD | WS_VISIBLE | style, x, y, 60, 20, parent_, 0, 0, nullptr);
  }
  // A popup menu of two items kept in the button's user data, at value 1.
  static HMENU AttachMenu(HWND button) {
    const HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, kFirstItem, "Alpha");
    AppendMenu(menu, MF_STRING, kFirstItem + 1, "Beta");
    SetWindowLongPtr(button, GWLP_USERDATA, LONG_PTR(menu));
    SetChoiceControlValue(button, 1);
    return menu;
  }
  // A click at the client point, followed from the press on.
  bool ClickAt(HWND control, int32_t x, int32_t y) {
    MoveTo(x, y);
    // Press and release are both fed in, 10 ms apart, before the handler is called directly; no
    // further input arrives during that call.
    WinScriptButton(TimeMilliseconds(), WinButton::kLeft, true);
    WinScriptButton(TimeMilliseconds() + 10, WinButton::kLeft, false);
    Drain();
    CustomControlContext context{&record_, 0, kChildButton, false};
    const bool handled = HandleCustomControlClick(control, true, &context);
    // The return value and the context's flag report the same thing, and this holds them together
    // for hits and misses alike.
    EXPECT_EQ(context.handled, handled);
    Drain();
    return handled;
  }

  CustomButtonHooks savedHooks_{};
};

TEST_F(CustomButtons, CustomDrawingHidesButtonsAndGivesThemTheirStates) {
  struct Case {
    const char* name;
    uint32_t style;
    bool checked, menu, flag;
    int32_t want;
  };
  // The flag adds kStateSecondPicture to either the normal or the checked state. The last row is
  // the exception: with a menu attached, the same flag leaves the state plain normal.
  const Case cases[] = {
      {"push button", BS_PUSHBUTTON, false, false, false, kStateNormal},
      {"second picture", BS_PUSHBUTTON, false, false, true, kStateNormal | kStateSecondPicture},
      {"checked check box", BS_AUTOCHECKBOX | kPushLike, true, false, false, kStateChecked},
      {"checked, with the flag", BS_AUTOCHECKBOX | kPushLike, true, false, true, kStateChecked | kStateSecondPicture},
      {"popup button", BS_PUSHBUTTON, false, true, true, kStateNormal},
  };
  for (const Case& c : cases) {
    const HWND button = Button("x", c.style);
    // The check has to be set before custom drawing starts, because the starting state is derived
    // from the control at that moment.
    if (c.checked) SendMessage(button, BM_SETCHECK, BST_CHECKED, 0);
    const HMENU menu = c.menu ? AttachMenu(button) : 0;
    SetControlCustomDrawing(button, kCustomDrawButton, c.flag);
    // A custom-drawn button is a hidden window whose look is painted into the parent; restoring
    // its drawing shows the window again.
    EXPECT_FALSE(IsWindowVisible(button)) << c.name;
    EXPECT_EQ(GetScrollBarState(button), c.want) << c.name;
    RestoreControlDrawing(button, kCustomDrawButton);
    EXPECT_TRUE(IsWindowVisible(button)) << c.name;
    if (menu != 0) DestroyMenu(menu);
    DestroyWindow(button);
  }
}

TEST_F(CustomButtons, TheCheckedLookKeepsThePictureFlag) {
  const HWND button = Button("-", BS_AUTOCHECKBOX | kPushLike);
  SetControlCustomDrawing(button, kCustomDrawButton, true);
  SetCustomButtonChecked(button, 1);
  EXPECT_EQ(GetScrollBarState(button), kStateChecked | kStateSecondPicture);
  EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));  // the look alone
  // This value makes the look follow the control's real check again. The control was never
  // checked, so the look falls back to normal while the picture flag stays.
  SetCustomButtonChecked(button, kCheckedFromControl);
  EXPECT_EQ(GetScrollBarState(button), kStateNormal | kStateSecondPicture);
  // Unlike SetCustomButtonChecked, this changes the control's own check as well as the look.
  SetButtonChecked(button, 1);
  EXPECT_EQ(GetScrollBarState(button), kStateChecked | kStateSecondPicture);
  EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
}

TEST_F(CustomButtons, FacesAndCaptionsAreDrawnInTheParentsPort) {
  struct Look {
    uint32_t style;
    int32_t state;
    int face;
  };
  // The face depends on style as well as state: kStateChecked gives entry 94 on a push button but
  // 95 on a check box.
  const Look looks[] = {
      {BS_PUSHBUTTON, kStateNormal, 92},
      {BS_PUSHBUTTON, kStateHover, 93},
      {BS_PUSHBUTTON, kStateChecked, 94},
      {BS_AUTOCHECKBOX | kPushLike, kStateChecked, 95},
  };
  for (const Look& look : looks) {
    const HWND button = Button("Solo", look.style);
    SetControlCustomDrawing(button, kCustomDrawButton, false);
    SetScrollBarState(button, look.state);
    // Cleared just before drawing, so the single record expected below can only come from this
    // call.
    DrawTextJournalClear();
    DrawCustomButton(button);
    // Two pixels in from the corner at 50,100 is already face, while x 50 is still the frame's
    // left column.
    EXPECT_EQ(Pixel(52, 102), EntryPixel(look.face)) << look.state;
    EXPECT_EQ(Pixel(50, 110), EntryPixel(91)) << look.state;  // the frame
    const std::vector<DrawTextRecord> drawn = DrawTextJournalRead();
    ASSERT_EQ(drawn.size(), 1u) << look.state;
    EXPECT_EQ(drawn[0].text, "Solo");
    EXPECT_NEAR((drawn[0].rect.left + drawn[0].rect.right) / 2, 80, 1);  // centred across the button
    EXPECT_GT(drawn[0].rect.top, 100);
    EXPECT_LT(drawn[0].rect.bottom, 120);
    DestroyWindow(button);
  }
}

TEST_F(CustomButtons, TheMouseOverAButtonOrABarPartShowsTheHoverLook) {
  const HWND button = Button("Solo", BS_PUSHBUTTON);
  const HWND check = Button("Mute", BS_AUTOCHECKBOX | kPushLike, 150, 100);
  SetControlCustomDrawing(button, kCustomDrawButton, true);
  SetControlCustomDrawing(check, kCustomDrawButton, false);
  const HWND bar = Bar(true, 10, 20, 200, 15, 1099, 100, 500);
  CustomControlContext context{};
  // Asks for one control at a time and returns whether its look changed. The mouse position comes
  // from the last MoveTo.
  auto hover = [&](HWND control, int16_t kind) {
    context.childKind = kind;
    return UpdateCustomControlHover(control, true, &context);
  };

  MoveTo(70, 110);
  EXPECT_TRUE(hover(button, kChildButton));
  EXPECT_EQ(GetScrollBarState(button), kStateHover | kStateSecondPicture);
  EXPECT_EQ(Pixel(52, 102), EntryPixel(93));
  EXPECT_FALSE(hover(button, kChildButton));  // nothing changed
  MoveTo(170, 110);
  EXPECT_FALSE(hover(check, kChildButton));  // check boxes show no hover
  // The mouse is now at x 170, beyond the button's right edge at 110. The hover look goes only
  // when this button itself is asked again, and that counts as a change.
  EXPECT_TRUE(hover(button, kChildButton));
  EXPECT_EQ(GetScrollBarState(button), kStateNormal | kStateSecondPicture);

  struct Part {
    int32_t x;
    int32_t want;
  };
  // The bar runs from x 10 to 210, so 17 and 202 fall on its two ends. The last point, on neither
  // an end nor the thumb, must also clear the thumb's hover state left by the one before.
  for (const Part part : {Part{17, kStateOverFirst}, Part{202, kStateOverSecond}, Part{110, kStateOverThumb},
                          Part{150, kStateNormal}}) {
    MoveTo(part.x, 27);
    hover(bar, kChildScrollBar);
    EXPECT_EQ(GetScrollBarState(bar), part.want) << part.x;
  }
}

TEST_F(CustomButtons, AClickTogglesACheckBoxAndRunsTheGroupsAction) {
  const HWND button = Button("Solo", BS_AUTOCHECKBOX | kPushLike);
  SetControlCustomDrawing(button, kCustomDrawButton, false);
  EXPECT_FALSE(ClickAt(button, 200, 200));  // not on the button
  EXPECT_TRUE(Actions().empty());

  EXPECT_TRUE(ClickAt(button, 70, 110));
  EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  EXPECT_EQ(GetScrollBarState(button), kStateChecked);
  EXPECT_EQ(Pixel(52, 102), EntryPixel(95));
  ASSERT_EQ(Actions().size(), 1u);
  EXPECT_EQ(Actions()[0].index, 3);
  EXPECT_EQ(Actions()[0].flag, 0);

  EXPECT_TRUE(ClickAt(button, 70, 110));
  EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  EXPECT_EQ(GetScrollBarState(button), kStateNormal);
  EXPECT_EQ(Actions().size(), 2u);

  // An inactive button still reports the click as handled, but neither its check nor the number of
  // actions changes.
  SetScrollBarState(button, kStateInactive);
  EXPECT_TRUE(ClickAt(button, 70, 110));  // taken, and nothing more
  EXPECT_EQ(Actions().size(), 2u);
  EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
}

TEST_F(CustomButtons, APopupButtonTakesTheChosenItemAsValueAndText) {
  const HWND button = Button("Alpha", BS_PUSHBUTTON);
  const HMENU menu = AttachMenu(button);
  SetControlCustomDrawing(button, kCustomDrawButton, false);
  // The answer is set up before the click, because ClickAt returns only after the choice has been
  // made. Command 502 is the second item, hence value 2 and the caption "Beta".
  WinMenuAnswerNextPopup(kFirstItem + 1);
  EXPECT_TRUE(ClickAt(button, 70, 110));
  EXPECT_EQ(GetChoiceControlValue(button), 2);
  char text[32];
  GetWindowText(button, text, sizeof text);
  EXPECT_EQ(std::string(text), "Beta");
  EXPECT_EQ(GetScrollBarState(button), kStateNormal);
  EXPECT_EQ(Actions().size(), 1u);

  // Command 0 means nothing was chosen: the click still counts as handled, but the value stays 2
  // and no second action runs.
  WinMenuAnswerNextPopup(0);  // dismissed
  EXPECT_TRUE(ClickAt(button, 70, 110));
  EXPECT_EQ(GetChoiceControlValue(button), 2);
  EXPECT_EQ(Actions().size(), 1u);
  DestroyMenu(menu);
}

TEST_F(CustomButtons, TheWalkVisitsOnlyControlsWithAState) {
  const HWND button = Button("Solo", BS_PUSHBUTTON);
  Button("Plain", BS_PUSHBUTTON, 150, 100);
  const HWND bar = Bar(false, 370, 0, 15, 200, 100, 10);
  SetControlCustomDrawing(button, kCustomDrawButton, false);
  // Static because the visitor is passed without captures and could not reach a local vector; it
  // is cleared since it would keep entries if the test ran again.
  static std::vector<std::pair<HWND, int16_t>> seen;
  seen.clear();
  CustomControlContext context{};
  EXPECT_FALSE(ForEachCustomControl(
      [](HWND control, bool, CustomControlContext* c) {
        seen.emplace_back(control, c->childKind);
        // No visitor call returns true, and the walk's own result is then false. Both controls are
        // still visited, so false does not end it early.
        return false;
      },
      &record_, &context));
  EXPECT_THAT(seen, testing::UnorderedElementsAre(std::make_pair(button, kChildButton),
                                                 std::make_pair(bar, kChildScrollBar)));
  // The context started out zeroed, so the record and the bar kind found here were filled in by
  // the walk.
  EXPECT_EQ(context.record, &record_);
  EXPECT_EQ(context.barKind, SB_CTL);
}

}  // namespace
