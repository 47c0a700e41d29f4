// The colour chooser: grids of basic and custom colours drawn by a small
// swatch class of its own, a preview, and red, green and blue fields.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "platform/win/choosers/chooser_internal.h"
#include "platform/win/controls/controls_internal.h"
#include "platform/win/dialogs/dialog_internal.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

// Lets the user pick one colour in a modal dialog and hands it back through the caller's record.
// ChooseColor checks the record, copies the caller's custom colours into a ColourChooser on its
// stack and offers the request to the chooser hook; the dialog runs only if the hook declines. The
// swatch windows keep their state in a map keyed by window handle. A click or arrow key notifies
// the dialog, which then asks the grid for its selected index and that cell's colour. ShowColour
// keeps the current colour, the preview and, when asked, the number fields in step.
constexpr const char* kSwatchClass = "KestelColourSwatches";
constexpr int32_t kPreviewId = 0x2C5;
// kCustomCount must stay equal to kBasicColumns * kCustomRows (8 * 2 = 16), because AddCustom uses
// a cell's index in the custom grid directly as an index into the custom array.
constexpr int32_t kBasicColumns = 8, kBasicRows = 6, kCustomRows = 2, kCustomCount = 16;

// The swatches' messages: the grid's size, a cell's colour, the selection.
constexpr UINT kSwatchSetup = WM_USER + 10, kSwatchSetColour = WM_USER + 11, kSwatchGetColour = WM_USER + 12,
               kSwatchSelect = WM_USER + 13, kSwatchSelected = WM_USER + 14;

// Eight hues in rows of light tints, full colour, three shades and greys.
constexpr std::array<COLORREF, kBasicColumns * kBasicRows> BasicColours() {
  constexpr uint8_t hues[kBasicColumns][3] = {{255, 0, 0},   {255, 128, 0}, {255, 255, 0}, {0, 192, 0},
                                              {0, 255, 255}, {0, 0, 255},   {128, 0, 255}, {255, 0, 255}};
  constexpr uint8_t greys[kBasicColumns] = {0, 36, 73, 109, 146, 182, 219, 255};
  std::array<COLORREF, kBasicColumns * kBasicRows> colours{};
  for (int32_t column = 0; column < kBasicColumns; ++column) {
    const uint8_t* hue = hues[column];
    // Moves a channel half way to 255, rounding down: 0 becomes 127, 128 becomes 191 and 255 stays
    // 255.
    const auto tint = [](uint8_t value) { return uint8_t(value + (255 - value) / 2); };
    // The product is computed as an int, so 255 * 3 = 765 does not wrap before the division brings
    // it to 191.
    const auto shade = [](uint8_t value, int32_t part) { return uint8_t(value * part / 4); };
    colours[size_t(column)] = RGB(tint(hue[0]), tint(hue[1]), tint(hue[2]));
    colours[size_t(kBasicColumns + column)] = RGB(hue[0], hue[1], hue[2]);
    for (int32_t row = 2; row < 5; ++row) {
      const int32_t part = 5 - row;  // 3, 2, 1 quarters
      // Cells are numbered row by row. Row 3, column 1 is cell 25: the hue (255, 128, 0) at two
      // quarters gives (127, 64, 0).
      colours[size_t(row * kBasicColumns + column)] =
          RGB(shade(hue[0], part), shade(hue[1], part), shade(hue[2], part));
    }
    colours[size_t(5 * kBasicColumns + column)] = RGB(greys[column], greys[column], greys[column]);
  }
  return colours;
}
constexpr std::array<COLORREF, kBasicColumns * kBasicRows> kBasicColours = BasicColours();

// A new grid is a single black cell with nothing selected. The preview relies on this: it is never
// sent kSwatchSetup and just has cell 0 recoloured. The number of colours equals columns * rows,
// and selected is -1 or a valid index.
struct Swatches {
  int32_t columns = 1, rows = 1;
  std::vector<COLORREF> colours{0};
  int32_t selected = -1;
};

