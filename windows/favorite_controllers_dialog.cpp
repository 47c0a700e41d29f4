// The dialog edits copies of the names and marks; only OK puts them in
// place (and saves them), so Cancel leaves every list as it was.
#include "windows/favorite_controllers_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/pascal_string_lists.h"
#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "midi/files/favourite_controllers.h"
#include "midi/files/program_names.h"
#include "model/editors_hooks.h"
#include "model/program_name_lists.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "ui/alerts.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"
#include "windows/name_cell_edit.h"

namespace {

// Runs a modal list of controller names and favourite marks over one FavoritesState, which lives
// on the stack of RunFavoriteControllersDialog and reaches the dialog procedure through the dialog
// context. InitDialog comes first: it puts the real list and scroll bar in place of the layout
// items and measures the row height that painting, hit testing and scrolling divide by. Clicks and
// scrolling change the state and invalidate the list, and WM_DRAWITEM paints it again from the
// state. Ownership of the name handle passes to the stored lists on OK; otherwise the opening
// function disposes of it.
constexpr int16_t kDefaultTitle = 94, kTitleSuffix = 95;
constexpr int32_t kNumberWidth = 40, kMarkWidth = 20, kLeading = 2;

struct FavoritesState {
  int32_t entry;          // the program-name entry edited, -1 the program-wide lists
  // Owned by this state until AcceptFavorites hands it over and sets it to 0.
  Handle names;           // the copy edited
  uint8_t marks[kFavoriteBytes];
  // Set by a committed edit that differs from the old name. It matters to the program-wide lists,
  // whose save is told of it; an entry's file is written either way.
  bool namesChanged;
  int32_t rowHeight;
  int32_t top;            // the first row shown
  int32_t lastRow;        // the row of the last click, and its time
  uint32_t lastClickTime;
  HWND list, bar;
};

// Counts whole rows, at least one: a list 200 pixels high with rows of 16 gives 12. The inner
// maximum keeps a row height of 0 from dividing by zero.
int32_t RowsPerPage(const FavoritesState& state) {
  RECT client{};
  GetClientRect(state.list, &client);
  return std::max(1, int32_t(client.bottom) / std::max(1, state.rowHeight));
}

void FitScrollBar(FavoritesState* state) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  // The range includes its last value. With 128 names and a page of 12 the bar stops at 127 - 12 +
  // 1 = 116, the same limit as ScrollTo's 128 - 12.
  info.nMax = kControllerNameCount - 1;
  info.nPage = UINT(RowsPerPage(*state));
  info.nPos = state->top;
  SetScrollInfo(state->bar, SB_CTL, &info, true);
}

void ScrollTo(FavoritesState* state, int32_t top) {
  // Callers may pass rows beyond either end, as End does with the name count; the limit is 0 when
  // the whole list fits on one page.
  state->top = std::clamp(top, 0, std::max(0, kControllerNameCount - RowsPerPage(*state)));
  SetScrollPos(state->bar, SB_CTL, state->top, true);
  InvalidateRect(state->list, nullptr, true);
}

void DrawRows(const FavoritesState& state, const DRAWITEMSTRUCT* item) {
  FillRect(item->hDC, &item->rcItem, HBRUSH(GetStockObject(WHITE_BRUSH)));
  // One row more than fits whole, so that a row cut off by the lower edge is painted too.
  const int32_t rows = RowsPerPage(state) + 1;
  for (int32_t n = 0; n < rows && state.top + n < kControllerNameCount; ++n) {
    const int32_t controller = state.top + n;
    const int32_t y = item->rcItem.top + n * state.rowHeight;
    char number[8];
    std::snprintf(number, sizeof number, "%d", controller);
    TextOut(item->hDC, item->rcItem.left + 4, y, number, int32_t(std::strlen(number)));
    if (IsFavoriteController(state.marks, controller)) TextOut(item->hDC, item->rcItem.left + kNumberWidth, y, "*", 1);
    Str255 name;
    // The controller number is itself the index into the names, counted from 0. The result is a
    // Pascal string: a length byte, then text without a terminator.
    GetPStringListItem(state.names, name, controller);
    TextOut(item->hDC, item->rcItem.left + kNumberWidth + kMarkWidth, y, reinterpret_cast<const char*>(name + 1),
            name[0]);
  }
}

void EditName(FavoritesState* state, int32_t row) {
  // The row's place is worked out from the first row shown, so the row must be in view, as one
  // just clicked is.
  const int32_t y = (row - state->top) * state->rowHeight;
  RECT client{};
  GetClientRect(state->list, &client);
  RECT cell{kNumberWidth + kMarkWidth, y, client.right, y + state->rowHeight + 4};
  Str255 name;
  GetPStringListItem(state->names, name, row);
  const CellEditResult result = EditTextInPlace(state->list, cell, name, kControllerNameLength);
  // An edit that ends in another way than by committing leaves the names as they were.
  if (result.end != CellEditEnd::kCommitted) return;
  Str255 before;
  GetPStringListItem(state->names, before, row);
  // Compares the length byte and the characters, so committing an unchanged name does not count as
  // a change.
  if (std::memcmp(before, name, size_t(name[0]) + 1) == 0) return;
  if (OSErr status = SetPStringListItem(state->names, row, name); status != noErr) {
    ShowErrorAlert(status);
    return;
  }
  state->namesChanged = true;
  InvalidateRect(state->list, nullptr, true);
}

