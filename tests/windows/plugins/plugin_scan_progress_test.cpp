// The scan's progress window run as a user sees it: it opens (with no
// Plug-Ins window to stand over), shows each file's line, and a Stop
// clicked while the scan pumps ends the scan as cancelled by the user.
#include "windows/plugins/plugin_scan_progress.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/status.h"
#include "tests/support/pascal_text.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/progress_window.h"

namespace {

// Runs the virtual clock on to the start of the tick.
void RunToTick(uint32_t tick) {
  const uint64_t target = (uint64_t(tick) * 1000000 + 59) / 60;
  const uint64_t now = TimeMicroseconds();
  if (target > now) TimeAdvanceVirtual(target - now);
}

class PluginScanProgress : public DialogFixture {
 protected:
  void TearDown() override {
    EndPluginScanProgress();
    DialogFixture::TearDown();
  }
};

TEST_F(PluginScanProgress, ShowsEachFileAndAStopCancelsTheScan) {
  ASSERT_TRUE(BeginPluginScanProgress());
  ASSERT_NE(gProgress, nullptr);
  const HWND window = gProgress->window.window;
  EXPECT_EQ(StepPluginScanProgress(P("1.Gain.so").data(), 1), noErr);
  EXPECT_EQ(DialogItemText(window, kProgressMessageItem), "1.Gain.so");

  RECT stop;
  GetWindowRect(GetDlgItem(window, kProgressStopItem), &stop);
  WinScriptClick(TimeMilliseconds() + 100, (stop.left + stop.right) / 2, (stop.top + stop.bottom) / 2);
  OSErr status = noErr;
  uint32_t tick = 0;
  for (int32_t count = 2; count < 100 && status == noErr; ++count) {
    tick += 4;
    RunToTick(tick);
    status = StepPluginScanProgress(P(std::to_string(count) + ".More.so").data(), count);
  }
  EXPECT_EQ(status, kErrUserCanceled);
  EndPluginScanProgress();
  EXPECT_EQ(gProgress, nullptr);
}

}  // namespace
