// Scripted input on the virtual clock: clicks that activate, caption drags
// that move, edge drags that resize within the window's limits, polling
// loops that see the release, keys with their codes, characters and
// modifiers, double clicks, mouse messages with their flags, and hover and
// leave tracking.
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/win_fixture.h"

namespace {

using InputTest = WinTest;

// The click at 150, 200 is inside Back, which spans 100 to 400 across, and left of Front, which
// starts at 300, so it reaches the covered window without touching the other.
TEST_F(InputTest, AClickOnABackgroundWindowBringsItToFrontAndActivatesIt) {
  const HWND back = Frame(100, 100, 300, 200, "Back");
  const HWND front = Frame(300, 150, 300, 200, "Front");
  Drain();
  ASSERT_EQ(GetActiveWindow(), front);
  // Creating the two frames activates them too, so the log is emptied here; otherwise the count of
  // one WM_ACTIVATE below would include those messages.
  MessageLog().clear();
  WinScriptClick(10, 150, 200);
  AdvanceMs(10);
  Drain();
  EXPECT_EQ(GetTopWindow(0), back);
  EXPECT_EQ(GetActiveWindow(), back);
  EXPECT_EQ(GetFocus(), back);
  ASSERT_EQ(Received(back, WM_ACTIVATE).size(), 1u);
  EXPECT_EQ(Received(back, WM_ACTIVATE)[0].wParam, WA_CLICKACTIVE);
  // The order matters as much as the presence: the window is asked about activation, then
  // activated, and sees the button press after that.
  EXPECT_EQ(Sequence(back, {WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP}),
            (std::vector<UINT>{WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  const Logged down = Received(back, WM_LBUTTONDOWN)[0];
  EXPECT_EQ(GetMessageTime(), 10u);  // of the last message taken: the button's release
  EXPECT_EQ(GetMessagePos(), uint32_t(150 | (200 << 16)));
  // The client area starts 4 pixels in and 26 down from the frame's corner at 100, 100, so the
  // screen point 150, 200 becomes 46, 74 in client coordinates.
  EXPECT_EQ(GET_X_LPARAM(down.lParam), 150 - 104);
  EXPECT_EQ(GET_Y_LPARAM(down.lParam), 200 - 126);
  EXPECT_EQ(down.wParam, MK_LBUTTON);
  // The flags describe the buttons after the event: the press already counts the left button, the
  // release no longer does.
  EXPECT_EQ(Received(back, WM_LBUTTONUP)[0].wParam, 0u);

  // A window that declines activation gets the click but stays behind.
  TestHandler() = [&](HWND window, UINT message, WPARAM, LPARAM, LRESULT* result) {
    // Messages other than Front's activation question return false and take their usual course, so
    // the press itself is still delivered.
    if (window != front || message != WM_MOUSEACTIVATE) return false;
    *result = MA_NOACTIVATE;
    return true;
  };
  MessageLog().clear();
  // The point 550, 300 is inside Front and beyond Back's right edge at 400, so it hits Front
  // although Back is now on top.
  WinScriptClick(20, 550, 300);
  AdvanceMs(10);
  Drain();
  EXPECT_EQ(GetActiveWindow(), back);
  EXPECT_EQ(Received(front, WM_LBUTTONDOWN).size(), 1u);
}

// The pointer is pressed at 200, 110 in the caption and released after moving by 100, 100. The
// frame must shift by the same amount, from 100, 100 to 200, 200, and keep its size of 300 x 200.
TEST_F(InputTest, ACaptionDragMovesTheWindow) {
  const HWND window = Frame(100, 100, 300, 200);
  Drain();
  MessageLog().clear();
  WinScriptMouseMove(0, 200, 110);
  WinScriptButton(10, WinButton::kLeft, true);
  WinScriptMouseMove(20, 250, 160);
  WinScriptMouseMove(30, 300, 210);
  WinScriptButton(40, WinButton::kLeft, false);
  // This makes the first move and the press due. The later moves and the release are taken by the
  // move loop that the press starts during Drain.
  AdvanceMs(10);
  Drain();
  RECT rect;
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 200);
  EXPECT_EQ(rect.top, 200);
  EXPECT_EQ(rect.right, 500);
  EXPECT_EQ(rect.bottom, 400);
  // The test advanced the clock by 10 ms itself; waiting inside the move loop carried it on to the
  // release at 40.
  EXPECT_EQ(TimeMilliseconds(), 40u);
  EXPECT_EQ(Received(window, WM_NCLBUTTONDOWN)[0].wParam, WPARAM(HTCAPTION));
  EXPECT_EQ(Received(window, WM_ENTERSIZEMOVE).size(), 1u);
  EXPECT_EQ(Received(window, WM_EXITSIZEMOVE).size(), 1u);
  EXPECT_TRUE(Received(window, WM_MOUSEMOVE).empty());  // the loop takes the mouse
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
}

TEST_F(InputTest, ACaptionDragOfAChildWindowRaisesAndMovesItInsideItsParent) {
  const HWND frame = Frame(0, 0, 800, 600, "Frame");
  const HWND document = CreateWindowEx(0, kClickClass, "Doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 10, 10,
                                       200, 150, frame, 1, 0, nullptr);
  const HWND other = Child(frame, 150, 50, 400, 300, 2);  // in front, over part of the document
  Drain();
  // The test needs the document to start behind its sibling, or the raise checked further down
  // would prove nothing. GW_CHILD gives the topmost child.
  ASSERT_EQ(GetWindow(frame, GW_CHILD), other);
  POINT caption{100, 15};  // the document's caption, in the frame's client coordinates
  ClientToScreen(frame, &caption);
  MessageLog().clear();
  const uint32_t now = TimeMilliseconds();
  WinScriptMouseMove(now, caption.x, caption.y);
  WinScriptButton(now, WinButton::kLeft, true);
  // The drag by 30, 20 takes the document's corner from 10, 10 to 40, 30 in the frame's client
  // coordinates. The caption point lies above the sibling's top at 50, so the press reaches the
  // document.
  WinScriptMouseMove(now + 10, caption.x + 30, caption.y + 20);
  WinScriptButton(now + 20, WinButton::kLeft, false);
  Drain();
  EXPECT_EQ(Received(document, WM_CHILDACTIVATE).size(), 1u);
  EXPECT_EQ(GetWindow(frame, GW_CHILD), document);
  // A child window gets WM_CHILDACTIVATE instead of becoming the active window, which stays the
  // top-level frame.
  EXPECT_EQ(GetActiveWindow(), frame);
  RECT rect;
  GetWindowRect(document, &rect);
  POINT corner{rect.left, rect.top};
  ScreenToClient(frame, &corner);
  EXPECT_EQ(corner.x, 40);
  EXPECT_EQ(corner.y, 30);
}

// The edge opposite the dragged one must stay put, also when a limit is met. Dragging the left
// edge by 250 would leave a width of 50; the minimum of 200 holds the left edge at 200 while the
// right one stays at 400.
TEST_F(InputTest, AnEdgeDragResizesWithinTheMinimumAndMaximum) {
  struct Case {
    int32_t x, y, dx, dy;
    RECT expected;
  };
  // The window starts at 100, 100, 400, 300; its limits are 200 x 150 to 500 x 400.
  const Case cases[] = {
      {398, 200, 50, 0, {100, 100, 450, 300}},     // right edge, free
      {398, 200, 500, 0, {100, 100, 600, 300}},    // right edge, held at the maximum
      {101, 200, 250, 0, {200, 100, 400, 300}},    // left edge, held at the minimum
      {398, 298, -200, -100, {100, 100, 300, 250}}, // corner, both minimums
      {250, 101, 0, -50, {100, 50, 400, 300}},     // top edge
  };
  for (const Case& c : cases) {
    const HWND window = Frame(100, 100, 300, 200);
    TestHandler() = [&](HWND hwnd, UINT message, WPARAM, LPARAM lParam, LRESULT*) {
      if (hwnd != window || message != WM_GETMINMAXINFO) return false;
      // The message passes a structure for the window to change in place, so the limits are
      // written through lParam and there is no result to set.
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = {200, 150};
      limits->ptMaxTrackSize = {500, 400};
      return true;
    };
    Drain();
    const uint32_t now = TimeMilliseconds();
    WinScriptMouseMove(now, c.x, c.y);
    WinScriptButton(now, WinButton::kLeft, true);
    // Half the distance comes first. In the three cases held by a limit this step already reaches
    // it, so the second move shows that the size stays at the limit and the fixed edge does not
    // drift.
    WinScriptMouseMove(now + 10, c.x + c.dx / 2, c.y + c.dy / 2);
    WinScriptMouseMove(now + 20, c.x + c.dx, c.y + c.dy);
    WinScriptButton(now + 30, WinButton::kLeft, false);
    Drain();
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, c.expected.left) << c.x << "," << c.y;
    EXPECT_EQ(rect.top, c.expected.top) << c.x << "," << c.y;
    EXPECT_EQ(rect.right, c.expected.right) << c.x << "," << c.y;
    EXPECT_EQ(rect.bottom, c.expected.bottom) << c.x << "," << c.y;
    EXPECT_FALSE(Received(window, WM_SIZING).empty());
    // The handler refers to this pass's window variable, so it is dropped before the window is
    // destroyed and the variable ends.
    TestHandler() = nullptr;
    DestroyWindow(window);
  }
}

// The handler polls the button without taking messages, so the virtual clock has to move on from
// within the polling calls themselves. Were it to stand still there, the release at 50 would never
// come and the loop would not end.
TEST_F(InputTest, APollingLoopEndsAtTheScriptedRelease) {
  const HWND window = Frame(100, 100, 300, 200);
  Drain();
  std::vector<POINT> seen;
  uint32_t endedAt = 0;
  TestHandler() = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT*) {
    if (message != WM_LBUTTONDOWN) return false;
    SetCapture(hwnd);
    while (GetAsyncKeyState(VK_LBUTTON) & 0x8000) {
      POINT at;
      GetCursorPos(&at);
      seen.push_back(at);
    }
    endedAt = TimeMilliseconds();
    ReleaseCapture();
    // Returning true marks the press as handled, so the default handling does not follow.
    return true;
  };
  WinScriptMouseMove(10, 150, 150);
  WinScriptButton(10, WinButton::kLeft, true);
  WinScriptMouseMove(20, 160, 150);
  WinScriptMouseMove(30, 170, 150);
  WinScriptButton(50, WinButton::kLeft, false);
  AdvanceMs(10);
  Drain();
  EXPECT_EQ(endedAt, 50u);
  ASSERT_FALSE(seen.empty());
  // The last position polled before the release is that of the move at 30, since the pointer rests
  // at 170 until the button goes up at 50.
  EXPECT_EQ(seen.back().x, 170);
  EXPECT_FALSE(WinScriptPending());
  EXPECT_EQ(Received(window, WM_LBUTTONUP).size(), 1u);  // to the capture window
}

TEST_F(InputTest, KeysReachTheFocusWindowWithCodesCharactersAndModifiers) {
  const HWND frame = Frame(0, 0, 300, 200);
  const HWND field = Child(frame, 10, 10, 100, 20);
  SetFocus(field);
  Drain();
  std::vector<bool> shiftDuringA;
  // The modifier is read while the key message is being handled, so it must match the moment of
  // that key, not the end of the script. Returning false lets the message go on as usual.
  TestHandler() = [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
    if (message == WM_KEYDOWN && wParam == 'A') shiftDuringA.push_back((GetKeyState(VK_SHIFT) & 0x8000) != 0);
    return false;
  };
  MessageLog().clear();
  const std::vector<std::pair<int32_t, bool>> keys{
      {VK_SHIFT, true}, {'A', true},         {'A', true},          {'A', false}, {VK_SHIFT, false},
      {'A', true},      {'A', false},        {VK_CONTROL, true},   {'S', true},  {'S', false},
      {VK_CONTROL, false}, {VK_MENU, true},  {'F', true},          {'F', false}, {VK_MENU, false}};
  // The keys share one time, so their order in the list is what decides the order of the messages.
  // The second press of A without a release between is the repeat.
  for (const auto& key : keys) WinScriptKey(5, key.first, key.second, 0);
  WinScriptKey(5, 'E', true, 0xE9);  // a character the layout does not give
  AdvanceMs(5);
  Drain();
  std::vector<WPARAM> downs, chars, sysDowns, sysChars;
  for (const Logged& entry : MessageLog()) {
    if (entry.window != field) continue;
    if (entry.message == WM_KEYDOWN) downs.push_back(entry.wParam);
    if (entry.message == WM_CHAR) chars.push_back(entry.wParam);
    if (entry.message == WM_SYSKEYDOWN) sysDowns.push_back(entry.wParam);
    if (entry.message == WM_SYSCHAR) sysChars.push_back(entry.wParam);
  }
  // Alt and the F pressed under it are missing here because they arrive as WM_SYSKEYDOWN; Control
  // and S stay ordinary keys.
  EXPECT_EQ(downs, (std::vector<WPARAM>{VK_SHIFT, 'A', 'A', 'A', VK_CONTROL, 'S', 'E'}));
  // Shift gives the capital twice, once for the repeat, and the later A is small. Control with S
  // gives 19, as S is the 19th letter, and the last value is the character the script supplied.
  EXPECT_EQ(chars, (std::vector<WPARAM>{'A', 'A', 'a', 19, 0xE9}));
  EXPECT_EQ(sysDowns, (std::vector<WPARAM>{VK_MENU, 'F'}));
  EXPECT_EQ(sysChars, (std::vector<WPARAM>{'f'}));
  EXPECT_EQ(shiftDuringA, (std::vector<bool>{true, true, false}));
  const auto keyDowns = Received(field, WM_KEYDOWN);
  // Bit 30 tells whether the key was already down. Index 0 is Shift, so 1 and 2 are the first two
  // presses of A.
  EXPECT_EQ(keyDowns[1].lParam & (1 << 30), 0);  // first press
  EXPECT_NE(keyDowns[2].lParam & (1 << 30), 0);  // a repeat
  const Logged up = Received(field, WM_KEYUP)[0];
  EXPECT_NE(uint32_t(up.lParam) & 0xC0000000u, 0u);
  // Index 0 is Alt itself and index 1 is F; bit 29 marks a key pressed while Alt is held.
  EXPECT_NE(Received(field, WM_SYSKEYDOWN)[1].lParam & (1 << 29), 0);  // with Alt
  EXPECT_TRUE(Received(frame, WM_KEYDOWN).empty());
  // E was pressed and not released, so its high bit is still set.
  EXPECT_EQ(GetAsyncKeyState('E'), int16_t(0x8000));
  EXPECT_EQ(MapVirtualKey('A', MAPVK_VK_TO_CHAR), UINT('A'));
  EXPECT_EQ(MapVirtualKey(VK_OEM_2, MAPVK_VK_TO_CHAR), UINT('/'));
  EXPECT_EQ(MapVirtualKey(VK_F1, MAPVK_VK_TO_CHAR), 0u);
}

TEST_F(InputTest, ADoubleClickWithinTheIntervalIsOne) {
  struct Case {
    const char* className;
    uint32_t gapMs;
    size_t doubles;
  };
  // The gaps lie on both sides of the 500 ms interval. The last case keeps the short gap but
  // changes the class, because in Win32 a window class has to ask for double clicks.
  const Case cases[] = {{kClickClass, 300, 1}, {kClickClass, 600, 0}, {kPlainClass, 300, 0}};
  for (const Case& c : cases) {
    const HWND window = Frame(100, 100, 300, 200, "D", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, c.className);
    Drain();
    MessageLog().clear();
    // The clock runs on from case to case, so script times are counted from the present.
    const uint32_t now = TimeMilliseconds();
    WinScriptClick(now + 10, 200, 200);
    // The second click is one pixel to the side, which must still count as the same place.
    WinScriptClick(now + 10 + c.gapMs, 201, 200);
    WinScriptClick(now + 10 + 2 * c.gapMs, 200, 200);  // a third click after a double starts over
    AdvanceMs(10 + 2 * c.gapMs);
    Drain();
    EXPECT_EQ(Received(window, WM_LBUTTONDBLCLK).size(), c.doubles) << c.className << " " << c.gapMs;
    // A double click replaces the second press message: three clicks at 300 ms give two
    // WM_LBUTTONDOWN and one WM_LBUTTONDBLCLK.
    EXPECT_EQ(Received(window, WM_LBUTTONDOWN).size(), 3 - c.doubles) << c.className << " " << c.gapMs;
    DestroyWindow(window);
  }
  EXPECT_EQ(GetDoubleClickTime(), 500u);
}

TEST_F(InputTest, MouseMessagesCarryClientPointsAndFlagsAndFollowTheCapture) {
  const HWND a = Frame(100, 100, 300, 200, "A");
  const HWND b = Frame(600, 100, 300, 200, "B");
  Drain();
  MessageLog().clear();
  WinScriptKey(0, VK_SHIFT, true, 0);
  WinScriptMouseMove(0, 700, 200);
  WinScriptWheel(0, -WHEEL_DELTA, false);
  AdvanceMs(1);
  Drain();
  // The size is asserted before the entry is read, so a missing message ends the test instead of
  // indexing an empty list.
  ASSERT_EQ(Received(b, WM_MOUSEMOVE).size(), 1u);
  EXPECT_EQ(Received(b, WM_MOUSEMOVE)[0].wParam, MK_SHIFT);
  EXPECT_EQ(GET_X_LPARAM(Received(b, WM_MOUSEMOVE)[0].lParam), 700 - 604);
  ASSERT_EQ(Received(b, WM_SETCURSOR).size(), 1u);
  EXPECT_EQ(LOWORD(Received(b, WM_SETCURSOR)[0].lParam), HTCLIENT);
  EXPECT_EQ(HIWORD(Received(b, WM_SETCURSOR)[0].lParam), WM_MOUSEMOVE);
  ASSERT_EQ(Received(b, WM_MOUSEWHEEL).size(), 1u);  // to the focus window
  // The turn is signed and sits in the high word, so it is read as a 16-bit value to keep the
  // minus.
  EXPECT_EQ(int16_t(HIWORD(Received(b, WM_MOUSEWHEEL)[0].wParam)), -WHEEL_DELTA);
  SetCapture(a);
  // The point is outside both frames, so only the capture brings it to A. Its client position is
  // negative, -54, -36, which needs the signed reading of lParam.
  WinScriptMouseMove(2, 50, 90);
  AdvanceMs(1);
  Drain();
  ASSERT_EQ(Received(a, WM_MOUSEMOVE).size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(Received(a, WM_MOUSEMOVE)[0].lParam), 50 - 104);
  EXPECT_EQ(GET_Y_LPARAM(Received(a, WM_MOUSEMOVE)[0].lParam), 90 - 126);
  ReleaseCapture();
  POINT at;
  GetCursorPos(&at);
  EXPECT_EQ(at.x, 50);
  // With the capture released the hit test decides again: y 110 is above A's client top at 126, so
  // the move comes as a non-client message.
  WinScriptMouseMove(3, 200, 110);  // over A's caption
  AdvanceMs(1);
  Drain();
  ASSERT_EQ(Received(a, WM_NCMOUSEMOVE).size(), 1u);
  EXPECT_EQ(Received(a, WM_NCMOUSEMOVE)[0].wParam, WPARAM(HTCAPTION));
}

TEST_F(InputTest, TrackingSendsHoverAfterTheRestAndLeaveWhenThePointerGoes) {
  const HWND frame = Frame(0, 0, 400, 300, "Frame");
  const HWND child = Child(frame, 50, 50, 100, 60);
  Drain();
  POINT inside{10, 10}, outside{200, 200};
  ClientToScreen(child, &inside);
  ClientToScreen(frame, &outside);
  WinScriptMouseMove(TimeMilliseconds(), inside.x, inside.y);
  AdvanceMs(1);
  Drain();
  MessageLog().clear();
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, child, 100};
  ASSERT_TRUE(TrackMouseEvent(&track));
  // Small moves within the rest area do not restart the wait.
  WinScriptMouseMove(TimeMilliseconds() + 50, inside.x + 1, inside.y);
  // At 60 ms the small move at 50 has passed but the 100 ms rest has not.
  AdvanceMs(60);
  Drain();
  EXPECT_TRUE(Received(child, WM_MOUSEHOVER).empty());
  // Now 110 ms have gone by since the request. Had the small move restarted the wait, the hover
  // would be due at 150 and still be missing.
  AdvanceMs(50);
  Drain();
  ASSERT_EQ(Received(child, WM_MOUSEHOVER).size(), 1u);
  // The point expected is where the rest began, 10, 10, not the 11, 10 that the small move
  // reached.
  EXPECT_EQ(Received(child, WM_MOUSEHOVER)[0].lParam, MAKELPARAM(10, 10));
  AdvanceMs(500);
  Drain();
  EXPECT_EQ(Received(child, WM_MOUSEHOVER).size(), 1u) << "hover is sent once per request";
  EXPECT_TRUE(Received(child, WM_MOUSELEAVE).empty());
  // The point 200, 200 is still inside the frame but past the child, which ends at 150, 110, so
  // leaving is judged by the child alone.
  WinScriptMouseMove(TimeMilliseconds(), outside.x, outside.y);
  AdvanceMs(5);
  Drain();
  EXPECT_EQ(Received(child, WM_MOUSELEAVE).size(), 1u);

  // Asked while the pointer is elsewhere: the leave comes at once.
  ASSERT_TRUE(TrackMouseEvent(&track));
  Drain();
  EXPECT_EQ(Received(child, WM_MOUSELEAVE).size(), 2u);
  AdvanceMs(500);
  Drain();
  // The second request also asked for a hover, but with the pointer elsewhere it ends with the
  // leave and the hover count stays at one.
  EXPECT_EQ(Received(child, WM_MOUSEHOVER).size(), 1u);
}

}  // namespace
