// The names stay in their string list while the editor runs: a cell edit
// stores its text at once, so that the list view always shows the list.
// The list is first made whole (every item up to the rows shown present),
// so that a damaged list read from a file cannot make an edit fail or read
// past its block.
#include "windows/name_list_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_string_lists.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/win/controls/listview.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "ui/alerts.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"
#include "ui/toolkit/screen_helpers.h"
#include "windows/dialog_list_views.h"
#include "windows/name_cell_edit.h"

namespace {

constexpr int32_t kProgramRows = kProgramNamesPerList;
constexpr int32_t kNumberColumnWidth = 40, kDeviceColumnWidth = 200, kLeastCellWidth = 50;
// Shown in place of an empty name, and taken by IsNamed as no name at all: a typed "--" at the end
// of the list is trimmed like an empty one.
constexpr char kMissingName[] = "--";
constexpr int16_t kRefusedBeep = 5;

// Lives on the stack of RunNameListEditor and is reached through the dialog context, so it is
// valid just while the modal dialog runs.
struct NameEditorState {
  ProgramNameEntry* entry;
  int32_t rows;
  int32_t base;       // the number of the first row in the program form
  bool deviceForm;
  bool editing;       // guards against a second edit while one runs
  // Tells a click that selected the row from a further click on a row already selected; the latter
  // starts an edit.
  bool selectionMovedSinceClick;
  int32_t selected;
  HWND list;
};

// Copies the items out of a block made of a two-byte count and then length-prefixed strings.
// Reading stops at the first item that would run past the block, whatever the count says: with a
// count of 3 and the bytes 2 'A' 'B' 5 'C', one item, "AB", comes back. A block too short for the
// count gives no items.
std::vector<std::string> ReadItems(Handle list) {
  std::vector<std::string> items;
  if (list == 0 || TbHandleSize(list) < 2) return items;
  const auto* start = static_cast<const uint8_t*>(TbHandleDeref(list));
  const uint8_t* end = start + TbHandleSize(list);
  const uint16_t count = LoadField<uint16_t>(start, 0);
  const uint8_t* at = start + 2;
  for (int32_t i = 0; i < count && at < end && at + 1 + *at <= end; ++i) {
    items.emplace_back(reinterpret_cast<const char*>(at + 1), *at);
    at += 1 + *at;
  }
  return items;
}

// Builds the whole block aside first, since its size must be known before the handle is resized.
// Each length goes into one byte, so an item may hold at most 255 characters; those from ReadItems
// do. When the resize fails nothing is copied.
OSErr WriteItems(Handle list, const std::vector<std::string>& items) {
  std::vector<uint8_t> bytes(2);
  StoreField<uint16_t>(bytes.data(), 0, uint16_t(items.size()));
  for (const std::string& item : items) {
    bytes.push_back(uint8_t(item.size()));
    bytes.insert(bytes.end(), item.begin(), item.end());
  }
  TbHandleResize(list, int32_t(bytes.size()));
  if (OSErr status = TbMemoryLastError(); status != noErr) return status;
  std::memcpy(TbHandleDeref(list), bytes.data(), bytes.size());
  return noErr;
}

// Every item up to `least` present, none past the block.
OSErr MakeListWhole(Handle list, int32_t least) {
  // Writing back what was read also sets the count to the items really found and drops any bytes
  // behind them. An added item is a single zero length byte.
  std::vector<std::string> items = ReadItems(list);
  if (int32_t(items.size()) < least) items.resize(size_t(least));
  return WriteItems(list, items);
}

bool IsNamed(const std::string& item) { return !item.empty() && item != kMissingName; }

// Drops the empty names at the end; the device form keeps its pairs whole,
// so that a user name cleared on the last device still reaches the merge.
void TrimList(NameEditorState* state) {
  // A reference to the entry's own handle, so that the 0 stored after freeing reaches the caller.
  Handle& names = state->entry->names;
  std::vector<std::string> items = ReadItems(names);
  size_t kept = items.size();
  while (kept > 0 && !IsNamed(items[kept - 1])) --kept;
  // With pairs (A, x) and (B, empty) the loop keeps 3 items; rounding up to 4 keeps B's cleared
  // user name.
  if (state->deviceForm) kept += kept % 2;
  items.resize(kept);
  if (items.empty()) {
    TbHandleDispose(names);
    names = 0;
    return;
  }
  if (WriteItems(names, items) != noErr) PlayBeep(kRefusedBeep);
}

// Items count from 0. In the device form a row shows two neighbouring items: row 3, column 1 is
// item 7. In the program form the number column is computed and has no item.
std::string CellText(const NameEditorState& state, int32_t row, int32_t column) {
  if (!state.deviceForm && column == 0) return std::to_string(row + state.base);
  const int32_t item = state.deviceForm ? 2 * row + column : row;
  Str255 name;
  GetPStringListItem(state.entry->names, name, item);
  return name[0] == 0 ? std::string(kMissingName) : std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// The item an edit of the row changes. In the device form this is the odd item of the pair, the
// user name; the driver name beside it cannot be edited.
int32_t NameItemOfRow(const NameEditorState& state, int32_t row) { return state.deviceForm ? 2 * row + 1 : row; }

// The list view takes the place of the template's placeholder item.
HWND MakeList(HWND dialog, const NameEditorState& state) {
  const HWND list = ReplaceItemWithRowList(dialog, kNameEditorList, LVS_EX_GRIDLINES);
  RECT client{};
  GetClientRect(list, &client);
  if (state.deviceForm) {
    AddRowListColumn(list, 0, "Driver Name", kDeviceColumnWidth);
    AddRowListColumn(list, 1, "User Name", kDeviceColumnWidth);
  } else {
    AddRowListColumn(list, 0, "No.", kNumberColumnWidth);
    AddRowListColumn(list, 1, "Program Name", std::max<int32_t>(kLeastCellWidth, client.right - kNumberColumnWidth));
  }
  // The list is told just how many rows it has; the text of a cell is supplied by OnNotify when
  // the control asks for it.
  SendMessage(list, LVM_SETITEMCOUNT, WPARAM(state.rows), 0);
  return list;
}

void SelectRow(HWND list, int32_t row) {
  LVITEM item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessage(list, LVM_SETITEMSTATE, WPARAM(row), LPARAM(&item));
  SendMessage(list, LVM_ENSUREVISIBLE, WPARAM(row), 0);
}

// Edits the name cell of the row, and of the next (or previous) rows while
// Tab ends each edit.
void EditRows(NameEditorState* state, int32_t row) {
  // The cell edit runs a message loop of its own, so clicks on the list can arrive here again
  // while it is open; they must not start a second edit over the first.
  if (state->editing) return;
  state->editing = true;
  while (row >= 0 && row < state->rows) {
    // The selection moves with the edit, and the change it notifies keeps state->selected in step
    // when Tab goes to another row.
    SelectRow(state->list, row);
    RECT cell{};
    // The message reads from left which rectangle is wanted, and then overwrites it with the
    // result.
    cell.left = LVIR_BOUNDS;
    SendMessage(state->list, LVM_GETITEMRECT, WPARAM(row), LPARAM(&cell));
    const auto firstWidth = int32_t(SendMessage(state->list, LVM_GETCOLUMNWIDTH, 0, 0));
    // The name is in the second column in both forms, so the edit starts where the first column
    // ends; the next line keeps it at least 50 wide even when the row is narrower.
    cell.left += firstWidth;
    cell.right = std::max<int32_t>(cell.right, cell.left + kLeastCellWidth);
    Str255 text;
    GetPStringListItem(state->entry->names, text, NameItemOfRow(*state, row));
    const CellEditResult result = EditTextInPlace(state->list, cell, text, kNameCellLength);
    if (result.end == CellEditEnd::kCommitted) {
      if (SetPStringListItem(state->entry->names, NameItemOfRow(*state, row), text) != noErr)
        PlayBeep(kRefusedBeep);
      SendMessage(state->list, LVM_REDRAWITEMS, WPARAM(row), LPARAM(row));
    }
    if (!result.tabbed) break;
    // Tab on the last row or Shift+Tab on the first takes the row out of range, which ends the
    // loop.
    row += result.shifted ? -1 : 1;
  }
  state->editing = false;
}

intptr_t OnNotify(NameEditorState* state, const NMHDR* header) {
  if (header->idFrom != uint32_t(kNameEditorList)) return 0;
  switch (header->code) {
    case LVN_GETDISPINFO: {
      auto* info = const_cast<NMLVDISPINFO*>(reinterpret_cast<const NMLVDISPINFO*>(header));
      // The text goes into the control's own buffer; snprintf cuts a longer name to cchTextMax and
      // still terminates it.
      if ((info->item.mask & LVIF_TEXT) && info->item.pszText != nullptr && info->item.cchTextMax > 0)
        std::snprintf(info->item.pszText, size_t(info->item.cchTextMax), "%s",
                      CellText(*state, info->item.iItem, info->item.iSubItem).c_str());
      return 1;
    }
    case LVN_ITEMCHANGED: {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
      if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED) && change->iItem >= 0) {
        state->selected = change->iItem;
        state->selectionMovedSinceClick = true;
      }
      return 1;
    }
    case NM_CLICK:
    case NM_DBLCLK: {
      const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
      // The first click on row 4 moves the selection, so the flag is set and the click just clears
      // it; a second click on row 4 finds it clear and edits.
      const bool again = !state->selectionMovedSinceClick && click->iItem == state->selected;
      state->selectionMovedSinceClick = false;
      // A click below the rows has item -1, which equals the initial selected value and would
      // count as a repeated click; the range check stops it.
      if (click->iItem >= 0 && (header->code == NM_DBLCLK || again)) EditRows(state, click->iItem);
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace

intptr_t NameListEditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  auto* state = context != nullptr ? static_cast<NameEditorState*>(context->data) : nullptr;
  // Without a context there is no state to work on, so the message is left to the default
  // handling.
  if (state == nullptr) return 0;
  switch (message) {
    case WM_INITDIALOG:
      state->list = MakeList(dialog, *state);
      return 1;
    case WM_NOTIFY:
      return OnNotify(state, reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND:
      // Commands are swallowed while a cell is being edited: OK or Cancel would otherwise end the
      // dialog beneath the running edit loop.
      if (state->editing) return 1;
      if (LOWORD(wParam) == kItemOk) {
        TrimList(state);
        EndDialog(dialog, kItemOk);
        return 1;
      }
      // Cancel does not trim, so the empty items added by MakeListWhole stay in the list.
      if (LOWORD(wParam) == kItemCancel) {
        EndDialog(dialog, kItemCancel);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

bool RunNameListEditor(ProgramNameEntry* entry, int16_t dialogId) {
  if (entry->names == 0) {
    // Two zero bytes are a valid list with a count of 0.
    entry->names = TbHandleNewZeroed(2);
    if (entry->names == 0) {
      ShowErrorAlert(kErrMemFull);
      return false;
    }
  }
  NameEditorState state{};
  state.entry = entry;
  state.deviceForm = dialogId != kProgramNameEditorDialog;
  state.base = (entry->flags & kProgramFlagNumbersFromOne) ? 1 : 0;
  state.selected = -1;
  const int32_t stored = int32_t(ReadItems(entry->names).size());
  // Rounds up so that a last driver name without its user name still gets a row: 5 stored items
  // make 3 rows, and the list is then filled up to 6 items.
  state.rows = state.deviceForm ? (stored + 1) / 2 : kProgramRows;
  if (OSErr status = MakeListWhole(entry->names, state.deviceForm ? 2 * state.rows : kProgramRows); status != noErr) {
    ShowErrorAlert(status);
    return false;
  }
  DialogContext context{};
  context.data = &state;
  return RunModalDialog(dialogId, NameListEditorProc, &context) == kItemOk;
}
