// The Tracks window's track-choice buttons. Their menus only open the
// choice: the track is picked from the popup of the current section's
// tracks, which the main windows build at the status line.
#include "editors/status_line.h"
#include "ui/drawing_ports.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"

namespace {

// The track number chosen from the popup (0), the windows refreshed (1),
// the popup shown (-1) and the editor following the choice (1).
constexpr int16_t kChosenTrack = 0, kRefresh = 1, kFromPopup = -1, kFollow = 1;

}  // namespace

void RefreshAfterTrackMenu(int32_t, int32_t) {
  if (gTrackWindow == nullptr || gTrackWindow->port == nullptr) return;
  SetPortAndClipToWindow(gTrackWindow);
  SetStatusRect();
  ChooseCurrentTrack(kChosenTrack, kRefresh, kFromPopup, kFollow);
}
