// The progress window of long operations from the program's templates: its
// updates held back to the update interval on the virtual clock, the
// marquee when no total is known, Stop clicked with scripted input while
// the operation pumps, and the frame and floating windows disabled only
// while it shows and only outside a modal dialog.
#include "ui/progress_window.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/paint.h"
#include "tests/support/pascal_text.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/window_creation.h"
#include "ui/window_records.h"

namespace {

// SetUpTestSuite adds two templates under these numbers; ShowFloatingWindows and the modal dialog
// test open their windows by them.
constexpr int16_t kFloatingTemplate = 9150, kModalTemplate = 9151;

// Runs the virtual clock on to the start of the tick.
void RunToTick(uint32_t tick) {
  // Sixty ticks make a second, and the division rounds up so that the clock lands inside the tick.
  // Tick 16 begins at 266,666.67 microseconds: the sum gives 266,667, while rounding down would
  // leave the clock in tick 15.
  const uint64_t target = (uint64_t(tick) * 1000000 + 59) / 60;
  const uint64_t now = TimeMicroseconds();
  // The clock only moves forward here. Both times are unsigned, so without this test a tick
  // already passed would wrap to an enormous step.
  if (target > now) TimeAdvanceVirtual(target - now);
}

LRESULT BarPosition(HWND window) { return SendDlgItemMessage(window, kProgressBarItem, PBM_GETPOS, 0, 0); }

// IsWindowVisible also requires the parents to be visible, so this is true only while the window
// around the item shows too.
bool ItemVisible(HWND window, int32_t item) { return IsWindowVisible(GetDlgItem(window, item)); }

class ProgressWindow : public DialogFixture {
 protected:
  static void SetUpTestSuite() {
    DialogFixture::SetUpTestSuite();
    AddTemplate(kFloatingTemplate, "Floating", {{1, DialogItemKind::kStaticText, {10, 10, 30, 100}, "x"}});
    AddTemplate(kModalTemplate, "Modal", {{1, DialogItemKind::kButton, {10, 10, 30, 100}, "OK"}});
  }
  void SetUp() override {
    DialogFixture::SetUp();
    // Each test starts with no file for the message to name; a test that wants one sets it before
    // beginning the progress.
    SetProgressFileText(nullptr);
  }
  void TearDown() override {
    // Closes a progress left open by a failed ASSERT. Tests that have ended theirs come here too,
    // so the call must also work with none open.
    EndProgress();
    // These records are members of the fixture and must be unlinked before it is destroyed. A zero
    // window means that the test never called ShowFloatingWindows.
    for (WindowRecord* record : {&markers_, &keyboard_}) {
      if (record->window != 0) UnlinkWindowRecord(record);
    }
    // The globals point into the fixture as well, so they are cleared before it goes.
    gMarkersWindow = gKeyboardWindow = gAboutWindow = nullptr;
    DialogFixture::TearDown();
  }
  // The Markers and Keyboard windows and an About window, shown behind
  // whatever comes next.
  void ShowFloatingWindows() {
    CreateFloatingWindow(&gMarkersWindow, &markers_, kFloatingTemplate, kKindMarkers);
    CreateFloatingWindow(&gKeyboardWindow, &keyboard_, kFloatingTemplate, kKindKeyboard);
    CreateFloatingWindow(&gAboutWindow, &about_, kFloatingTemplate, kKindAbout);
    // A failed ASSERT leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. SW_SHOWNA shows the windows without activating them.
    for (const WindowRecord* record : {&markers_, &keyboard_, &about_}) {
      ASSERT_NE(record->window, 0u);
      ShowWindow(record->window, SW_SHOWNA);
    }
  }
  bool FloatingEnabled() const { return BothEnabled(markers_.window, keyboard_.window); }
  // Static and fed with handles, so that the modal test's dialog procedure, which has no fixture
  // object, can call it.
  static bool BothEnabled(HWND a, HWND b) { return IsWindowEnabled(a) && IsWindowEnabled(b); }