void OnListClick(FavoritesState* state) {
  // The click notification carries no position, so the message's own is used: screen coordinates
  // in two signed 16-bit halves, negative on a monitor left of or above the main one.
  const uint32_t where = GetMessagePos();
  POINT point{int16_t(where & 0xFFFF), int16_t(where >> 16)};
  ScreenToClient(state->list, &point);
  const int32_t row = state->top + point.y / std::max(1, state->rowHeight);
  // The division rounds towards zero: y = -3 with rows of 16 would still hit the first row shown,
  // hence the separate test of y.
  if (point.y < 0 || row < 0 || row >= kControllerNameCount) return;
  const uint32_t now = GetMessageTime();
  // The unsigned difference stays right when the millisecond counter wraps round between the two
  // clicks.
  const bool second = row == state->lastRow && now - state->lastClickTime <= GetDoubleClickTime();
  if (second) {
    // Marks rather than toggles: the first click has already flipped the mark, so a favourite that
    // it turned off is turned on again here.
    SetFavoriteController(state->marks, row, true);
    // Forgets the row, so a third quick click counts as a first one.
    state->lastRow = -1;
    // Redrawn before the edit because EditName invalidates the list only when the name changes,
    // and the mark has to show either way.
    InvalidateRect(state->list, nullptr, true);
    EditName(state, row);
    return;
  }
  SetFavoriteController(state->marks, row, !IsFavoriteController(state->marks, row));
  state->lastRow = row;
  state->lastClickTime = now;
  InvalidateRect(state->list, nullptr, true);
}

// The list is a static drawn by the dialog; its own procedure adds the
// keys and the wheel that scroll it once it has the focus.
WNDPROC gStaticProc = nullptr;

LRESULT FavoritesListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<FavoritesState*>(GetWindowLongPtr(list, GWLP_USERDATA));
  if (state != nullptr) {
    const int32_t page = RowsPerPage(*state);
    switch (message) {
      case WM_GETDLGCODE:
        // Without this the dialog would take the arrow keys to move the focus between its items.
        return DLGC_WANTARROWS;
      case WM_LBUTTONDOWN:
        // A static control does not take the focus by itself. The message still goes on to the old
        // procedure, which reports the click to the dialog.
        SetFocus(list);
        break;
      case WM_MOUSEWHEEL:
        // A notch of 120 forwards moves up three rows, one of -120 moves down three.
        ScrollTo(state, state->top - int16_t(HIWORD(wParam)) / WHEEL_DELTA * 3);
        return 0;
      case WM_KEYDOWN:
        switch (wParam) {
          case VK_UP: ScrollTo(state, state->top - 1); return 0;
          case VK_DOWN: ScrollTo(state, state->top + 1); return 0;
          case VK_PRIOR: ScrollTo(state, state->top - page); return 0;
          case VK_NEXT: ScrollTo(state, state->top + page); return 0;
          case VK_HOME: ScrollTo(state, 0); return 0;
          case VK_END: ScrollTo(state, kControllerNameCount); return 0;
          default: break;
        }
        break;
      default:
        break;
    }
  }
  return CallWindowProc(gStaticProc, list, message, wParam, lParam);
}

// Creates a control in the rectangle of a layout item and with its id, so messages from the new
// control arrive under the id the dialog knows. The placeholder goes first, which leaves one child
// with that id.
HWND ReplaceItem(HWND dialog, int32_t item, const char* className, uint32_t style) {
  const HWND placeholder = GetDlgItem(dialog, item);
  RECT r{};
  GetWindowRect(placeholder, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  MapWindowPoints(0, dialog, corners, 2);
  DestroyWindow(placeholder);
  return CreateWindowEx(0, className, "", WS_CHILD | WS_VISIBLE | style, corners[0].x, corners[0].y,
                        corners[1].x - corners[0].x, corners[1].y - corners[0].y, dialog, uint32_t(item), 0, nullptr);
}

void InitDialog(HWND dialog, FavoritesState* state) {
  state->list = ReplaceItem(dialog, kFavoritesList, WC_STATIC, SS_OWNERDRAW | SS_NOTIFY | WS_TABSTOP);
  // The state is attached before the procedure is swapped, so FavoritesListProc finds it from its
  // first message on.
  SetWindowLongPtr(state->list, GWLP_USERDATA, LONG_PTR(state));
  gStaticProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(state->list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FavoritesListProc)));
  state->bar = ReplaceItem(dialog, kFavoritesScrollBar, "ScrollBar", SBS_VERT);
  const HDC dc = GetDC(dialog);
  TEXTMETRIC metrics{};
  GetTextMetrics(dc, &metrics);
  ReleaseDC(dialog, dc);
  state->rowHeight = std::max<int32_t>(1, metrics.tmHeight + metrics.tmExternalLeading + kLeading);
  Str255 title;
  if (state->entry >= 0) {
    const uint8_t* name = ProgramEntries(gProgramNameList)[state->entry].name;
    // The length byte is held to the name field's size, so the copy stays within the entry's name.
    title[0] = std::min<uint8_t>(name[0], kProgramNameLength);
    std::memcpy(title + 1, name + 1, title[0]);
  } else {
    TbStringListGet(title, kMiscStringList, kDefaultTitle);
  }
  Str255 suffix;
  TbStringListGet(suffix, kMiscStringList, kTitleSuffix);
  AppendPString(title, suffix);
  const std::string text(reinterpret_cast<const char*>(title + 1), title[0]);
  SetWindowText(dialog, text.c_str());
  // Comes last because the page size needs both the list and the row height.
  FitScrollBar(state);
}

