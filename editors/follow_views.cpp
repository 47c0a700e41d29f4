// Following the play position: only the Tracks window has a handler so far,
// so it is the view chosen whenever it shows; the editors' own views join
// as they come.
#include "editors/follow_views.h"

#include "editors/editor_views.h"
#include "model/current_state.h"
#include "model/menu_switches.h"
#include "model/windows_hooks.h"
#include "platform/draw/port.h"
#include "ui/drawing_ports.h"
#include "ui/window_records.h"

FollowHandler gFollowHandler = nullptr;

namespace {

bool TracksWindowShown() { return IsWindowRecordVisible(gTrackWindow); }

// The window flushes its own drawing to the screen.
bool FollowTracksWindow() {
  gWindows.TracksFollowPlayback();
  return true;
}

bool FollowAllViews() { return TracksWindowShown() && FollowTracksWindow(); }

}  // namespace

void ChooseFollowView() {
  // The views the old handler drew in lose their cursors before another
  // view takes over.
  if (gPlaying) RefreshEditingViews(0);
  if (gFollowPlayback == kFollowAll) {
    gFollowHandler = FollowAllViews;
    return;
  }
  // STAND-IN(editors): the first shown window from the front that has a
  // handler; of those only the Tracks window exists yet.
  gFollowHandler = TracksWindowShown() ? FollowTracksWindow : nullptr;
}

void RefreshEditingViews(int16_t) {
  TbPort* const port = TbPortCurrentGet();
  // The window's cursors are drawn straight to the screen: there is
  // nothing left to push.
  if (gFollowHandler == FollowTracksWindow || gFollowHandler == FollowAllViews) gWindows.EraseTrackPlayCursors();
  TbPortCurrentSet(port);
}

void RunFollowViewIdle() {
  // The play cursors show whether or not the views scroll with the song:
  // the setting chooses the scrolling only.
  if (gFollowHandler == nullptr) return;
  gFollowHandler();
}

void RunIdleTasks(int32_t) {
  TbPort* const port = TbPortCurrentGet();
  // STAND-IN(editors): the sections window's countdown of the remaining
  // play times, the transport's refresh and the time-code watch join this
  // pass with their owners.
  RunFollowViewIdle();
  TbPortCurrentSet(port);
}