  WindowRecord markers_, keyboard_, about_;
};

// Drives one progress from 0 to 1000 through a table of ticks. The bar shows the value's share of
// 32767 with the fraction dropped: 500 gives 16383 and 250 gives 8191.
TEST_F(ProgressWindow, UpdatesAreDrawnOncePerIntervalWithTheTimesOfTheTotal) {
  ASSERT_EQ(BeginProgressDefault(21, 0, 1000, 0), noErr);
  ASSERT_NE(gProgress, nullptr);
  const HWND window = gProgress->window.window;
  EXPECT_EQ(ItemText(window, kProgressMessageItem), "Extracting Media From Bundle File");
  EXPECT_TRUE(ItemVisible(window, kProgressBarItem));
  EXPECT_FALSE(ItemVisible(window, kProgressMarqueeItem));
  EXPECT_FALSE(ItemVisible(window, kProgressSecondLineItem));
  struct Step {
    uint32_t tick;
    int64_t value;
    LRESULT bar;  // shown after the update
    // Taken in by every update, even one that is not drawn, and held to the range: 2000 becomes
    // 1000 and -7 becomes 0.
    int64_t current;
    const char* elapsed;
    const char* remaining;
  };
  // The interval is 15 ticks: an update shows only once more than that has
  // passed since the last one shown; the time texts follow every 30 ticks
  // once half a second has passed.
  const Step steps[] = {
      {10, 500, 0, 500, "", ""},
      {15, 600, 0, 600, "", ""},
      {16, 500, 16383, 500, "", ""},
      {31, 900, 16383, 900, "", ""},
      {32, 2000, 32767, 1000, "", ""},
      {100, 250, 8191, 250, "0:00:01", "0:00:04"},
      {110, 500, 8191, 500, "0:00:01", "0:00:04"},
      {116, -7, 0, 0, "0:00:01", "0:00:04"},
  };
  // The steps build on each other and must run in order. Tick 31 is just 15 after the drawing at
  // 16, so the bar stays; 32 draws. Tick 116 draws the bar again, but is only 16 past the time
  // texts of tick 100, so those stay.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.tick);
    RunToTick(step.tick);
    EXPECT_EQ(UpdateProgress(step.value), noErr);
    EXPECT_EQ(BarPosition(window), step.bar);
    EXPECT_EQ(gProgress->current, step.current);
    EXPECT_EQ(ItemText(window, kProgressElapsedItem), step.elapsed);
    EXPECT_EQ(ItemText(window, kProgressRemainingItem), step.remaining);
  }
  EndProgress();
  EXPECT_EQ(gProgress, nullptr);
  EXPECT_FALSE(IsWindow(window));
  // With no window left an update does nothing and reports no error, because this progress was
  // never stopped.
  EXPECT_EQ(UpdateProgress(10), noErr);
}

// Start and end are both 5, which leaves no range to measure against, so the marquee takes the
// place of the bar and the time items.
TEST_F(ProgressWindow, NoTotalRunsTheMarqueeAndNeverMovesTheBar) {
  const FileSpec spec = SpecOfPath(MakeTestFolder("progress") + "/Take Five.aif");
  SetProgressFileText(&spec);
  ASSERT_EQ(BeginProgressDefault(24, 5, 5, 0), noErr);
  const HWND window = gProgress->window.window;
  EXPECT_EQ(ItemText(window, kProgressMessageItem), "Importing Audio: Take Five.aif");
  EXPECT_TRUE(ItemVisible(window, kProgressMarqueeItem));
  EXPECT_TRUE(ItemVisible(window, kProgressSecondLineItem));
  for (const int32_t hidden :
       {kProgressBarItem, kProgressElapsedLabelItem, kProgressElapsedItem, kProgressRemainingLabelItem})
    EXPECT_FALSE(ItemVisible(window, hidden)) << hidden;
  const HWND marquee = GetDlgItem(window, kProgressMarqueeItem);
  EXPECT_NE(uint32_t(GetWindowLongPtr(marquee, GWL_STYLE)) & PBS_MARQUEE, 0u);

  const std::string folder = MakeTestFolder("progress_marquee");
  std::string pictures[2];
  // Both ticks lie more than 15 after the update before, so neither is held back. They also pick
  // the picture: 20 / 20 - 1 is 0 and 40 / 20 - 1 is 1.
  for (uint32_t tick : {20u, 40u}) {
    RunToTick(tick);
    EXPECT_EQ(UpdateProgress(tick), noErr);
    EXPECT_EQ(BarPosition(window), 0);
    EXPECT_EQ(gProgress->current, 5);
    const std::string path = folder + "/marquee" + std::to_string(tick) + ".png";
    ASSERT_TRUE(WinWritePng(marquee, path.c_str()));
    pictures[tick / 20 - 1] = ReadFileBytes(path);
  }
  EXPECT_NE(pictures[0], pictures[1]) << "the marquee block did not move with the clock";
  EXPECT_EQ(ItemText(window, kProgressElapsedItem), "");

  // The text appears at once, without an update in between.
  SetProgressText(P("Second line").data(), false);
  EXPECT_EQ(ItemText(window, kProgressSecondLineItem), "Second line");
}

