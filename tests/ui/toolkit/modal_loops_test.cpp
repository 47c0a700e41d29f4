// The modal loops: the message pump with its passes and flags, the frame
// window reached through the program's record, the press loop of
// custom-drawn buttons driven by scripted input, and a call made with the
// dialog-editing state put aside.
#include "ui/toolkit/modal_loops.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/ui_hooks.h"
#include "platform/draw/port.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "ui/toolkit/scratch_drawing.h"

namespace {

constexpr const char* kLoopClass = "KestelModalLoopWindow";
constexpr UINT kTestMessage = WM_USER + 7;

struct Seen {
  HWND window;
  UINT message;
  WPARAM wParam;
  uint8_t beepPending;
};
// A global rather than a member, because a window procedure is a plain function and has no access
// to the fixture.
std::vector<Seen> gSeen;
// What a test's message handler does on top of recording.
void (*gOnMessage)(UINT message) = nullptr;

// The record comes first, so it holds gBeepPending as the pump set it, before a test's handler can
// change anything. BeginPaint validates the window, so one invalidation yields a single WM_PAINT
// and paints can be counted.
LRESULT LoopProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  gSeen.push_back({window, message, wParam, gBeepPending});
  if (gOnMessage) gOnMessage(message);
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

class ModalLoops : public ::testing::Test {
 protected:
  // Scripted input falls due by the clock, so a virtual one lets the tests decide when. Creating
  // the window sends messages of its own; they are drained and forgotten so that each test starts
  // with an empty gSeen.
  void SetUp() override {
    TimeUseVirtualClock(true);
    WinInputReset();
    static const bool registered = [] {
      WNDCLASS plain{0, LoopProc, 0, 0, 0, 0, 0, 0, nullptr, kLoopClass};
      return RegisterClass(&plain) != 0;
    }();
    ASSERT_TRUE(registered);
    savedProgram_ = gProgram;
    gQuitRequested = 0;
    gBeepPending = 0;
    gOnMessage = nullptr;
    window_ = Window(100, 80, 300, 200);
    Drain();
    gSeen.clear();
  }
  void TearDown() override {
    // The hooks and the handler go first: destroying windows sends messages, and these must not
    // reach a lambda of the finished test.
    gProgram = savedProgram_;
    gOnMessage = nullptr;
    TbPortCurrentSet(nullptr);
    while (HWND top = GetTopWindow(0)) DestroyWindow(top);
    Drain();
    WinInputReset();
    TimeUseVirtualClock(false);
  }
  static HWND Window(int32_t x, int32_t y, int32_t width, int32_t height) {
    return CreateWindowEx(0, kLoopClass, "Loop", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height, 0, 0, 0,
                          nullptr);
  }
  // A WM_QUIT is taken out and dropped, so a quit from one test cannot end a later one.
  static void Drain() {
    MSG message;
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
      if (message.message != WM_QUIT) DispatchMessage(&message);
    }
  }
  static std::vector<UINT> SeenOf(UINT message) {
    std::vector<UINT> found;
    for (const Seen& seen : gSeen)
      if (seen.message == message) found.push_back(UINT(seen.wParam));
    return found;
  }
  static size_t PaintsOf(HWND window) {
    size_t count = 0;
    for (const Seen& seen : gSeen) count += seen.window == window && seen.message == WM_PAINT;
    return count;
  }

  ProgramHooks savedProgram_{};
  HWND window_ = 0;
};

TEST_F(ModalLoops, PumpDispatchesPostedMessagesInAtMostSixPasses) {
  for (WPARAM i = 0; i < 8; ++i) PostMessage(window_, kTestMessage, i, 0);
  gBeepPending = 0;
  // Each pass takes one message, so eight posted ones need two calls: 0 to 5, then 6 and 7 before
  // the queue runs dry.
  PumpMessages(kPumpEverything);
  EXPECT_EQ(SeenOf(kTestMessage), (std::vector<UINT>{0, 1, 2, 3, 4, 5}));
  for (const Seen& seen : gSeen) EXPECT_EQ(seen.beepPending, 1);  // held while it runs
  EXPECT_EQ(gBeepPending, 0);                                      // and given back

  gSeen.clear();
  PumpMessages(kPumpEverything);
  EXPECT_EQ(SeenOf(kTestMessage), (std::vector<UINT>{6, 7}));
}

