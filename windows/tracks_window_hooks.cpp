// The Tracks window's title names the section it shows ("Sect 2:Verse").
// Its horizontal scroll bar counts bars from 0 to the section's last bar. It is the window's own scroll bar, so a click on its
// arrows or thumb and a scroll made by the program move the same thing. Before the window exists
// (and in a program run without it) the value is kept here in its range,
// so the bars area can still be placed when the window comes.
#include "windows/tracks_window_hooks.h"

#include <algorithm>
#include <cstdint>

#include "midi/playback/edit_while_playing.h"
#include "model/windows_hooks.h"
#include "platform/win/manager/window.h"
#include "ui/scroll_bars.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_layout_hooks.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"

namespace {

int32_t gBarWithoutWindow = 0;
int32_t gLastBar = 0;

bool WindowExists() { return gTrackWindow != nullptr && gTrackWindow->window != 0; }

int32_t TracksTimeScrollValue() { return WindowExists() ? GetTracksHScrollValue() : gBarWithoutWindow; }

void SetTracksTimeScrollValue(int32_t bar) {
  bar = std::clamp(bar, 0, gLastBar);
  if (!WindowExists()) {
    gBarWithoutWindow = bar;
    return;
  }
  // A range set before the window was made reaches its bar here.
  SetScrollBarMax(gTrackWindow, 0, kAxisHorizontal, gLastBar);
  SetScrollBarValue(gTrackWindow, 0, kAxisHorizontal, bar);
}

void SetTracksTimeScrollRange(int32_t lastBar) {
  gLastBar = std::max(lastBar, 0);
  gBarWithoutWindow = std::min(gBarWithoutWindow, gLastBar);
  if (!WindowExists()) return;
  SetScrollBarMax(gTrackWindow, 0, kAxisHorizontal, gLastBar);
  // A shorter section pulls a bar that was past its end back within it.
  if (GetTracksHScrollValue() > gLastBar) SetScrollBarValue(gTrackWindow, 0, kAxisHorizontal, gLastBar);
}

void SetTracksWindowTitle(ConstStringPtr title) {
  if (!WindowExists()) return;
  SetWindowTextFromPString(gTrackWindow->window, title);
}

}  // namespace

void WireTracksWindow() {
  gWindows.SetTracksWindowTitle = SetTracksWindowTitle;
  gWindowLayoutHooks.SetTrackWindowTitle = SetTrackWindowTitle;
  gWindows.GetTracksScrollValue = TracksTimeScrollValue;
  gWindows.SetTracksScrollValue = SetTracksTimeScrollValue;
  gWindows.SetTracksScrollRange = SetTracksTimeScrollRange;
}
