// Rows are drawn straight from the marker list on every paint: the list is
// short and a cached copy would only go stale when another window edits a
// marker. Selection lives in the markers themselves (flag bit 7), so the
// rulers of the other windows see the same selection.
#include "windows/markers_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "midi/clock/time_base_smpte.h"
#include "midi/clock/time_texts.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/song_position.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/time_code.h"
#include "platform/draw/color_icon.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "platform/win/backend/clipboard.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/drawing_ports.h"
#include "ui/colour_resources.h"
#include "ui/drawing_fonts.h"
#include "ui/layout_sizes.h"
#include "ui/menu_popups.h"
#include "ui/numeric_entry.h"
#include "ui/scroll_bars.h"
#include "ui/toolkit/port_windows.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"
#include "windows/marker_dialogs.h"

namespace {

constexpr int16_t kTimeTitlesSmpte = 14, kTimeTitlesBars = 15;  // "Misc" entries 15 and 16
constexpr int16_t kOptionsWidth = 72;
constexpr uint32_t kFirstScrollDelay = 30;  // platform ticks

// The row + 1 and the time of the last press on a row, for the double click.
int32_t gLastClickRow = 0;
uint32_t gLastClickTime = 0;

// Never below 1, since RowAt and VisibleMarkerRows divide by it and the list font's height may
// still be 0.
int16_t RowHeight() { return gListRowHeight > 0 ? gListRowHeight : 1; }

// The list's port made current; false while the window has none.
bool FocusMarkersWindow() {
  if (gMarkersWindow == nullptr || gMarkersWindow->port == nullptr) return false;
  TbPortCurrentSet(gMarkersWindow->port);
  return true;
}

// Without a window or port the result is an empty rectangle at 0, which makes VisibleMarkerRows
// come out as 0 rather than fail.
Rect PortBounds() {
  Rect bounds{};
  if (gMarkersWindow != nullptr && gMarkersWindow->port != nullptr) GetPortBoundsLocal(gMarkersWindow->port, &bounds);
  return bounds;
}

// The area the header and the rows use: left of the scroll bar.
Rect ListBounds() {
  Rect bounds = PortBounds();
  // The bar's width is taken off only when the bar exists, and the right edge never passes the
  // left one in a window narrower than the bar.
  if (gMarkersWindow != nullptr && gMarkersWindow->control1 != 0)
    bounds.right = int16_t(std::max<int32_t>(bounds.left, bounds.right - gScrollBarWidth));
  return bounds;
}

// The scroll bar's value is the only record of the first row; FirstVisibleMarkerRow reads it back.
// Only a negative row is corrected here, so callers keep the upper end in range. Nothing is
// redrawn.
void SetFirstRow(int32_t row) {
  SetScrollBarValue(gMarkersWindow, 0, kAxisVertical, std::max<int32_t>(row, 0));
}

// Markers of the short kind count as neither locked nor selected, whatever their flags hold. The
// kind is therefore tested before the flag in this helper and the two below.
bool IsLocked(const Marker* m) { return m->kind != kMarkerKindShort && (m->flags & kMarkerLocked) != 0; }
bool IsSelected(const Marker* m) { return m->kind != kMarkerKindShort && (m->flags & kMarkerSelected) != 0; }
void SetSelected(Marker* m, bool on) {
  if (m->kind == kMarkerKindShort) return;
  m->flags = uint8_t(on ? (m->flags | kMarkerSelected) : (m->flags & ~kMarkerSelected));
}

// The icon is fetched for this one drawing and must be disposed of afterwards. An icon that cannot
// be loaded is left out without an error.
void PlotIcon(int16_t id, const Rect& where) {
  TbColorIcon* icon = TbColorIconGet(id);
  if (icon == nullptr) return;
  TbColorIconPlot(&where, icon);
  TbColorIconDispose(icon);
}

// Draws a Pascal string cut to limit pixels, so that a long text does not run into the next
// column. The buffer holds the length byte and up to 255 characters.
void DrawRowText(int16_t x, int16_t baseline, ConstStringPtr text, int16_t limit) {
  uint8_t fitted[256];
  TbPenMoveTo(x, baseline);
  TbTextDraw(FitPStringToWidth(text, fitted, limit, false));
}

void DrawHeader(const Rect& bounds) {
  const int16_t header = MarkersHeaderHeight();
  Rect area = {bounds.top, bounds.left, int16_t(bounds.top + header), bounds.right};
  TbRectErase(&area);
  const int16_t baseline = int16_t(header - 1 - gListTextHeight - 1);
  Str255 titles;
  // The same switch that FormatMarkerTime tests picks the title, so the heading agrees with the
  // times under it.
  GetMiscString(gDocHeader.eventListDisplay ? kTimeTitlesSmpte : kTimeTitlesBars, titles);
  Rect options;
  GetMarkersOptionsRect(&options);
  // The title stops 4 pixels short of the Options button, whose place depends on the window's
  // width.
  DrawRowText(kMarkerTimeColumn, baseline, titles, int16_t(options.left - kMarkerTimeColumn - 4));
  TbRectFrame(&options);
  Str255 title;
  title[0] = 0;
  // Entry 0 of the list is the popup's title; the commands follow from 1, matching MarkerOption.
  AppendIndexedString(kMarkersStringList, 0, title);
  DrawRowText(int16_t(options.left + 6), baseline, title, int16_t(options.right - options.left - 8));
  TbPenMoveTo(bounds.left, int16_t(header - 1));
  TbPenLineTo(bounds.right, int16_t(header - 1));
}

// The row of the marker under a local point; -1 above the list, the count
// (or more) below its last row.
int32_t RowAt(Point point) {
  const int32_t offset = point.v - MarkersHeaderHeight();
  // Tested before the division, which rounds toward zero: an offset of -5 would otherwise give 0
  // and hit the first row. With 16-pixel rows and a 17-pixel header, a press at 50 has offset 33
  // and lands two rows below the first one shown.
  if (offset < 0) return -1;
  return FirstVisibleMarkerRow() + offset / RowHeight();
}

// Passing -1 matches no row and so clears the whole selection, as the "New Marker..." command
// does.
void DeselectAllBut(int32_t keep) {
  for (int32_t i = 0, count = GetMarkerCount(); i < count; ++i)
    if (i != keep) SetSelected(GetMarker(i), false);
}

// Extends from the first selected marker in list order, not from the last one pressed, to the
// pressed row in either direction. With rows 3 and 8 selected, a press on 5 adds 4 and 5 and
// leaves 8 selected. Without a selection it does nothing, and the caller selects the pressed row
// itself.
void SelectRange(int32_t clicked) {
  const int32_t first = FirstSelectedMarker(GetMarkerCount());
  if (first < 0) return;
  for (int32_t i = std::min(first, clicked), last = std::max(first, clicked); i <= last; ++i)
    SetSelected(GetMarker(i), true);
}

// Scrolls by the least that shows the row. With first row 5 and 10 rows visible, row 20 makes 11
// the first row, so 20 is the last whole one. Counting at least one visible row keeps this right
// in a very low window. The caller redraws.
void ScrollRowIntoView(int32_t row) {
  const int32_t first = FirstVisibleMarkerRow();
  const int32_t visible = std::max<int32_t>(VisibleMarkerRows(), 1);
  if (row < first) {
    SetFirstRow(row);
  } else if (row >= first + visible) {
    SetFirstRow(row - visible + 1);
  }
}

// Paints at once instead of invalidating the window, so that lock changes and scrolling show while
// TrackLockColumn is still looping.
void RedrawNow() {
  if (!FocusMarkersWindow()) return;
  DrawMarkersWindow();
}

// The Options popup under its button; the commands past "New Marker..."
// are greyed while there are no markers.
void RunOptionsPopup() {
  Rect options;
  GetMarkersOptionsRect(&options);
  // Each command has the bit of its own number, so with an empty list only bit 1, the new marker,
  // stays enabled.
  const uint32_t enabled = GetMarkerCount() > 0 ? 0xFFFFFFFFu : (1u << kMarkerOptionNew);
  const int16_t choice = RunStringListPopup(0, kMarkersStringList, enabled, &options, false);
  if (choice > 0) RunMarkersOption(choice);
}

// Lock toggling while the button is held in the lock column: each row the
// mouse passes toggles once; above or below the list it scrolls a row at a
// time, faster the longer it stays there. Whether any lock changed.
bool TrackLockColumn(int32_t row) {
  bool toggled = false;
  int32_t last = -1;
  uint32_t delay = kFirstScrollDelay;
  for (;;) {
    const int32_t count = GetMarkerCount();
    // Remembering the last row keeps a resting mouse from toggling the same lock over and over.
    // Leaving the list or the column does not clear it, so coming straight back to that row does
    // not toggle it again either.
    if (row >= 0 && row < count && row != last) {
      Marker* m = GetMarker(row);
      if (m->kind != kMarkerKindShort) {
        m->flags ^= kMarkerLocked;
        toggled = true;
        gDocumentDirty = 1;
        RedrawNow();
      }
      last = row;
    }
    if (!IsMouseButtonStillDown()) break;
    UpdateMousePosition();
    const int32_t first = FirstVisibleMarkerRow();
    const Rect bounds = PortBounds();
    const int16_t header = MarkersHeaderHeight();
    if (gMousePoint.v < header || gMousePoint.v >= bounds.bottom) {
      ScrollMarkersWindow(gMousePoint.v < header ? kMarkerScrollLineUp : kMarkerScrollLineDown);
      // Waits out the delay but ends early when the button is released. The delay starts at 30
      // ticks and halves on each step, 15, 7, 3, then stays at 1; it returns to 30 once the mouse
      // is back over the list.
      const uint32_t until = TbTicks() + delay;
      while (TbTicks() < until && IsMouseButtonStillDown()) {
      }
      delay = std::max<uint32_t>(delay / 2, 1);
      // The row the scroll has just uncovered: first was read before scrolling, so it is one above
      // the old top or one past the old last whole row. It toggles on the next pass. At either end
      // of the list the row falls outside the count and is skipped.
      row = gMousePoint.v < header ? first - 1 : first + VisibleMarkerRows();
    } else {
      delay = kFirstScrollDelay;
      row = gMousePoint.h < kMarkerLockColumnEnd ? RowAt(gMousePoint) : -1;
    }
  }
  return toggled;
}

// The time code of a marker: its real time plus the offset, without the
// subframes.
void FormatMarkerSmpte(const Marker* m, uint8_t* text) {
  SmpteFields fields{};
  SubframesToSmpteByFormat(m->realTime + gTimecodeOffset, &fields);
  char buffer[48];
  const int length = std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%02d", fields.hours, fields.minutes,
                                   fields.seconds, fields.frames);
  // The result is a Pascal string: the length goes in byte 0 and the text follows without its
  // terminating zero. "01:02:03.04" gives a length of 11.
  text[0] = uint8_t(std::clamp(length, 0, 255));
  std::memcpy(text + 1, buffer, text[0]);
}

