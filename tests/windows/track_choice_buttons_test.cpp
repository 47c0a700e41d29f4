// The Tracks window's track-choice buttons: their action draws in the
// Tracks window, clipped to it, and does nothing while there is none.
#include <gtest/gtest.h>

#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/win/manager/window_ports.h"
#include "tests/platform/win/win_fixture.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"

namespace {

// Runs the action once with no Tracks window and once with a child window and port standing in for
// it, telling the two apart by the current port and its clip.
class TrackChoiceButtons : public WinTest {
 protected:
  void TearDown() override {
    // The global points into this fixture and the current port may be the one disposed below, so
    // both are cleared first. The port is still null if the test failed before creating it.
    gTrackWindow = nullptr;
    TbPortCurrentSet(nullptr);
    if (record_.port != nullptr) TbPortDisposeForWindow(record_.port);
    WinTest::TearDown();
  }
  WindowRecord record_{};
};

Rect ClipBounds() {
  TbRegion* clip = TbRegionNew();
  TbClipGet(clip);
  Rect bounds{};
  TbRegionBounds(clip, &bounds);
  TbRegionDispose(clip);
  return bounds;
}

TEST_F(TrackChoiceButtons, TheActionDrawsInTheTracksWindowClippedToIt) {
  const HWND frame = Frame(0, 0, 600, 400, "Frame");
  record_.window = CreateWindowEx(0, kClickClass, "Tracks", WS_CHILD | WS_VISIBLE, 10, 10, 300, 120, frame, 0, 0,
                                  nullptr);
  record_.port = TbPortCreateForWindow(record_.window, nullptr, 0);
  ASSERT_NE(record_.port, nullptr);
  // Starting from no current port, a port found after either call was set by that call.
  TbPortCurrentSet(nullptr);

  gTrackWindow = nullptr;
  RefreshAfterTrackMenu(0, 0);
  EXPECT_EQ(TbPortCurrentGet(), nullptr) << "no Tracks window: nothing";

  gTrackWindow = &record_;
  RefreshAfterTrackMenu(1, 0);
  ASSERT_EQ(TbPortCurrentGet(), record_.port);
  // ClipBounds reads the current port, hence the ASSERT before it.
  const Rect clip = ClipBounds(), port = record_.port->portRect;
  EXPECT_EQ(clip.left, port.left);
  EXPECT_EQ(clip.top, port.top);
  EXPECT_EQ(clip.right, port.right);
  EXPECT_EQ(clip.bottom, port.bottom);
}

}  // namespace