TEST_F(ModalLoops, PendingMessagesRunUpToTheLimitAndStopAtAQuit) {
  for (WPARAM i = 0; i < 70; ++i) PostMessage(window_, kTestMessage, i, 0);
  RunPendingMessages(64);
  const std::vector<UINT> first = SeenOf(kTestMessage);
  ASSERT_EQ(first.size(), 64u);
  EXPECT_EQ(first.back(), 63u);
  gSeen.clear();
  // Windows hands out WM_QUIT only when no posted message is left, so messages 64 to 69 come first
  // although the quit is well within the limit of 64.
  PostQuitMessage(4);
  RunPendingMessages(64);
  // The six left; the quit stays for the main loop.
  EXPECT_EQ(SeenOf(kTestMessage), (std::vector<UINT>{64, 65, 66, 67, 68, 69}));
  MSG message;
  ASSERT_TRUE(PeekMessage(&message, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 4u);
}

TEST_F(ModalLoops, PumpGoesThroughTheProgramsMessageHandling) {
  // A lambda stored as a plain function pointer cannot capture, hence the static list, emptied in
  // case the test runs again. The hook replaces dispatching, so it has to call DispatchMessage
  // itself.
  static std::vector<UINT> handled;
  handled.clear();
  gProgram.TranslateAndDispatchMessage = [](MSG* message) {
    handled.push_back(message->message);
    DispatchMessage(message);
  };
  PostMessage(window_, kTestMessage, 1, 0);
  PumpMessages(kPumpEverything);
  EXPECT_EQ(handled, (std::vector<UINT>{kTestMessage}));
  EXPECT_EQ(SeenOf(kTestMessage).size(), 1u);
}

TEST_F(ModalLoops, PumpStopsWhenTheProgramIsQuitting) {
  PostMessage(window_, kTestMessage, 1, 0);
  gQuitRequested = 1;
  PumpMessages(kPumpEverything);
  EXPECT_TRUE(SeenOf(kTestMessage).empty());
  // TearDown does not clear this flag, and a set one would silence the pump in the tests of other
  // suites.
  gQuitRequested = 0;
}

TEST_F(ModalLoops, AQuitMetByThePumpIsLeftForTheMainLoop) {
  PostQuitMessage(3);
  PostMessage(window_, kTestMessage, 1, 0);
  PumpMessages(kPumpEverything);
  MSG message;
  ASSERT_TRUE(PeekMessage(&message, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 3u);
}

TEST_F(ModalLoops, PaintFlagPaintsEveryWindowAndLeavesOtherMessages) {
  const HWND other = Window(500, 80, 200, 150);
  // A new window has paints of its own; they must be gone before the two invalidations, or the
  // counts of one would not hold.
  Drain();
  gSeen.clear();
  InvalidateRect(window_, nullptr, false);
  InvalidateRect(other, nullptr, false);
  PostMessage(window_, kTestMessage, 1, 0);
  PumpMessages(kPumpPaint);
  EXPECT_EQ(PaintsOf(window_), 1u);
  EXPECT_EQ(PaintsOf(other), 1u);
  EXPECT_TRUE(SeenOf(kTestMessage).empty());
}

TEST_F(ModalLoops, InputFlagsTakeOneInputMessagePerPass) {
  POINT origin{10, 10};
  ClientToScreen(window_, &origin);
  for (int32_t i = 0; i < 8; ++i) WinScriptMouseMove(0, origin.x + i, origin.y);
  TimeAdvanceVirtual(1000);
  PostMessage(window_, kTestMessage, 1, 0);
  // The test message is queued too but is not input, so the passes leave it. Eight moves give six
  // now and two in the second call.
  PumpMessages(kPumpInput);
  EXPECT_EQ(SeenOf(WM_MOUSEMOVE).size(), 6u);  // one a pass, six passes
  EXPECT_TRUE(SeenOf(kTestMessage).empty());
  gSeen.clear();
  PumpMessages(kPumpInput);  // a pass that finds none ends the pump
  EXPECT_EQ(SeenOf(WM_MOUSEMOVE).size(), 2u);
}

TEST_F(ModalLoops, KeepPortGivesBackThePortAndTheEventRecord) {
  static TbPort* other = nullptr;
  DrawSurface* surface = WinGetSurface(window_);
  TbPort* mine = TbPortNewOnSurface(surface);
  other = TbPortNewOnSurface(surface);
  TbPortCurrentSet(mine);
  gEventRecord = EventRecord{};
  gEventRecord.what = 1;
  gEventRecord.message = 99;
  gOnMessage = [](UINT message) {
    if (message != kTestMessage) return;
    TbPortCurrentSet(other);
    gEventRecord.what = 7;
    gEventRecord.message = 0;
  };
  PostMessage(window_, kTestMessage, 1, 0);
  PumpMessagesKeepPort(kPumpEverything);
  // Asserted, because the checks below would pass just as well had the handler never run.
  ASSERT_EQ(SeenOf(kTestMessage).size(), 1u);
  EXPECT_EQ(TbPortCurrentGet(), mine);
  EXPECT_EQ(gEventRecord.what, 1);
  EXPECT_EQ(gEventRecord.message, 99u);
  TbPortCurrentSet(nullptr);
  TbPortDispose(other);
  TbPortDispose(mine);
}

TEST_F(ModalLoops, PaintAndActivationRunWithoutTheIdleCallback) {
  static IdleCallback during = nullptr;
  static const IdleCallback registered = [] {};
  gIdleCallback = registered;
  gOnMessage = [](UINT message) {
    if (message == WM_PAINT) during = gIdleCallback;
  };
  InvalidateRect(window_, nullptr, false);
  PostMessage(window_, kTestMessage, 1, 0);
  PumpPaintAndActivation();
  EXPECT_EQ(PaintsOf(window_), 1u);
  // While painting, some other callback is set, not null, so a check for null does not tell that
  // the registered one is put aside.
  EXPECT_NE(during, registered);
  EXPECT_NE(during, nullptr);
  EXPECT_TRUE(SeenOf(kTestMessage).empty());
  EXPECT_EQ(gIdleCallback, registered);
  gIdleCallback = nullptr;
}

HWND gFrame = 0;
HWND FrameWindow() { return gFrame; }

TEST_F(ModalLoops, FrameClientRectComesFromTheFrameWindow) {
  // Filled with other values first, so the zeros show that the rectangle is written even without a
  // frame window.
  Rect rect{1, 2, 3, 4};
  GetFrameClientRect(&rect);  // no frame yet
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 0);

  gFrame = window_;
  gProgram.GetFrameWindow = FrameWindow;
  RECT client{};
  GetClientRect(window_, &client);
  GetFrameClientRect(&rect);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.bottom, client.bottom);
  EXPECT_EQ(rect.right, client.right);
  EXPECT_GT(rect.right, 0);
}