// The bar runs down the window's right side: the list's rows end where it
// begins. It moves only when the window's size changed.
void PlaceScrollBar() {
  const HWND bar = gMarkersWindow->control1;
  if (bar == 0) return;
  const Rect bounds = PortBounds();
  // GetWindowRect answers in screen coordinates, so the wanted corner is converted before
  // comparing. MoveWindow below takes the window's own coordinates and gets the unconverted
  // values.
  POINT corner{bounds.right - gScrollBarWidth, bounds.top};
  ClientToScreen(gMarkersWindow->window, &corner);
  RECT now{};
  GetWindowRect(bar, &now);
  if (now.left == corner.x && now.top == corner.y && now.bottom - now.top == bounds.bottom - bounds.top &&
      now.right - now.left == gScrollBarWidth)
    return;
  MoveWindow(bar, bounds.right - gScrollBarWidth, bounds.top, gScrollBarWidth, bounds.bottom - bounds.top, true);
}

// Deselects nothing itself; callers change the flags first. The graphic editor is invalidated too
// because it shows the same markers' state.
void DeselectAndRedraw() {
  gEditors.InvalidateGraphicEditor();
  RedrawMarkersWindow();
}

}  // namespace

int16_t MarkersHeaderHeight() { return int16_t(RowHeight() + 1); }