TEST_F(ProgressWindow, StopClickedWhileTheOperationPumpsStopsItAndEnablesEverythingAgain) {
  ASSERT_NO_FATAL_FAILURE(ShowFloatingWindows());
  ASSERT_EQ(BeginProgressDefault(14, 0, 100, 0), noErr);
  HWND window = gProgress->window.window;
  EXPECT_FALSE(IsWindowEnabled(frame_));
  EXPECT_FALSE(IsWindowEnabled(markers_.window));
  EXPECT_FALSE(IsWindowEnabled(keyboard_.window));
  EXPECT_TRUE(IsWindowEnabled(about_.window));

  RECT stop;
  GetWindowRect(GetDlgItem(window, kProgressStopItem), &stop);
  // The middle of the Stop button in screen coordinates, as GetWindowRect gives them.
  const POINT at{(stop.left + stop.right) / 2, (stop.top + stop.bottom) / 2};
  WinScriptClick(TimeMilliseconds() + 100, at.x, at.y);
  OSErr status = noErr;
  uint32_t tick = 0;
  // Four ticks a value let the loop cover 400 ticks, over six seconds, so the click due after 100
  // ms falls well inside it. The first status other than noErr ends it.
  for (int64_t value = 0; value < 100 && status == noErr; ++value) {
    tick += 4;
    RunToTick(tick);
    status = UpdateProgress(value);
  }
  EXPECT_EQ(status, kErrProgressStopped);
  EXPECT_LT(gProgress->current, 100);
  // Stopping only reports a status: gProgress is still there, and the operation has to end it
  // itself.
  EndProgress();
  EXPECT_TRUE(IsWindowEnabled(frame_));
  EXPECT_TRUE(FloatingEnabled());
  EXPECT_TRUE(IsWindowEnabled(about_.window));
  EXPECT_EQ(UpdateProgress(50), kErrProgressStopped) << "the status stays until the next progress";

  // A click already waiting when the window opens stops it in its first
  // pumping; the window opens where the last one was.
  WinScriptClick(TimeMilliseconds(), at.x, at.y);
  // Even when beginning reports the stop, EndProgress must follow to enable the windows again.
  EXPECT_EQ(BeginProgressDefault(14, 0, 100, 0), kErrProgressStopped);
  EndProgress();
  EXPECT_TRUE(IsWindowEnabled(frame_));
  EXPECT_TRUE(FloatingEnabled());
  EXPECT_EQ(BeginProgressDefault(14, 0, 100, 0), noErr) << "a new progress starts afresh";
}

TEST_F(ProgressWindow, BegunInsideAModalDialogItDisablesNothingAndEnablesNothing) {
  ASSERT_NO_FATAL_FAILURE(ShowFloatingWindows());
  // Posted from the dialog's initialisation, so the progress begins only once the modal loop is
  // running and has the frame disabled.
  static constexpr UINT kRunProgress = WM_APP + 1;
  struct Seen {
    // Both frame flags and the status start at values the checks below reject, so a procedure that
    // never ran cannot pass.
    bool frameEnabledBefore = true, frameEnabledAfter = true, floatingDisabled = false;
    OSErr status = -1;
  };
  // The dialog procedure is a lambda without captures, as DialogProc needs, so it reaches its
  // results and the windows through statics. They are set again on each run.
  static Seen seen;
  static HWND frame, markers, keyboard;
  seen = {};
  frame = frame_, markers = markers_.window, keyboard = keyboard_.window;
  const DialogProc proc = [](HWND dialog, UINT message, WPARAM, LPARAM) -> intptr_t {
    if (message == kMessageInitDialog) {
      PostMessage(dialog, kRunProgress, 0, 0);
      return 1;
    }
    if (message != kRunProgress) return 0;
    seen.frameEnabledBefore = IsWindowEnabled(frame);
    seen.status = BeginProgressDefault(36, 0, 10, 0);
    seen.floatingDisabled = !BothEnabled(markers, keyboard);
    UpdateProgress(5);
    EndProgress();
    // Added to the first reading, so a window found disabled either during the progress or after
    // it counts.
    seen.floatingDisabled |= !BothEnabled(markers, keyboard);
    seen.frameEnabledAfter = IsWindowEnabled(frame);
    EndDialog(dialog, kItemOk);
    return 1;
  };
  EXPECT_EQ(RunModalDialog(kModalTemplate, proc, nullptr), kItemOk);
  EXPECT_EQ(seen.status, noErr);
  EXPECT_FALSE(seen.frameEnabledBefore);
  EXPECT_FALSE(seen.floatingDisabled);
  EXPECT_FALSE(seen.frameEnabledAfter) << "the modal dialog's disabled owner was enabled under it";
  EXPECT_TRUE(IsWindowEnabled(frame_));
}

