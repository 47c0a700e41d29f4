// The frame's procedure on the headless window layer: suspend and resume,
// the window freeze after a resume and the arrow-key accelerators.
#include "app/frame_window.h"
#include "app/service_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/program_shell.h"
#include "core/standin_app.h"
#include "core/ui_hooks.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/timed_events.h"
#include "model/current_state.h"
#include "model/section.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/window.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/test_env.h"
#include "ui/preference_settings.h"
#include "ui/window_hooks.h"
#include "ui/window_records.h"
#include "windows/search_fields.h"

namespace {

// Drives the frame's procedure with sent messages, and its service pass with direct calls, then
// checks the program's globals, the frame's rectangle and what is passed on to child windows. The
// fixture replaces the ChildWindowMessage hook with a recorder, so a forwarded message ends up in
// gChildCalls instead of a real window. Time moves on the virtual clock, so waits of 20 or 30
// seconds are single steps given in microseconds. Tests share the program's globals, so the
// fixture resets the app state and resume tick on both sides of each test and puts the hooks back.
struct ChildCall {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<ChildCall> gChildCalls;
// The first byte of each MIDI packet handed to RecordSend, in the order of sending.
std::vector<uint8_t> gSentStatuses;

LRESULT RecordChildMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, bool) {
  gChildCalls.push_back({message, wParam, lParam});
  return 0;
}

class FrameWindow : public FrameFixture {
 protected:
  // The base fixture has to run first, because it creates the frame that is placed here. The tests
  // rely on this place and size: left 10, top 20, 400 by 300.
  void SetUp() override {
    FrameFixture::SetUp();
    SetWindowPos(gFrameWindow, 0, 10, 20, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    gAppStateBits = 0;
    gResumeTick = 0;
    gChildCalls.clear();
    savedHooks_ = gWindowProcedures;
    gWindowProcedures.ChildWindowMessage = RecordChildMessage;
  }
  // SetUp moves the frame before it clears gResumeTick, so a tick left behind here could make the
  // next test's frame refuse its starting place.
  void TearDown() override {
    gWindowProcedures = savedHooks_;
    gAppStateBits = 0;
    gResumeTick = 0;
    FrameFixture::TearDown();
  }
  static RECT FrameRect() {
    RECT r;
    GetWindowRect(gFrameWindow, &r);
    return r;
  }
  // The result tells whether the frame handled the event: 1 for suspend and resume, 0 for others.
  static LRESULT Power(WPARAM event) { return SendMessage(gFrameWindow, WM_POWERBROADCAST, event, 0); }
  WindowProcedureHooks savedHooks_{};
};

TEST_F(FrameWindow, SuspendHoldsTheServicePassUntilResume) {
  EXPECT_EQ(Power(0x000A), 0) << "other power events are not handled";
  EXPECT_EQ(Power(PBT_APMSUSPEND), 1);
  EXPECT_TRUE(gAppStateBits & kAppStateSuspending);
  // Request 5 is bit 5 of gPendingWindowUpdates. It must survive a pass during the suspend, so
  // that the first pass after the resume can still serve and clear it.
  RequestWindowUpdate(5);
  RunIdleUpdates();
  EXPECT_TRUE(gPendingWindowUpdates.load() & (1u << 5)) << "no redraw while the computer suspends";

  EXPECT_EQ(Power(PBT_APMRESUMEAUTOMATIC), 1);
  EXPECT_FALSE(gAppStateBits & kAppStateSuspending);
  EXPECT_NE(gResumeTick, 0u);
  RunIdleUpdates();
  EXPECT_FALSE(gPendingWindowUpdates.load() & (1u << 5));

  // The window freeze is measured from gResumeTick, so a repeated resume event must not set it
  // anew.
  const uint32_t resumed = gResumeTick;
  EXPECT_EQ(Power(PBT_APMRESUMEAUTOMATIC), 1);
  EXPECT_EQ(gResumeTick, resumed) << "a resume without a suspend keeps the first resume's tick";
}

void RecordSend(const MidiPacket* packet, uint8_t) { gSentStatuses.push_back(packet->data[0]); }

// Mouse messages the frame itself has no use for go on to the front
// window; the horizontal-scroll button timers become tilted-wheel steps.
TEST_F(FrameWindow, PassesSideButtonsAndScrollTimersToTheFrontWindow) {
  for (UINT message : {WM_XBUTTONDOWN, WM_XBUTTONUP, WM_MOUSEHWHEEL, WM_CAPTURECHANGED}) {
    SCOPED_TRACE(message);
    gChildCalls.clear();
    // Arbitrary but distinct values, so that swapped or altered parameters would show.
    SendMessage(gFrameWindow, message, 0x10020, 0x30004);
    ASSERT_EQ(gChildCalls.size(), 1u);
    EXPECT_EQ(gChildCalls[0].message, message);
    EXPECT_EQ(gChildCalls[0].wParam, WPARAM(0x10020));
    EXPECT_EQ(gChildCalls[0].lParam, LPARAM(0x30004));
  }
  const int16_t savedButton = gHorizontalScrollButton;
  // A timer counts only for the button held: 14328 plus the button scrolls by -120, and one more
  // by +120. For button 3 these are 14331 and 14332, while 14328 belongs to button 0 and does
  // nothing. With button -1 the same sum would make 14328 a +120 step, so a negative button has to
  // be ruled out separately.
  const struct Case {
    int16_t button;
    WPARAM timer;
    int32_t wheel;  // 0: no scroll
  } cases[] = {{3, 14331, -120}, {3, 14332, 120}, {3, 14328, 0}, {-1, 14328, 0}, {0, 14328, -120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "button " << c.button << " timer " << c.timer);
    gHorizontalScrollButton = c.button;
    gChildCalls.clear();
    SendMessage(gFrameWindow, WM_TIMER, c.timer, 0);
    if (c.wheel == 0) {
      EXPECT_TRUE(gChildCalls.empty());
      continue;
    }
    ASSERT_EQ(gChildCalls.size(), 1u);
    EXPECT_EQ(gChildCalls[0].message, UINT(WM_MOUSEHWHEEL));
    // The wheel distance is the signed high word: -120 arrives as 0xFF88 and would read as 65416
    // without the cast.
    EXPECT_EQ(int16_t(HIWORD(gChildCalls[0].wParam)), c.wheel);
  }
  gHorizontalScrollButton = savedButton;
}

TEST_F(FrameWindow, TheServicePassEndsNotesDueWhileTheClockIsOff) {
  ASSERT_EQ(InitTimedEvents(), noErr);
  // With the MIDI clock stopped, only the service pass is left to send the note-off in this test.
  ASSERT_TRUE(IsMidiClockStopped());
  gPlaying = 0;
  gSentStatuses.clear();
  NoteEvent note{};
  note.time = 1;
  note.status = 0x90;
  note.pitch = 60;
  note.velocity = 100;
  note.marker = 1;
  note.duration = 10;
  // The note-on goes out within this call; the note-off stays queued until its time comes.
  QueueTimedEvent(nullptr, &note, RecordSend, 1, 0, true);
  ASSERT_EQ(gSentStatuses.size(), 1u) << "the note-on";
  RunIdleUpdates();
  EXPECT_EQ(gSentStatuses.size(), 1u) << "not due yet";
  // 100 ms, well past the end of the note.
  TimeAdvanceVirtual(100000);
  RunIdleUpdates();
  ASSERT_EQ(gSentStatuses.size(), 2u) << "the note-off";
  // Note-off on the channel of the 0x90 note-on.
  EXPECT_EQ(gSentStatuses[1], 0x80);
}

TEST_F(FrameWindow, WindowsKeepTheirPlacesForTwentySecondsAfterAResume) {
  Power(PBT_APMSUSPEND);
  Power(PBT_APMRESUMEAUTOMATIC);
  const RECT before = FrameRect();
  // Place and size both differ from the fixture's, so either one getting through would show.
  SetWindowPos(gFrameWindow, 0, 50, 60, 200, 100, SWP_NOZORDER);
  RECT now = FrameRect();
  EXPECT_EQ(now.left, before.left);
  EXPECT_EQ(now.right - now.left, before.right - before.left) << "neither moved nor resized";

  TimeAdvanceVirtual(19000000);
  SetWindowPos(gFrameWindow, 0, 50, 60, 200, 100, SWP_NOZORDER);
  EXPECT_EQ(FrameRect().left, before.left) << "still frozen after 19 s";

  // Makes 20.1 s since the resume, just past the freeze.
  TimeAdvanceVirtual(1100000);
  SetWindowPos(gFrameWindow, 0, 50, 60, 200, 100, SWP_NOZORDER);
  now = FrameRect();
  EXPECT_EQ(now.left, 50);
  EXPECT_EQ(now.right - now.left, 200) << "the freeze ends after 20 s";
}

TEST_F(FrameWindow, AClickOnAWindowFrameLiftsTheFreeze) {
  Power(PBT_APMSUSPEND);
  Power(PBT_APMRESUMEAUTOMATIC);
  SendMessage(gFrameWindow, WM_NCLBUTTONDOWN, HTCAPTION, 0);
  // Zero means no freeze, so the move below succeeds without the clock advancing.
  EXPECT_EQ(gResumeTick, 0u);
  SetWindowPos(gFrameWindow, 0, 50, 60, 200, 100, SWP_NOZORDER);
  EXPECT_EQ(FrameRect().left, 50);

  const RECT before = FrameRect();
  // The freeze is already lifted, so only the asynchronous flag can explain that the frame stays
  // at 50 instead of going to 70.
  SetWindowPos(gFrameWindow, 0, 70, 80, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_ASYNCWINDOWPOS);
  EXPECT_EQ(FrameRect().left, before.left) << "asynchronous moves are always refused";
}

TEST_F(FrameWindow, AltArrowAcceleratorsReachTheFrontWindowAsCharacters) {
  const struct Case {
    uint16_t id;
    WPARAM character;
  } cases[] = {{87, 0x1F}, {88, 0x1E}, {89, 0x1F}, {90, 0x1E}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    gChildCalls.clear();
    // The high word 1 marks the command as coming from an accelerator.
    SendMessage(gFrameWindow, WM_COMMAND, MAKEWPARAM(c.id, 1), 0);
    ASSERT_EQ(gChildCalls.size(), 1u);
    EXPECT_EQ(gChildCalls[0].message, UINT(WM_CHAR));
    EXPECT_EQ(gChildCalls[0].wParam, c.character);
    // Bit 29 of a WM_CHAR's lParam is the flag for Alt being down.
    EXPECT_EQ(gChildCalls[0].lParam, LPARAM(0x20000000)) << "with Alt held";
  }
}

// Two plug-in editors placed in the frame, one reaching past its left and
// top edges; the frame scrolls over both and keeps within their extent.
TEST_F(FrameWindow, ScrollsOverTheProgramWindowsItHolds) {
  gAppStateBits = kAppStateUiStarted;
  ShowWindow(gFrameWindow, SW_SHOWNOACTIVATE);
  const HWND left = CreateWindowEx(0, gFrameClassName, "", WS_CHILD | WS_VISIBLE, -50, -30, 200, 100, gFrameWindow,
                                   0, 0, nullptr);
  const HWND right = CreateWindowEx(0, gFrameClassName, "", WS_CHILD | WS_VISIBLE, 300, 200, 200, 150, gFrameWindow,
                                    0, 0, nullptr);
  // Of the same class as the two editors but without a window kind, which is what keeps it out of
  // the extent and the scrolling.
  const HWND stranger = CreateWindowEx(0, gFrameClassName, "", WS_CHILD | WS_VISIBLE, 900, 900, 10, 10,
                                       gFrameWindow, 0, 0, nullptr);
  SetWindowKindProp(left, kKindPluginEditor);
  SetWindowKindProp(right, kKindPluginEditor);
  RECT client;
  GetClientRect(gFrameWindow, &client);
  ASSERT_GT(client.right, 100);
  UpdateFrameScrollInfo();
  // The origin is how far the content reaches past the frame's left and top edges: the left editor
  // starts at -50, -30.
  EXPECT_EQ(gFrameScrollOrigin[0], 50);
  EXPECT_EQ(gFrameScrollOrigin[1], 30);
  EXPECT_EQ(gFrameScrollRange[0].nPage, UINT(client.right));
  // The range runs from the leftmost to the rightmost point. The right editor ends at 300 + 200 =
  // 500, beyond the client area of a 400 wide frame, so nMax is 500 + 50 = 550.
  EXPECT_EQ(gFrameScrollRange[0].nMax, std::max(client.right - 1, 500) + 50) << "the stranger does not count";
  EXPECT_EQ(gFrameScrollRange[1].nMax, std::max(client.bottom - 1, 350) + 30);

  // The furthest origin at which a whole page still fits. With nMax 550 and a page of 400, for
  // instance, it would be 151.
  const int32_t lastH = gFrameScrollRange[0].nMax + 1 - int32_t(gFrameScrollRange[0].nPage);
  // Each step starts from the origin the one before it left, so their order matters. A line is 8
  // pixels (50 to 58), and pages stop at the ends of the range, lastH and 0. The vertical axis is
  // still at its first origin, where SB_TOP counts as one line up: 30 - 8 = 22.
  const struct Step {
    UINT message;
    uint16_t request;
    int32_t delta;
    int32_t origin;  // of the axis after the step
  } steps[] = {
      {WM_HSCROLL, SB_LINEDOWN, 0, 58},         {WM_HSCROLL, SB_ENDSCROLL, 0, 58},
      {WM_HSCROLL, SB_PAGEDOWN, 0, lastH},      {WM_HSCROLL, SB_LINEDOWN, 0, lastH},
      {WM_HSCROLL, SB_PAGEUP, 0, 0},            {WM_HSCROLL, SB_LINEUP, 0, 0},
      {WM_HSCROLL, 0, 20, 20},                  {WM_VSCROLL, SB_TOP, 0, 22},
  };
  RECT start;
  GetWindowRect(left, &start);
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.message << " request " << s.request << " delta " << s.delta);
    // A step with a delta calls ScrollFrame directly, the others go through the frame's procedure.
    if (s.delta != 0)
      ScrollFrame(gFrameWindow, s.message, s.request, s.delta);
    else
      SendMessage(gFrameWindow, s.message, s.request, 0);
    const int32_t axis = s.message == WM_VSCROLL ? 1 : 0;
    EXPECT_EQ(gFrameScrollOrigin[axis], s.origin);
    RECT now;
    GetWindowRect(left, &now);
    // Measured from the rectangle at origins 50 and 30. At origin 58 the editor has moved 8 to the
    // left; at origin 0 it lies 50 to the right of its start, giving -50.
    const int32_t moved = axis == 0 ? start.left - now.left : start.top - now.top;
    EXPECT_EQ(moved, s.origin - (axis == 0 ? 50 : 30)) << "the content moves against the scroll";
  }
  RECT strangerRect;
  GetWindowRect(stranger, &strangerRect);
  POINT corner{strangerRect.left, strangerRect.top};
  ScreenToClient(gFrameWindow, &corner);
  EXPECT_EQ(corner.x, 900) << "only the program's windows move";
}