void GetMarkersOptionsRect(Rect* out) {
  const Rect bounds = ListBounds();
  // The button keeps its full width in a narrow window: the right edge is at least 76, so the left
  // edge never falls below 4. With a list 300 wide it spans 224 to 296.
  const int16_t right = int16_t(std::max<int32_t>(bounds.right - 4, kOptionsWidth + 4));
  *out = {int16_t(bounds.top + 1), int16_t(right - kOptionsWidth), int16_t(bounds.top + MarkersHeaderHeight() - 2),
          right};
}

int32_t VisibleMarkerRows() {
  const Rect bounds = PortBounds();
  return std::max<int32_t>((bounds.bottom - bounds.top - MarkersHeaderHeight()) / RowHeight(), 0);
}

int32_t FirstVisibleMarkerRow() {
  if (gMarkersWindow == nullptr) return 0;
  return std::max<int32_t>(GetScrollBarValue(gMarkersWindow, 0, kAxisVertical), 0);
}

void FormatMarkerTime(const Marker* marker, uint8_t* text) {
  if (gDocHeader.eventListDisplay == 0) {
    FormatTimeText(marker->time, text, kTimeTextBars);
  } else if (marker->kind == kMarkerKindShort) {
    FormatSmpteText(text, marker->time);  // the short form keeps no real time
  } else {
    FormatMarkerSmpte(marker, text);
  }
}

