// The groups of custom-drawn buttons a press is handed to: found by the
// window that holds the button and the button's id, with the button's
// index in its group; a button of another window, or of no group, has no
// action. The Tracks window's zoom buttons step its time zoom.
#include "app/frame_window.h"

#include <gtest/gtest.h>

#include "editors/editor_rows.h"
#include "platform/win/manager/window.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"
#include "windows/tracks_panes.h"
#include "windows/tracks_window.h"

namespace {

HWND MakeWindowOfKind(int16_t kind) {
  const HWND window = CreateWindowEx(0, "Static", "parent", WS_POPUP, 0, 0, 200, 100, 0, 0, 0, nullptr);
  SetWindowKindProp(window, kind);
  return window;
}

HWND MakeButton(HWND parent, uint32_t id) {
  return CreateWindowEx(0, "Button", "-", WS_CHILD, 0, 0, 16, 16, parent, id, 0, nullptr);
}

TEST(CustomButtonGroups, APressGoesToTheGroupOfTheButtonsWindowAndId) {
  const HWND tracks = MakeWindowOfKind(kKindTracks), mixer = MakeWindowOfKind(kKindMixer),
             remote = MakeWindowOfKind(kKindRemoteControl), markers = MakeWindowOfKind(kKindMarkers);
  struct Case {
    HWND parent;
    uint32_t id;
    bool found;
    CustomButtonAction action;  // null: any action
    int16_t index;
  };
  const Case cases[] = {
      {tracks, kFirstTracksZoomButton, true, StepViewByButton, 0},
      {tracks, kFirstTracksZoomButton + 3, true, StepViewByButton, 3},
      {tracks, kFirstTracksZoomButton + 4, false, nullptr, 0},
      {mixer, 7012, true, HandleMixerToolbarButton, 0},
      {mixer, 7018, true, HandleMixerToolbarButton, 6},
      {mixer, 7019, false, nullptr, 0},
      {remote, 5050, true, nullptr, 0},
      {remote, 5054, true, nullptr, 4},
      {remote, 5055, false, nullptr, 0},
      {mixer, kFirstTracksZoomButton, false, nullptr, 0},  // a Tracks id in another window
      {markers, 5050, false, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const HWND button = MakeButton(c.parent, c.id);
    int16_t index = -1;
    const CustomButtonAction action = FindCustomButtonHandler(button, &index);
    EXPECT_EQ(action != nullptr, c.found);
    if (c.action != nullptr) EXPECT_EQ(action, c.action);
    EXPECT_EQ(index, c.found ? c.index : 0);
    DestroyWindow(button);
  }
  int16_t index = -1;
  EXPECT_EQ(FindCustomButtonHandler(0, &index), nullptr);
  EXPECT_EQ(index, 0);
  for (HWND window : {tracks, mixer, remote, markers}) DestroyWindow(window);
}

TEST(CustomButtonGroups, TheTracksTimeButtonsStepItsZoom) {
  WireTracksPanes();
  const HWND tracks = MakeWindowOfKind(kKindTracks);
  const HWND wider = MakeButton(tracks, kFirstTracksZoomButton + 2);
  const HWND closer = MakeButton(tracks, kFirstTracksZoomButton + 3);
  gTracksZoomShift = 5;
  int16_t index = 0;
  FindCustomButtonHandler(wider, &index)(index, 0);
  EXPECT_EQ(gTracksZoomShift, 6);
  FindCustomButtonHandler(closer, &index)(index, 0);
  FindCustomButtonHandler(closer, &index)(index, 0);
  EXPECT_EQ(gTracksZoomShift, 4);
  DestroyWindow(tracks);
}

}  // namespace
