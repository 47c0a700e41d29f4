// The list is owner data: it holds only a row count and asks for each
// visible cell's text, so thousands of plug-ins cost nothing until shown.
// Its own selection changes are refused: the selected plug-in is the list
// entry's state, which the window puts into the list itself.
#include "windows/plugins/plugin_manager_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/pascal_strings.h"
#include "docs/document_save.h"
#include "midi/playback/play_views_hooks.h"
#include "model/current_state.h"
#include "model/midi_hooks.h"
#include "model/section.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/resources.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/listview.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/window.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_scan.h"
#include "plugins/synth_ports.h"
#include "ui/colour_resources.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/picture_offscreens.h"
#include "ui/toolkit/list_views.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/toolkit/port_windows.h"
#include "ui/toolkit/style_pictures.h"
#include "ui/window_creation.h"
#include "ui/window_records.h"
#include "windows/plugins/plugin_list_menus.h"
#include "windows/plugins/plugin_manager_rows.h"
#include "windows/plugins/plugin_menus.h"
#include "windows/plugins/plugin_options_menu.h"
#include "windows/search_fields.h"

namespace {

// The add-on style's picture behind the tool row above the list.
constexpr int16_t kManagerHeaderPicture = 104;

// The column headers: entries 2 to 8.
constexpr int16_t kPluginHeaderTexts = 210, kFirstHeaderText = 2;
// Widths in pixels for a list whose settings hold none yet.
constexpr int16_t kDefaultColumnWidths[kManagerColumnCount] = {120, 160, 90, 100, 60, 90, 100};
// A floor for stored widths when the columns are made: a stored 8 comes back as 15, so the
// column's edge can still be caught with the mouse.
constexpr int16_t kNarrowestColumn = 15;
constexpr int32_t kMenuButtonLeft = 6, kMenuButtonTop = 6, kMenuButtonWidth = 120, kMenuButtonHeight = 18;
constexpr const char* kMenuButtonText = "Plugin Menu";
// The question's ending ("... before continuing?").
constexpr int16_t kConfirmContinuing = 3;
// Shell libraries report this category; their members are listed afresh.
constexpr const char* kShellCategoryName = "Shell";
// The type-ahead text keeps at most this many characters.
constexpr size_t kTypeAheadLimit = 63;

// The handle keeps its value after the control is destroyed, so code that may run that late asks
// PluginManagerList, which tests it first.
HWND gManagerList = 0;
HWND gManagerWindow = 0;
// Set while the window itself changes the list's selection.
bool gManagerSelecting = false;
// Grows by one character per digit or letter key and has no time limit. A click on a row or header
// and a refresh of the list start it afresh; the arrow and page keys leave it as it is.
std::string gManagerTypeAhead;
// The placeholder the search field shows; empty until first asked.
std::string gSearchPlaceholder;

// A field that shows the placeholder of a list of another length shows the
// current one, without telling the frame of a change.
void RenewSearchPlaceholder() {
  // Asked before the kept text is replaced, while the field and gSearchPlaceholder still belong to
  // the same list length.
  const HWND field = gPluginSearchField;
  const bool showing = field != 0 && ShowsPlaceholder(field);
  gSearchPlaceholder = PluginCountPlaceholder();
  if (!showing) return;
  SendMessage(field, EM_SETEVENTMASK, 0, ENM_NONE);
  // The old placeholder is real text in the field, so it is taken out first; the restoring call
  // below acts on an empty field.
  SendMessage(field, WM_SETTEXT, 0, LPARAM(""));
  RestorePlaceholderIfEmpty(field);
}

// The window's record may be absent or belong to another window, so it is checked here. Creation
// and each layout both call this.
void KeepListInRecord() {
  if (gPluginsWindow != nullptr && gPluginsWindow->window == gManagerWindow) gPluginsWindow->control1 = gManagerList;
}

int16_t ColumnWidth(int32_t column) {
  return int16_t(SendMessage(gManagerList, LVM_GETCOLUMNWIDTH, WPARAM(column), 0));
}

void AddColumns() {
  // The first column's width stands for the whole set: zero there means no widths were stored, and
  // all seven columns take the defaults.
  const bool stored = gPluginWindowSettings.columnWidths[0] != 0;
  for (int32_t column = 0; column < kManagerColumnCount; ++column) {
    Str255 title;
    TbStringListGet(title, kPluginHeaderTexts, int16_t(kFirstHeaderText + column));
    std::string text = StringFromPascal(title);
    const int16_t width =
        stored ? std::max(gPluginWindowSettings.columnWidths[column], kNarrowestColumn) : kDefaultColumnWidths[column];
    // The subitem number equals the column's index, which lets AnswerCellText pass iSubItem
    // straight on as a kManagerColumn value.
    LVCOLUMN record{LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM, LVCFMT_LEFT, width, text.data(), 0, column, 0, 0};
    SendMessage(gManagerList, LVM_INSERTCOLUMN, WPARAM(column), LPARAM(&record));
  }
}

// The list shows the selected plug-in's row selected, and nothing else.
void ShowSelectionInList(bool scroll) {
  if (PluginManagerList() == 0) return;
  // Setting an item's state sends LVN_ITEMCHANGING back before SendMessage returns.
  // PluginManagerNotify lets the change through while this flag is set, so it has to cover both
  // state messages below.
  gManagerSelecting = true;
  LVITEM none{};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // Item -1 addresses every row at once; the zero state under the mask takes away both selection
  // and focus.
  SendMessage(gManagerList, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(&none));
  const int32_t row = ManagerRowOfEntry(gSelectedPluginEntry);
  // With no plug-in selected, or the selected one filtered out by the search, the row is -1 and
  // the list is left with nothing selected.
  if (row >= 0) {
    LVITEM chosen{};
    chosen.state = chosen.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(gManagerList, LVM_SETITEMSTATE, WPARAM(row), LPARAM(&chosen));
    if (scroll) ScrollListViewToItem(gManagerList, row, 0);
  }
  gManagerSelecting = false;
}

// The entry's state is changed first and the list then copies it. A negative row (a click below
// the last row, or a prefix that matches nothing) keeps the present selection.
void SelectRow(int32_t row, bool scroll) {
  if (row < 0) return;
  SelectManagerRow(ManagerRowEntry(row));
  ShowSelectionInList(scroll);
}

void ShowRows() {
  if (PluginManagerList() == 0) return;
  // The count goes in before the selection, since a row must exist before it can be selected. A
  // sort or filter can put the same plug-in on another row, so the selection is set again and all
  // text redrawn even when the count is unchanged.
  SetListViewItemCount(gManagerList, GetPluginListCount(), true);
  ShowSelectionInList(false);
  InvalidateRect(gManagerList, nullptr, true);
}

// The columns' widths and the top row kept with the sort in the
// preferences, so that the next run shows the list as it was left.
void SaveManagerSettings() {
  const HWND list = PluginManagerList();
  if (list == 0) return;
  for (int32_t column = 0; column < kManagerColumnCount; ++column)
    gPluginWindowSettings.columnWidths[column] = ColumnWidth(column);
  SavePluginWindowSettings(int16_t(SendMessage(list, LVM_GETTOPINDEX, 0, 0)));
}

void AnswerCellText(NMLVDISPINFO* info) {
  LVITEM& item = info->item;
  // The list may ask for other parts of an item without its text, and then there is no buffer to
  // fill.
  if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) return;
  const std::string text =
      ManagerCellText(ManagerRowEntry(item.iItem), item.iSubItem, ColumnWidth(item.iSubItem));
  // Text longer than the list's buffer is cut to cchTextMax - 1 bytes and still ends in a zero.
  std::snprintf(item.pszText, size_t(item.cchTextMax), "%s", text.c_str());
}

