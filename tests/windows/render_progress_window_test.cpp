// A render's progress in the progress window the windows put behind
// gRenderProgress: Stop, clicked before the first block or while blocks
// render, or posted while a mix command runs, ends the render with -128, no
// message, and neither the file nor its unfinished form left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "audio/render/render_progress.h"
#include "core/message_journal.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "tests/audio/render_song.h"
#include "ui/progress_window.h"
#include "windows/render_dialog.h"

namespace {

class RenderProgressWindow : public RenderSong {
 protected:
  void SetUp() override {
    RenderSong::SetUp();
    if (HasFatalFailure()) return;
    saved_ = gRenderProgress;
    WireRenderProgress();
  }
  void TearDown() override {
    gRenderProgress = saved_;
    RenderSong::TearDown();
  }

  static RenderSettings Settings(int32_t blockFrames) {
    RenderSettings s;
    s.bits = 16;
    s.blockFrames = blockFrames;
    return s;
  }
  // The name a render of this process writes under until it is done.
  static std::string UnfinishedForm(const std::string& path) {
    return path + "." + std::to_string(getpid()) + ".rendering";
  }

  RenderProgressHooks saved_{};
};

// Stop in the progress window, clicked by the user: an earlier mix of the
// name stays as it was.
TEST_F(RenderProgressWindow, StopClickedCancelsAndDeletesTheFile) {
  ASSERT_EQ(Render(Settings(256)), noErr);
  const RenderedFile earlier = ReadRenderedFile(mixPath_);
  ASSERT_EQ(earlier.Frames(), kSongFrames);
  ASSERT_EQ(BeginProgressDefault(20, 0, 100, 0), noErr);
  ASSERT_NE(gProgress, nullptr) << "the progress window opens";
  RECT stop;
  GetWindowRect(GetDlgItem(gProgress->window.window, kProgressStopItem), &stop);
  EndProgress();
  struct Case {
    const char* when;
    uint32_t delayMs;
  };
  for (const Case& c : {Case{"before the first block", 0}, Case{"while blocks render", 300}}) {
    SCOPED_TRACE(c.when);
    const uint64_t reports = MessageJournalAdded();
    WinScriptClick(TimeMilliseconds() + c.delayMs, (stop.left + stop.right) / 2, (stop.top + stop.bottom) / 2);
    EXPECT_EQ(Render(Settings(64)), kErrUserCanceled);
    EXPECT_EQ(MessageJournalAdded(), reports) << "a stop shows nothing";
    EXPECT_EQ(gProgress, nullptr) << "the progress window is gone";
    EXPECT_FALSE(FileExists(UnfinishedForm(mixPath_)));
    const RenderedFile kept = ReadRenderedFile(mixPath_);
    EXPECT_TRUE(kept.data == earlier.data) << "the earlier mix stays as it was";
  }
}

// Stop posted to the progress window while the mix command renders: the
// command ends with -128 and writes no file.
TEST_F(RenderProgressWindow, StopPostedToTheMixCommand) {
  gRenderDriver.sampleBits = 32;
  gRenderDriver.sampleRate = float(kDeviceRate);
  gRenderBlockFrames = 256;
  SetRangeTicks(1, kFourBarsEnd);
  FileSpec songSpec{};
  ASSERT_EQ(TbPathToFileSpec((folder_ + "/song.ksd").c_str(), &songSpec), noErr);
  gTrackSelection = TrackSelection{};
  for (int32_t t : {kTrackB, kTrackC}) SetTrackSelectedBit(t);
  RecomputeSelectionBounds(&gTrackSelection, true);
  SetTimer(0, 0, 1, [](HWND, UINT, uintptr_t timer, uint32_t) {
    if (gProgress == nullptr) return;
    KillTimer(0, timer);
    const HWND window = gProgress->window.window;
    PostMessage(window, WM_COMMAND, MAKEWPARAM(kProgressStopItem, BN_CLICKED),
                LPARAM(GetDlgItem(window, kProgressStopItem)));
  });
  const uint64_t reports = MessageJournalAdded();
  EXPECT_EQ(RenderAudioToFile(&songSpec, false, kRenderToFile, kRenderFlagUndoable | 1, false, false, false,
                              kRenderQualityBest, kRenderToFile),
            kErrUserCanceled);
  EXPECT_EQ(MessageJournalAdded(), reports) << "a stop shows nothing";
  EXPECT_EQ(gLastRender.filesWritten, 0);
  EXPECT_FALSE(FileExists(folder_ + "/Mix.caf"));
}

}  // namespace
