// Messages: posting and sending between windows, the order and filters of
// taking, nested loops that hand WM_QUIT on, timers on the virtual clock
// and accelerator tables.
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/win_fixture.h"

namespace {

using MessageTest = WinTest;

TEST_F(MessageTest, PostAndSendBetweenWindows) {
  const HWND a = Frame(0, 0, 100, 100, "A");
  const HWND b = Frame(200, 0, 100, 100, "B");
  Drain();
  MessageLog().clear();
  // B answers a posted request by sending to A, which replies at once.
  TestHandler() = [&](HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
    if (window == b && message == WM_USER) {
      EXPECT_EQ(SendMessage(a, WM_USER + 1, wParam * 2, 0), LRESULT(wParam * 2 + 1));
      return true;
    }
    if (window == a && message == WM_USER + 1) {
      *result = LRESULT(wParam + 1);
      return true;
    }
    return false;
  };
  ASSERT_TRUE(PostMessage(b, WM_USER, 21, 0));
  EXPECT_TRUE(MessageLog().empty());  // posting does not call
  MSG message;
  ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(message.hwnd, b);
  ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER);
  DispatchMessage(&message);
  EXPECT_EQ(Sequence(0, {WM_USER, WM_USER + 1}), (std::vector<UINT>{WM_USER, WM_USER + 1}));
  EXPECT_FALSE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PostMessage(0xDEAD, WM_USER, 0, 0));
  EXPECT_EQ(SendMessage(0xDEAD, WM_USER, 0, 0), 0);
}

TEST_F(MessageTest, FiltersAndPriorities) {
  const HWND a = Frame(0, 0, 100, 100, "A");
  const HWND b = Frame(200, 0, 100, 100, "B");
  Drain();
  SetTimer(a, 3, 10, nullptr);
  AdvanceMs(10);
  InvalidateRect(a, nullptr, false);
  PostMessage(a, WM_USER + 5, 0, 0);
  PostMessage(b, WM_APP, 0, 0);
  PostMessage(a, WM_COMMAND, 1, 0);
  MSG message;
  ASSERT_TRUE(PeekMessage(&message, b, 0, 0, PM_REMOVE));  // by window
  EXPECT_EQ(message.message, WM_APP);
  ASSERT_TRUE(PeekMessage(&message, 0, WM_USER, 0x7FFF, PM_REMOVE));  // by range
  EXPECT_EQ(message.message, WM_USER + 5);
  EXPECT_FALSE(PeekMessage(&message, 0, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  // Posted first, then paint, then the timer.
  std::vector<UINT> order;
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
    order.push_back(message.message);
    DispatchMessage(&message);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_COMMAND, WM_PAINT, WM_TIMER}));
  KillTimer(a, 3);
  // Only paint messages when asked for them.
  InvalidateRect(a, nullptr, false);
  PostMessage(a, WM_USER, 0, 0);
  ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_REMOVE | PM_QS_PAINT));
  EXPECT_EQ(message.message, WM_PAINT);
  DispatchMessage(&message);
}

// A modal loop of the kind the program runs for tracking and dialogs: it
// ends on its own message or on WM_QUIT, which it hands on.
bool RunNestedLoop(HWND owner, int* depthSeen) {
  MSG message;
  ++*depthSeen;
  while (GetMessage(&message, 0, 0, 0)) {
    if (message.hwnd == owner && message.message == WM_USER + 9) return true;
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  WinRepostQuit(message);
  return false;
}

TEST_F(MessageTest, NestedLoopHandsWmQuitToTheOuterLoop) {
  const HWND window = Frame(0, 0, 100, 100);
  int depth = 0;
  std::vector<bool> innerEnds;
  TestHandler() = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
    if (message == WM_USER) innerEnds.push_back(RunNestedLoop(window, &depth));
    if (message == WM_USER + 1) PostQuitMessage(7);
    return false;
  };
  PostMessage(window, WM_USER, 0, 0);   // opens the loop ...
  PostMessage(window, WM_USER + 9, 0, 0);  // ... which this ends normally
  PostMessage(window, WM_USER, 0, 0);   // a second loop ...
  PostMessage(window, WM_USER + 1, 0, 0);  // ... ended by a quit
  PostMessage(window, WM_USER + 2, 0, 0);  // still taken first: WM_QUIT waits for posted messages
  MSG message;
  int outerTurns = 0;
  while (GetMessage(&message, 0, 0, 0)) {
    ++outerTurns;
    DispatchMessage(&message);
  }
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_EQ(depth, 2);
  EXPECT_EQ(innerEnds, (std::vector<bool>{true, false}));
  EXPECT_EQ(outerTurns, 2);
  EXPECT_EQ(Received(window, WM_USER + 2).size(), 1u);
}