void RunOptionsPopup(const NMITEMACTIVATE* press) {
  const int32_t listIndex = ManagerRowEntry(press->iItem);
  if (listIndex < 0) return;
  SelectRow(press->iItem, false);
  const HMENU menu = BuildPluginOptionsMenu(listIndex);
  if (menu == 0) return;
  POINT at = press->ptAction;
  // The press is given in the list's client coordinates, while the popup is placed on the screen.
  ClientToScreen(gManagerList, &at);
  const UINT command = TrackPopupMenuAt(menu, at);
  DestroyMenuTree(menu);
  if (command == 0) return;
  const PluginListEntry* entry = PluginEntryAt(listIndex);
  Str255 shellCategory;
  // Settled before the choice is carried out. The entry pointer must not be used after the rescan
  // below, which disposes of the list it points into.
  const bool shell =
      entry != nullptr && entry->category == FindCategoryIndex(PascalFromString(kShellCategoryName, shellCategory));
  ChoosePluginOption(listIndex, command);
  if (command == UINT(kPluginOptionsExposeShell) && shell) RescanFromManager(false);
  ShowRows();
}

void InsertOnDoubleClick(const NMITEMACTIVATE* press) {
  const int32_t listIndex = ManagerRowEntry(press->iItem);
  const PluginListEntry* entry = PluginEntryAt(listIndex);
  if (entry == nullptr || (entry->stateFlags & kPluginStateListed) == 0 || !HasCurrentTrack()) return;
  PluginManagerCommand(kManagerToCurrentTrack, listIndex);
  ShowRows();
}