// Looking up a window with operator[] adds a default grid if there is none. WM_CREATE puts the
// entry in and WM_NCDESTROY takes it out, so that a reused handle does not meet old state.
std::map<HWND, Swatches>& AllSwatches() {
  static std::map<HWND, Swatches> swatches;
  return swatches;
}

// Divides the client area evenly and leaves a margin of 2 on each side of the cell. With 8 columns
// and 6 rows in 192 by 120, cells are 24 by 20, so index 9 (column 1, row 1) gives {26, 22, 46,
// 38}. Pixels left over by the division belong to no cell.
RECT CellRect(HWND window, const Swatches& grid, int32_t index) {
  RECT client;
  GetClientRect(window, &client);
  const int32_t width = client.right / grid.columns, height = client.bottom / grid.rows;
  const int32_t left = (index % grid.columns) * width, top = (index / grid.columns) * height;
  return {left + 2, top + 2, left + width - 2, top + height - 2};
}

void PaintSwatches(HWND window) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  WinControlBox(dc, client, kControlFace, false);
  const Swatches& grid = AllSwatches()[window];
  for (int32_t index = 0; index < int32_t(grid.colours.size()); ++index) {
    RECT cell = CellRect(window, grid, index);
    // The ring fills the cell's margin and must be drawn first: the cell then covers its middle
    // and leaves a band 2 wide. Its colour shows whether the grid has the focus.
    if (index == grid.selected) {
      const RECT ring{cell.left - 2, cell.top - 2, cell.right + 2, cell.bottom + 2};
      WinControlBox(dc, ring, GetFocus() == window ? kControlSelection : kControlText, false);
    }
    WinControlBox(dc, cell, grid.colours[size_t(index)], true);
  }
  EndPaint(window, &paint);
}

// An index of -1 clears the selection; others outside the grid are ignored. The dialog selects
// with notify false, so clearing one grid in answer to the other's notification does not start a
// new round of notifications.
void SelectSwatch(HWND window, int32_t index, bool notify) {
  Swatches& grid = AllSwatches()[window];
  if (index < -1 || index >= int32_t(grid.colours.size())) return;
  grid.selected = index;
  InvalidateRect(window, nullptr, false);
  if (notify && index >= 0) WinControlNotify(window, LBN_SELCHANGE);
}

LRESULT SwatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: AllSwatches()[window] = Swatches{}; return 0;
    case WM_NCDESTROY: AllSwatches().erase(window); break;
    // PaintSwatches fills the whole client area itself, so a separate erase would only add
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintSwatches(window); return 0;
    // Without this the dialog manager would take the arrow keys for moving between controls, and
    // WM_KEYDOWN below would not see them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(window, nullptr, false); return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != window) SetFocus(window);
      const Swatches& grid = AllSwatches()[window];
      for (int32_t index = 0; index < int32_t(grid.colours.size()); ++index) {
        const RECT cell = CellRect(window, grid, index);
        const int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        // Widening by 2 makes the margin clickable too. The right and bottom edges are excluded,
        // so neighbouring cells do not both match a point on their common border.
        if (x >= cell.left - 2 && x < cell.right + 2 && y >= cell.top - 2 && y < cell.bottom + 2)
          SelectSwatch(window, index, true);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      const Swatches& grid = AllSwatches()[window];
      // With nothing selected the keys start from cell 0, so Right goes to cell 1. Left and Right
      // run on across row ends and stop at the first and last cell.
      const int32_t at = std::max(grid.selected, 0), count = int32_t(grid.colours.size());
      switch (int32_t(wParam)) {
        case VK_LEFT: SelectSwatch(window, std::max(at - 1, 0), true); break;
        case VK_RIGHT: SelectSwatch(window, std::min(at + 1, count - 1), true); break;
        case VK_UP: if (at >= grid.columns) SelectSwatch(window, at - grid.columns, true); break;
        // In the custom grid of 16 cells, Down from 3 goes to 11; from 11 it would reach 19, so
        // the selection stays.
        case VK_DOWN: if (at + grid.columns < count) SelectSwatch(window, at + grid.columns, true); break;
        default: break;
      }
      return 0;
    }
    case kSwatchSetup: {
      Swatches& grid = AllSwatches()[window];
      grid.columns = std::max(1, int32_t(wParam));
      grid.rows = std::max(1, int32_t(lParam));
      // Setup turns every cell black and drops the selection, so it has to come before the colours
      // are sent.
      grid.colours.assign(size_t(grid.columns * grid.rows), 0);
      grid.selected = -1;
      InvalidateRect(window, nullptr, false);
      return 0;
    }
    case kSwatchSetColour: {
      Swatches& grid = AllSwatches()[window];
      if (wParam < grid.colours.size()) grid.colours[wParam] = COLORREF(lParam);
      InvalidateRect(window, nullptr, false);
      return 0;
    }
    case kSwatchGetColour: {
      const Swatches& grid = AllSwatches()[window];
      return wParam < grid.colours.size() ? LRESULT(grid.colours[wParam]) : 0;
    }
    case kSwatchSelect: SelectSwatch(window, int32_t(wParam), false); return 0;
    case kSwatchSelected: return AllSwatches()[window].selected;
    default: break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// The state of one run of the dialog. custom is a working copy of the caller's 16 colours,