TEST_F(FrameWindow, TheEmptyAreaMenuSizesTheFrame) {
  int16_t resources = -1;
  ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&resources, "frame_sizes"));
  TbResourceFileUse(resources);
  // Choice 0 picks nothing, so it has to follow a case whose size it can keep, here the 800 by 600
  // of choice 2.
  const struct Case {
    UINT choice;
    int32_t width, height;
  } cases[] = {{2, 800, 600}, {0, 800, 600}, {4, 1920, 1080}, {1, 640, 480}, {3, 1280, 720}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    // The answer must be set beforehand, since the menu opens and closes inside the SendMessage
    // below.
    WinMenuAnswerNextPopup(c.choice);
    EXPECT_EQ(SendMessage(gFrameWindow, WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5)), 0);
    RECT r = FrameRect();
    EXPECT_EQ(r.right - r.left, c.width);
    EXPECT_EQ(r.bottom - r.top, c.height);
    EXPECT_EQ(r.left, 10) << "the frame keeps its place";
  }
  CloseProgramResources(&resources);
}

// Drawing objects past the limit bring one warning per run; answering Yes
// posts Quit to the frame. The memory watch stays quiet below its limit.
TEST_F(FrameWindow, TheResourceWatchWarnsOncePerRunOfALeak) {
  // A zeroed section header for the code under test to read. The vector owns the memory, so
  // gCurrentSection is cleared before the test returns.
  std::vector<uint8_t> section(kSectionHeaderSize);
  gCurrentSection = reinterpret_cast<Section*>(section.data());
  // Starts the 30 s interval now, which makes the 29 s and 1 s steps below exact.
  gLastResourceCheck = TbTicks();
  gGdiWarningShown = 0;
  gLowMemoryWarned = 0;
  std::vector<std::string> asked;
  // Answers each modal request with Yes in place of a user and keeps its text. The hook refers to
  // the local list, so it is removed before the list goes away.
  WinSetModalHook([&](const ModalRequest& request, intptr_t* answer) {
    asked.push_back(request.text);
    *answer = IDYES;
    return true;
  });
  std::vector<HGDIOBJ> leak;
  while (GdiObjectCount() <= 9500) leak.push_back(CreateSolidBrush(RGB(1, 2, 3)));
  // Calls the tick directly, so no timer message has to be pumped and the posted Quit stays in the
  // queue to be looked at.
  const auto tickAfter = [](uint64_t seconds) {
    TimeAdvanceVirtual(seconds * 1000000);
    FrameTimerTick();
  };
  tickAfter(29);
  EXPECT_TRUE(asked.empty()) << "not yet 30 s since the last look";
  tickAfter(1);
  ASSERT_EQ(asked.size(), 1u);
  // Finding the text at position 0 checks the beginning only; the message may go on after it.
  EXPECT_EQ(asked[0].rfind("A graphic display objects leak has been discovered.", 0), 0u);
  MSG message;
  // Taking the Quit out of the queue lets the later peek show that no second one was posted.
  ASSERT_TRUE(PeekMessage(&message, gFrameWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(LOWORD(message.wParam), kCommandQuit);
  // The objects are still held and another interval has passed, so only the mark of the earlier
  // warning keeps this look quiet.
  tickAfter(30);
  EXPECT_EQ(asked.size(), 1u) << "once per run";
  EXPECT_FALSE(PeekMessage(&message, gFrameWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(CheckLowMemory(), IDNO) << "a test holds far less than the limit";
  EXPECT_EQ(asked.size(), 1u);

  // The object count is shared by the whole process, so the brushes are released for the tests
  // that follow.
  for (HGDIOBJ object : leak) DeleteObject(object);
  WinSetModalHook(nullptr);
  gCurrentSection = nullptr;
}

TEST_F(FrameWindow, AClickIntoASearchFieldClearsItsPlaceholderForTyping) {
  ShowWindow(gFrameWindow, SW_SHOWNOACTIVATE);
  SetStandInFrameWindow(gFrameWindow);
  gJukeboxSearchField = CreateSearchField(kJukeboxSearchFieldId);
  ASSERT_NE(gJukeboxSearchField, 0u);
  ShowWindow(gJukeboxSearchField, SW_SHOWNOACTIVATE);
  RECT field;
  GetWindowRect(gJukeboxSearchField, &field);
  RECT frameClient;
  GetClientRect(gFrameWindow, &frameClient);
  // Two pixels inside the far corner, away from the search field.
  POINT emptyArea{frameClient.right - 2, frameClient.bottom - 2};
  ClientToScreen(gFrameWindow, &emptyArea);
  const auto activate = [](POINT at, LRESULT hit) {
    // WM_MOUSEACTIVATE carries a hit code but no position, so the pointer has to be placed first.
    SetCursorPos(at.x, at.y);
    return SendMessage(gFrameWindow, WM_MOUSEACTIVATE, gFrameWindow, MAKELPARAM(int32_t(hit), WM_LBUTTONDOWN));
  };
  EXPECT_EQ(activate(emptyArea, HTCLOSE), MA_NOACTIVATE);
  EXPECT_EQ(activate(emptyArea, HTCAPTION), MA_ACTIVATE);
  EXPECT_EQ(activate(emptyArea, HTCLIENT), MA_ACTIVATE) << "the frame's own empty area";
  EXPECT_TRUE(ShowsPlaceholder(gJukeboxSearchField));

  EXPECT_EQ(activate(POINT{field.left + 3, field.top + 3}, HTCLIENT), MA_NOACTIVATE);
  char text[64];
  EXPECT_EQ(GetWindowText(gJukeboxSearchField, text, sizeof text), 0) << "ready for the typed text";

  // Stands in for the notice the edit control sends its parent when it loses the focus.
  SendMessage(gFrameWindow, WM_COMMAND, MAKEWPARAM(kJukeboxSearchFieldId, EN_KILLFOCUS), LPARAM(gJukeboxSearchField));
  EXPECT_TRUE(ShowsPlaceholder(gJukeboxSearchField)) << "left empty, it shows \"Search\" again";
  DestroyWindow(gJukeboxSearchField);
  gJukeboxSearchField = 0;
  SetStandInFrameWindow(0);
}

}  // namespace
