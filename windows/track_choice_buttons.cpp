// The Tracks window's track-choice buttons. Their menus only open the
// choice: the user picks at the status cell, as a press there does.
#include "editors/status_line.h"
#include "ui/drawing_ports.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"

namespace {

// No reference given (0: the popup decides), the status line redrawn (1),
// the pick at the status cell (-1) and the windows following it (1).
constexpr int16_t kNoReference = 0, kRefresh = 1, kFromPopup = -1, kFollow = 1;

}  // namespace

void RefreshAfterTrackMenu(int32_t, int32_t) {
  if (gTrackWindow == nullptr || gTrackWindow->port == nullptr) return;
  SetPortAndClipToWindow(gTrackWindow);
  SetStatusRect();
  ChooseCurrentTrack(kNoReference, kRefresh, kFromPopup, kFollow);
}