// nextCustom is the place filled when no custom cell is selected, and updatingFields is true while
// ShowColour writes the fields.
struct ColourChooser {
  CHOOSECOLOR* record;
  COLORREF colour;
  std::array<COLORREF, kCustomCount> custom;
  int32_t nextCustom = 0;
  bool updatingFields = false;
};

ColourChooser* ColourChooserOf(HWND dialog) {
  return reinterpret_cast<ColourChooser*>(GetWindowLongPtr(dialog, DWLP_USER));
}

// Pass fields as false when the change came from typing, so that the text being edited is not
// rewritten under the user.
void ShowColour(HWND dialog, ColourChooser& chooser, COLORREF colour, bool fields) {
  chooser.colour = colour;
  SendDlgItemMessage(dialog, kPreviewId, kSwatchSetColour, 0, LPARAM(colour));
  if (!fields) return;
  // Setting a field's text raises EN_CHANGE at once. Without this flag the red field's change
  // would be read together with the old green and blue, and that mixture would become the current
  // colour.
  chooser.updatingFields = true;
  SetDlgItemInt(dialog, kColourRedId, GetRValue(colour), false);
  SetDlgItemInt(dialog, kColourGreenId, GetGValue(colour), false);
  SetDlgItemInt(dialog, kColourBlueId, GetBValue(colour), false);
  chooser.updatingFields = false;
}

// The fields as typed, each kept to 0..255.
COLORREF FieldColour(HWND dialog) {
  uint8_t parts[3];
  const int32_t ids[3] = {kColourRedId, kColourGreenId, kColourBlueId};
  for (int32_t index = 0; index < 3; ++index) {
    bool ok = false;
    const UINT value = GetDlgItemInt(dialog, ids[index], &ok, false);
    // The limit is applied before narrowing: 300 becomes 255, where a bare cast would give 44. A
    // field that does not read as a number, such as an empty one, counts as 0.
    parts[index] = uint8_t(ok ? std::min<UINT>(value, 255) : 0);
  }
  return RGB(parts[0], parts[1], parts[2]);
}

void ShowDefinition(HWND dialog, bool show) {
  // The ids with 0x10 added are the labels of the three fields. Hidden fields keep their text,
  // which OK still reads.
  for (int32_t id : {kPreviewId, kColourRedId, kColourGreenId, kColourBlueId, kColourAddId, kColourRedId + 0x10,
                     kColourGreenId + 0x10, kColourBlueId + 0x10})
    ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
  EnableWindow(GetDlgItem(dialog, kColourDefineId), !show);
}

void AddCustom(HWND dialog, ColourChooser& chooser) {
  const auto selected = int32_t(SendDlgItemMessage(dialog, kColourCustomId, kSwatchSelected, 0, 0));
  // A selected custom cell is overwritten in place. Otherwise places fill in turn, going on from
  // the last one written and wrapping from 15 to 0.
  const int32_t place = selected >= 0 ? selected : chooser.nextCustom;
  chooser.custom[size_t(place)] = chooser.colour;
  chooser.nextCustom = (place + 1) % kCustomCount;
  SendDlgItemMessage(dialog, kColourCustomId, kSwatchSetColour, WPARAM(place), LPARAM(chooser.colour));
}