std::vector<uint32_t> gProcTimes;
void TimerProc(HWND, UINT, uintptr_t, uint32_t time) { gProcTimes.push_back(time); }

TEST_F(MessageTest, TimersRunOnTheVirtualClock) {
  const HWND window = Frame(0, 0, 100, 100);
  Drain();
  MessageLog().clear();
  EXPECT_EQ(SetTimer(window, 14327, 100, nullptr), 14327u);
  AdvanceMs(99);
  Drain();
  EXPECT_TRUE(Received(window, WM_TIMER).empty());
  AdvanceMs(1);
  Drain();
  ASSERT_EQ(Received(window, WM_TIMER).size(), 1u);
  EXPECT_EQ(Received(window, WM_TIMER)[0].wParam, 14327u);
  AdvanceMs(350);  // late: one WM_TIMER, not three
  Drain();
  EXPECT_EQ(Received(window, WM_TIMER).size(), 2u);
  // A wait for a message lets the virtual clock run to the next timer.
  MSG message;
  const uint32_t before = TimeMilliseconds();
  ASSERT_TRUE(GetMessage(&message, 0, 0, 0));
  EXPECT_EQ(message.message, WM_TIMER);
  EXPECT_EQ(TimeMilliseconds(), before + 100);
  EXPECT_TRUE(KillTimer(window, 14327));
  EXPECT_FALSE(KillTimer(window, 14327));
  AdvanceMs(1000);
  EXPECT_FALSE(PeekMessage(&message, 0, WM_TIMER, WM_TIMER, PM_REMOVE));

  gProcTimes.clear();
  const uintptr_t id = SetTimer(0, 0, 30, TimerProc);
  EXPECT_NE(id, 0u);
  AdvanceMs(30);
  Drain();
  EXPECT_EQ(gProcTimes.size(), 1u);
  KillTimer(0, id);
  // A window's timers end with it.
  SetTimer(window, 1, 10, nullptr);
  DestroyWindow(window);
  AdvanceMs(20);
  EXPECT_FALSE(PeekMessage(&message, 0, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(MessageTest, AcceleratorsTurnKeysIntoCommands) {
  const HWND window = Frame(0, 0, 100, 100);
  Drain();
  const ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'S', 1001}, {FVIRTKEY, VK_F5, 1002}, {0, '?', 1003}};
  const HACCEL table = CreateAcceleratorTable(entries, 3);
  ASSERT_NE(table, 0u);
  WinScriptKey(0, VK_CONTROL, true, 0);
  WinScriptKey(0, 'S', true, 0);
  WinScriptKey(0, 'S', false, 0);
  WinScriptKey(0, VK_CONTROL, false, 0);
  WinScriptKey(0, 'S', true, 0);  // without control: an ordinary key
  WinScriptKey(0, VK_F5, true, 0);
  WinScriptKey(0, VK_OEM_2, true, '?');
  MessageLog().clear();
  MSG message;
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
    if (TranslateAccelerator(window, table, &message)) continue;
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  std::vector<uint16_t> commands;
  for (const Logged& entry : Received(window, WM_COMMAND)) {
    EXPECT_EQ(HIWORD(entry.wParam), 1u);
    commands.push_back(LOWORD(entry.wParam));
  }
  EXPECT_EQ(commands, (std::vector<uint16_t>{1001, 1002, 1003}));
  ASSERT_EQ(Received(window, WM_CHAR).size(), 1u);  // 's' alone: '?' became a command
  EXPECT_EQ(Received(window, WM_CHAR)[0].wParam, WPARAM('s'));
  EXPECT_TRUE(DestroyAcceleratorTable(table));
}

}  // namespace
