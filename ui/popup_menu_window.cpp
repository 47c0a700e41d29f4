// The program's own popup: the items in columns in the popup window, moved
// onto the screen by whole columns and rows, with a page cell at each end
// when the columns do not all fit. A press held on the popup chooses where
// it is let go; a quick click (under 40 ticks, where the popup opened)
// leaves it open until the next click, Return or Escape.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ui/toolkit/style_pictures.h"
#include "midi/playback/play_procedures.h"
#include "platform/draw/fonts.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/colours.h"
#include "ui/popup_menu_hooks.h"
#include "ui/popup_menu_state.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_records.h"

namespace {

// Turns the items built in gPopupItems and the sizes measured in gPopup into a grid of cells,
// shows it in the shared popup window and blocks until the choice is settled. A cell is a fixed
// place in the window, and the item in it is gLayout.first plus the cell's number, so paging only
// has to change first. Tracking maps the mouse to a cell with CellAt and passes it to Highlight,
// which redraws and writes gPopupSelection, where the run finds its result. The layout must be
// filled in before drawing or hit-testing, as both divide by its values.
constexpr int16_t kTopMargin = 4;
constexpr int16_t kTextInset = 4;
constexpr uint32_t kQuickClickTicks = 40;
constexpr uint32_t kPageTurnTicks = 60;
constexpr int16_t kNextPagePicture = 339, kPreviousPagePicture = 340;
constexpr int16_t kItalic = 2;

// The layout of one run.
struct Layout {
  int16_t perColumn;
  int16_t visibleCells;
  int16_t first;      // the item in cell 0
  int16_t current;    // the highlighted cell, -1 none
  bool paged;         // not every item fits
  uint32_t turnedAt;  // the tick of the last page turn
};
Layout gLayout{};

HWND PopupWindow() { return gPopupMenuWindow == nullptr ? 0 : gPopupMenuWindow->window; }

bool IsNextPageCell(int16_t cell) { return gLayout.paged && cell == gLayout.visibleCells - 1; }
// The first page has nothing before it, so its cell 0 stays an ordinary item. On later pages the
// item at first is hidden under this cell.
bool IsPreviousPageCell(int16_t cell) { return gLayout.paged && gLayout.first > 0 && cell == 0; }
// The result is -1 for a page cell and for the empty cells after the last item, so callers need
// one test for "no item here".
int16_t ItemOfCell(int16_t cell) {
  if (cell < 0 || IsNextPageCell(cell) || IsPreviousPageCell(cell)) return -1;
  const int16_t item = int16_t(gLayout.first + cell);
  return item < gPopupItemCount ? item : -1;
}

Rect CellRect(int16_t cell) {
  // Cells run down each column first: with 17 per column, cell 20 is column 1, row 3.
  const int16_t column = int16_t(cell / gLayout.perColumn), row = int16_t(cell % gLayout.perColumn);
  const int16_t left = int16_t(column * gPopup.columnWidth);
  const int16_t top = int16_t(kTopMargin + row * gPopup.rowHeight);
  return Rect{top, left, int16_t(top + gPopup.rowHeight), int16_t(left + gPopup.columnWidth)};
}

// The cell under a point of the popup window, -1 none.
int16_t CellAt(Point point) {
  // Negative offsets are refused before dividing, because integer division rounds towards 0 and
  // would put a point just left of or above the cells into the first column or row.
  if (point.h < 0 || point.v < kTopMargin || gPopup.columnWidth <= 0 || gPopup.rowHeight <= 0) return -1;
  const int16_t column = int16_t(point.h / gPopup.columnWidth);
  const int16_t row = int16_t((point.v - kTopMargin) / gPopup.rowHeight);
  // The margin below the last row gives a row equal to perColumn; without this test it would count
  // as the top cell of the next column.
  if (row >= gLayout.perColumn) return -1;
  const int16_t cell = int16_t(column * gLayout.perColumn + row);
  if (cell >= gLayout.visibleCells) return -1;
  if (!IsNextPageCell(cell) && !IsPreviousPageCell(cell) && ItemOfCell(cell) < 0) return -1;
  return cell;
}

void DrawPageCell(const Rect& rect, bool next) {
  Rect picture = rect;
  if (!next) {
    char label[32];
    // The number is that of the page being shown. With 34 cells the second page starts at item 31,
    // and 31 / 34 + 2 is 2.
    std::snprintf(label, sizeof label, "(Page %d)", gLayout.first / gLayout.visibleCells + 2);
    Str255 text;
    text[0] = uint8_t(std::strlen(label));
    std::memcpy(text + 1, label, text[0]);
    TbTextStyleSet(kItalic);
    const int16_t width = TbTextWidth(text);
    // The label is drawn only if a picture one row height wide still fits beside it; otherwise the
    // picture stands alone at the cell's left edge.
    if (width + kTextInset < rect.right - rect.left - gPopup.rowHeight) {
      TbPenMoveTo(int16_t(rect.left + kTextInset), int16_t(rect.bottom - gPopup.baselineOffset));
      TbTextDraw(text);
      picture.left = int16_t(picture.left + kTextInset + width);
    }
    TbTextStyleSet(0);
  }
  const Handle arrow = GetStylePicture(next ? kNextPagePicture : kPreviousPagePicture);
  picture.right = int16_t(std::min<int>(picture.right, picture.left + gPopup.rowHeight));
  if (arrow != 0) DrawPictureGuarded(arrow, &picture);
}

// Draws without flushing the port, so that a caller can draw several cells and flush once.
void DrawCell(int16_t cell, bool highlighted) {
  if (cell < 0 || cell >= gLayout.visibleCells) return;
  const Rect rect = CellRect(cell);
  if (rect.bottom > kTopMargin + gPopup.columnHeight) return;
  const int16_t item = ItemOfCell(cell);
  const bool enabled = item >= 0 && gPopup.IsEnabled(item);
  // Page cells and empty cells have no item to be disabled, so they take the normal text colour
  // rather than the grey.
  TbRGBColor fore = TbColorOf(GetSysColor(enabled || item < 0 ? COLOR_MENUTEXT : COLOR_GRAYTEXT));
  TbRGBColor back = TbColorOf(GetSysColor(COLOR_MENU));
  TbColorForeSet(&fore);
  TbColorBackSet(&back);
  // The highlight replaces the two colours just set, so it has to come after them and before the
  // erase that fills the cell's background.
  if (highlighted) gHighlightColours.PaintHighlightTextColor();
  Rect inner = rect;
  TbRectInset(&inner, 1, 1);
  TbRectErase(&inner);
  if (IsNextPageCell(cell) || IsPreviousPageCell(cell)) {
    DrawPageCell(rect, IsNextPageCell(cell));
    return;
  }
  Str255 text;
  if (item < 0 || !GetPopupItemText(item, text)) return;
  // A separator ends here, before the marks and the caller's drawing procedure, which is not
  // called for it.
  if (text[0] == 1 && text[1] == kPopupSeparatorMarker) {
    const int16_t middle = int16_t((rect.top + rect.bottom) / 2);
    TbPenMoveTo(rect.left, middle);
    TbPenLineTo(int16_t(rect.right - 1), middle);
    return;
  }
  const int16_t y = int16_t(rect.bottom - gPopup.baselineOffset);
  int16_t x = int16_t(rect.left + kTextInset);
  TbTextStyleSet(gPopup.IsItalic(item) ? kItalic : 0);
  // The procedure gets the local copy of the text, so emptying it affects this one drawing and
  // leaves the stored item alone. Part 0 gets the x of the check mark; parts 1 and 2 get the x
  // after the glyph column.
  if (gPopup.draw != nullptr) gPopup.draw(gPopup.drawContext, text, &rect, x, y, 0, highlighted);
  if (gPopup.glyphColumn) {
    if (gPopup.IsChecked(item)) {
      TbPenMoveTo(x, y);
      TbTextDraw(kPopupCheckMark);
    }
    x = int16_t(x + gPopup.glyphWidth);
  }
  if (gPopup.draw != nullptr) gPopup.draw(gPopup.drawContext, text, &rect, x, y, 1, highlighted);
  // The pen is placed after the call for part 1, so the procedure may move it freely.
  TbPenMoveTo(x, y);
  TbTextDraw(text);
  if (gPopup.draw != nullptr) gPopup.draw(gPopup.drawContext, text, &rect, x, y, 2, highlighted);
  TbTextStyleSet(0);
}

void DrawAllCells() {
  // The background is set again here because the last DrawCell may have left the highlight colours
  // in the port.
  const TbRGBColor back = TbColorOf(GetSysColor(COLOR_MENU));
  TbColorBackSet(&back);
  const Rect all{0, 0, int16_t(kTopMargin * 2 + gPopup.columnHeight),
                 int16_t(gPopup.columnWidth * (gLayout.visibleCells / gLayout.perColumn))};
  TbRectErase(&all);
  for (int16_t cell = 0; cell < gLayout.visibleCells; ++cell)
    DrawCell(cell, cell == gLayout.current && ItemOfCell(cell) >= 0);
  TbPortFlush(gPopupMenuWindow->port);
}

// Highlights cell n. A page cell turns the page instead, and again each
// second while the pointer rests on it; the popup keeps following the
// mouse meanwhile.
void Highlight(int16_t cell) {
  const bool pageCell = IsNextPageCell(cell) || IsPreviousPageCell(cell);
  // The tracking loops call this over and over with the same cell, so an unchanged cell costs
  // nothing unless it is a page cell whose 60 ticks have passed.
  if (cell == gLayout.current && !(pageCell && TbTicks() - gLayout.turnedAt >= kPageTurnTicks)) return;
  if (pageCell) {
    const bool next = IsNextPageCell(cell);
    // Two cells may go to page turning and one item is repeated, so no item is skipped. With 34
    // cells the step is 31: the first page shows items 0 to 32, and the second has first 31 hidden
    // under its page cell and shows 32 to 63.
    const int16_t step = int16_t(std::max(1, gLayout.visibleCells - 3));
    int16_t first = next ? int16_t(gLayout.first + step) : int16_t(gLayout.first - step);
    if (first < 0) first = 0;
    // The last page is held back so that it is well filled: with 100 items and a step of 31, first
    // stops at 69 and cells 1 to 30 show items 70 to 99.
    if (next && first > gPopupItemCount - step) {
      first = int16_t(gPopupItemCount - step);
      if (first <= 3) first = 0;
    }
    gLayout.first = first;
    gLayout.current = cell;
    gLayout.turnedAt = TbTicks();
    // Letting go on a page cell must choose nothing.
    gPopupSelection = -1;
    DrawAllCells();
    return;
  }
  // Only the cell left and the cell entered are redrawn. Cell -1, when the pointer is on no cell,
  // clears the selection as well as the highlight.
  if (gLayout.current >= 0) DrawCell(gLayout.current, false);
  gLayout.current = cell;
  gPopupSelection = ItemOfCell(cell);
  if (cell >= 0) DrawCell(cell, true);
  TbPortFlush(gPopupMenuWindow->port);
}

Point MouseInPopup() {
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(PopupWindow(), &cursor);
  // Point takes the vertical coordinate first. Both can be negative or past the window's size
  // while the mouse is captured.
  return Point{int16_t(cursor.y), int16_t(cursor.x)};
}

// After a quick click: messages are read, not dispatched, until a click,
// Return, Escape or the loss of the mouse ends the choice.
void RunClickMode() {
  MSG message;
  for (;;) {
    if (!GetMessage(&message, 0, 0, 0)) {
      // GetMessage has taken the quit message off the queue, so it is posted again for the
      // program's main loop to end on.
      PostQuitMessage(int32_t(message.wParam));
      return;
    }
    TranslateMessage(&message);
    // This comes before the switch so that a click chooses the cell under the pointer at that
    // moment; a click off the cells leaves selection -1.
    Highlight(CellAt(MouseInPopup()));
    switch (message.message) {
      case WM_KEYDOWN:
        if (message.wParam == VK_RETURN) return;
        if (message.wParam == VK_ESCAPE) {
          gPopupSelection = -1;
          return;
        }
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_ACTIVATE:
      case WM_CAPTURECHANGED: return;
      default: break;
    }
    // Playback goes on while the popup waits for its click.
    if (PlayProcedureCount() > 0) RunPlayProcedure(false);
  }
}

void TrackPopupMouse() {
  const HWND window = PopupWindow();
  // With the mouse captured, the popup still gets the mouse when the pointer leaves its window.
  SetCapture(window);
  const uint32_t pressedAt = TbTicks();
  const int16_t startCell = CellAt(MouseInPopup());
  bool enteredOther = false;
  while (IsMouseButtonStillDown()) {
    const int16_t cell = CellAt(MouseInPopup());
    // Passing over a margin or outside the popup does not count as entering another cell, so a
    // small slip during a quick click is forgiven.
    if (cell >= 0 && cell != startCell) enteredOther = true;
    Highlight(cell);
  }
  const Point releasedAt = MouseInPopup();
  const int16_t releasedCell = CellAt(releasedAt);
  RECT client;
  GetClientRect(window, &client);
  // Letting go on an empty part of the popup below the first row keeps it open for a click;
  // letting go outside ends the run with nothing chosen.
  const bool insideWindow = releasedAt.h >= 0 && releasedAt.h < client.right && releasedAt.v >= gPopup.rowHeight &&
                            releasedAt.v < client.bottom;
  const bool quick = TbTicks() - pressedAt < kQuickClickTicks && (releasedCell == startCell || !enteredOther);
  if (quick || (releasedCell < 0 && insideWindow)) RunClickMode();
  // Another window may have taken the capture meanwhile, and it must not lose it here.
  if (GetCapture() == window) ReleaseCapture();
}

// The window's top-left on the screen, moved onto it by whole columns and
// rows (the first item shown follows, so the initial item stays under the
// point where it can).
void PlaceOnScreen(int16_t* left, int16_t* top, int16_t width, int16_t height) {
  const int16_t screenWidth = int16_t(GetSystemMetrics(SM_CXSCREEN));
  const int16_t screenHeight = int16_t(GetSystemMetrics(SM_CYSCREEN));
  // The second condition keeps first on an existing item. With 40 items, 17 per column and columns
  // 80 wide, left -100 becomes 60 and first goes from 0 to 34.
  while (*left < 0 && gLayout.first + gLayout.perColumn < gPopupItemCount) {
    gLayout.first = int16_t(gLayout.first + gLayout.perColumn);
    *left = int16_t(*left + gPopup.columnWidth);
  }
  while (*left + width > screenWidth && *left - gPopup.columnWidth >= 0) {
    // Once first is 0 the window still moves left, but its items no longer follow, so the initial
    // item leaves the point.
    gLayout.first = int16_t(std::max(0, gLayout.first - gLayout.perColumn));
    *left = int16_t(*left - gPopup.columnWidth);
  }
  *left = int16_t(std::clamp<int>(*left, 0, std::max(0, screenWidth - width)));
  if (*top < 0) {
    // Rounded up to whole rows: at 20 pixels above the screen with rows of 16, (20 + 15) / 16
    // gives 2 rows and top becomes 12.
    const int16_t rows = int16_t((-*top + gPopup.rowHeight - 1) / gPopup.rowHeight);
    gLayout.first = int16_t(std::min<int>(gLayout.first + rows, std::max(0, gPopupItemCount - 1)));
    *top = int16_t(*top + rows * gPopup.rowHeight);
  } else if (*top + height > screenHeight) {
    const int16_t rows = int16_t((*top + height - screenHeight + gPopup.rowHeight - 1) / gPopup.rowHeight);
    gLayout.first = int16_t(std::max(0, gLayout.first - rows));
    *top = int16_t(*top - rows * gPopup.rowHeight);
  }
  *top = int16_t(std::clamp<int>(*top, 0, std::max(0, screenHeight - height)));
}

}  // namespace