void ColourChooserCommand(HWND dialog, ColourChooser& chooser, int32_t id, uint16_t code) {
  switch (id) {
    // The result is taken from the fields even while they are hidden, so whatever changes the
    // colour without typing must also fill them through ShowColour.
    case IDOK: chooser.colour = FieldColour(dialog), EndDialog(dialog, IDOK); break;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); break;
    case kColourDefineId: ShowDefinition(dialog, true); break;
    case kColourAddId: AddCustom(dialog, chooser); break;
    case kColourBasicId:
    case kColourCustomId:
      if (code == LBN_SELCHANGE) {
        const int32_t other = id == kColourBasicId ? kColourCustomId : kColourBasicId;
        // Clearing the other grid leaves at most one selection between the two. After a basic
        // colour is picked, AddCustom therefore uses nextCustom rather than an earlier custom
        // selection.
        SendDlgItemMessage(dialog, other, kSwatchSelect, WPARAM(-1), 0);
        const auto index = SendDlgItemMessage(dialog, id, kSwatchSelected, 0, 0);
        ShowColour(dialog, chooser, COLORREF(SendDlgItemMessage(dialog, id, kSwatchGetColour, WPARAM(index), 0)), true);
      }
      break;
    case kColourRedId:
    case kColourGreenId:
    case kColourBlueId:
      if (code == EN_CHANGE && !chooser.updatingFields) ShowColour(dialog, chooser, FieldColour(dialog), false);
      break;
    default: break;
  }
}

void InitColourChooser(HWND dialog, ColourChooser& chooser) {
  const HWND basic = GetDlgItem(dialog, kColourBasicId), custom = GetDlgItem(dialog, kColourCustomId);
  SendMessage(basic, kSwatchSetup, kBasicColumns, kBasicRows);
  for (size_t index = 0; index < kBasicColours.size(); ++index)
    SendMessage(basic, kSwatchSetColour, index, LPARAM(kBasicColours[index]));
  SendMessage(custom, kSwatchSetup, kBasicColumns, kCustomRows);
  for (size_t index = 0; index < chooser.custom.size(); ++index)
    SendMessage(custom, kSwatchSetColour, index, LPARAM(chooser.custom[index]));
  // Only the basic grid is searched for the starting colour. Black, the start without CC_RGBINIT,
  // is found at index 40, the first of the greys.
  const auto* found = std::find(kBasicColours.begin(), kBasicColours.end(), chooser.colour);
  if (found != kBasicColours.end()) SendMessage(basic, kSwatchSelect, WPARAM(found - kBasicColours.begin()), 0);
  ShowColour(dialog, chooser, chooser.colour, true);
  const uint32_t flags = chooser.record->Flags;
  ShowDefinition(dialog, (flags & CC_FULLOPEN) != 0);
  // This must follow ShowDefinition, which enables the button whenever the fields are hidden.
  if (flags & CC_PREVENTFULLOPEN) EnableWindow(GetDlgItem(dialog, kColourDefineId), false);
}

intptr_t ColourChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The pointer is stored before the set-up because filling the fields sends WM_COMMAND back
    // into this procedure, which looks the chooser up. Messages that come before it is stored
    // return 0.
    SetWindowLongPtr(dialog, DWLP_USER, lParam);
    InitColourChooser(dialog, *reinterpret_cast<ColourChooser*>(lParam));
    return 1;
  }
  ColourChooser* chooser = ColourChooserOf(dialog);
  if (message != WM_COMMAND || chooser == nullptr) return 0;
  ColourChooserCommand(dialog, *chooser, LOWORD(wParam), HIWORD(wParam));
  return 1;
}

