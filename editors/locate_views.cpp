// Locating: the song position first, then each shown view of the mask in
// turn, the graphic editor scrolled only when the time left its view.
#include "editors/locate_views.h"

#include "editors/editor_follow.h"
#include "editors/editor_rows.h"
#include "editors/editor_views.h"
#include "editors/event_editor_window.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/song_position.h"
#include "model/time_ruler.h"
#include "model/windows_hooks.h"
#include "ui/drawing_ports.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"

void LocateViewsToTime(int32_t tick, uint32_t viewMask) {
  NoteUserScrolled();
  LocateSongPosition(tick);
  if (viewMask == 0) {
    const WindowRecord* front = GetFrontWindowRecord();
    if (front == nullptr || front->kind <= 0) return;
    viewMask = 1u << front->kind;
  }
  if ((viewMask & kLocateGraphicEditor) != 0 && IsWindowRecordVisible(gGraphicEditorWindow)) {
    if ((viewMask & kLocateEditorDirectly) != 0) {
      TurnEditorPageTo(gSongPosition.tick);
    } else {
      ScrollEditorToPlayPosition();
    }
  }
  if ((viewMask & kLocateTracksWindow) != 0 && IsWindowRecordVisible(gTrackWindow))
    gWindows.RevealTracksTime(gSongPosition.tick);
  if ((viewMask & kLocateEventList) != 0 && IsWindowRecordVisible(gEventEditorWindow))
    LocateEventListToTime(gSongPosition.tick);
  if ((viewMask & kLocateConductorList) != 0 && IsWindowRecordVisible(gSectionEventEditorWindow))
    RedrawWindowWith(gSectionEventEditorWindow, PaintSectionEventEditor);
  if ((viewMask & kLocateMarkersWindow) != 0 && IsWindowRecordVisible(gMarkersWindow)) gWindows.RedrawMarkersWindow();
}

void LocateViewsForRelocate(int32_t choice) {
  // Tick 0 asks LocateSongPosition for the selection's start.
  LocateViewsToTime(choice == 0 ? 0 : 1, kLocateAllViews);
}