int16_t RunCustomPopupMenu(int16_t top, int16_t left, int16_t initial, bool noPreselect) {
  const HWND window = PopupWindow();
  // The clamps below need at least one item, since their upper bounds come from the count.
  if (window == 0 || gPopupMenuWindow->port == nullptr || gPopupItems == 0 || gPopupItemCount <= 0) return 0;
  // While this is set ResetPopupMenu does nothing and RunPopupMenu returns 0, so code run from the
  // message loop cannot replace the items on show.
  gPopup.running = true;
  gHelpTags.HideToolTip(false);
  TbPort* savedPort = TbPortCurrentGet();
  initial = std::clamp<int16_t>(initial, 0, int16_t(gPopupItemCount - 1));
  gLayout = Layout{};
  gLayout.perColumn = std::clamp<int16_t>(gPopup.perColumn, 1, gPopupItemCount);
  // Replaces the height gathered while adding, which may be out of date if the items per column
  // changed since.
  gPopup.columnHeight = int16_t(gPopup.rowHeight * gLayout.perColumn);

  const int16_t columns = int16_t((gPopupItemCount - 1) / gLayout.perColumn + 1);
  // Only whole columns that fit the screen are shown: 30 columns of 80 on a screen 1920 wide leave
  // 24. One column remains even when it is wider than the screen.
  const int32_t needed = std::min<int32_t>(int32_t(columns) * gPopup.columnWidth, GetSystemMetrics(SM_CXSCREEN));
  const int16_t visibleColumns = int16_t(std::max<int32_t>(1, needed / gPopup.columnWidth));
  gLayout.visibleCells = int16_t(visibleColumns * gLayout.perColumn);
  gLayout.paged = gPopupItemCount > gLayout.visibleCells;
  gLayout.current = -1;

  const int16_t width = int16_t(visibleColumns * gPopup.columnWidth);
  const int16_t height = int16_t(gPopup.columnHeight + 2 * kTopMargin);
  // The window is set back by the initial item's place in the grid, so that its cell lands on the
  // given point: item 20 with 17 per column means one column left and three rows up, plus the top
  // margin.
  int16_t windowLeft = int16_t(left - gPopup.columnWidth * (initial / gLayout.perColumn));
  int16_t windowTop = int16_t(top - gPopup.rowHeight * (initial % gLayout.perColumn) - kTopMargin);
  PlaceOnScreen(&windowLeft, &windowTop, width, height);

  SetWindowLongPtr(window, GWL_STYLE, LONG_PTR(WS_POPUP | WS_CLIPSIBLINGS));
  // SWP_FRAMECHANGED makes the style set above take effect, and SWP_NOACTIVATE leaves the caller's
  // window active.
  SetWindowPos(window, HWND_TOP, windowLeft, windowTop, width, height, SWP_NOACTIVATE | SWP_FRAMECHANGED);
  ShowWindow(window, SW_SHOWNA);
  TbPortCurrentSet(gPopupMenuWindow->port);
  // Done after the window has its new size, which the port must match before the cells are drawn.
  TbPortSizeFromSurface(gPopupMenuWindow->port);
  gPopupSelection = -1;
  DrawAllCells();
  // The initial item may lie off the page, or under a page cell, when the
  // popup had to be moved: it is then not highlighted.
  const int16_t initialCell = int16_t(initial - gLayout.first);
  if (!noPreselect && initialCell >= 0 && ItemOfCell(initialCell) == initial) Highlight(initialCell);

  TrackPopupMouse();

  ShowWindow(window, SW_HIDE);
  const int16_t chosen = gPopupSelection;
  const bool visible = chosen >= gLayout.first && chosen < gLayout.first + gLayout.visibleCells;
  // The texts last for one run: the popup must be reset and filled again before the next, or the
  // run returns 0 at once.
  if (gPopupItems != 0) TbHandleDispose(gPopupItems);
  gPopupItems = 0;
  TbPortCurrentSet(savedPort);
  gPopup.running = false;
  // A disabled item can be highlighted and so stay in gPopupSelection; callers must check this
  // result before using the selection.
  return chosen >= 0 && chosen < gPopupItemCount && gPopup.IsEnabled(chosen) && visible ? 1 : 0;
}