void DrawMarkerRow(int32_t index) {
  const int32_t first = FirstVisibleMarkerRow();
  // Accepts one row beyond the whole ones, for the row that may be cut off at the bottom. With
  // first row 5 and 10 whole rows, indexes 5 to 15 are drawn if they exist.
  if (index < first || index >= first + VisibleMarkerRows() + 1 || index >= GetMarkerCount()) return;
  const Rect bounds = ListBounds();
  const int16_t top = int16_t(MarkersHeaderHeight() + (index - first) * RowHeight());
  Rect row = {top, bounds.left, int16_t(top + RowHeight()), bounds.right};
  const Marker* m = GetMarker(index);
  // The port's background colour is saved here and put back at the end; otherwise the highlight
  // would carry over into later drawing. It has to be set before the erase, which fills the row
  // with it.
  TbRGBColor back{};
  TbColorBackGet(&back);
  if (IsSelected(m)) {
    TbRGBColor highlight{};
    GetHighlightColor(&highlight);
    TbColorBackSet(&highlight);
  }
  TbRectErase(&row);
  const int16_t baseline = int16_t(row.bottom - 1 - gListTextHeight);
  // Centres the 12-pixel icon in the row: a height of 16 leaves 2 pixels above it.
  const int16_t iconTop = int16_t(top + (RowHeight() - 12) / 2);
  if (IsLocked(m)) PlotIcon(kMarkerLockIcon, {iconTop, 1, int16_t(iconTop + 12), int16_t(1 + 12)});
  uint8_t time[256];
  FormatMarkerTime(m, time);
  DrawRowText(kMarkerTimeColumn, baseline, time, kMarkerTimeColumnWidth - 2);
  if (index == gMarkersCurrentRow) {
    const int16_t left = kMarkerTimeColumn + kMarkerTimeColumnWidth + 2;
    PlotIcon(kMarkerCurrentIcon, {iconTop, left, int16_t(iconTop + 12), int16_t(left + 12)});
  }
  DrawRowText(kMarkerNameColumn, baseline, GetMarkerLabel(index, m), int16_t(bounds.right - kMarkerNameColumn - 2));
  TbColorBackSet(&back);
}

// Paints into whatever port is current, so RedrawNow selects the window's port before calling.
void DrawMarkersWindow() {
  TbPort* port = TbPortCurrentGet();
  if (port == nullptr) return;
  // A window sized since the last paint brings its bar and its range along.
  UpdateMarkersScrollBar();
  // Updating the bar can move a control and is not relied on to leave the port alone, so the port
  // found on entry is made current again before drawing.
  TbPortCurrentSet(port);
  DrawEmptyWindow();
  UseListFont();
  DrawHeader(ListBounds());
  const int32_t first = FirstVisibleMarkerRow();
  const int32_t end = std::min(GetMarkerCount(), first + VisibleMarkerRows() + 1);
  for (int32_t i = first; i < end; ++i) DrawMarkerRow(i);
}

