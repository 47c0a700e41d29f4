// STAND-IN(windows, the Tracks window): the window draws its background
// only, no row or header yet; presses go to the list and the bars area.
#include "windows/tracks_window.h"

#include <algorithm>

#include "ui/colour_resources.h"
#include "windows/main_windows.h"
#include "windows/track_list_clicks.h"

int16_t gTracksZoomShift = 6;
int16_t gTracksCursorQuantize = 0;

int16_t ClampTracksCoordinate(int32_t value) { return int16_t(std::clamp(value, -32767, 32766)); }
int16_t TickToTracksX(int32_t) { return 0; }
int32_t TracksXToTick(int16_t) { return 1; }
int16_t TrackRowTop(int16_t) { return 0; }
int16_t TrackRowAtY(int16_t) { return 0; }
int32_t TracksLastVisibleTick() { return 1; }
int32_t TracksVisibleBars() { return 1; }

void DrawTracksWindow() { DrawEmptyWindow(); }
void ClickTracksWindow() { HandleTracksClick(); }
void DrawTracksContent() { DrawEmptyWindow(); }
void DrawTracksBackground() {}
void DrawTracksHeader() {}
void DrawTracksBarRuler() {}
void DrawTracksMarkerStrip() {}
void DrawTrackRow(int16_t) {}
void DrawTrackNameCell() {}
void RedrawCurrentTrackCells() {}
void InvalidateTrackColumnCell(int16_t) {}
void TrackColumnTitle(int16_t, StringPtr title) { title[0] = 0; }
void DrawCellFrame(int16_t, int16_t) {}
void DrawCellFrameIfVisible(int16_t) {}
void DrawPressedCell() {}
void ScrollTracksRows(int16_t, int32_t) {}
void ScrollTracksBars(int16_t, int32_t) {}
void RevealTracksTime(int32_t) {}
bool TracksHelpTag(Point, StringPtr, Rect*) { return false; }
void ActivateTracksWindow(bool) {}
