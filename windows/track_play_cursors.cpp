// One play cursor per visible track row while the song plays: a looping
// track's cursor stands at its own looped position, every other row shows
// the song's position. Cursors are inverted rectangles, so one is taken
// away by inverting it again; the x each row shows is remembered apart from
// the ticks, so that a cursor is always removed where it was drawn.
#include <algorithm>
#include <iterator>

#include "editors/play_position.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/playback.h"
#include "model/current_state.h"
#include "model/menu_switches.h"
#include "model/time_ruler.h"
#include "platform/draw/port.h"
#include "platform/draw/shapes.h"
#include "platform/win/manager/window_ports.h"
#include "ui/colour_schemes.h"
#include "ui/drawing_ports.h"
#include "ui/track_rows.h"
#include "ui/window_layout.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "ui/window_size_limits.h"
#include "windows/main_windows.h"
#include "windows/tracks_bars_area.h"
#include "windows/tracks_bars_area_parts.h"
#include "windows/tracks_window.h"

int32_t gTrackPlayTicks[kTrackPlayTickCount] = {};

namespace {

constexpr int16_t kCursorWidth = 2;
constexpr int16_t kNoCursor = INT16_MIN;

// The x of the cursor drawn on each track number's row, kNoCursor for none.
int16_t gDrawnCursorX[kTracksRowCount];
// Whether each track index plays its loop record on its own position, as
// the last pass read it with the ticks.
bool gLoopsOnOwnTick[kTracksRowCount];
bool gDrawnCursorsKnown = false;

void ForgetDrawnCursors() {
  std::fill(std::begin(gDrawnCursorX), std::end(gDrawnCursorX), kNoCursor);
  gDrawnCursorsKnown = true;
}

void InvertCursor(int16_t number, int16_t x) {
  const int16_t top = TrackRowTop(number);
  const bool flat = (gStyle[kStyleDrawFlags] & kDrawFlagAltLayout) != 0;
  const Rect cursor{top, x, int16_t(top + TracksRowHeight() - (flat ? 1 : 0)), int16_t(x + kCursorWidth)};
  TbRectInvert(&cursor);
}

// The tick the row of a track number shows.
int32_t RowTick(int16_t number) {
  const Track* track = GetTrackByNumber(number);
  if (track == nullptr) return 0;
  const int32_t index = gTrackNumberMap[number];
  if (index >= kTracksRowCount) return 0;
  return gLoopsOnOwnTick[index] ? gTrackPlayTicks[index] : gTrackPlayTicks[kSongPlayTickEntry];
}

// The x a tick's cursor is drawn at, kNoCursor when none shows.
int16_t CursorXOf(int32_t tick) {
  if (tick <= 0) return kNoCursor;
  const Rect area = TracksBarsAreaRect();
  const int16_t x = TickToTracksX(tick);
  if (x < area.left || x + kCursorWidth > area.right) return kNoCursor;
  return x;
}

// Every visible row's cursor moved to its tick.
bool MoveCursors() {
  if (!gDrawnCursorsKnown) ForgetDrawnCursors();
  bool moved = false;
  const int16_t first = int16_t(GetTracksVScrollValue());
  const int16_t last = int16_t(GetTrackRowsEnd() - 1);
  for (int16_t n = 0; n < kTracksRowCount; ++n) {
    const bool visible = n >= first && n <= last;
    const int16_t x = visible ? CursorXOf(RowTick(n)) : kNoCursor;
    if (x == gDrawnCursorX[n]) continue;
    if (gDrawnCursorX[n] != kNoCursor) InvertCursor(n, gDrawnCursorX[n]);
    if (x != kNoCursor) InvertCursor(n, x);
    gDrawnCursorX[n] = x;
    moved = true;
  }
  return moved;
}

bool TracksWindowShown() { return IsWindowRecordVisible(gTrackWindow); }

}  // namespace

void TracksFollowPlayback() {
  const int32_t count = gCurrentSection != nullptr ? std::min<int32_t>(gCurrentSection->trackCount, kTracksRowCount) : 0;
  for (int32_t index = 0; index < kTracksRowCount; ++index) {
    const TrackPlayFields fields = ReadTrackPlayFields(index < count ? GetTrackByIndex(index) : nullptr);
    gLoopsOnOwnTick[index] = fields.loopActive;
    gTrackPlayTicks[index] = fields.loopActive ? std::min(fields.endTick, fields.playTick) : 0;
  }
  // The song's position is shown on the rows of a section that plays: a
  // section shown meanwhile (chosen in the Sections window) plays nothing
  // there, and the position may lie past its end.
  gTrackPlayTicks[kSongPlayTickEntry] = gPlaying != 0 && IsSectionInPlayChain() ? gTickCount.load() : 0;
  const int32_t largest = *std::max_element(std::begin(gTrackPlayTicks), std::end(gTrackPlayTicks));
  if (!TracksWindowShown() || !FocusTracksPort()) return;
  if (gFollowPlayback != 0 && !TransportRequestHas(kTransportFromParent) && largest > 0) {
    const int32_t firstTick = gTracksFirstTick;
    RevealTracksTime(largest);
    if (gTracksFirstTick != firstTick) {
      // Scrolled: the window is drawn at once, the cursors with it.
      RedrawTracksWindowNow();
      TbPortFlush(gTrackWindow->port);
      return;
    }
  }
  MoveCursors();
  TbPortFlush(gTrackWindow->port);
}

void TracksWindowPlayStarts() {
  // A scroll bar of a window not made yet keeps its bar, so the window
  // shows the play start when it comes.
  RevealTracksTime(gSongPosition.tick);
}

void EraseTrackPlayCursors() {
  std::fill(std::begin(gTrackPlayTicks), std::end(gTrackPlayTicks), 0);
  if (TracksWindowShown() && FocusTracksPort()) {
    MoveCursors();
  } else {
    ForgetDrawnCursors();
  }
}

void RedrawTrackPlayCursors() {
  ForgetDrawnCursors();
  if (FocusTracksPort()) MoveCursors();
}

bool TracksWindowFollowsPlayback() {
  if (!TracksWindowShown()) return false;
  if (gFollowPlayback == kFollowAll) return true;
  const WindowRecord* front = GetFrontWindowRecord();
  return gFollowPlayback == kFollowFront && front != nullptr && front->kind == kKindTracks;
}