TEST_F(ModalLoops, PumpEndsTheProcessWhenTheFrameIsGone) {
  gFrame = Window(0, 0, 100, 100);
  // The handle is non-zero but its window no longer exists. EXPECT_EXIT runs the pump in a child
  // process, so the exit with code 2 leaves the test run itself going.
  DestroyWindow(gFrame);
  gProgram.GetFrameWindow = FrameWindow;
  PostMessage(window_, kTestMessage, 1, 0);
  EXPECT_EXIT(PumpMessages(kPumpEverything), ::testing::ExitedWithCode(2), "");
}

// ---------------------------------------------------------------------------
// The press loop, with a port on the window and the button's area in its
// local coordinates.

struct Press {
  // One entry for each call, so the list shows the changes in order and not just the last state.
  std::vector<bool> hilites;
  int repeats = 0;
};

void Hilite(intptr_t argument, bool inside) { reinterpret_cast<Press*>(argument)->hilites.push_back(inside); }
void Repeat(intptr_t argument) { ++reinterpret_cast<Press*>(argument)->repeats; }

class PressLoop : public ModalLoops {
 protected:
  void SetUp() override {
    ModalLoops::SetUp();
    port_ = TbPortNewOnSurface(WinGetSurface(window_));
    TbPortCurrentSet(port_);
    SetScratchRect(20, 10, 60, 30);  // client 20..80 across, 10..40 down
    origin_ = POINT{0, 0};
    ClientToScreen(window_, &origin_);
  }
  void TearDown() override {
    // The port draws on the surface of window_, so it is released before the base class destroys
    // that window.
    TbPortCurrentSet(nullptr);
    TbPortDispose(port_);
    ModalLoops::TearDown();
  }
  // Presses at the client point now; the script goes on from there.
  void PressAt(int32_t x, int32_t y) {
    WinScriptMouseMove(0, origin_.x + x, origin_.y + y);
    WinScriptButton(0, WinButton::kLeft, true);
    // The move and the press become due and are dispatched here, so TrackMousePress starts with
    // the button already down and only the later moves and the release ahead of it.
    TimeAdvanceVirtual(1000);
    Drain();
    UpdateMousePosition();
  }
  void MoveAt(uint32_t ms, int32_t x, int32_t y) { WinScriptMouseMove(ms, origin_.x + x, origin_.y + y); }
  void ReleaseAt(uint32_t ms) { WinScriptButton(ms, WinButton::kLeft, false); }

  TbPort* port_ = nullptr;
  POINT origin_{};
};