// The virtual key codes of the digit row and letters equal their ASCII characters, so the key can
// be appended as a char. Letters arrive as capitals, which suits the prefix search because it
// ignores case.
bool IsTypeAheadKey(uint16_t key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'); }

}  // namespace

void CreatePluginManagerControls(HWND window) {
  gManagerWindow = window;
  constexpr uint32_t kListStyle =
      WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  // Made with no width or height; PlacePluginList at the end gives it its size, after the columns
  // exist. LVS_OWNERDATA has to be given here, as it cannot be switched on later.
  gManagerList = CreateWindowEx(0, WC_LISTVIEW, "", kListStyle, 0, kPluginsToolRowHeight, 0, 0, window,
                                kPluginListId, gAppInstance, nullptr);
  if (gManagerList != 0) {
    SendMessage(gManagerList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    AddColumns();
    SetPluginListBackground();
  }
  constexpr uint32_t kButtonStyle = WS_CHILD | WS_VISIBLE | BS_SPLITBUTTON | BS_NOTIFY;
  CreateWindowEx(0, WC_BUTTON, kMenuButtonText, kButtonStyle, kMenuButtonLeft, kMenuButtonTop, kMenuButtonWidth,
                 kMenuButtonHeight, window, kPluginsMenuButtonId, gAppInstance, nullptr);
  if (gPluginSearchField == 0) gPluginSearchField = CreateSearchField(kPluginSearchFieldId);
  KeepListInRecord();
  PlacePluginList();
}

HWND PluginManagerList() { return gManagerList != 0 && IsWindow(gManagerList) ? gManagerList : 0; }

void ShowPluginScanRows(int32_t count) {
  if (PluginManagerList() == 0 || !IsWindowVisible(gManagerWindow) || gPluginWindowSettings.valid == 0) return;
  // A count alone is enough during a scan: nothing is stored per row, and the selection is left
  // alone.
  SetListViewItemCount(gManagerList, std::max(count, 0), false);
}

void SetPluginListBackground() {
  const HWND list = PluginManagerList();
  if (list == 0) return;
  // Before any scheme is loaded the list keeps the system's window colour.
  const COLORREF back = gSchemeColorTable != 0 ? SchemeColorRef(kPluginListBackground) : CLR_DEFAULT;
  SendMessage(list, LVM_SETBKCOLOR, 0, LPARAM(back));
  InvalidateRect(list, nullptr, true);
}

void SuspendForPluginRescan(int16_t resume) {
  gPlayEngine.StopPlaybackForEdit(0);
  // The stop took down the record inputs' monitoring with the engine.
  if (resume != 0 && gCurrentSection != nullptr) gPlayViews.PrepareAudioRecording(gCurrentSection->recordTrack, 0);
}

bool RescanFromManager(bool dropMissing) {
  // True means the user did not let the rescan go on. It is asked first, before playback is
  // stopped or anything is disposed of.
  if (ConfirmSaveChanges(kConfirmContinuing)) return false;
  SuspendForPluginRescan(0);
  // The ports are made from the racks while the instances still answer to
  // the list they were made from.
  if (gPluginCount > 0) RebuildSynthPortsIfNeeded(0);
  const HWND list = PluginManagerList();
  // Read while the rows are still there; once the list is emptied the top row would be 0. The
  // settings are saved before that for the same reason.
  const auto top = int16_t(list != 0 ? SendMessage(list, LVM_GETTOPINDEX, 0, 0) : 0);
  SaveManagerSettings();
  // Emptied before the entries go, so that a repaint during the scan does not ask for the text of
  // a disposed entry.
  if (list != 0) SetListViewItemCount(list, 0, true);
  DisposePluginList(gPluginCount);
  // The selected index counts in the old list and would point at a different plug-in, or past the
  // end, in the new one.
  ClearManagerSelection();
  RescanPlugins(2, true, dropMissing);
  LoadPluginList(2, false);
  // The order is rebuilt from the loaded list before RefreshPluginList filters and shows it. The
  // scroll comes after that, when the rows are back.
  ResetPluginRowOrder();
  gPluginMenusNeedRebuild = true;
  RefreshPluginList();
  if (list != 0) {
    ScrollListViewToItem(list, top, 1);
    SetFocus(list);
  }
  SuspendForPluginRescan(1);
  return true;
}

void HandleManagerKey(uint16_t key) {
  const int32_t rows = GetPluginListCount();
  // With nothing selected this is -1: Down then gives row 0, Page Down with 10 rows to a page
  // gives row 9, and Up gives -2, which is ignored.
  const int32_t current = ManagerRowOfEntry(gSelectedPluginEntry);
  const auto page = int32_t(gManagerList != 0 ? SendMessage(gManagerList, LVM_GETCOUNTPERPAGE, 0, 0) : 1);
  int32_t row = -1;
  switch (key) {
    case VK_HOME: row = 0; break;
    case VK_END: row = rows - 1; break;
    case VK_UP:
    case VK_LEFT: row = current - 1; break;
    case VK_DOWN:
    case VK_RIGHT: row = current + 1; break;
    case VK_PRIOR: row = current - std::max(page, 1); break;
    case VK_NEXT: row = current + std::max(page, 1); break;
    default:
      if (!IsTypeAheadKey(key)) return;
      if (gManagerTypeAhead.size() < kTypeAheadLimit) gManagerTypeAhead += char(key);
      SelectRow(FindRowByPrefix(gManagerTypeAhead), true);
      return;
  }
  // A move beyond the rows does nothing.
  if (row < 0 || row >= rows) return;
  SelectRow(row, true);
}

bool PluginManagerNotify(const NMHDR* header, LRESULT* result) {
  if (header == nullptr || gManagerList == 0 || header->hwndFrom != gManagerList) return false;
  *result = 0;
  switch (header->code) {
    case LVN_GETDISPINFO:
      AnswerCellText(reinterpret_cast<NMLVDISPINFO*>(const_cast<NMHDR*>(header)));
      break;
    // A nonzero answer refuses the change, so the control cannot select a row by itself; SelectRow
    // does it from the click and key notifications.
    case LVN_ITEMCHANGING: *result = gManagerSelecting ? 0 : 1; break;
    case LVN_COLUMNCLICK:
      // Another sort column changes which text the prefix is compared with, so the letters typed
      // so far no longer apply.
      gManagerTypeAhead.clear();
      ClickManagerColumn(reinterpret_cast<const NMLISTVIEW*>(header)->iSubItem);
      ShowRows();
      // ShowRows restores the selection without scrolling; this second call brings the selected
      // row into view at its new place.
      ShowSelectionInList(true);
      SaveManagerSettings();
      break;
    case NM_CLICK:
      gManagerTypeAhead.clear();
      SelectRow(reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem, false);
      break;
    case NM_DBLCLK: InsertOnDoubleClick(reinterpret_cast<const NMITEMACTIVATE*>(header)); break;
    case NM_RCLICK: RunOptionsPopup(reinterpret_cast<const NMITEMACTIVATE*>(header)); break;
    case LVN_KEYDOWN: {
      const uint16_t key = reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey;
      HandleManagerKey(key);
      break;
    }
    default: break;
  }
  return true;
}

std::string ShownSearchPlaceholder() {
  // The computed text is not kept here; RenewSearchPlaceholder alone stores it.
  return gSearchPlaceholder.empty() ? PluginCountPlaceholder() : gSearchPlaceholder;
}

void RefreshPluginList() {
  // Comes before the text is read. A field that shows the placeholder then counts as empty, so the
  // placeholder is not taken for a search.
  RenewSearchPlaceholder();
  const std::string text =
      gPluginSearchField != 0 ? StringFromPascal(GetEditTextUnlessPlaceholder(gPluginSearchField)) : std::string();
  gManagerTypeAhead.clear();
  ApplyManagerSearchFilter(text);
  // A field that has the focus stays empty, ready for typing.
  if (gPluginSearchField != 0 && text.empty() && GetFocus() != gPluginSearchField)
    RestorePlaceholderIfEmpty(gPluginSearchField);
  ShowRows();
}

void LayoutPluginManager() {
  if (gManagerWindow == 0 || gManagerList == 0 || !IsWindow(gManagerList)) return;
  KeepListInRecord();
  RECT client{};
  GetClientRect(gManagerWindow, &client);
  // In a client area 100 high the list gets 66; in one of 20 the difference is -14 and the height
  // becomes 0.
  SetWindowPos(gManagerList, 0, 0, kPluginsToolRowHeight, client.right,
               std::max<int32_t>(0, client.bottom - kPluginsToolRowHeight), SWP_NOZORDER);
}

void PlacePluginList() {
  if (gManagerWindow == 0 || gManagerList == 0 || !IsWindow(gManagerList)) return;
  // Sized before it is shown and filled, so the list does not appear at its old place first.
  LayoutPluginManager();
  ShowWindow(gManagerList, SW_SHOW);
  ShowRows();
}

void PaintPluginManagerHeader() {
  TbPort* const port = TbPortCurrentGet();
  if (port == nullptr) return;
  const Handle picture = gAddOnResFile != -1 ? GetStylePicture(kManagerHeaderPicture) : 0;
  Rect frame{};
  if (picture == 0 || GetPictureBoundsAuto(picture, &frame) != noErr) {
    DrawEmptyWindow();
  } else {
    Rect row{};
    GetPortBoundsLocal(port, &row);
    row.bottom = int16_t(row.top + kPluginsToolRowHeight);
    const TbRGBColor face = TbColorOf(GetSysColor(COLOR_BTNFACE));
    TbBackPatternSet(&gZeroPattern);
    TbColorBackSet(&face);
    TbRectErase(&row);
    // Moves the picture's frame to the row's top left corner and keeps its size: a frame starting
    // at 10 in a port starting at 0 is shifted by -10.
    TbRectOffset(&frame, int16_t(row.left - frame.left), int16_t(row.top - frame.top));
    DrawPictureGuarded(picture, &frame);
  }
  if (const HWND list = PluginManagerList()) InvalidateRect(list, nullptr, true);
}

void DrawPluginsWindow(int16_t) { PaintPluginManagerHeader(); }

int16_t ClickPluginsWindow() { return 1; }

void FocusPluginsSearchField() {
  if (gPluginSearchField != 0 && GetPluginListCount() > 1) SetFocus(gPluginSearchField);
}

uint32_t GetPluginCategoryBits() { return PluginNoArmCategories(); }

void HandlePluginMenuChoice(int16_t index) {
  // The category list's items toggle their category's no-arm mark.
  if (index >= kManagerFirstNoArmCategory) {
    // No plug-in is concerned, so the list index is -1, and the rows and the focus stay as they
    // are.
    PluginManagerCommand(index, -1);
    return;
  }
  switch (index) {
    case kManagerToUnusedAux:
    case kManagerToCurrentTrack:
    case kManagerToNewTrack:
      // Without a selected plug-in nothing is inserted, but the rows are still refreshed and the
      // list takes the focus.
      if (gSelectedPluginEntry >= 0) PluginManagerCommand(index, gSelectedPluginEntry);
      break;
    case kPluginsChoiceRescan: RescanFromManager(false); break;
    default: return;
  }
  ShowRows();
  if (PluginManagerList() != 0) SetFocus(gManagerList);
}