void ScrollMarkersWindow(int16_t code) {
  const int32_t first = FirstVisibleMarkerRow();
  const int32_t page = std::max<int32_t>(VisibleMarkerRows(), 1);
  int32_t wanted = first;
  switch (code) {
    case kMarkerScrollLineUp: wanted = first - 1; break;
    case kMarkerScrollLineDown: wanted = first + 1; break;
    case kMarkerScrollPageUp: wanted = first - page; break;
    case kMarkerScrollPageDown: wanted = first + page; break;
    default: return;
  }
  // The last page stays full: with 100 markers and 20 rows, paging down from 75 asks for 95 and
  // gets 80. When the list fits, the limit is 0.
  wanted = std::clamp<int32_t>(wanted, 0, std::max<int32_t>(GetMarkerCount() - page, 0));
  // At either end nothing changes, so the redraw is skipped; holding the mouse outside the list
  // would otherwise repaint on every step.
  if (wanted == first) return;
  SetFirstRow(wanted);
  RedrawNow();
}

void UpdateMarkersScrollBar() {
  if (gMarkersWindow == nullptr || gMarkersWindow->window == 0) return;
  PlaceScrollBar();
  const int32_t visible = VisibleMarkerRows();
  SetScrollBarPage(gMarkersWindow, 0, kAxisVertical, visible);
  // The maximum is the last useful first row, not the last marker. With 50 markers and 20 rows it
  // is 30, which shows rows 30 to 49.
  SetScrollBarMax(gMarkersWindow, 0, kAxisVertical, std::max<int32_t>(GetMarkerCount() - visible, 0));
}

void RedrawMarkersWindow() {
  if (gMarkersWindow == nullptr || gMarkersWindow->window == 0) return;
  UpdateMarkersScrollBar();
  // Only asks for a later paint, without erasing the background, as DrawMarkersWindow clears the
  // window itself.
  InvalidateRect(gMarkersWindow->window, nullptr, false);
}

void ShowMarkerAtSongPosition() {
  const int32_t tick = gSongPosition.tick;
  int32_t found = 0;
  // Relies on the markers being in time order, since it stops at the first one past the position.
  // With times 0, 480 and 960, tick 500 gives row 1. Of several at one time the last wins, and a
  // position before the first marker gives row 0.
  for (int32_t i = 0, count = GetMarkerCount(); i < count && GetMarker(i)->time <= tick; ++i) found = i;
  gMarkersCurrentRow = found;
  ScrollRowIntoView(found);
  RedrawMarkersWindow();
}

// Does not look up the row for the time: it scrolls to gMarkersCurrentRow, which
// ClickMarkersWindow sets before calling.
void GotoMarkerTime(int32_t time, bool stopIfPlaying) {
  if (stopIfPlaying && gPlaying && gRecording.load() == 0 && !TransportRequestHas(kTransportPunch))
    StopPlaybackForEdit(1);
  LocateSongPosition(time);
  ScrollRowIntoView(gMarkersCurrentRow);
  RedrawMarkersWindow();
}

void SelectLockedMarkers() {
  for (int32_t i = 0, count = GetMarkerCount(); i < count; ++i) {
    Marker* m = GetMarker(i);
    // Markers that are not locked lose their selection, so the earlier selection is replaced
    // rather than added to.
    SetSelected(m, IsLocked(m));
  }
  DeselectAndRedraw();
}

void RunMarkersOption(int16_t option) {
  switch (option) {
    case kMarkerOptionNew:
      DeselectAllBut(-1);
      EditMarker(0, 0, false, false);
      break;
    case kMarkerOptionShift: RunShiftMarkersDialog(); break;
    case kMarkerOptionSelectLocked: SelectLockedMarkers(); break;
    case kMarkerOptionChapterText: CopyMarkersAsChapterText(); break;
    default: break;
  }
}

