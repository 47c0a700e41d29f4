// The built-in controls driven as a user would: buttons clicked, a static's
// text on its surface, owner-drawn and notifying statics, scroll bars pressed and dragged, an edit typed into.
#include "platform/win/controls/controls.h"

#include <string>
#include <vector>

#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/time.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/controls_fixture.h"

namespace {

using CommandList = std::vector<std::pair<uint16_t, uint16_t>>;

// One kind of button, with the check state expected after each click and whether the parent gets
// WM_COMMAND.
struct ButtonCase {
  const char* name;
  uint32_t style;
  std::vector<WPARAM> checks;  // after each of two clicks
  bool notifies;
};

TEST_F(ControlsTest, ButtonsClickedChangeTheirCheckAsTheirKindSaysAndTellTheParent) {
  // Only the automatic kinds change their own check; the others report the click and leave the
  // check to the parent. An automatic radio button stays checked on the second click, and an
  // automatic three-state one goes from unchecked to checked to indeterminate.
  const std::vector<ButtonCase> cases = {
      {"push", BS_PUSHBUTTON, {BST_UNCHECKED, BST_UNCHECKED}, true},
      {"default push", BS_DEFPUSHBUTTON, {BST_UNCHECKED, BST_UNCHECKED}, true},
      {"check box", BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED}, true},
      {"auto check box", BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED}, true},
      {"radio", BS_RADIOBUTTON, {BST_UNCHECKED, BST_UNCHECKED}, true},
      {"auto radio", BS_AUTORADIOBUTTON, {BST_CHECKED, BST_CHECKED}, true},
      {"group box", BS_GROUPBOX, {BST_UNCHECKED, BST_UNCHECKED}, false},
      {"three-state", BS_3STATE, {BST_UNCHECKED, BST_UNCHECKED}, true},
      {"auto three-state", BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE}, true},
      {"push-like auto check box", BS_AUTOCHECKBOX | BS_PUSHLIKE, {BST_CHECKED, BST_UNCHECKED}, true},
      {"split, on its face", BS_SPLITBUTTON, {BST_UNCHECKED, BST_UNCHECKED}, true},
  };
  uint16_t id = 10;
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The id goes up with each button, so a WM_COMMAND carrying it can only come from the button
    // of this case.
    const HWND button = Control(WC_BUTTON, c.name, c.style, 20, 20, 120, 24, ++id);
    ASSERT_NE(button, 0u);
    Drain();
    // The two clicks follow without a pause. None of these styles has BS_NOTIFY, so the second
    // must be reported as another BN_CLICKED and not as a double click.
    for (WPARAM expected : c.checks) {
      MessageLog().clear();
      Click(button, {30, 12});
      EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), LRESULT(expected));
      EXPECT_EQ(Commands(), (c.notifies ? CommandList{{id, BN_CLICKED}} : CommandList{}));
      // The lParam of WM_COMMAND carries the control's handle. Indexing [0] relies on the command
      // list having held an entry just above.
      if (c.notifies) EXPECT_EQ(HWND(Received(frame_, WM_COMMAND)[0].lParam), button);
    }
    // The next button takes the same place, so this one has to go first.
    DestroyWindow(button);
  }
}

