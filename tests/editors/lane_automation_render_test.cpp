// A volume lane drawn with scripted mouse input while the song plays on
// the stepped capture device: the drawn level reaches the playing track's
// node at once and sounds from its event's frame, within the next block;
// the render before it keeps the level it had. Expected gains come from
// the balance law and the master scale computed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/graph/channel_node.h"
#include "docs/automation_list.h"
#include "editors/editor_time_axis.h"
#include "editors/lane_kinds.h"
#include "editors/lane_values.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "tests/audio/engine_song.h"
#include "tests/audio/engine_song_reference.h"
#include "tests/editors/editor_panes_window.h"

namespace {

constexpr int16_t kPaneTracks[EditorPanesWindow::kPaneCount] = {kTrackC, kTrackD, kTrackB};
constexpr int16_t kVolumePane = 0;
constexpr int32_t kBlockFrames = 256;
constexpr int32_t kVolumeMaximum = 32769;
// One tick a pixel: at the song's 120 BPM and 384 a quarter a column is
// 62.5 frames, less than a block.
constexpr int16_t kOneTickZoom = 0;
constexpr double kFramesPerTick = 48000.0 * 60.0 / (120.0 * 384.0);
constexpr uint32_t kMoveMs = 50;

class LaneAutomationRender : public EngineSong, public EditorPanesWindow {
 protected:
  void SetUp() override {
    EngineSong::SetUp();
    if (HasFatalFailure()) return;
    TimeUseVirtualClock(true);
    WinInputReset();
    ASSERT_NO_FATAL_FAILURE(OpenEditor(kPaneTracks));
    uint8_t state = 0;
    LockEditorTrackSlots(&state)[kVolumePane].laneKind = kLaneAudioVolume;
    RestoreEditorTrackSlots(state);
    SetEditorZoom(kOneTickZoom, 0.0);
  }
  void TearDown() override {
    CloseEditor();
    WinInputReset();
    TimeUseVirtualClock(false);
    EngineSong::TearDown();
  }

  static int64_t Captured() { return gCaptureDevice.capturedFrames.load(); }
  void StepTo(int64_t frames) {
    while (Captured() < frames && gEngineError.load() == 0) StepSongAndClock(1);
  }
  // The column's first frame: its tick through the song's 120 BPM.
  static int64_t ColumnFrame(int32_t x) {
    const int32_t tick = (x - kOrigin) + gViewStartTick;
    return int64_t(std::floor(double(tick - 1) * kFramesPerTick + 0.5));
  }
  // The level of a row of the volume lane, 0 to 32768.
  static int32_t RowLevel(int32_t y) {
    const int32_t bottom = PaneTop(kVolumePane + 1) - 4;
    const int32_t top = LaneTop(kVolumePane) + 4;
    const double value = double(bottom - y) * double(kVolumeMaximum - 1) / double(bottom - top);
    return int32_t(std::clamp(value, 0.0, double(kVolumeMaximum - 1)));
  }

  void DrawFlat(int16_t y, int16_t fromX, int16_t toX) {
    uint32_t at = TimeMilliseconds() + 10;
    auto screen = [&](int16_t x) {
      POINT s{x, y};
      ClientToScreen(editor_.window, &s);
      return s;
    };
    POINT s = screen(fromX);
    WinScriptMouseMove(at, s.x, s.y);
    WinScriptButton(at, WinButton::kLeft, true);
    // The drawing loop reads the button, then the pointer, each reading
    // taking the next scripted input: the pointer rests for both.
    s = screen(toX);
    WinScriptMouseMove(at + kMoveMs, s.x, s.y);
    WinScriptMouseMove(at + kMoveMs + 1, s.x, s.y);
    WinScriptButton(at + 2 * kMoveMs, WinButton::kLeft, false);
    MSG message{};
    while (GetMessage(&message, 0, 0, 0) && message.message != WM_LBUTTONDOWN) DispatchMessage(&message);
    TbPortCurrentSet(editor_.port);
    LaneToolClick(kVolumePane, Point{y, fromX}, 0);
  }
};

TEST_F(LaneAutomationRender, AVolumeDrawnWhileTheSongPlaysIsHeardFromTheNextBlock) {
  SetCurrentTrackIndex(kTrackC);
  const auto* channel = static_cast<const AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData));
  const float rate = channel->sampleRate;
  ASSERT_EQ(rate, float(kDeviceRate));
  const Handle none = channel->automation;
  ASSERT_EQ(none, Handle(0));
  InstallCapture(kBlockFrames, 32, false);
  PlayFromStart();
  ASSERT_NE(gPlaying, 0);
  StepTo(20000);
  ASSERT_EQ(gEngineError.load(), 0);

  // The first column that starts at or after the first frame of the
  // track's next block: where its node plays on from.
  AudioChannelNode* node = nullptr;
  for (int32_t i = 0; i < gTrackNodeCount && node == nullptr; ++i) {
    if (gTrackNodes[i] != nullptr && gTrackNodes[i]->trackIndex == kTrackC) node = gTrackNodes[i];
  }
  ASSERT_NE(node, nullptr);
  const int64_t drawnAt = node->playPosition;
  int16_t x0 = kOrigin;
  while (ColumnFrame(x0) < drawnAt) ++x0;
  ASSERT_LT(x0 + 40, LanesRight());
  const int16_t y = LaneMiddle(kVolumePane);
  const int32_t level = RowLevel(y);
  DrawFlat(y, x0, int16_t(x0 + 40));

  // One event: the level at the first column's frame.
  SetCurrentTrackIndex(kTrackC);
  channel = static_cast<const AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData));
  const Handle list = channel->automation;
  ASSERT_NE(list, Handle(0));
  const auto* events = static_cast<const AutomationEvent*>(TbHandleDeref(list));
  const int64_t eventFrame = ColumnFrame(x0);
  EXPECT_EQ(events[0].time, uint32_t(eventFrame));
  EXPECT_EQ(events[0].volume, level);
  EXPECT_EQ(events[0].kind, kAutomationVolume);
  EXPECT_EQ(events[1].time, kAutomationEnd);
  ASSERT_LT(eventFrame, drawnAt + kBlockFrames) << "the event lies within the next block";

  StepTo(drawnAt + 8 * kBlockFrames);
  ASSERT_EQ(gEngineError.load(), 0);
  const auto [unityLeft, unityRight] = TrackGains(kUnityGain, 64);
  const auto [drawnLeft, drawnRight] = TrackGains(level, 64);
  for (int64_t f = drawnAt; f < drawnAt + 4 * kBlockFrames; ++f) {
    const bool drawn = f >= eventFrame;
    const double x = double(TrackCSample(f));
    const double left = x * (drawn ? drawnLeft : unityLeft) / 32768.0;
    const double right = x * (drawn ? drawnRight : unityRight) / 32768.0;
    ASSERT_NEAR(CapturedSample(kTrackC, f, 0), left, 1e-6) << "frame " << f;
    ASSERT_NEAR(CapturedSample(kTrackC, f, 1), right, 1e-6) << "frame " << f;
  }
  StopPlaying();
}

}  // namespace