TEST_F(PressLoop, ReleasedOutsideAnswersFalse) {
  PressAt(30, 20);
  MoveAt(10, 150, 20);
  ReleaseAt(20);
  // The loop moves gMousePoint along with the mouse, so its value is kept to show that it comes
  // back after the release at 150, 20.
  const Point pressedAt = gMousePoint;
  Press press;
  EXPECT_FALSE(TrackMousePress(nullptr, Hilite, reinterpret_cast<intptr_t>(&press)));
  EXPECT_EQ(press.hilites, (std::vector<bool>{true, false}));
  EXPECT_EQ(gMousePoint.h, pressedAt.h);  // given back
  EXPECT_EQ(gMousePoint.v, pressedAt.v);
  EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(PressLoop, ReleasedInsideAnswersTrue) {
  static HWND captured = 0;
  captured = 0;
  PressAt(30, 20);
  MoveAt(10, 40, 25);
  ReleaseAt(20);
  Press press;
  gOnMessage = nullptr;
  // The repeat callback runs during the press, so the capture can be read there. The move to 40,
  // 25 stays inside the area, so Hilite is not called a second time.
  EXPECT_TRUE(TrackMousePress(
      [](intptr_t argument) {
        captured = GetCapture();
        Repeat(argument);
      },
      Hilite, reinterpret_cast<intptr_t>(&press)));
  EXPECT_EQ(press.hilites, (std::vector<bool>{true}));
  EXPECT_GE(press.repeats, 1);
  EXPECT_EQ(captured, window_);  // the mouse belongs to the window while pressed
  EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(PressLoop, LeavingAndComingBackFollowsTheMouse) {
  PressAt(30, 20);
  MoveAt(10, 150, 20);
  // Still outside, so it adds no second false: Hilite hears of crossings only.
  MoveAt(20, 150, 120);
  MoveAt(30, 50, 30);
  ReleaseAt(40);
  Press press;
  EXPECT_TRUE(TrackMousePress(Repeat, Hilite, reinterpret_cast<intptr_t>(&press)));
  EXPECT_EQ(press.hilites, (std::vector<bool>{true, false, true}));
}

TEST_F(PressLoop, KeysTypedDuringAPressAreKeptForLater) {
  PressAt(30, 20);
  WinScriptKey(10, 'A', true, 0);
  WinScriptKey(10, 'A', false, 0);
  ReleaseAt(20);
  Press press;
  EXPECT_TRUE(TrackMousePress(nullptr, Hilite, reinterpret_cast<intptr_t>(&press)));
  // Cleared after the press, so the counts cover only keys that were still queued when it ended.
  gSeen.clear();
  Drain();
  EXPECT_EQ(SeenOf(WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(SeenOf(WM_KEYUP).size(), 1u);
}

// ---------------------------------------------------------------------------
// A call with the dialog-editing state put aside.

intptr_t ChangeEverything(intptr_t argument) {
  EXPECT_EQ(gModalActive, 1);
  // Overwrites the state that the wrapper has to put back; doubling the argument shows that the
  // result of the call comes through, 21 giving 42.
  gModalActive = 4;
  gRadioValue = 77;
  for (int32_t& word : gDialogEditWords) word = -1;
  gDialogEditStacked = 555;
  TbPortCurrentSet(nullptr);
  return argument * 2;
}

intptr_t Nest(intptr_t depth) {
  // The height counts the saves in force: started with depth 4 it is 1, and at depth 1 it is 4.
  // Each level leaves its own value in gDialogEditStacked, from 104 down to 101, which the nested
  // call has to save.
  EXPECT_EQ(gDialogEditHeight, 5 - depth);
  gDialogEditStacked = 100 + depth;
  return depth > 1 ? CallWithSavedUiState(Nest, depth - 1) : 0;
}

TEST_F(ModalLoops, SavedUiStateComesBackAfterTheCall) {
  TbPort* port = TbPortNewOnSurface(WinGetSurface(window_));
  TbPortCurrentSet(port);
  gModalActive = 0;
  gRadioValue = 3;
  for (int i = 0; i < 4; ++i) gDialogEditWords[i] = 10 + i;
  gDialogEditStacked = 42;
  gDialogEditHeight = 0;
  EXPECT_EQ(CallWithSavedUiState(ChangeEverything, 21), 42);
  EXPECT_EQ(gModalActive, 0);
  EXPECT_EQ(gRadioValue, 3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gDialogEditWords[i], 10 + i);
  EXPECT_EQ(gDialogEditStacked, 42);
  EXPECT_EQ(gDialogEditHeight, 0);
  EXPECT_EQ(TbPortCurrentGet(), port);

  // Nested calls stack the word, four deep.
  CallWithSavedUiState(Nest, 4);
  // 42 comes back only if the four saved values are taken off in reverse order.
  EXPECT_EQ(gDialogEditStacked, 42);
  EXPECT_EQ(gDialogEditHeight, 0);

  // Without a current port before, none is made current after.
  TbPortCurrentSet(nullptr);
  CallWithSavedUiState([](intptr_t) -> intptr_t { return 0; }, 0);
  EXPECT_EQ(TbPortCurrentGet(), nullptr);
  TbPortDispose(port);
}

}  // namespace