TEST_F(ControlsTest, AReleaseOutsideTheButtonIsNoClick) {
  const HWND button = Control(WC_BUTTON, "Check", BS_AUTOCHECKBOX, 20, 20, 120, 24, 7);
  Drain();
  // Pressed inside the 120 by 24 button and let go far outside it. The button sees that release
  // only through the mouse capture, which it must then give up.
  Drag(button, {{30, 12}, {300, 200}});
  EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(ControlsTest, AnAutomaticRadioButtonClearsItsNeighboursAndSetCheckAndClickWorkWithoutTheMouse) {
  const HWND first = Control(WC_BUTTON, "One", BS_AUTORADIOBUTTON, 20, 20, 120, 24, 1);
  const HWND second = Control(WC_BUTTON, "Two", BS_AUTORADIOBUTTON, 20, 50, 120, 24, 2);
  // A plain check box among the radio buttons: clearing the neighbours must pass over it.
  const HWND check = Control(WC_BUTTON, "Three", BS_CHECKBOX, 20, 80, 120, 24, 3);
  SendMessage(first, BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
  Drain();
  // Cleared after the BM_SETCHECK calls, so what is counted below comes from BM_CLICK alone. The
  // radio button that loses its check must send no command of its own.
  MessageLog().clear();
  SendMessage(second, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessage(first, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  EXPECT_EQ(SendMessage(second, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  EXPECT_EQ(Commands(), (CommandList{{2, BN_CLICKED}}));
}

// A group runs from a button with WS_GROUP up to the next one that has it, in sibling order. Here
// that makes A1 with A2, and B1 with B2.
TEST_F(ControlsTest, AnAutomaticRadioButtonClearsOnlyTheButtonsOfItsGroup) {
  const HWND a1 = Control(WC_BUTTON, "A1", BS_AUTORADIOBUTTON | WS_GROUP, 20, 20, 120, 24, 1);
  const HWND a2 = Control(WC_BUTTON, "A2", BS_AUTORADIOBUTTON, 20, 50, 120, 24, 2);
  const HWND b1 = Control(WC_BUTTON, "B1", BS_AUTORADIOBUTTON | WS_GROUP, 20, 80, 120, 24, 3);
  const HWND b2 = Control(WC_BUTTON, "B2", BS_AUTORADIOBUTTON, 20, 110, 120, 24, 4);
  // Siblings in the order made, as a dialog lays out its items.
  for (HWND button : {a1, a2, b1, b2}) SetWindowPos(button, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SendMessage(a1, BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(b1, BM_SETCHECK, BST_CHECKED, 0);
  // B2 takes the check from B1 and leaves A1 alone. The click on A2 further down tests the other
  // direction: A1 is cleared and B2 keeps its check.
  SendMessage(b2, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessage(a1, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  EXPECT_EQ(SendMessage(b1, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  SendMessage(a2, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessage(a1, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  EXPECT_EQ(SendMessage(b2, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
}

TEST_F(ControlsTest, AButtonShowsItsTextAndItsNewTextAfterSetWindowText) {
  const HWND button = Control(WC_BUTTON, "Play", BS_PUSHBUTTON, 20, 20, 120, 24, 1);
  // The journal is emptied before Drain lets the button paint, so the one record found belongs to
  // that paint.
  DrawTextJournalClear();
  Drain();
  ASSERT_EQ(DrawnBy(button).size(), 1u);
  EXPECT_EQ(DrawnBy(button)[0].text, "Play");
  EXPECT_TRUE(SetWindowText(button, "Stop"));
  // Nothing invalidates the button here, so the new record shows that SetWindowText asked for the
  // repaint itself.
  DrawTextJournalClear();
  Drain();
  ASSERT_EQ(DrawnBy(button).size(), 1u);
  EXPECT_EQ(DrawnBy(button)[0].text, "Stop");
  char text[16] = {};
  // GetWindowText returns the length without the NUL: 4 for "Stop".
  EXPECT_EQ(GetWindowText(button, text, sizeof text), 4);
  EXPECT_STREQ(text, "Stop");
}

// One button style and the check it is given, with the check it should keep and the colour it
// should then show.
struct CheckLookCase {
  const char* name;
  uint32_t style;
  WPARAM set;
  WPARAM kept;     // what BM_GETCHECK gives afterwards
  uint32_t face;   // the pixel inside the frame, away from the text
};

TEST_F(ControlsTest, APushLikeButtonLooksPressedWhileCheckedAndOnlyThreeStateKindsKeepIndeterminate) {
  // The mixed grey lies midway between the other two: (0xE8 + 0xC0) / 2 = 0xD4. An unpressed face
  // and the background beside a check box's text have the same value, so those rows rely on the
  // kept check as well.
  const uint32_t face = 0xE8E8E8, pressed = 0xC0C0C0, mixed = 0xD4D4D4, field = 0xE8E8E8;
  // A two-state box given BST_INDETERMINATE falls back to unchecked, while both three-state kinds
  // keep it.
  const CheckLookCase cases[] = {
      {"push-like, unchecked", BS_AUTOCHECKBOX | BS_PUSHLIKE, BST_UNCHECKED, BST_UNCHECKED, face},
      {"push-like, checked", BS_AUTOCHECKBOX | BS_PUSHLIKE, BST_CHECKED, BST_CHECKED, pressed},
      {"push-like three-state, indeterminate", BS_3STATE | BS_PUSHLIKE, BST_INDETERMINATE, BST_INDETERMINATE, mixed},
      {"two-state check box, indeterminate", BS_AUTOCHECKBOX, BST_INDETERMINATE, BST_UNCHECKED, field},
      {"auto three-state, indeterminate", BS_AUTO3STATE, BST_INDETERMINATE, BST_INDETERMINATE, field},
  };
  uint32_t id = 20;
  for (const CheckLookCase& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND button = Control(WC_BUTTON, "Loop", c.style, 20, 20, 120, 24, ++id);
    SendMessage(button, BM_SETCHECK, c.set, 0);
    // Paints the button in its new state; the pixel is read from its surface afterwards, with the
    // alpha byte masked off.
    Drain();
    EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), LRESULT(c.kept));
    // Right of the mark of a check box, left of a push face's centred text.
    EXPECT_EQ(DrawSurfacePixel(WinGetSurface(button), 110, 4) & 0xFFFFFF, c.face);
    DestroyWindow(button);
  }
}

TEST_F(ControlsTest, ASplitButtonsDropDownPartTellsTheParentThroughANotification) {
  const HWND button = Control(WC_BUTTON, "Style", BS_SPLITBUTTON | BS_PUSHLIKE | BS_NOTIFY, 20, 20, 120, 24, 33);
  Drain();
  std::vector<NMBCDROPDOWN> drops;
  TestHandler() = [&](HWND window, UINT message, WPARAM, LPARAM lParam, LRESULT*) {
    // The structure is copied because lParam points at memory of the sender, good only during the
    // message. The handler returns false, so normal handling goes on.
    if (window == frame_ && message == WM_NOTIFY) drops.push_back(*reinterpret_cast<const NMBCDROPDOWN*>(lParam));
    return false;
  };
  MessageLog().clear();
  // The drop-down part is a strip at the right edge, kSplitButtonDropWidth wide, and this aims at
  // its middle.
  Click(button, {120 - kSplitButtonDropWidth / 2, 12});
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].hdr.code, BCN_DROPDOWN);
  EXPECT_EQ(drops[0].hdr.hwndFrom, button);
  EXPECT_EQ(drops[0].hdr.idFrom, 33u);
  // The rectangle is in the button's own coordinates: its right edge is 120, the width, although
  // the button stands at 20 in the frame.
  EXPECT_EQ(drops[0].rcButton.right, 120);
  EXPECT_EQ(drops[0].rcButton.bottom, 24);
  // BS_NOTIFY makes the button report that this first click gave it the focus, so one command is
  // expected even though nothing was clicked.
  EXPECT_EQ(Commands(), (CommandList{{33, BN_SETFOCUS}})) << "no click from the drop-down part";
  // Long enough that the next click does not count as the second half of a double click. That
  // click lands on the face and brings only BN_CLICKED, as the focus is already there.
  AdvanceMs(1000);
  MessageLog().clear();
  Click(button, {30, 12});
  EXPECT_EQ(Commands(), (CommandList{{33, BN_CLICKED}}));
  EXPECT_EQ(drops.size(), 1u);
}

TEST_F(ControlsTest, ANotifyingButtonTellsOfFocusAndDoubleClicks) {
  const HWND notifying = Control(WC_BUTTON, "Track", BS_PUSHBUTTON | BS_NOTIFY | BS_FLAT, 20, 20, 120, 24, 40);
  const HWND plain = Control(WC_BUTTON, "Other", BS_PUSHBUTTON, 20, 60, 120, 24, 41);
  Drain();
  MessageLog().clear();
  Click(notifying, {30, 12});
  EXPECT_EQ(GetFocus(), notifying);
  Click(notifying, {30, 12});  // within the double-click time
  AdvanceMs(1000);
  Click(plain, {30, 12});
  // The second quick click arrives as BN_DBLCLK in place of BN_CLICKED. The loss of focus is told
  // before the other button's click, and that button, without BS_NOTIFY, says nothing about
  // gaining it.
  EXPECT_EQ(Commands(), (CommandList{{40, BN_SETFOCUS}, {40, BN_CLICKED}, {40, BN_DBLCLK}, {40, BN_KILLFOCUS},
                                     {41, BN_CLICKED}}));
}

TEST_F(ControlsTest, AnOwnerDrawnButtonIsDrawnByItsParentPressedWhileHeld) {
  std::vector<DRAWITEMSTRUCT> drawn;
  TestHandler() = [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
    if (window == frame_ && message == WM_DRAWITEM) {
      // Kept as a copy for the checks after the paint. The hDC inside may only be tested for being
      // set, since drawing with it is valid only during the message.
      drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      EXPECT_EQ(wParam, 50u);
    }
    return false;
  };
  const HWND button = Control(WC_BUTTON, "Owner", BS_OWNERDRAW, 20, 20, 60, 30, 50);
  Drain();
  // One paint must give exactly one WM_DRAWITEM.
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].CtlType, ODT_BUTTON);
  EXPECT_EQ(drawn[0].CtlID, 50u);
  EXPECT_EQ(drawn[0].hwndItem, button);
  EXPECT_NE(drawn[0].hDC, 0u);
  EXPECT_EQ(drawn[0].rcItem.right, 60);
  EXPECT_EQ(drawn[0].rcItem.bottom, 30);
  EXPECT_EQ(drawn[0].itemState & ODS_SELECTED, 0u);
  EXPECT_TRUE(DrawnBy(button).empty()) << "the button draws nothing itself";

  POINT at{10, 10};
  // Scripted mouse input takes screen coordinates. The press and the release are scripted apart,
  // not through Click, so the held state can be examined between them.
  ClientToScreen(button, &at);
  WinScriptMouseMove(TimeMilliseconds(), at.x, at.y);
  WinScriptButton(TimeMilliseconds(), WinButton::kLeft, true);
  // Scripted input carries a time, so the clock has to move on before Drain can deliver it.
  AdvanceMs(10);
  Drain();
  // Both bits must be set at once: pressed, and holding the focus the press gave it.
  EXPECT_EQ(drawn.back().itemState & (ODS_SELECTED | ODS_FOCUS), ODS_SELECTED | ODS_FOCUS);
  // Emptied while the button is still down, so BN_CLICKED is shown to come from the release.
  MessageLog().clear();
  WinScriptButton(TimeMilliseconds(), WinButton::kLeft, false);
  AdvanceMs(10);
  Drain();
  EXPECT_EQ(drawn.back().itemState & ODS_SELECTED, 0u);
  EXPECT_EQ(Commands(), (CommandList{{50, BN_CLICKED}}));
}

TEST_F(ControlsTest, AButtonDrawsItsTextInTheFontItWasGivenAndANewTextAtOnce) {
  const HWND button = Control(WC_BUTTON, "\xF2", BS_PUSHBUTTON, 20, 20, 25, 20, 60);
  // With SYMBOL_CHARSET the text byte picks a symbol of the font instead of a letter, and the
  // journal then holds the matching Unicode arrow.
  const HFONT wingdings = CreateFont(-17, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, "Wingdings");
  SendMessage(button, WM_SETFONT, WPARAM(wingdings), 1);
  EXPECT_EQ(HFONT(SendMessage(button, WM_GETFONT, 0, 0)), wingdings);
  DrawTextJournalClear();
  Drain();
  ASSERT_EQ(DrawnBy(button).size(), 1u);
  EXPECT_EQ(DrawnBy(button)[0].text, "\u21E9") << "the symbol font's downward arrow";
  // Sends the message directly and invalidates nothing, so the control has to ask for its own
  // repaint.
  SendMessage(button, WM_SETTEXT, 0, LPARAM("\xF1"));
  DrawTextJournalClear();
  Drain();
  ASSERT_EQ(DrawnBy(button).size(), 1u);
  EXPECT_EQ(DrawnBy(button)[0].text, "\u21E7");
  // The button still uses the font, so it is destroyed before the font is deleted.
  DestroyWindow(button);
  DeleteObject(wingdings);
}

// Journal rectangles are in the control's own coordinates: the text starts at 0 on the left and
// ends at 200 on the right, though the statics stand at 10 in the frame.
TEST_F(ControlsTest, AStaticsTextIsJournaledWhereItsAlignmentPutsIt) {
  const HWND left = Control(WC_STATIC, "Tempo", SS_LEFT, 10, 10, 200, 20, 1);
  const HWND centre = Control(WC_STATIC, "Tempo", SS_CENTER, 10, 40, 200, 20, 2);
  const HWND right = Control(WC_STATIC, "Tempo", SS_RIGHT, 10, 70, 200, 20, 3);
  DrawTextJournalClear();
  Drain();
  const auto l = DrawnBy(left), c = DrawnBy(centre), r = DrawnBy(right);
  ASSERT_EQ(l.size(), 1u);
  ASSERT_EQ(c.size(), 1u);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(l[0].text, "Tempo");
  EXPECT_EQ(l[0].rect.left, 0);
  // Halving an odd text width may put the middle one pixel off 100.
  EXPECT_NEAR((c[0].rect.left + c[0].rect.right) / 2, 100, 1);
  EXPECT_EQ(r[0].rect.right, 200);
  SetWindowText(left, "Metre");
  DrawTextJournalClear();
  Drain();
  ASSERT_EQ(DrawnBy(left).size(), 1u);
  EXPECT_EQ(DrawnBy(left)[0].text, "Metre");
}

TEST_F(ControlsTest, AnOwnerDrawnStaticIsDrawnByItsParentAndANotifyingOneReportsClicks) {
  const HWND plain = Control(WC_STATIC, "", SS_OWNERDRAW, 10, 10, 40, 20, 31);
  const HWND notifying = Control(WC_STATIC, "", SS_OWNERDRAW | SS_NOTIFY, 60, 10, 40, 20, 32);
  TestHandler() = [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Messages other than the frame's WM_DRAWITEM go on to their normal handling.
    if (window != frame_ || message != WM_DRAWITEM) return false;
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    EXPECT_EQ(item->CtlType, ODT_STATIC);
    EXPECT_EQ(item->CtlID, UINT(wParam));
    EXPECT_EQ(item->rcItem.right, 40);
    // The handle in hwndItem tells the two statics apart. The brush lives for one fill only, so it
    // is deleted again here.
    const HBRUSH brush = CreateSolidBrush(item->hwndItem == plain ? RGB(200, 0, 0) : RGB(0, 0, 200));
    FillRect(item->hDC, &item->rcItem, brush);
    DeleteObject(brush);
    *result = 1;
    // True ends the handling here, with 1 as the message's result.
    return true;
  };
  Drain();
  // A COLORREF keeps red in its lowest byte, while the surface has alpha on top, then red, green
  // and blue. RGB(200, 0, 0) is therefore read back as 0xFFC80000.
  EXPECT_EQ(DrawSurfacePixel(WinGetSurface(plain), 5, 5), 0xFFC80000u);
  EXPECT_EQ(DrawSurfacePixel(WinGetSurface(notifying), 5, 5), 0xFF0000C8u);
  MessageLog().clear();
  Click(plain, {5, 5});
  Click(notifying, {5, 5});
  // Both statics were clicked, but only the one with SS_NOTIFY tells its parent.
  EXPECT_EQ(Commands(), (CommandList{{32, STN_CLICKED}}));
}

TEST_F(ControlsTest, ScrollInfoIsKeptWithinTheRangeAndThePage) {
  const HWND bar = Control(WC_SCROLLBAR, nullptr, SBS_HORZ, 10, 10, 200, 16, 1);
  // The fields after the mask are minimum, maximum, page, position and track position.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 10, 50, 0};
  EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &info, true), 50);
  // Returns the position before the change, still 50. The 200 asked for is cut to maximum - page +
  // 1 = 99 - 10 + 1 = 90.
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 200, true), 50);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 90);  // the last page starts at 90
  // The page of 10 stays, so the shorter range pulls the position from 90 down to 40 - 10 + 1 =
  // 31.
  EXPECT_TRUE(SetScrollRange(bar, SB_CTL, 0, 40, true));
  SCROLLINFO read{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &read));
  EXPECT_EQ(read.nMin, 0);
  EXPECT_EQ(read.nMax, 40);
  EXPECT_EQ(read.nPage, 10u);
  EXPECT_EQ(read.nPos, 31);
  // Again the old position is returned; -5 is below the minimum and becomes 0.
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, -5, true), 31);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
  // The frame has no scroll bar of its own, so the query fails, and the position asked of it below
  // is 0.
  EXPECT_FALSE(GetScrollInfo(frame_, SB_VERT, &read));
  EXPECT_EQ(GetScrollPos(frame_, SB_CTL), 0);
}

TEST_F(ControlsTest, ASizeBoxTakesItsCornerOfTheRectangleAndSendsNothing) {
  // The rectangle given is only the space to place the box in: it shrinks to the system's scroll
  // bar size and keeps the bottom right corner, at 100 + 200 and 100 + 150.
  const HWND grip = Control(WC_SCROLLBAR, nullptr, SBS_SIZEBOX | SBS_SIZEBOXBOTTOMRIGHTALIGN, 100, 100, 200, 150, 3);
  RECT rect;
  GetWindowRect(grip, &rect);
  POINT corner{rect.right, rect.bottom};
  ScreenToClient(frame_, &corner);
  EXPECT_EQ(corner.x, 300);
  EXPECT_EQ(corner.y, 250);
  EXPECT_EQ(rect.right - rect.left, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(rect.bottom - rect.top, GetSystemMetrics(SM_CYHSCROLL));
  Drain();
  MessageLog().clear();
  Click(grip, {2, 2});
  EXPECT_TRUE(Received(frame_, WM_HSCROLL).empty());
  EXPECT_TRUE(Received(frame_, WM_VSCROLL).empty());
}

// A point pressed along the bar and the scroll code it should send first.
struct ScrollCase {
  const char* name;
  int32_t at;  // along the bar
  uint16_t code;
};

TEST_F(ControlsTest, PressesOnArrowsAndTrackSendLineAndPageStepsThenEndScroll) {
  // A vertical bar 16 wide and 216 long: arrows of 16, a track of 184, a
  // thumb of 18 for a page of 10 in 0..99, at 40 from 16 + 166 * 40 / 90.
  const HWND bar = Control(WC_SCROLLBAR, nullptr, SBS_VERT, 10, 10, 16, 216, 5);
  // The thumb covers about 89 to 107, since 166 * 40 / 90 is 73 in whole numbers. That leaves 30
  // in the track above it and 180 below it, while 5 and 210 fall on the arrows, which cover 0 to
  // 16 and 200 to 216.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 10, 40, 0};
  SetScrollInfo(bar, SB_CTL, &info, true);
  Drain();
  const std::vector<ScrollCase> cases = {
      {"top arrow", 5, SB_LINEUP},
      {"bottom arrow", 210, SB_LINEDOWN},
      {"track above", 30, SB_PAGEUP},
      {"track below", 180, SB_PAGEDOWN},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.name);
    MessageLog().clear();
    Click(bar, {8, c.at});
    const auto scrolls = Scrolls(WM_VSCROLL);
    // A short click makes one step and then SB_ENDSCROLL; a third message would mean that the held
    // press had begun to repeat.
    ASSERT_EQ(scrolls.size(), 2u);
    EXPECT_EQ(scrolls[0].first, c.code);
    EXPECT_EQ(scrolls[1].first, SB_ENDSCROLL);
    EXPECT_EQ(HWND(Received(frame_, WM_VSCROLL)[0].lParam), bar);
    EXPECT_TRUE(Received(frame_, WM_HSCROLL).empty());
    // The frame does not answer the scroll messages, so the thumb is still at 40 when the next
    // case presses the track.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL),
              40);  // the parent moves the thumb, not the bar
  }
}

TEST_F(ControlsTest, DraggingTheThumbTracksThenGivesTheFinalPosition) {
  // A horizontal bar 200 long and 20 high: a track of 160 from 20, a thumb
  // of 20 for a page of 10 in 0..79, so each 2 pixels are one position.
  const HWND bar = Control(WC_SCROLLBAR, nullptr, SBS_HORZ, 10, 10, 200, 20, 6);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 79, 10, 0, 0};
  SetScrollInfo(bar, SB_CTL, &info, true);
  Drain();
  MessageLog().clear();
  // The thumb is held 5 pixels in. Moving from 25 to 45 is 20 pixels, or position 10, and to 85 is
  // 60 pixels, or 30. The third point lies below the bar and still tracks, and 500 is cut to the
  // last position, 79 - 10 + 1 = 70.
  Drag(bar, {{25, 10}, {45, 12}, {85, 30}, {500, 10}});
  const auto scrolls = Scrolls(WM_HSCROLL);
  using Pairs = std::vector<std::pair<uint16_t, uint16_t>>;
  EXPECT_EQ(
      scrolls,
      (Pairs{
          {SB_THUMBTRACK, 10}, {SB_THUMBTRACK, 30}, {SB_THUMBTRACK, 70}, {SB_THUMBPOSITION, 70}, {SB_ENDSCROLL, 0}}));
  EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(ControlsTest, TypingIntoAnEditChangesItsTextAndTellsTheParentEachTime) {
  const HWND edit = Control(WC_EDIT, "", WS_BORDER, 10, 10, 200, 22, 9);
  Drain();
  Click(edit, {5, 10});
  EXPECT_EQ(GetFocus(), edit);
  // Cleared after the click, so only the typing is counted.
  MessageLog().clear();
  // Each event gets the next millisecond, which keeps the script in the order written.
  uint32_t now = TimeMilliseconds();
  for (char character : std::string("abc")) WinScriptCharacter(now++, uint32_t(character));
  // Left puts the caret between b and c, Backspace then removes the b, and the X goes in its
  // place: "abc", "ac", "aXc".
  WinScriptKey(now++, VK_LEFT, true, 0);
  WinScriptKey(now++, VK_LEFT, false, 0);
  WinScriptKey(now++, VK_BACK, true, 0);
  WinScriptKey(now++, VK_BACK, false, 0);
  WinScriptCharacter(now++, 'X');
  AdvanceMs(20);
  Drain();
  char text[32] = {};
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "aXc");
  // Three letters, the Backspace and the X make five changes; moving the caret sends none.
  EXPECT_EQ(Commands(), (CommandList{{9, EN_CHANGE}, {9, EN_CHANGE}, {9, EN_CHANGE}, {9, EN_CHANGE}, {9, EN_CHANGE}}));
  uint32_t start = 0, end = 0;
  SendMessage(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 2u);
  DrawTextJournalClear();
  // Nothing has changed since the last paint, so the edit must be invalidated to be drawn and
  // journaled again.
  InvalidateRect(edit, nullptr, false);
  Drain();
  ASSERT_EQ(DrawnBy(edit).size(), 1u);
  EXPECT_EQ(DrawnBy(edit)[0].text, "aXc");
}

