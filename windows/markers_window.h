// The Markers window: the current section's markers, one row each, with a
// lock column, the time (time code or bar, beat and clock as the SMPTE
// display switch says), a column marking the current row and the label.
// Its header holds the column titles and the "Options" popup. Drawing,
// presses, scrolling and its scroll bar; DrawMarkersWindow and
// ClickMarkersWindow are declared with the other main windows
// (windows/main_windows.h). User-interface thread only.
#pragma once
#include <cstdint>

#include "model/markers.h"
#include "platform/types.h"

// Columns: the lock column ends at x = 14, the current-row column follows
// the time column.
constexpr int16_t kMarkerLockColumnEnd = 14;
constexpr int16_t kMarkerTimeColumn = 16;
constexpr int16_t kMarkerTimeColumnWidth = 96;
constexpr int16_t kMarkerCurrentColumnWidth = 18;
constexpr int16_t kMarkerNameColumn = kMarkerTimeColumn + kMarkerTimeColumnWidth + kMarkerCurrentColumnWidth;
// Colour icons: the current row's mark and the lock.
constexpr int16_t kMarkerCurrentIcon = 335;
constexpr int16_t kMarkerLockIcon = 336;
// The string list of the Options popup: its title, then the commands.
constexpr int16_t kMarkersStringList = 132;
enum MarkerOption : int16_t {
  kMarkerOptionNew = 1,
  kMarkerOptionShift = 2,
  kMarkerOptionSelectLocked = 3,
  kMarkerOptionChapterText = 4,
};
// ScrollMarkersWindow's codes.
enum MarkerScroll : int16_t {
  kMarkerScrollLineUp = 20,
  kMarkerScrollLineDown = 21,
  kMarkerScrollPageUp = 22,
  kMarkerScrollPageDown = 23,
};

// The header's height: one list row and a line under it.
int16_t MarkersHeaderHeight();
// The Options button in the header, local to the window.
void GetMarkersOptionsRect(Rect* out);
// Whole rows that fit below the header.
int32_t VisibleMarkerRows();
// The first row shown (the scroll bar's value).
int32_t FirstVisibleMarkerRow();

// The row of marker index when it is visible.
void DrawMarkerRow(int32_t index);
// The time a row shows: the real time plus the time-code offset as hours,
// minutes, seconds and frames when times show as time code, else bar, beat
// and clock from 1.
void FormatMarkerTime(const Marker* marker, uint8_t* text);
void ScrollMarkersWindow(int16_t code);
// Maximum and page of the vertical bar from the marker count.
void UpdateMarkersScrollBar();
// The list and its scroll bar drawn again (gWindows.RedrawMarkersWindow).
void RedrawMarkersWindow();
// Makes the marker at or before the song position the current row and
// scrolls it into view.
void ShowMarkerAtSongPosition();
// With stopIfPlaying while playing, neither recording nor punching,
// playback stops for the edit; then the song position moves to the time
// and the current row is scrolled into view.
void GotoMarkerTime(int32_t time, bool stopIfPlaying);
// Runs Options popup command `option` (one of MarkerOption).
void RunMarkersOption(int16_t option);
// Flag bit 7 exactly on the locked markers.
void SelectLockedMarkers();
// "[time]" CR LF, name CR LF for every marker, as CF_TEXT on the clipboard;
// nothing is put when the text cannot be built.
OSErr CopyMarkersAsChapterText();
// The chapter text itself (without the terminating zero).
OSErr BuildChapterText(Handle* text);