TEST_F(ProgressWindow, PlacedAtAPositionOrOverTheFrontDialog) {
  // A Point holds the vertical coordinate first: 120 is the top and 200 the left edge.
  const Point position{120, 200};
  ASSERT_EQ(BeginProgress(0, 0, 10, &position, 15, 0, 0), noErr);
  RECT rect;
  GetWindowRect(gProgress->window.window, &rect);
  EXPECT_EQ(rect.left, 200);
  EXPECT_EQ(rect.top, 120);
  EXPECT_EQ(ItemText(gProgress->window.window, kProgressMessageItem), "Progress");
  EndProgress();

  // Spans 300 to 700 across and 200 to 500 down, so a progress centred over it has its middle at
  // 500, 350.
  const HWND over = CreateWindowEx(0, "Static", "Over", WS_POPUP | WS_VISIBLE, 300, 200, 400, 300, 0, 0, 0, nullptr);
  ASSERT_EQ(BeginProgress(0, 0, 10, nullptr, 15, 0, over), noErr);
  GetWindowRect(gProgress->window.window, &rect);
  EXPECT_EQ((rect.left + rect.right) / 2, 500);
  EXPECT_EQ((rect.top + rect.bottom) / 2, 350);
  EndProgress();
}

TEST_F(ProgressWindow, PluginLoadingWindowReplacesAnOpenProgressAndHandsOutItsBar) {
  ASSERT_EQ(BeginProgressDefault(36, 0, 10, 0), noErr);
  const HWND left = gProgress->window.window;
  HWND bar = 0;
  // The range is packed as for PBM_SETRANGE, lowest in the low word and highest in the high word:
  // 0 to 40.
  const HWND window = BeginPluginLoadProgress(MAKELPARAM(0, 40), &bar);
  ASSERT_NE(window, 0u);
  EXPECT_FALSE(IsWindow(left));
  EXPECT_TRUE(IsWindowEnabled(frame_));
  EXPECT_EQ(bar, GetDlgItem(window, kPluginLoadBarItem));
  // With a zero wParam PBM_GETRANGE returns the upper limit.
  EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, 0, 0), 40);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(gProgress->window.window, window);
  EndProgress();
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(ProgressWindow, MovieOperationsReportThroughTheCallback) {
  const FileSpec spec = SpecOfPath(MakeTestFolder("movie_progress") + "/Mixdown.aif");
  struct Case {
    int16_t operation;
    // Either zero, a small number choosing the message, as 24 does in the marquee test, or the
    // address of the FileSpec to name.
    intptr_t refcon;
    std::string message;
  };
  const Case cases[] = {
      {12, 0, "Exporting Movie"},
      {12, 24, "Importing Audio"},
      {1, reinterpret_cast<intptr_t>(&spec), "Exporting Audio: Mixdown.aif"},
      {8, 0, "Loading Movie"},  // the file of the one before is not named again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ASSERT_EQ(MovieProgressCallback(nullptr, kMovieProgressOpen, c.operation, 0, c.refcon), noErr);
    EXPECT_NE(gShellOptionFlags & kOptionMovieOperation, 0);
    ASSERT_NE(gProgress, nullptr);
    const HWND window = gProgress->window.window;
    EXPECT_EQ(ItemText(window, kProgressMessageItem), c.message);
    // One second is 60 ticks, well past the update interval, so the next update is drawn.
    TimeAdvanceVirtual(1000000);
    // The share done is a 16.16 fixed-point number: 0x8000 is one half and 0x10000 the whole.
    EXPECT_EQ(MovieProgressCallback(nullptr, kMovieProgressUpdate, c.operation, 0x8000, c.refcon), noErr);
    EXPECT_EQ(BarPosition(window), kProgressBarMax / 2);
    EXPECT_EQ(MovieProgressCallback(nullptr, kMovieProgressClose, c.operation, 0x10000, c.refcon), noErr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(gShellOptionFlags & kOptionMovieOperation, 0);
  }
}

}  // namespace