TEST_F(ControlsTest, ASelectionIsReplacedByWhatIsTypedAndSetTextResetsIt) {
  const HWND edit = Control(WC_EDIT, "Bass line", 0, 10, 10, 200, 22, 4);
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, 4);
  uint32_t start = 0, end = 0;
  // EM_GETSEL gives the selection twice: written through both pointers, and packed in the result
  // with the start in the low word.
  EXPECT_EQ(SendMessage(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end)), LRESULT(MAKELPARAM(0, 4)));
  MessageLog().clear();
  // The L replaces the four selected letters of "Bass", and the o is then inserted after it.
  SendMessage(edit, WM_CHAR, 'L', 0);
  SendMessage(edit, WM_CHAR, 'o', 0);
  char text[32] = {};
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "Lo line");
  // An end of -1 selects up to the end of the text, so the Backspace takes out "line" and keeps
  // the space before it.
  SendMessage(edit, EM_SETSEL, 3, WPARAM(-1));
  SendMessage(edit, WM_CHAR, '\b', 0);
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "Lo ");
  // One change for each of L, o and the Backspace, which removes its whole selection in a single
  // step.
  EXPECT_EQ(Commands().size(), 3u);
  EXPECT_TRUE(SetWindowText(edit, "Lead"));
  SendMessage(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
  EXPECT_EQ(start, 4u);
  EXPECT_EQ(end, 4u);
  // Text set by the program is reported to the parent just like typing, and the caret moves to its
  // end.
  EXPECT_EQ(Commands().back(), (std::pair<uint16_t, uint16_t>{4, EN_CHANGE}));
}

}  // namespace