// One press goes through selection, then the current-row column, then lock tracking, then the
// double click. A press in the header or below the last row leaves the selection as it was.
void ClickMarkersWindow() {
  if (gMarkersWindow == nullptr || gMarkersWindow->window == 0) return;
  // Finishes a number still being typed before the press changes the selection or opens anything.
  CommitNumericEntry();
  SetActiveWindow(gMarkersWindow->window);
  if (!FocusMarkersWindow()) return;
  const Point point = GetEventWhereLocal();
  Rect options;
  GetMarkersOptionsRect(&options);
  if (point.v < MarkersHeaderHeight()) {
    if (TbPointInRect(point, &options)) RunOptionsPopup();
    return;
  }
  const int32_t row = RowAt(point);
  const int32_t count = GetMarkerCount();
  if (row < 0 || row >= count) return;
  const uint16_t modifiers = gEventRecord.modifiers;
  // A plain press keeps only this row. Shift and Command keep the rest: Shift fills the range to
  // the first selected marker, Command just adds this row.
  if ((modifiers & (kModifierShift | kModifierCommand)) == 0) DeselectAllBut(row);
  if ((modifiers & kModifierShift) != 0) SelectRange(row);
  SetSelected(GetMarker(row), true);
  const int16_t currentLeft = kMarkerTimeColumn + kMarkerTimeColumnWidth;
  // The first comparison also protects the subtraction: both times are unsigned, and an earlier
  // event time would wrap to a huge difference.
  const bool doubleClick = row + 1 == gLastClickRow && gEventRecord.when >= gLastClickTime &&
                           gEventRecord.when - gLastClickTime <= GetDoubleClickTime();
  const bool inCurrentColumn = point.h >= currentLeft && point.h < currentLeft + kMarkerCurrentColumnWidth;
  if (inCurrentColumn) {
    // Set before GotoMarkerTime, which scrolls this row into view.
    gMarkersCurrentRow = row;
    GotoMarkerTime(GetMarker(row)->time, true);
    if (doubleClick && !gPlaying) SetTransportRequestBits(kTransportPlay);
  }
  RedrawNow();
  // Returns only when the button is up. The redraw above comes first so that the new selection is
  // visible during the hold.
  const bool toggled = point.h < kMarkerLockColumnEnd && TrackLockColumn(row);
  // A double click in the current-row column plays from the marker instead.
  if (!toggled && doubleClick && point.h >= kMarkerLockColumnEnd && !inCurrentColumn) {
    gLastClickRow = 0;
    EditMarker(GetMarker(row)->time, row, true, false);
  } else {
    gLastClickRow = row + 1;
    gLastClickTime = gEventRecord.when;
  }
  DeselectAndRedraw();
}

OSErr BuildChapterText(Handle* text) {
  std::string chapters;
  for (int32_t i = 0, count = GetMarkerCount(); i < count; ++i) {
    const Marker* m = GetMarker(i);
    uint8_t time[256];
    FormatMarkerTime(m, time);
    // Uses the marker's own name, where the window's rows draw the text from GetMarkerLabel. With
    // time code showing, a marker named Intro becomes "[01:00:10.05]" on one line and Intro on the
    // next.
    const uint8_t* name = MarkerName(m);
    chapters += "[";
    chapters.append(reinterpret_cast<const char*>(time + 1), time[0]);
    chapters += "]\r\n";
    chapters.append(reinterpret_cast<const char*>(name + 1), name[0]);
    chapters += "\r\n";
  }
  *text = 0;
  // The text is copied into a new handle that the caller owns. The lengths come from the Pascal
  // strings, so no terminator is needed while joining.
  return TbHandleFromBytes(chapters.data(), text, int32_t(chapters.size()));
}

OSErr CopyMarkersAsChapterText() {
  Handle text = 0;
  if (const OSErr status = BuildChapterText(&text); status != noErr) return status;
  // CF_TEXT data must end with a zero byte, which BuildChapterText leaves to its caller.
  if (TbHandleAppendBytes("", text, 1) != noErr) {
    TbHandleDispose(text);
    return kErrMemFull;
  }
  const HWND owner = gMarkersWindow != nullptr ? gMarkersWindow->window : 0;
  if (!OpenClipboard(owner)) {
    TbHandleDispose(text);
    return kErrParam;
  }
  // Emptying the clipboard also makes the window its owner, and has to happen between opening it
  // and setting the data.
  EmptyClipboard();
  // On success the handle belongs to the system and must not be disposed of here; only a refused
  // handle is still ours to release.
  if (SetClipboardData(CF_TEXT, text) == 0) TbHandleDispose(text);
  CloseClipboard();
  return noErr;
}
