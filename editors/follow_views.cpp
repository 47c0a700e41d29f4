// Following the play position: the graphic editor, the Tracks window and
// the Event Editor have handlers; one of them follows (see FrontHandler),
// or all of them in the All mode. The editor's handler runs at most every
// 20 ms and its drawing reaches the screen when a cursor moved or 60 ms
// passed.
#include "editors/follow_views.h"

#include "editors/beat_indicator.h"
#include "editors/editor_follow.h"
#include "editors/editor_panes.h"
#include "editors/editor_views.h"
#include "editors/event_editor_window.h"
#include "editors/section_event_editor.h"
#include "editors/slot_cursors.h"
#include "core/pascal_strings.h"
#include "midi/sync/time_code_watch.h"
#include "model/current_state.h"
#include "model/menu_switches.h"
#include "model/time_code.h"
#include "model/windows_hooks.h"
#include "platform/draw/port.h"
#include "platform/time.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/alerts.h"
#include "ui/drawing_ports.h"
#include "ui/window_records.h"

FollowHandler gFollowHandler = nullptr;
uint32_t gLastIdleTick = 0;

namespace {

// The editor's handler runs no more often than this, and its drawing is
// pushed at least this often while nothing moves.
constexpr uint32_t kEditorFollowPeriodMs = 20;
constexpr uint32_t kEditorFlushPeriodMs = 60;
// "Incoming time code is ^0 frames per second and Kestel is set to receive
// at ^1.", and the frame rates' names by their code.
constexpr int16_t kTimeCodeRateAlert = 536;
constexpr int16_t kFrameTypeStrings = 150;
bool TracksWindowShown() { return IsWindowRecordVisible(gTrackWindow); }

// The window flushes its own drawing to the screen.
bool FollowTracksWindow() {
  gWindows.TracksFollowPlayback();
  return true;
}

bool EventEditorShown() { return IsWindowRecordVisible(gEventEditorWindow); }

bool FollowAllViews() {
  bool moved = false;
  if (GraphicEditorShown()) moved = FollowEditorPlayPosition() || moved;
  if (TracksWindowShown()) moved = FollowTracksWindow() || moved;
  if (EventEditorShown()) moved = FollowEventListPlayPosition() || moved;
  return moved;
}

// Whether window a lies above window b (b follows it in the stacking
// order of their parent).
bool LiesAbove(HWND a, HWND b) {
  for (HWND next = GetWindow(a, GW_HWNDNEXT); next != 0; next = GetWindow(next, GW_HWNDNEXT))
    if (next == b) return true;
  return false;
}

// The handler of the front-most shown window that has one. The Event
// Editor follows only while neither the graphic editor nor the Tracks
// window is shown: the first start's layout stacks it above both, and the
// song's overview is what a musician watches play there.
FollowHandler FrontHandler() {
  const bool editor = GraphicEditorShown(), tracks = TracksWindowShown();
  if (editor && tracks) {
    return LiesAbove(gGraphicEditorWindow->window, gTrackWindow->window) ? FollowEditorPlayPosition
                                                                         : FollowTracksWindow;
  }
  if (editor) return FollowEditorPlayPosition;
  if (tracks) return FollowTracksWindow;
  return EventEditorShown() ? FollowEventListPlayPosition : nullptr;
}

void PushEditorToScreen() {
  if (gGraphicEditorWindow != nullptr && gGraphicEditorWindow->port != nullptr)
    TbPortFlush(gGraphicEditorWindow->port);
}

}  // namespace

void ChooseFollowView() {
  // The views the old handler drew in lose their cursors before another
  // view takes over.
  RefreshEditingViewsWhilePlaying();
  gFollowViewBits &= uint8_t(~kEditorFollows);
  FollowHandler handler = nullptr;
  if (gFollowPlayback == kFollowAll) {
    handler = FollowAllViews;
    gFollowViewBits |= kEditorFollows;
  } else {
    handler = FrontHandler();
    if (handler == FollowEditorPlayPosition) gFollowViewBits |= kEditorFollows;
  }
  gFollowHandler = handler;
}

void RefreshEditingViewsWhilePlaying() {
  if (gPlaying && gFollowPlayback != 0) RefreshEditingViews(0);
}

void RefreshEditingViews(int16_t flush) {
  TbPort* const port = TbPortCurrentGet();
  if ((gFollowViewBits & kEditorFollows) != 0 && GraphicEditorShown()) {
    SetPortToWindow(gGraphicEditorWindow);
    EraseAllSlotCursors();
    ForgetAllSlotCursors();
  }
  // The Tracks window's cursors are drawn straight to the screen.
  if (gFollowHandler == FollowTracksWindow || gFollowHandler == FollowAllViews) gWindows.EraseTrackPlayCursors();
  if (gFollowHandler == FollowEventListPlayPosition || gFollowHandler == FollowAllViews) ClearEventListPlayArrow();
  ClearSectionEventListPlayArrow();
  if (flush != 0) PushEditorToScreen();
  TbPortCurrentSet(port);
}

void ClearEditorTrackPlayValues() {
  if (GraphicEditorShown()) {
    TbPort* const port = TbPortCurrentGet();
    SetPortToWindow(gGraphicEditorWindow);
    EraseAllSlotCursors();
    TbPortCurrentSet(port);
  }
  ForgetAllSlotCursors();
}

void RunFollowViewIdle() {
  UpdateBeatIndicator();
  // The conductor list marks the event in force whichever view follows.
  if (gPlaying && IsWindowRecordVisible(gSectionEventEditorWindow)) FollowSectionEventListPlayPosition();
  // The play cursors show whether or not the views scroll with the song:
  // the setting chooses the scrolling only.
  if (gFollowHandler == nullptr) return;
  const uint32_t now = TimeMilliseconds();
  const bool editorFollows = gFollowHandler == FollowEditorPlayPosition;
  if (editorFollows && gLastIdleTick != 0 && now - gLastIdleTick <= kEditorFollowPeriodMs) return;
  const bool moved = gFollowHandler();
  if (!editorFollows) return;
  if (!moved && now - gLastIdleTick <= kEditorFlushPeriodMs) return;
  gLastIdleTick = now;
  PushEditorToScreen();
}

void RunIdleTasks(int32_t inLongOperation) {
  TbPort* const port = TbPortCurrentGet();
  if (inLongOperation == 0) gWindows.CountDownSectionTimes();
  RunFollowViewIdle();
  if (inLongOperation == 0) {
    gWindows.RefreshTransportPart();
    CheckTimeCodeLock();
  }
  TbPortCurrentSet(port);
}

void CheckTimeCodeLock() {
  int16_t incoming = 0;
  if (WatchIncomingTimeCode(TbTicks(), &incoming) != TimeCodeWatchEvent::kRateMismatch) return;
  Str255 received = {}, expected = {};
  AppendIndexedString(kFrameTypeStrings, incoming, received);
  AppendIndexedString(kFrameTypeStrings, int16_t(gSmpteFormat), expected);
  SetAlertParams(received, expected, nullptr, nullptr);
  ShowAlert(kTimeCodeRateAlert, 0);
}