void OnScroll(FavoritesState* state, WPARAM wParam) {
  const int32_t page = RowsPerPage(*state);
  switch (LOWORD(wParam)) {
    case SB_LINEUP: ScrollTo(state, state->top - 1); break;
    case SB_LINEDOWN: ScrollTo(state, state->top + 1); break;
    case SB_PAGEUP: ScrollTo(state, state->top - page); break;
    case SB_PAGEDOWN: ScrollTo(state, state->top + page); break;
    case SB_TOP: ScrollTo(state, 0); break;
    case SB_BOTTOM: ScrollTo(state, kControllerNameCount); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(state, int16_t(HIWORD(wParam))); break;
    default: break;
  }
}

// Puts the edited copies in place of the lists they came from and saves
// them; the copies then belong to their owner.
void AcceptFavorites(FavoritesState* state) {
  // A reference, so the assignment below replaces the handle right in the entry or in the global.
  // An entry without names of its own holds 0 here and gains its own list.
  Handle& owner = state->entry >= 0 ? ProgramEntries(gProgramNameList)[state->entry].controllerNames
                                    : gDefaultControllerNames;
  const Handle previous = owner;
  owner = state->names;
  // Cleared so that RunFavoriteControllersDialog does not dispose of a handle that now belongs to
  // the list.
  state->names = 0;
  // The names in use may be the very handle about to be disposed of, so they are redirected first.
  if (gControllerNames == previous) gControllerNames = owner;
  if (previous != 0) TbHandleDispose(previous);
  OSErr status = noErr;
  if (state->entry >= 0) {
    std::memcpy(ProgramEntries(gProgramNameList)[state->entry].favorites, state->marks, kFavoriteBytes);
    status = WriteProgramNamesFile();
  } else {
    std::memcpy(gDefaultFavoriteControllers, state->marks, kFavoriteBytes);
    status = SaveDefaultControllerNames(state->namesChanged);
  }
  // A failed save is reported, but the new names and marks stay in force in memory.
  if (status != noErr) ShowErrorAlert(status);
  gEditors.InvalidateGraphicEditor();
}

}  // namespace

intptr_t FavoriteControllersDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  auto* state = context != nullptr ? static_cast<FavoritesState*>(context->data) : nullptr;
  if (state == nullptr) return 0;
  switch (message) {
    case WM_INITDIALOG:
      InitDialog(dialog, state);
      return 1;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item->CtlID != uint32_t(kFavoritesList)) return 0;
      DrawRows(*state, item);
      return 1;
    }
    case WM_VSCROLL:
      OnScroll(state, wParam);
      return 1;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kFavoritesList:
          if (HIWORD(wParam) == STN_CLICKED) OnListClick(state);
          return 1;
        case kItemOk:
          AcceptFavorites(state);
          EndDialog(dialog, kItemOk);
          return 1;
        case kItemCancel:
          EndDialog(dialog, kItemCancel);
          return 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

void RunFavoriteControllersDialog() {
  if (OSErr status = LoadDefaultControllerNames(); status != noErr) {
    ShowErrorAlert(status);
    return;
  }
  FavoritesState state{};
  state.lastRow = -1;
  GetTrackDestination();
  state.entry = FindEntryByDevice(gProgramDestinationType, gProgramDestinationPort);
  Handle source = gDefaultControllerNames;
  if (state.entry >= 0) {
    const ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[state.entry];
    // An entry without its own names starts from the program-wide ones but keeps its own marks.
    // The copy edited goes to the entry on OK, so the program-wide list is untouched.
    if (entry.controllerNames != 0) source = entry.controllerNames;
    std::memcpy(state.marks, entry.favorites, kFavoriteBytes);
  } else {
    std::memcpy(state.marks, gDefaultFavoriteControllers, kFavoriteBytes);
  }
  if (OSErr status = CopyControllerNames(source, &state.names); status != noErr) {
    ShowErrorAlert(status);
    return;
  }
  DialogContext context{};
  context.data = &state;
  RunModalDialog(kFavoriteControllersDialog, FavoriteControllersDialogProc, &context);
  // Still set when the dialog ended without OK.
  if (state.names != 0) TbHandleDispose(state.names);
}