DialogRecord ColourChooserTemplate() {
  // The static makes registration happen once per process, and before the dialog is created from a
  // template that names the class.
  static const bool registered = [] {
    WNDCLASS swatches{CS_DBLCLKS, SwatchProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_BTNFACE + 1), nullptr, kSwatchClass};
    return RegisterClass(&swatches) != 0;
  }();
  (void)registered;
  DialogRecord record = ChooserTemplate("Color", 400, 290);
  const uint32_t field = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  record.items = {
      ChooserItem(WC_STATIC, "Basic colors:", IDC_STATIC, SS_LEFT, 10, 8, 192, 18),
      ChooserItem(kSwatchClass, "", kColourBasicId, WS_TABSTOP, 10, 26, 192, 120),
      ChooserItem(WC_STATIC, "Custom colors:", IDC_STATIC, SS_LEFT, 10, 154, 192, 18),
      ChooserItem(kSwatchClass, "", kColourCustomId, WS_TABSTOP, 10, 172, 192, 44),
      ChooserItem(WC_BUTTON, "Define Custom Colors >>", kColourDefineId, WS_TABSTOP | BS_PUSHBUTTON, 10, 224, 192, 23),
      ChooserItem(kSwatchClass, "", kPreviewId, 0, 220, 26, 170, 60),
      ChooserItem(WC_STATIC, "Red:", kColourRedId + 0x10, SS_LEFT, 220, 102, 50, 18),
      ChooserItem(WC_EDIT, "", kColourRedId, field, 280, 98, 60, 22),
      ChooserItem(WC_STATIC, "Green:", kColourGreenId + 0x10, SS_LEFT, 220, 130, 50, 18),
      ChooserItem(WC_EDIT, "", kColourGreenId, field, 280, 126, 60, 22),
      ChooserItem(WC_STATIC, "Blue:", kColourBlueId + 0x10, SS_LEFT, 220, 158, 50, 18),
      ChooserItem(WC_EDIT, "", kColourBlueId, field, 280, 154, 60, 22),
      ChooserItem(WC_BUTTON, "Add to Custom Colors", kColourAddId, WS_TABSTOP | BS_PUSHBUTTON, 220, 188, 170, 23),
  };
  AddOkCancel(&record);
  return record;
}

}  // namespace

bool ChooseColor(CHOOSECOLOR* record) {
  WinSetChooserError(0);
  if (record == nullptr || record->lStructSize != sizeof(CHOOSECOLOR)) {
    WinSetChooserError(CDERR_STRUCTSIZE);
    return false;
  }
  if (record->lpCustColors == nullptr) {
    WinSetChooserError(CDERR_INITIALIZATION);
    return false;
  }
  // The top byte is masked off so that the colour can equal an entry of the basic table, whose
  // entries have it clear.
  ColourChooser chooser{record, (record->Flags & CC_RGBINIT) ? record->rgbResult & 0xFFFFFF : 0, {}};
  // The caller's array must hold at least 16 colours, as that many are read here and written back
  // after the dialog.
  std::memcpy(chooser.custom.data(), record->lpCustColors, sizeof chooser.custom);

  ChooserRequest request;
  request.kind = ChooserKind::kColour;
  request.flags = record->Flags;
  request.colour = chooser.colour;
  request.customColours = chooser.custom;
  ChooserAnswer answer;
  // A hook's answer returns here: it leaves lpCustColors untouched, and rgbResult too unless a
  // colour was chosen.
  if (WinAnswerChooser(request, &answer)) {
    if (answer.chosen) record->rgbResult = answer.colour & 0xFFFFFF;
    return answer.chosen;
  }
  const intptr_t result =
      WinRunModalDialog(0, ColourChooserTemplate(), record->hwndOwner, ColourChooserProc, LPARAM(&chooser));
  if (result < 0) WinSetChooserError(CDERR_DIALOGFAILURE);
  // Cancel also gives a result of 0 or more, so custom colours added before cancelling are kept,
  // while rgbResult changes only on OK.
  if (result >= 0) std::memcpy(record->lpCustColors, chooser.custom.data(), sizeof chooser.custom);
  if (result != IDOK) return false;
  record->rgbResult = chooser.colour;
  return true;
}
