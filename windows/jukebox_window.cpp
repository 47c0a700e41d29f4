// The Jukebox window: its list view shows the jukebox's list in play order
// and asks for each cell's text; its buttons, trackbar, header clicks and
// keys become the jukebox's commands, after which the window shows the
// list, the position text and the play state again. The selection lives in
// the entries, so the list view's own selection changes are refused.
#include "windows/jukebox_window.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "audiofiles/jukebox_files.h"
#include "core/user_feedback.h"
#include "docs/recent_files.h"
#include "core/win32_helpers.h"
#include "core/number_formatting.h"
#include "core/pascal_strings.h"
#include "jukebox/jukebox_conversions.h"
#include "jukebox/jukebox_engine.h"
#include "jukebox/jukebox_entry.h"
#include "jukebox/jukebox_folders.h"
#include "jukebox/jukebox_list.h"
#include "jukebox/jukebox_playback.h"
#include "jukebox/jukebox_preset_list.h"
#include "jukebox/jukebox_presets.h"
#include "jukebox/jukebox_tags.h"
#include "jukebox/jukebox_time_display.h"
#include "jukebox/wpl_playlists.h"
#include "model/current_state.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "model/track_outputs.h"
#include "platform/draw/fonts.h"
#include "platform/files.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/controls/listview.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/gdi/image_list.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/alerts.h"
#include "ui/colours.h"
#include "ui/dialog_items.h"
#include "ui/file_choosers.h"
#include "ui/in_place_edit.h"
#include "ui/modal_dialogs.h"
#include "ui/preference_settings.h"
#include "ui/toolkit/colour_choice.h"
#include "ui/window_creation.h"
#include "ui/window_records.h"
#include "windows/dialog_list_views.h"
#include "windows/jukebox_commands.h"
#include "windows/mixer_window_layout.h"

namespace {

constexpr int16_t kJukeboxTemplate = 567;
constexpr int32_t kJukeboxPositionTextId = 12;
// Set on the first showing and not reset when the window is destroyed, so a window created again
// does not list the presets a second time.
bool gJukeboxPresetsListed = false;
// "Save Preset..." names the current preset by at most this much of its path.
constexpr size_t kMaxPresetPathText = 256;

// A column's heading and alignment. The alignment is needed again whenever the sort arrow changes,
// because SetJukeboxSortHeader writes the whole format.
struct JukeboxColumnLook {
  const char* title;
  int32_t alignment;
};
// Indexed by column number, 0 for the number to 10 for the file type. The same index picks the
// stored width, the cell text and the Options item, so the order here must follow the column
// constants.
constexpr JukeboxColumnLook kJukeboxColumnLooks[kJukeboxListColumns] = {
    {"No.", LVCFMT_LEFT},        {"Title", LVCFMT_LEFT}, {"Artist", LVCFMT_LEFT}, {"Time", LVCFMT_RIGHT},
    {"Album", LVCFMT_LEFT},      {"Created", LVCFMT_CENTER}, {"Modified", LVCFMT_CENTER}, {"Year", LVCFMT_CENTER},
    {"Size", LVCFMT_RIGHT},      {"Bit Rate", LVCFMT_RIGHT}, {"FileType", LVCFMT_CENTER},
};
constexpr int32_t kJukeboxShownColumns = kJukeboxListColumns;
// The Options menu's items after the columns and their separator.
constexpr const char* kJukeboxOptionTexts[] = {"Reverse Sort Order", "Auto Size Columns", "Overall Loop",
                                               "Highlight Now Playing", "Sleep Timer"};
// A list that never stored a width shows its titles alone.
constexpr int32_t kJukeboxFirstTitleColumn = kJukeboxColumnTitle;

WindowRecord gJukeboxRecord{};

// The output combo box's items: the mixer, a separator, then the outputs
// by their index in the outputs table.
constexpr int32_t kShowInMixerItem = 0, kFirstOutputItem = 2;
// Maps a combo box item back to its output. Outputs without a driver are left out of the box, so
// the two numberings can differ: item 4 is gJukeboxOutputItems[2], which may hold output index 5.
std::vector<int32_t> gJukeboxOutputItems;

// The template's layout, the one a resize keeps: the list's margins at
// the right and below, and the places of the controls under it.
constexpr int32_t kJukeboxTransportFirst = kJukeboxCommandPrevious, kJukeboxTransportLast = kJukeboxCommandNext;
// The place of a control in this array is also its place in JukeboxLayout::controls, which
// NoteJukeboxLayout fills and LayoutJukeboxDialog reads. The transport buttons are recognised by
// their ids, 3 to 7, not by their place here.
constexpr int32_t kJukeboxLowerControls[] = {kJukeboxCommandPrevious, kJukeboxCommandPlay,    kJukeboxCommandStop,
                                             kJukeboxCommandFastForward, kJukeboxCommandNext, kJukeboxCommandShuffle,
                                             kJukeboxPositionTextId,  kJukeboxTimeDisplayItem, kJukeboxCommandOptions,
                                             kJukeboxTrackbarItem};
struct JukeboxLayout {
  bool known = false;
  RECT list{};
  int32_t rightMargin = 0, bottomBand = 0;
  RECT controls[std::size(kJukeboxLowerControls)] = {};
};
JukeboxLayout gJukeboxLayout;

// GetDialogItemRect answers in the shared gScratchRect, which a later call overwrites, so the
// values are copied out at once.
RECT DialogItemRect(HWND dialog, int32_t item) {
  GetDialogItemRect(dialog, item);
  return RECT{gScratchRect.left, gScratchRect.top, gScratchRect.right, gScratchRect.bottom};
}

// Must run after the list and the trackbar have replaced their template items and before any
// resize moves a control, since what it measures becomes the base of every later layout.
void NoteJukeboxLayout(HWND dialog) {
  RECT client{};
  GetClientRect(dialog, &client);
  gJukeboxLayout.list = DialogItemRect(dialog, kJukeboxListItem);
  gJukeboxLayout.rightMargin = client.right - gJukeboxLayout.list.right;
  gJukeboxLayout.bottomBand = client.bottom - gJukeboxLayout.list.bottom;
  for (size_t i = 0; i < std::size(kJukeboxLowerControls); ++i)
    gJukeboxLayout.controls[i] = DialogItemRect(dialog, kJukeboxLowerControls[i]);
  gJukeboxLayout.known = true;
}

// The list takes the client area less the template's margins (never less
// than nothing); the transport buttons, the time display and the trackbar
// are centred; every control under the list follows its bottom edge.
void LayoutJukeboxDialog(HWND dialog) {
  // A resize can arrive before the layout has been measured; moving controls then would put them
  // at empty rectangles.
  if (!gJukeboxLayout.known) return;
  RECT client{};
  GetClientRect(dialog, &client);
  const RECT& list = gJukeboxLayout.list;
  // Limits the right edge to the left one: with the list at 10, a margin of 10 and a client width
  // of 15, the edge is 10 instead of 5 and the width 0 instead of negative.
  const int32_t right = std::max(list.left, client.right - gJukeboxLayout.rightMargin);
  const int32_t bottom = std::max(list.top, client.bottom - gJukeboxLayout.bottomBand);
  MoveWindow(GetDlgItem(dialog, kJukeboxListItem), list.left, list.top, right - list.left, bottom - list.top, true);
  // Measured from the template's bottom edge, not from the last layout, so repeated resizes do not
  // add up errors. It is negative when the window is lower than the template.
  const int32_t dy = bottom - list.bottom;
  int32_t rowLeft = INT32_MAX, rowRight = INT32_MIN;
  for (size_t i = 0; i < std::size(kJukeboxLowerControls); ++i) {
    if (kJukeboxLowerControls[i] < kJukeboxTransportFirst || kJukeboxLowerControls[i] > kJukeboxTransportLast) continue;
    rowLeft = std::min(rowLeft, gJukeboxLayout.controls[i].left);
    rowRight = std::max(rowRight, gJukeboxLayout.controls[i].right);
  }
  // One shift for the whole row keeps the gaps between the buttons: a row from 20 to 180 in a
  // client width of 300 moves by (300 - 160) / 2 - 20 = 50.
  const int32_t rowShift = (client.right - (rowRight - rowLeft)) / 2 - rowLeft;
  for (size_t i = 0; i < std::size(kJukeboxLowerControls); ++i) {
    const int32_t id = kJukeboxLowerControls[i];
    const RECT& place = gJukeboxLayout.controls[i];
    const int32_t width = place.right - place.left;
    // Controls that are neither transport buttons, time display nor trackbar keep the template's x
    // and move only vertically.
    int32_t x = place.left;
    if (id >= kJukeboxTransportFirst && id <= kJukeboxTransportLast) x += rowShift;
    else if (id == kJukeboxTimeDisplayItem || id == kJukeboxTrackbarItem) x = (client.right - width) / 2;
    MoveWindow(GetDlgItem(dialog, id), x, place.top + dy, width, place.bottom - place.top, true);
  }
  UpdateJukeboxColumnWidths();
}
// Set while the window shows the entries' selection in the list view: the
// only selection changes the list view may make.
bool gJukeboxShowingSelection = false;

// 0 while there is no window. The functions that can be called without one test this and return
// early.
HWND JukeboxDialog() { return gJukeboxWindow != nullptr ? gJukeboxWindow->window : 0; }

// The width to show, 0 for a hidden column. If all the stored widths are 0 the title gets its
// default width, so hiding the last shown column brings the title back and the list is not left
// empty.
int32_t JukeboxColumnWidth(int32_t column) {
  const bool noneStored = std::all_of(std::begin(gJukeboxColumnWidths),
                                      std::begin(gJukeboxColumnWidths) + kJukeboxShownColumns,
                                      [](int32_t width) { return width == 0; });
  if (noneStored) return column == kJukeboxFirstTitleColumn ? kJukeboxDefaultColumnWidths[column] : 0;
  return std::max(gJukeboxColumnWidths[column], 0);
}

// The new list takes the template item's place. It must exist before InitJukeboxDialog hooks its
// window procedure, or the hook would sit on the item that was replaced.
void MakeJukeboxList(HWND dialog) {
  const HWND list = ReplaceItemWithRowList(dialog, kJukeboxListItem, LVS_EX_HEADERDRAGDROP | LVS_EX_DOUBLEBUFFER);
  for (int32_t column = 0; column < kJukeboxShownColumns; ++column)
    AddRowListColumn(list, column, kJukeboxColumnLooks[column].title, JukeboxColumnWidth(column));
}

void MakeJukeboxTrackbar(HWND dialog) {
  // The place has to be read before the template's item is destroyed. The new control gets the
  // same id, so lookups by kJukeboxTrackbarItem and the check in OnJukeboxTrackbar find it.
  GetDialogItemRect(dialog, kJukeboxTrackbarItem);
  const Rect place = gScratchRect;
  DestroyWindow(GetDlgItem(dialog, kJukeboxTrackbarItem));
  const HWND trackbar =
      CreateWindowEx(0, TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, place.left, place.top,
                     place.right - place.left, place.bottom - place.top, dialog, uint32_t(kJukeboxTrackbarItem), 0, nullptr);
  // The range starts at 0 and ends at kJukeboxTrackbarPercent, so the thumb's position is directly
  // the percent that the seek command takes.
  SendMessage(trackbar, TBM_SETRANGE, 1, MAKELPARAM(0, kJukeboxTrackbarPercent));
  SendMessage(trackbar, TBM_SETTICFREQ, kJukeboxTrackbarTicks, 0);
}

// The list view's selected rows are the selected entries.
void ShowJukeboxSelection(HWND list) {
  // While this is set, OnJukeboxListNotify lets LVN_ITEMCHANGING through; without it the list view
  // would refuse the changes made below. It has to be cleared again before returning, or the
  // user's clicks could change the rows' state.
  gJukeboxShowingSelection = true;
  LVITEM item{};
  item.stateMask = LVIS_SELECTED;
  // Item -1 addresses all rows: with state 0 under the selected mask, one message deselects the
  // whole list. The loop then selects the rows whose entries carry the flag.
  SendMessage(list, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(&item));
  item.state = LVIS_SELECTED;
  for (int32_t position = 0; position < gJukeboxVisibleCount; ++position) {
    const int32_t entry = JukeboxOrderToEntry(position);
    if (entry >= 0 && (gJukeboxEntries[size_t(entry)].flags & kJukeboxEntrySelected) != 0)
      SendMessage(list, LVM_SETITEMSTATE, WPARAM(position), LPARAM(&item));
  }
  gJukeboxShowingSelection = false;
}

void ScrollJukeboxListTo(int32_t position) {
  // Reached through gJukeboxView from commands that may name any position, so a missing window or
  // a hidden row is passed over here.
  if (JukeboxDialog() == 0 || position < 0 || position >= gJukeboxVisibleCount) return;
  SendMessage(JukeboxListView(), LVM_ENSUREVISIBLE, WPARAM(position), 0);
  // Fitted columns fit the rows now in sight.
  if ((gJukeboxFlags[0] & kJukeboxAutoSizeColumns) != 0) UpdateJukeboxColumnWidths();
}

// Virtual keys the list passes over: the modifiers and lock keys, and the
// keys without a character from the Windows keys to the browser keys.
constexpr uint16_t kFirstModifierKey = VK_SHIFT, kLastModifierKey = 26;
constexpr uint16_t kFirstIgnoredKey = 91, kLastIgnoredKey = 165;
// Negative, so it cannot be mistaken for a virtual key or a character.
constexpr int32_t kNoJukeboxKey = -1;

// A page less one row, so that a row of the last page stays in sight.
void ScrollJukeboxListPages(int32_t pages) {
  const HWND list = JukeboxListView();
  if (list == 0) return;
  const auto perPage = int32_t(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
  const auto top = int32_t(SendMessage(list, LVM_GETTOPINDEX, 0, 0));
  // With 10 rows to a page the step is 9. The lower limit of 1 keeps a list that shows a single
  // row moving.
  const int32_t step = std::max(1, perPage - 1);
  // The last useful top row leaves a full page below it: with 25 rows and 10 per page that is 15.
  // A list shorter than a page stays at 0.
  const int32_t to = std::clamp(top + pages * step, 0, std::max(0, gJukeboxVisibleCount - perPage));
  RECT row{};
  // LVM_GETITEMRECT reads the wanted part of the row from `left` before it fills in the rectangle.
  row.left = LVIR_BOUNDS;
  if (SendMessage(list, LVM_GETITEMRECT, WPARAM(top), LPARAM(&row)) == 0) return;
  // The list view scrolls by pixels here, so the rows are multiplied by the height of one: 9 rows
  // of 16 pixels scroll by 144.
  SendMessage(list, LVM_SCROLL, 0, LPARAM((to - top) * (row.bottom - row.top)));
}

// The list's virtual keys as the jukebox's key codes: the moving keys by
// their codes, a key with a character as that character (the type-ahead's
// letters and digits), others by their virtual key; kNoJukeboxKey for
// those the list passes over.
int32_t JukeboxKeyOfVirtualKey(uint16_t key) {
  switch (key) {
    case VK_HOME: return kJukeboxKeyHome;
    case VK_END: return kJukeboxKeyEnd;
    case VK_LEFT: return kJukeboxKeyLeft;
    case VK_UP: return kJukeboxKeyUp;
    case VK_RIGHT: return kJukeboxKeyRight;
    case VK_DOWN: return kJukeboxKeyDown;
    case VK_PRIOR: return kJukeboxKeyPageUp;
    case VK_NEXT: return kJukeboxKeyPageDown;
    case VK_BACK: return kJukeboxKeyBackspace;
    case VK_RETURN: return kJukeboxKeyReturn;
    case VK_ESCAPE: return kJukeboxKeyEscape;
    case VK_SPACE: return kJukeboxKeySpace;
    case VK_TAB: return kJukeboxKeyTab;
    // The virtual key and the jukebox's code are the same number; naming it here takes it before
    // the character lookup.
    case kJukeboxKeyPlayPause: return kJukeboxKeyPlayPause;
    default: break;
  }
  if (key >= kFirstModifierKey && key <= kLastModifierKey) return kNoJukeboxKey;
  // Asked before the ignored range is tested, so a key inside that range that has a character is
  // still passed on as that character.
  if (const UINT character = MapVirtualKey(key, MAPVK_VK_TO_CHAR); character != 0) return int32_t(character);
  // The volume and media keys lie above 165 and pass unchanged: their virtual keys 174 to 178 are
  // already the jukebox's key codes.
  return key >= kFirstIgnoredKey && key <= kLastIgnoredKey ? kNoJukeboxKey : key;
}

// The list's former window procedure, stored when JukeboxListKeys takes its place. Messages other
// than key presses are handed to it, so it must be set before the list gets any.
WNDPROC gJukeboxListProc = nullptr;
// The list's own font, made by SetJukeboxListFont; 0 for the dialog's.
HFONT gJukeboxListFontObject = 0;

// The playing row's mark, its white left out.
constexpr int16_t kJukeboxNowPlayingBitmap = 4001;
// Made when the playing row is first painted and kept for later paints. WM_DESTROY releases it and
// sets it back to 0, so that the next window makes its own.
HIMAGELIST gJukeboxNowPlaying = 0;

// `which` follows the order of the enum in JukeboxColours: list text, list background, now-playing
// text, now-playing background.
COLORREF LookColour(int32_t which) {
  const uint8_t* c = gJukeboxLook.colours[which];
  return RGB(c[0], c[1], c[2]);
}

// The list's colours as the rows show them: a pair whose text and
// background are alike (a look never chosen) gives way to the system's.
struct JukeboxRowColours {
  COLORREF listText, listBack, nowText, nowBack;
};
JukeboxRowColours JukeboxColours() {
  enum { kListText, kListBack, kNowText, kNowBack };
  // The enum must keep the same order as the one in RunJukeboxContextItem, since that one decides
  // where a chosen colour is stored.
  JukeboxRowColours colours{LookColour(kListText), LookColour(kListBack), LookColour(kNowText), LookColour(kNowBack)};
  if (colours.nowText == colours.nowBack) {
    colours.nowText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    colours.nowBack = GetSysColor(COLOR_HIGHLIGHT);
  }
  if (colours.listText == colours.listBack) {
    colours.listBack = GetSysColor(COLOR_3DLIGHT);
    colours.nowText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  return colours;
}

// The insert mark shows on the list's background: white on a dark one,
// else the backdrop's colour.
COLORREF JukeboxInsertMarkColour(COLORREF back) {
  // Half of the largest sum, 765, roughly: a background of 100, 120, 150 adds up to 370 and counts
  // as dark, while 128 three times makes 384 and does not.
  constexpr int32_t kDarkSum = 384;
  constexpr int kEightBits = 8;
  if (GetRValue(back) + GetGValue(back) + GetBValue(back) < kDarkSum) return RGB(0xFF, 0xFF, 0xFF);
  // The backdrop's components have 16 bits; their high byte is the 8-bit value, so 0xC0C0 becomes
  // 0xC0.
  return RGB(gBackdropColor.red >> kEightBits, gBackdropColor.green >> kEightBits, gBackdropColor.blue >> kEightBits);
}

// Rows in the list's colours, the selected ones in the system's highlight
// and the current one, with Highlight Now Playing, in the now-playing
// colours; the playing row gets its mark at the left of its title.
LRESULT OnJukeboxCustomDraw(NMLVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    // Asks the list view to report each row as well; without this answer the row stages below
    // would not come.
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
      const auto position = int32_t(draw->nmcd.dwItemSpec);
      const int32_t entry = JukeboxOrderToEntry(position);
      const JukeboxRowColours colours = JukeboxColours();
      const bool current = position == gJukeboxPosition;
      // Tested before the selection, so a current row that is also selected shows the now-playing
      // colours while the highlight option is on.
      if (current && (gJukeboxFlags[1] & kJukeboxHighlightPlaying) != 0) {
        draw->clrText = colours.nowText;
        draw->clrTextBk = colours.nowBack;
      } else if (entry >= 0 && (gJukeboxEntries[size_t(entry)].flags & kJukeboxEntrySelected) != 0) {
        draw->clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
        draw->clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
      } else {
        draw->clrText = colours.listText;
        draw->clrTextBk = colours.listBack;
      }
      // Only the playing row asks for the stage after painting. That is why CDDS_ITEMPOSTPAINT
      // draws the mark without testing the row again.
      return current && gJukeboxPlayState == kJukeboxPlaying ? CDRF_NOTIFYPOSTPAINT : CDRF_DODEFAULT;
    }
    case CDDS_ITEMPOSTPAINT: {
      if (gJukeboxNowPlaying == 0) {
        const HBITMAP mark = LoadAppBitmap(kJukeboxNowPlayingBitmap);
        // Without the bitmap the handle stays 0: the row is painted without a mark and the load is
        // tried again at the next paint.
        if (mark == 0) return CDRF_DODEFAULT;
        BITMAP size{};
        GetObject(mark, sizeof size, &size);
        gJukeboxNowPlaying = ImageList_Create(size.bmWidth, size.bmHeight, ILC_MASK | ILC_COLOR32, 1, 0);
        // White becomes the transparent colour. The image list keeps its own copy, so the bitmap
        // can be deleted right after.
        ImageList_AddMasked(gJukeboxNowPlaying, mark, RGB(0xFF, 0xFF, 0xFF));
        DeleteObject(mark);
      }
      int32_t width = 0, height = 0;
      ImageList_GetIconSize(gJukeboxNowPlaying, &width, &height);
      const HWND list = JukeboxListView();
      // The title follows the number column, so that column's present width is the mark's distance
      // from the row's left edge.
      const auto titleLeft = int32_t(SendMessage(list, LVM_GETCOLUMNWIDTH, kJukeboxColumnNone, 0));
      const RECT& row = draw->nmcd.rc;
      // Centres the mark in the row's height: a mark 12 high in a row of 20 starts 4 below the
      // top.
      ImageList_Draw(gJukeboxNowPlaying, 0, draw->nmcd.hdc, row.left + titleLeft,
                     row.top + (row.bottom - row.top - height) / 2, ILD_TRANSPARENT);
      return CDRF_DODEFAULT;
    }
    default: return CDRF_DODEFAULT;
  }
}

// Every key the list takes is the jukebox's: the list view's own moves
// (its focus, its page and arrow keys) would scroll it back to a focus the
// jukebox does not use.
LRESULT JukeboxListKeys(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  // Returns 0 even for keys the jukebox passes over, so that no key press reaches the list view's
  // own handling.
  if (message == WM_KEYDOWN) {
    const int32_t key = JukeboxKeyOfVirtualKey(uint16_t(wParam));
    if (key != kNoJukeboxKey) {
      HandleJukeboxKey(key, 0);
      RefreshJukeboxWindow();
    }
    return 0;
  }
  return CallWindowProc(gJukeboxListProc, list, message, wParam, lParam);
}

// The fields a cell edit reaches, in the order Tab steps through them.
constexpr int32_t kJukeboxEditedColumns[] = {kJukeboxColumnTitle, kJukeboxColumnArtist, kJukeboxColumnAlbum,
                                             kJukeboxColumnYear};
constexpr int32_t kJukeboxEditedColumnCount = int32_t(std::size(kJukeboxEditedColumns));
// A narrow column still gets an edit wide enough to type in.
constexpr int32_t kJukeboxCellEditMinWidth = 50;

// The text a cell edit starts from: the entry's field as stored (the year
// empty while it is 0).
std::string JukeboxFieldText(const JukeboxEntry& entry, int32_t column) {
  // The fields are Pascal strings: byte 0 is the length and the text follows without a terminator.
  const auto text = [](const uint8_t* field) { return std::string(reinterpret_cast<const char*>(field + 1), field[0]); };
  switch (column) {
    case kJukeboxColumnTitle: return text(entry.title);
    case kJukeboxColumnArtist: return text(entry.artist);
    case kJukeboxColumnAlbum: return text(entry.album);
    // The year is the one edited column without a case of its own, so the default serves it.
    default: return entry.year != 0 ? std::to_string(entry.year) : std::string();
  }
}

// The cell of a row and column in the list's client area: at least
// kJukeboxCellEditMinWidth wide, clipped to the list.
RECT JukeboxCellRect(HWND list, int32_t position, int32_t column) {
  RECT row{};
  // The list view reads this as the part of the row that is wanted, here the whole of it.
  row.left = LVIR_BOUNDS;
  SendMessage(list, LVM_GETITEMRECT, WPARAM(position), LPARAM(&row));
  int32_t left = row.left;
  // The cell starts after the columns before it: with widths 28 and 117, column 2 begins 145
  // pixels right of the row's edge.
  for (int32_t before = 0; before < column; ++before)
    left += int32_t(SendMessage(list, LVM_GETCOLUMNWIDTH, WPARAM(before), 0));
  const int32_t width = std::max(int32_t(SendMessage(list, LVM_GETCOLUMNWIDTH, WPARAM(column), 0)),
                                 kJukeboxCellEditMinWidth);
  RECT client{};
  GetClientRect(list, &client);
  // Clipped at both sides, because a cell scrolled partly out of view or widened to the minimum
  // could otherwise reach past the list.
  return RECT{std::max(left, client.left), row.top, std::min(left + width, client.right), row.bottom};
}

// Handles what the list view reports. Cases that change the jukebox break out of the switch and
// reach the refresh at the end; those that only answer the list view return at once.
LRESULT OnJukeboxListNotify(const NMHDR* header) {
  switch (header->code) {
    case NM_CUSTOMDRAW:
      return OnJukeboxCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(header)));
    case LVN_GETDISPINFO: {
      auto* info = const_cast<NMLVDISPINFO*>(reinterpret_cast<const NMLVDISPINFO*>(header));
      // The text goes straight into the list view's buffer; snprintf cuts it to cchTextMax with
      // the terminator included.
      if ((info->item.mask & LVIF_TEXT) && info->item.pszText != nullptr && info->item.cchTextMax > 0)
        std::snprintf(info->item.pszText, size_t(info->item.cchTextMax), "%s",
                      GetJukeboxCellText(info->item.iItem, info->item.iSubItem).c_str());
      // Must not reach the refresh below: this arrives while the list is painting, and the refresh
      // invalidates the list, which would ask for the texts again without end.
      return 1;
    }
    // The selection is the entries' own: the list view only shows it.
    case LVN_ITEMCHANGING: return gJukeboxShowingSelection ? 0 : 1;
    case LVN_COLUMNCLICK:
      // The column index is added to the number column's command: column 2, the artist, becomes
      // command 32.
      HandleJukeboxCommand(kJukeboxCommandNumberColumn + reinterpret_cast<const NMLISTVIEW*>(header)->iSubItem, 0);
      break;
    case NM_RCLICK: {
      const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
      const int32_t entry = JukeboxOrderToEntry(click->iItem);
      // A click beside the rows carries row -1 and opens no menu.
      if (entry < 0) return 0;
      // A row of the selection keeps it; another row becomes it.
      if ((gJukeboxEntries[size_t(entry)].flags & kJukeboxEntrySelected) == 0) SelectOnlyJukeboxPosition(click->iItem);
      // Shows the row as selected before the menu opens, since the code waits in the menu until it
      // closes.
      RefreshJukeboxWindow();
      POINT at = click->ptAction;
      // The click's point is relative to the list, while the popup menu is placed in screen
      // coordinates.
      ClientToScreen(JukeboxListView(), &at);
      const HMENU menu = BuildJukeboxContextMenu();
      // TPM_RETURNCMD makes the call return the chosen item instead of sending a command message;
      // 0 means the menu was dismissed.
      const auto chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, JukeboxDialog(), nullptr));
      DestroyMenu(menu);
      if (chosen != 0) RunJukeboxContextItem(chosen);
      break;
    }
    // A drag takes the selection when it starts on a row of it, else its
    // row alone; not while a modal dialog runs.
    case LVN_BEGINDRAG: {
      const int32_t row = reinterpret_cast<const NMLISTVIEW*>(header)->iItem;
      const int32_t entry = JukeboxOrderToEntry(row);
      if (entry < 0 || gModalActive != 0) return 0;
      if ((gJukeboxEntries[size_t(entry)].flags & kJukeboxEntrySelected) == 0) SelectOnlyJukeboxPosition(row);
      // The selection has to be seen on screen before the drag starts.
      RefreshJukeboxWindow();
      DragJukeboxSelection();
      break;
    }
    case NM_CLICK:
    case NM_DBLCLK: {
      const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
      const int32_t row = click->iItem;
      if (row < 0) return 0;
      // Also comes first for a double click, so that "play selected", which takes the first
      // selected row, plays the row clicked.
      SelectOnlyJukeboxPosition(row);
      if (header->code == NM_DBLCLK) HandleJukeboxCommand(kJukeboxCommandPlaySelected, 0);
      if (header->code == NM_CLICK && (click->uKeyFlags & LVKF_ALT) && gModalActive == 0) {
        // The refresh shows the new selection before the edit opens over the cell, as
        // EditJukeboxCell keeps control until the editing ends.
        RefreshJukeboxWindow();
        EditJukeboxCell(JukeboxListView(), row, click->iSubItem);
      }
      break;
    }
    default: return 0;
  }
  RefreshJukeboxWindow();
  return 1;
}

void OnJukeboxOutputChosen(HWND dialog);

// The buttons and Shuffle: Fast Forward and Shuffle pass their check.
bool OnJukeboxControlCommand(HWND dialog, int32_t id, uint16_t code) {
  // True tells the caller that the command was taken. The Options and preset menus return before
  // the refresh below because they refresh for themselves once an item was chosen.
  switch (id) {
    case kJukeboxCommandPrevious:
    case kJukeboxCommandPlay:
    case kJukeboxCommandStop:
    case kJukeboxCommandNext: HandleJukeboxCommand(id, 0); break;
    case kJukeboxCommandOptions: RunJukeboxOptionsMenu(); return true;
    case kJukeboxPresetMenuButton: RunJukeboxPresetMenu(); return true;
    case kJukeboxOutputMenuItem:
      // The combo box sends other notifications too, such as opening its list; only a changed
      // choice counts.
      if (code == CBN_SELCHANGE) OnJukeboxOutputChosen(dialog);
      return true;
    // Alt stands for the Option key that the time mode command asks about.
    case kJukeboxCommandTimeMode: HandleJukeboxCommand(id, KeyStateDown(VK_MENU) ? 1 : 0); break;
    case kJukeboxCommandFastForward:
    case kJukeboxCommandShuffle:
      // The button's own check is read and passed on, so the command receives the state to set
      // rather than a request to toggle.
      HandleJukeboxCommand(id, SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
      break;
    default: return false;
  }
  RefreshJukeboxWindow();
  return true;
}

// An output chosen becomes the jukebox's; the mixer item shows its strip.
void OnJukeboxOutputChosen(HWND dialog) {
  const auto item = int32_t(SendDlgItemMessage(dialog, kJukeboxOutputMenuItem, CB_GETCURSEL, 0, 0));
  // Showing the mixer strip leaves the jukebox's output as it is; the refill at the end puts the
  // box back from this item to the current output.
  if (item == kShowInMixerItem) {
    ShowLocation(SongLocation{kLocationOutput, int16_t(gCurrentSection != nullptr ? gCurrentSection->sectionNumber : 0),
                              gJukebox.outputIndex});
  } else if (item >= kFirstOutputItem && item - kFirstOutputItem < int32_t(gJukeboxOutputItems.size())) {
    HandleJukeboxCommand(kJukeboxCommandOutput, gJukeboxOutputItems[size_t(item - kFirstOutputItem)]);
  }
  FillJukeboxOutputMenu();
}

// The trackbar seeks where it is let go; while its thumb is dragged the
// time display shows the time at the thumb.
bool OnJukeboxTrackbar(WPARAM wParam, LPARAM lParam) {
  const HWND trackbar = HWND(lParam);
  // Other horizontal scroll messages come without a control or from another one and are left to
  // the caller.
  if (trackbar == 0 || GetDlgCtrlID(trackbar) != kJukeboxTrackbarItem) return false;
  const auto percent = int32_t(SendMessage(trackbar, TBM_GETPOS, 0, 0));
  // Only the end of a move seeks. While the thumb is dragged or stepped, the playback stays where
  // it is and just the displayed time follows.
  if (LOWORD(wParam) != TB_ENDTRACK && LOWORD(wParam) != TB_THUMBPOSITION) {
    gJukeboxTrackbarDragging = true;
    ShowJukeboxThumbTime(percent);
    return true;
  }
  // Cleared before the seek and the refresh, so that both already run with the drag over.
  gJukeboxTrackbarDragging = false;
  HandleJukeboxCommand(kJukeboxCommandSeek, percent);
  RefreshJukeboxWindow();
  return true;
}

}  // namespace

void EditJukeboxCell(HWND list, int32_t position, int32_t column) {
  // The column's place in the edited fields: the artist gives 1. A column that cannot be edited
  // gives the count, 4, and the loop below does not run.
  int32_t field = int32_t(std::find(std::begin(kJukeboxEditedColumns), std::end(kJukeboxEditedColumns), column) -
                          std::begin(kJukeboxEditedColumns));
  // Tested again for each cell, since writing a field can change the list between two edits.
  while (field < kJukeboxEditedColumnCount && position >= 0 && position < gJukeboxVisibleCount) {
    column = kJukeboxEditedColumns[field];
    const int32_t entry = JukeboxOrderToEntry(position);
    // The row is scrolled into sight before its cell is measured, as the edit is placed at the
    // cell's present position.
    SendMessage(list, LVM_ENSUREVISIBLE, WPARAM(position), 0);
    const std::string before = JukeboxFieldText(gJukeboxEntries[size_t(entry)], column);
    // Filled with zeros and one longer than kJukeboxTagChars, so the copied text stays terminated.
    // This needs the stored field to be no longer than that.
    char text[kJukeboxTagChars + 1] = {};
    std::memcpy(text, before.data(), before.size());
    EditLoopRecord edit;
    edit.text = text;
    edit.size = int32_t(sizeof text);
    edit.area = JukeboxCellRect(list, position, column);
    edit.lineHeight = edit.area.bottom - edit.area.top;
    edit.endOnClickOutside = true;
    // Any other end, such as a cancelled edit, leaves the field unwritten and stops the stepping
    // through cells.
    if (RunEditLoop(list, gJukeboxListFontObject, &edit) != kEditCommitted) return;
    // Only a changed text is written: a media file is rewritten whole.
    if (before != text) {
      // A failed write stops the stepping as well. The list is refreshed first, so that it shows
      // the stored text behind the alert.
      if (const OSErr status = EditJukeboxEntryField(entry, column, text); status != noErr) {
        RefreshJukeboxWindow();
        ShowErrorAlert(status);
        return;
      }
      // Shows the new text before the edit of the next cell opens.
      RefreshJukeboxWindow();
    }
    if (edit.endKey == kEditEndOther) return;
    // Tab goes on to the next field, after the year to the next row's
    // title; Shift-Tab back; both round the visible list.
    const int32_t step = edit.endKey == kEditEndShiftTab ? -1 : 1;
    // Tab from the year makes field 4, which wraps to 0 and moves one row down; Shift-Tab from the
    // title makes -1, which wraps to 3 and moves one row up.
    field += step;
    if (field < 0 || field >= kJukeboxEditedColumnCount) {
      field = (field + kJukeboxEditedColumnCount) % kJukeboxEditedColumnCount;
      // The count is added before the remainder so that it never goes negative: with 10 rows, Tab
      // from row 9 goes to row 0 and Shift-Tab from row 0 to row 9.
      position = (position + step + gJukeboxVisibleCount) % gJukeboxVisibleCount;
    }
  }
}


// The sorted column's header shows which way it sorts (down with Reverse
// Sort Order); a shuffled list is sorted by none.
void SetJukeboxSortHeader() {
  const HWND list = JukeboxListView();
  if (list == 0) return;
  const bool reverse = (gJukeboxFlags[0] & kJukeboxReverseSort) != 0;
  for (int32_t column = 0; column < kJukeboxShownColumns; ++column) {
    LVCOLUMN format{};
    format.mask = LVCF_FMT;
    // The message replaces the column's whole format, so the alignment must be given again.
    // Writing each column, not just the sorted one, removes the arrow from the column sorted
    // before.
    format.fmt = kJukeboxColumnLooks[column].alignment;
    if (!gJukeboxShuffle && column == gJukeboxSortColumn) format.fmt |= reverse ? HDF_SORTDOWN : HDF_SORTUP;
    SendMessage(list, LVM_SETCOLUMN, WPARAM(column), LPARAM(&format));
  }
}

// Applies the stored widths or, with Auto Size Columns, fits the columns and stores the result. It
// must run again whenever widths, font, rows in sight or the window's size change.
void UpdateJukeboxColumnWidths() {
  const HWND list = JukeboxListView();
  if (list == 0) return;
  // An empty list is not fitted: only the headings could be measured, and those widths would then
  // overwrite the stored ones.
  const bool autoSize = (gJukeboxFlags[0] & kJukeboxAutoSizeColumns) != 0 && gJukeboxVisibleCount > 0;
  const int32_t last = kJukeboxShownColumns - 1;
  for (int32_t column = 0; column < kJukeboxShownColumns; ++column) {
    int32_t width = JukeboxColumnWidth(column);
    // Hidden columns keep their 0. The last column is left for later because its fit depends on
    // the widths of the others.
    if (width > 0 && autoSize && column != last) {
      // The list view has no message that returns a fitted width, so each fit is set and read
      // back: first to the cells, then to the heading. The larger of the two is used, so that
      // neither is cut off.
      SendMessage(list, LVM_SETCOLUMNWIDTH, WPARAM(column), LVSCW_AUTOSIZE);
      const auto cells = int32_t(SendMessage(list, LVM_GETCOLUMNWIDTH, WPARAM(column), 0));
      SendMessage(list, LVM_SETCOLUMNWIDTH, WPARAM(column), LVSCW_AUTOSIZE_USEHEADER);
      width = std::max(cells, int32_t(SendMessage(list, LVM_GETCOLUMNWIDTH, WPARAM(column), 0)));
    }
    SendMessage(list, LVM_SETCOLUMNWIDTH, WPARAM(column), width);
  }
  // Fitting the last column to its heading makes the list view stretch it over the space that is
  // left, so the widths before it have to be final.
  if (JukeboxColumnWidth(last) > 0) SendMessage(list, LVM_SETCOLUMNWIDTH, WPARAM(last), LVSCW_AUTOSIZE_USEHEADER);
  // Fitted widths become the stored ones, so the columns keep them when Auto Size Columns is
  // switched off later. Hidden columns read as 0 and stay hidden.
  if (!autoSize) return;
  for (int32_t column = 0; column < kJukeboxShownColumns; ++column)
    gJukeboxColumnWidths[column] = int32_t(SendMessage(list, LVM_GETCOLUMNWIDTH, WPARAM(column), 0));
}

HMENU BuildJukeboxOptionsMenu() {
  const HMENU menu = CreatePopupMenu();
  // A column's item id is its index plus one, so column 0 is item 1; HandleJukeboxCommand
  // subtracts the same offset. A width above 0 is what makes a column count as shown.
  for (int32_t column = 0; column < kJukeboxShownColumns; ++column)
    AppendMenu(menu, JukeboxColumnWidth(column) > 0 ? MF_CHECKED : MF_STRING,
               UINT(kJukeboxOptionFirstColumn + column), kJukeboxColumnLooks[column].title);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  // The order must match kJukeboxOptionTexts and the item ids from 13 up: the third value, Overall
  // Loop, is item 13 + 2 = 15.
  const bool on[] = {(gJukeboxFlags[0] & kJukeboxReverseSort) != 0, (gJukeboxFlags[0] & kJukeboxAutoSizeColumns) != 0,
                     (gJukeboxFlags[0] & kJukeboxOverallLoop) != 0, (gJukeboxFlags[1] & kJukeboxHighlightPlaying) != 0,
                     JukeboxSleepTimerOn()};
  for (size_t i = 0; i < std::size(kJukeboxOptionTexts); ++i)
    AppendMenu(menu, on[i] ? MF_CHECKED : MF_STRING, UINT(kJukeboxOptionReverseSort + int32_t(i)),
               kJukeboxOptionTexts[i]);
  return menu;
}

void RunJukeboxOptionsMenu() {
  const HWND dialog = JukeboxDialog();
  if (dialog == 0) return;
  RECT button{};
  GetWindowRect(GetDlgItem(dialog, kJukeboxCommandOptions), &button);
  const HMENU menu = BuildJukeboxOptionsMenu();
  const auto chosen = int32_t(TrackPopupMenu(menu, TPM_RETURNCMD, button.left, button.bottom, 0, dialog, nullptr));
  // The menu is only needed for the choice, so it is destroyed before the command runs.
  DestroyMenu(menu);
  if (chosen != 0) HandleJukeboxCommand(kJukeboxCommandOptions, chosen);
  RefreshJukeboxWindow();
}

// The number of the help tag for a point in the dialog, or -1 where there is none. `area` may be
// null and is filled only when a tag was found.
int16_t JukeboxHelpTagIndex(Point local, Rect* area) {
  // Tags 0 to 3 are the time display's modes; 6 its time until the
  // computer sleeps; 8 to 12 the transport buttons in their order.
  constexpr int16_t kOutputTag = 4, kPresetTag = 5, kSleepTag = 6, kOptionsTag = 7, kFirstTransportTag = 8;
  constexpr int32_t kOutputMenuItem = 16, kPresetMenuItem = 9;
  const HWND dialog = JukeboxDialog();
  if (dialog == 0) return -1;
  const HWND child = ChildWindowFromPoint(dialog, POINT{local.h, local.v});
  // A point on the bare dialog returns the dialog itself, which counts as no control.
  const int32_t id = child != 0 && child != dialog ? GetDlgCtrlID(child) : 0;
  int16_t tag = -1;
  if (id == kJukeboxTimeDisplayItem) {
    // The countdown to sleep is shown within the remaining-time mode, so that mode needs the
    // timer's state to pick between its own tag and the sleep tag.
    tag = gJukeboxTimeMode == kJukeboxTimeRemaining && JukeboxSleepTimerOn() ? kSleepTag : int16_t(gJukeboxTimeMode);
  } else if (id == kOutputMenuItem) {
    tag = kOutputTag;
  } else if (id == kPresetMenuItem) {
    tag = kPresetTag;
  } else if (id == kJukeboxCommandOptions) {
    tag = kOptionsTag;
  } else if (id >= kJukeboxTransportFirst && id <= kJukeboxTransportLast) {
    // The Stop button, id 5, gives tag 8 + 5 - 3 = 10.
    tag = int16_t(kFirstTransportTag + id - kJukeboxTransportFirst);
  }
  if (tag >= 0 && area != nullptr) {
    GetDialogItemRect(dialog, id);
    *area = gScratchRect;
  }
  return tag;
}

void SetJukeboxListFont(int16_t number, int16_t size, int16_t style) {
  constexpr int32_t kBoldWeight = 700, kPlainWeight = 400;
  constexpr int16_t kBold = 0x01, kItalic = 0x02;
  Str255 name{};
  TbFontNameGet(number, name);
  // Copies as many bytes as the look's field holds, so that field must be no larger than a Str255.
  std::memcpy(gJukeboxLook.fontName, name, sizeof gJukeboxLook.fontName);
  gJukeboxLook.fontSize = size;
  gJukeboxLook.fontStyle = style;
  const HWND list = JukeboxListView();
  // Without a window the choice is still kept in gJukeboxLook, whose font size also scales the
  // default column widths.
  if (list == 0) return;
  // A font number without a name leaves the list the dialog's font.
  const std::string face(reinterpret_cast<const char*>(name + 1), name[0]);
  const HFONT font = face.empty() ? 0
                                  : CreateFont(size, 0, 0, 0, (style & kBold) != 0 ? kBoldWeight : kPlainWeight,
                                               (style & kItalic) != 0 ? 1 : 0, 0, 0, 0, 0, 0, 0, 0, face.c_str());
  SendMessage(list, WM_SETFONT, WPARAM(font), 1);
  // The former font is deleted only after the list has been given the new one; the list would
  // otherwise go on using a deleted font.
  if (gJukeboxListFontObject != 0) DeleteObject(gJukeboxListFontObject);
  gJukeboxListFontObject = font;
  // A new font changes how wide the texts are, so fitted columns must be measured again.
  UpdateJukeboxColumnWidths();
  RefreshJukeboxWindow();
}

// Item ids are places in this array counted from 1, and separators take a number too: "Import
// Windows PlayList..." is 4. Inserting a text shifts the ids after it, and these must match the
// kJukeboxPreset constants.
HMENU BuildJukeboxPresetMenu() {
  constexpr const char* kTexts[] = {"Save Preset...",
                                    "Save As...",
                                    nullptr,
                                    "Import Windows PlayList...",
                                    "Export To Windows Playlist...",
                                    nullptr,
                                    "Select Folder...",
                                    "Add Files From Folder...",
                                    "Add New Files From Folder...",
                                    nullptr};
  const HMENU menu = CreatePopupMenu();
  // Stays empty without a current preset. The path is passed on at the end to place the check
  // mark.
  const std::string current = gJukeboxPresetFile.name[0] != 0 ? SpecPath(&gJukeboxPresetFile) : std::string();
  for (UINT item = 1; item <= UINT(std::size(kTexts)); ++item) {
    if (kTexts[item - 1] == nullptr) {
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    // A saved preset that is current is named by its path and saved again
    // only once the list changed.
    if (item == kJukeboxPresetSave && JukeboxNamedPresetCurrent()) {
      const std::string text = std::string(kTexts[0]) + " " + current.substr(0, kMaxPresetPathText);
      // An unchanged preset is greyed because saving it again would write nothing new.
      // MarkJukeboxListChanged(false) after a save brings this state about.
      AppendMenu(menu, JukeboxListChanged() ? MF_STRING : MF_GRAYED, item, text.c_str());
      continue;
    }
    AppendMenu(menu, MF_STRING, item, kTexts[item - 1]);
  }
  // The saved presets, then the recent folders; the current one checked.
  for (int32_t n = 0; n < JukeboxPresetCount(); ++n) {
    AppendMenu(menu, MF_STRING, UINT(kJukeboxFirstPresetItem + n),
               JukeboxPresetMenuName(gJukeboxPresets[size_t(n)]).c_str());
  }
  const int32_t folders = ResolveRecentEntries(kRecentJukebox, true);
  // The separator is added only when folders follow, so the menu does not end in a line.
  if (folders > 0) AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  for (int32_t n = 0; n < folders; ++n) {
    AppendMenu(menu, MF_STRING, RecentEntryCommandId(kRecentJukebox, n),
               SpecPath(&GetRecentEntry(kRecentJukebox, n)->spec).c_str());
  }
  CheckJukeboxPresetMenuItem(menu, current);
  return menu;
}

void CheckJukeboxPresetMenuItem(HMENU menu, const std::string& path) {
  // A saved preset is current unless the list came from a folder, which
  // is then current among the recent folders.
  for (int32_t n = 0; n < JukeboxPresetCount(); ++n) {
    // gJukeboxPresetFile can name a preset or a folder, and gJukeboxPresetUnsaved tells which. The
    // two loops test it in opposite ways, so one path cannot be checked in both groups.
    const bool current = !gJukeboxPresetUnsaved && SpecPath(&gJukeboxPresets[size_t(n)]) == path;
    CheckMenuItem(menu, UINT(kJukeboxFirstPresetItem + n), MF_BYCOMMAND | (current ? MF_CHECKED : MF_UNCHECKED));
  }
  // The loop ends at the first place without a recent entry. Items that are not current are
  // unchecked explicitly, which lets the function run again on a menu that has marks.
  for (int32_t n = 0; const RecentEntry* folder = GetRecentEntry(kRecentJukebox, n); ++n) {
    const bool current = gJukeboxPresetUnsaved && SpecPath(&folder->spec) == path;
    CheckMenuItem(menu, RecentEntryCommandId(kRecentJukebox, n), MF_BYCOMMAND | (current ? MF_CHECKED : MF_UNCHECKED));
  }
}

// Saves the list and makes the written file the current preset. On a failure or a cancel it
// returns before any global changes, so the former preset stays current and the list keeps its
// changed mark.
OSErr SaveJukeboxPreset(int32_t mode) {
  // A list that came from a folder (or from no preset) is named first.
  if (!JukeboxNamedPresetCurrent()) mode = kJukeboxPresetSaveAs;
  FileSpec written = gJukeboxPresetFile;
  OSErr status = noErr;
  if (mode == kJukeboxPresetSaveAs) {
    // A list that has no preset of its own proposes an empty name.
    const std::string proposed = JukeboxNamedPresetCurrent() ? JukeboxPresetMenuName(gJukeboxPresetFile) : std::string();
    FileSpec folder{}, start{};
    // The chooser starts at the proposed file in the preset folder. If the folder cannot be found
    // or the path cannot be turned into a spec, it gets null instead.
    const bool hasFolder = JukeboxPresetFolderSpec(&folder) == noErr &&
                           TbPathToFileSpec((SpecPath(&folder) + proposed).c_str(), &start) == noErr;
    FileReply reply{};
    uint8_t context[4] = {};
    Str255 name;
    PascalFromString(proposed, name);
    // The file is written by the callback, with the spec the chooser hands it, and not after the
    // chooser returned.
    status = ChooseFileToSave(
        &kJukeboxPresetFileType, 1, 0, name, &reply, hasFolder ? &start : nullptr, kPresetFolderSlot,
        [](FileReply* chosen, uint8_t*) { return WriteJukeboxPresetFile(&chosen->spec, std::string()); }, context);
    written = reply.spec;
  } else {
    status = WriteJukeboxPresetFile(&gJukeboxPresetFile, std::string());
  }
  if (status != noErr) return status;
  gJukeboxPresetFile = written;
  gJukeboxPresetUnsaved = false;
  // A file under a new name has to appear among the listed presets; a save to the same file leaves
  // that list as it is.
  if (mode == kJukeboxPresetSaveAs) ListJukeboxPresets();
  MarkJukeboxListChanged(false);
  return noErr;
}

// Carries out an item of the preset menu. `reply` holds the file or folder the item worked with,
// so that the error report near the end can name it.
void RunJukeboxPresetItem(UINT item) {
  FileReply reply{};
  OSErr status = noErr;
  JukeboxWalk walk{};
  walk.insertPosition = -1;
  std::string message;
  if (item == kJukeboxPresetSave || item == kJukeboxPresetSaveAs) {
    status = SaveJukeboxPreset(int32_t(item));
    // Saving fills no reply here, so the preset's file is copied in for the error report.
    reply.spec = gJukeboxPresetFile;
  } else if (item == kJukeboxPresetImportWpl) {
    status = ChooseFileToOpen(&kWplFileType, 1, &reply, kAudioFolderSlot);
    if (status == noErr && reply.good) {
      // Playback stops only once a file has been chosen; a cancelled chooser leaves it running.
      StopJukeboxPlayers(kJukeboxAllPlayers);
      status = ImportWplPlaylist(&reply.spec, true, &walk, &message);
    }
  } else if (item == kJukeboxPresetExportWpl) {
    uint8_t context[4] = {};
    const Str255 noName = {0};
    status = ChooseFileToSave(
        &kWplFileType, 1, 0, noName, &reply, nullptr, kAudioFolderSlot,
        [](FileReply* chosen, uint8_t*) {
          int32_t skipped = 0;
          return ExportWplPlaylist(&chosen->spec, &skipped);
        },
        context);
  } else if (item >= kJukeboxPresetSelectFolder && item <= kJukeboxPresetAddNewFiles) {
    status = ChooseFolderDialog(&reply, kAudioFolderSlot);
    if (status == noErr && reply.good) {
      // The three folder items differ only in this use: the folder replaces the list, is added to
      // it, or adds just its newer files.
      const JukeboxFolderUse use = item == kJukeboxPresetSelectFolder ? JukeboxFolderUse::kReplace
                                   : item == kJukeboxPresetAddFolder  ? JukeboxFolderUse::kAdd
                                                                      : JukeboxFolderUse::kAddNewer;
      status = UseJukeboxFolder(&reply.spec, use, &walk);
    }
  } else if (item >= UINT(kJukeboxFirstPresetItem)) {
    status = LoadJukeboxPresetMenuItem(int32_t(item) - kJukeboxFirstPresetItem, &message);
    // A failed load is explained by its own message. The status is then cleared so that the file
    // report below does not show a second alert.
    if (status != noErr && status != kErrUserCanceled) {
      ShowErrorString(message);
      status = noErr;
    }
  }
  // A cancel is no error and shows nothing, but the window is still brought up to date below.
  if (status != noErr && status != kErrUserCanceled) ReportFileError(&reply.spec, status);
  UpdateJukeboxColumnWidths();
  RefreshJukeboxWindow();
}

void RunJukeboxPresetMenu() {
  const HWND dialog = JukeboxDialog();
  if (dialog == 0) return;
  RECT button{};
  GetWindowRect(GetDlgItem(dialog, kJukeboxPresetMenuButton), &button);
  const HMENU menu = BuildJukeboxPresetMenu();
  const auto chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD, button.left, button.bottom, 0, dialog, nullptr));
  DestroyMenu(menu);
  if (chosen != 0) RunJukeboxPresetItem(chosen);
}

namespace {

constexpr int16_t kFileInfoDialog = 568;
// The ids of the dialog's text items; FileInfoDialogProc fills each one once, when the dialog
// opens.
enum FileInfoItem : int32_t {
  kFileInfoWhere = 2,
  kFileInfoType = 3,
  kFileInfoRate = 4,
  kFileInfoBits = 5,
  kFileInfoChannels = 6,
};

// What the dialog shows. ShowJukeboxFileInfo owns it and passes its address in the context, which
// is sound because the modal dialog ends before that function returns.
struct FileInfoShown {
  std::string where;
  JukeboxFileFacts facts;
};

// Fills the texts when the dialog starts and closes it on OK or Cancel. Returning 1 means the
// message was handled; 0 leaves it to the dialog's default handling.
intptr_t FileInfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* context = reinterpret_cast<const DialogContext*>(lParam);
    const auto* shown = static_cast<const FileInfoShown*>(context->data);
    // Copied into a string of its own at once, converting it from a Pascal string for the dialog
    // item.
    const std::string rate = StringFromPascal(FormatNumber2(shown->facts.rate));
    SetDlgItemText(dialog, kFileInfoWhere, shown->where.c_str());
    SetDlgItemText(dialog, kFileInfoType, shown->facts.typeName.c_str());
    SetDlgItemText(dialog, kFileInfoRate, rate.c_str());
    SetDlgItemText(dialog, kFileInfoBits, std::to_string(shown->facts.bits).c_str());
    SetDlgItemText(dialog, kFileInfoChannels, std::to_string(shown->facts.channels).c_str());
    return 1;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == kItemOk || LOWORD(wParam) == kItemCancel)) {
    EndDialog(dialog, LOWORD(wParam));
    return 1;
  }
  return 0;
}

}  // namespace

OSErr ShowJukeboxFileInfo(int32_t entryIndex) {
  if (entryIndex < 0 || entryIndex >= JukeboxEntryCount()) return kErrParam;
  const JukeboxEntry& entry = gJukeboxEntries[size_t(entryIndex)];
  FileInfoShown shown;
  shown.where = SpecPath(&entry.file);
  // A file that cannot be read gets the alert in place of the dialog, and the list keeps what it
  // had.
  if (OSErr status = ReadJukeboxFileFacts(entry, &shown.facts); status != noErr) {
    ShowFileErrorAlert(&entry.file, status);
    return status;
  }
  // What the file states replaces what the list knew; an entry without a
  // type takes its sound's format.
  JukeboxEntry& listed = gJukeboxEntries[size_t(entryIndex)];
  // A rate of 0 means the file states none, so it never overwrites a known rate. A type the entry
  // already has is kept as well. The window is refreshed only if something could have changed.
  if (shown.facts.bitRate != 0 || (listed.fileType == 0 && shown.facts.formatCode != 0)) {
    if (shown.facts.bitRate != 0) listed.bitRate = shown.facts.bitRate;
    if (listed.fileType == 0) listed.fileType = shown.facts.formatCode;
    RefreshJukeboxWindow();
  }
  DialogContext context = {};
  context.data = &shown;
  RunModalDialog(kFileInfoDialog, FileInfoDialogProc, &context);
  return noErr;
}

void ConvertJukeboxEntryFile(int32_t entryIndex, int32_t conversion) {
  // Static because the save callback below is a plain function without captures and can reach only
  // such variables. They are set anew on each call, before the callback can run.
  static FileSpec source;
  static int32_t chosenConversion;
  source = gJukeboxEntries[size_t(entryIndex)].file;
  chosenConversion = conversion;
  FileSpec proposed{};
  if (OSErr status = JukeboxConversionDestination(&source, conversion, &proposed); status != noErr) {
    ShowFileErrorAlert(&source, status);
    return;
  }
  if (conversion == kJukeboxViaQuickTime) {
    // The exporter asks for the type and the file itself.
    const OSErr status = ConvertJukeboxFile(&source, conversion, &proposed);
    if (status != noErr && status != kErrUserCanceled) ShowFileErrorAlert(&source, status);
    return;
  }
  // The chooser wants the bare file name, which is what follows the last slash. Without a slash
  // rfind returns npos, and adding 1 wraps to 0, so the whole text is taken.
  const std::string path = SpecPath(&proposed);
  Str255 name;
  PascalFromString(path.substr(path.rfind('/') + 1), name);
  const OSType type = JukeboxConversionType(conversion);
  FileReply reply{};
  uint8_t context[4] = {};
  // The conversion runs inside the chooser's callback, writing to the file that was chosen there.
  const OSErr status = ChooseFileToSave(
      &type, 1, 0, name, &reply, &proposed, kAudioFolderSlot,
      [](FileReply* chosen, uint8_t*) { return ConvertJukeboxFile(&source, chosenConversion, &chosen->spec); },
      context);
  // The alert names the destination once one was chosen, else the source. A cancel shows nothing.
  if (status != noErr && status != kErrUserCanceled) ShowFileErrorAlert(reply.good ? &reply.spec : &source, status);
}

// Ids are places in the array counted from 1, separators included, so "Delete" is item 5.
// RunJukeboxContextItem takes the same numbers as the kJukeboxContext constants, so the order must
// not change on its own.
HMENU BuildJukeboxContextMenu() {
  // By position; null for a separator.
  constexpr const char* kTexts[] = {"Get Info...",
                                    "Show In Explorer",
                                    "Move To Play Next Position",
                                    nullptr,
                                    "Delete",
                                    "Disable",
                                    "Clear",
                                    nullptr,
                                    "Convert to MP3...",
                                    "Convert to AIF...",
                                    "Convert to WAV...",
                                    "Convert to QuickTime Audio...",
                                    "Convert to FLAC...",
                                    "Convert to Ogg Vorbis...",
                                    "Convert via QuickTime...",
                                    nullptr,
                                    "Set Background Color...",
                                    "Set Foreground Color...",
                                    "Set Now Playing Background Color...",
                                    "Set Now Playing Foreground Color..."};
  const HMENU menu = CreatePopupMenu();
  for (UINT item = 1; item <= UINT(std::size(kTexts)); ++item) {
    const char* text = kTexts[item - 1];
    if (text == nullptr) {
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const bool conversion = item >= kJukeboxContextFirstConversion && item <= kJukeboxContextLastConversion;
    // Conversions are counted from 0, starting at the first conversion item; those that are not
    // available are shown greyed.
    const bool built = conversion ? JukeboxConversionAvailable(int32_t(item - kJukeboxContextFirstConversion))
                                  : true;
    AppendMenu(menu, built ? MF_STRING : MF_GRAYED, item, text);
  }
  return menu;
}

void RunJukeboxContextItem(UINT item) {
  // The look's colours by item: list background and text, now-playing
  // background and text.
  enum { kListText, kListBack, kNowText, kNowBack };
  // Stays -1 for items that choose no colour; the block at the end runs only for an index into the
  // look's colours.
  int32_t colour = -1;
  // Information, Explorer and conversion work on this one entry, the first selected in play order.
  // Delete, disable, clear and move take the whole selection. It is negative when nothing is
  // selected.
  const int32_t selected = JukeboxOrderToEntry(FirstSelectedJukeboxPosition());
  switch (item) {
    case kJukeboxContextGetInfo:
      if (selected >= 0) ShowJukeboxFileInfo(selected);
      break;
    case kJukeboxContextShowFile:
      if (selected >= 0) {
        const FileSpec file = gJukeboxEntries[size_t(selected)].file;
        if (const OSErr status = ShowFileInExplorer(&file); status != noErr) ShowFileErrorAlert(&file, status);
      }
      break;
    case kJukeboxContextDelete:
      // The next entry may be one of them: its preloaded player goes too.
      ReleaseSelectedJukeboxPlayback();
      StopJukeboxPlayers(kJukeboxPlayerPreload);
      if (const OSErr status = DeleteSelectedJukeboxEntries(); status != noErr) ShowErrorAlert(status);
      break;
    case kJukeboxContextPlayNext:
      MoveSelectedJukeboxEntries(kJukeboxPlayNext);
      // The next entry may have changed.
      StopJukeboxPlayers(kJukeboxPlayerPreload);
      break;
    case kJukeboxContextDisable:
      // Comes before the entries are disabled, so that a selected current entry does not go on
      // playing.
      ReleaseSelectedJukeboxPlayback();
      if (const OSErr status = DisableSelectedJukeboxEntries(); status != noErr) ShowErrorAlert(status);
      break;
    case kJukeboxContextClear: HandleJukeboxCommand(kJukeboxCommandRemoveSelected, 0); break;
    case kJukeboxContextListBack: colour = kListBack; break;
    case kJukeboxContextListText: colour = kListText; break;
    case kJukeboxContextNowBack: colour = kNowBack; break;
    case kJukeboxContextNowText: colour = kNowText; break;
    default: break;
  }
  // Handled outside the switch because the conversions are a range of items; the offset from the
  // first one is the conversion's number.
  if (item >= kJukeboxContextFirstConversion && item <= kJukeboxContextLastConversion && selected >= 0)
    ConvertJukeboxEntryFile(selected, int32_t(item - kJukeboxContextFirstConversion));
  if (colour >= 0) {
    uint8_t* stored = gJukeboxLook.colours[colour];
    Rgb8 chosen{stored[0], stored[1], stored[2]};
    // The stored bytes are changed only when the chooser was confirmed. It opens with the present
    // colour.
    if (ChooseColorRgb(JukeboxDialog(), &chosen)) {
      stored[0] = chosen.red;
      stored[1] = chosen.green;
      stored[2] = chosen.blue;
    }
  }
  RefreshJukeboxWindow();
}

void FillJukeboxOutputMenu() {
  const HWND dialog = JukeboxDialog();
  const HWND combo = dialog != 0 ? GetDlgItem(dialog, kJukeboxOutputMenuItem) : 0;
  if (combo == 0) return;
  // Runs before the loop because the loop compares each output with gJukebox.outputIndex.
  FindJukeboxOutputChannel(&gJukebox);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  SendMessage(combo, CB_ADDSTRING, 0, LPARAM("Show output channel in Mixer"));
  SendMessage(combo, CB_ADDSTRING, 0, LPARAM("--"));
  // Emptied together with the combo box, since the two must stay in step for
  // OnJukeboxOutputChosen.
  gJukeboxOutputItems.clear();
  int32_t selected = -1;
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    const OutputChannel* output = GetOutputRecord(index);
    // Skipped outputs take no place in the box, which is why the index is stored beside it.
    if (output == nullptr || FindOutputDriver(output->slotType[0]) == nullptr) continue;
    const std::string name(reinterpret_cast<const char*>(output->name + 1), output->name[0]);
    SendMessage(combo, CB_ADDSTRING, 0, LPARAM(name.c_str()));
    // Taken before the push, when the size is still the place this output is about to get: the
    // first output listed becomes item 2.
    if (index == gJukebox.outputIndex) selected = kFirstOutputItem + int32_t(gJukeboxOutputItems.size());
    gJukeboxOutputItems.push_back(index);
  }
  // If the jukebox's output is not listed, -1 leaves the box without a choice.
  SendMessage(combo, CB_SETCURSEL, WPARAM(selected), 0);
}

HWND JukeboxListView() { return JukeboxDialog() != 0 ? GetDlgItem(JukeboxDialog(), kJukeboxListItem) : 0; }

// Brings everything the window shows in line with the jukebox's state. It changes none of that
// state and returns at once without a window, so it can follow any command.
void RefreshJukeboxWindow() {
  const HWND dialog = JukeboxDialog();
  if (dialog == 0) return;
  const HWND list = JukeboxListView();
  // The list stays where it was scrolled: a refresh follows every click
  // and key.
  SendMessage(list, LVM_SETITEMCOUNT, WPARAM(std::max(gJukeboxVisibleCount, 0)), LVSICF_NOSCROLL);
  // Comes after the row count was set, because a row must exist before its state can be.
  ShowJukeboxSelection(list);
  SetJukeboxSortHeader();
  const COLORREF back = JukeboxColours().listBack;
  SendMessage(list, LVM_SETBKCOLOR, 0, LPARAM(back));
  SendMessage(list, LVM_SETINSERTMARKCOLOR, 0, LPARAM(JukeboxInsertMarkColour(back)));
  // The list asks for its texts while painting, so a changed text shows only after a repaint, even
  // when the number of rows is the same.
  InvalidateRect(list, nullptr, 0);
  SetDlgItemText(dialog, kJukeboxPositionTextId, JukeboxPositionText().c_str());
  UpdateJukeboxTimeDisplay(true);
  SendDlgItemMessage(dialog, kJukeboxCommandShuffle, BM_SETCHECK, gJukeboxShuffle ? BST_CHECKED : BST_UNCHECKED, 0);
  // Sets the pushed look of the Play button without sending a click, so no command follows from
  // it.
  SendDlgItemMessage(dialog, kJukeboxCommandPlay, BM_SETSTATE, gJukeboxPlayState == kJukeboxPlaying ? 1 : 0, 0);
}

HWND CreateJukeboxWindow(OSErr* status) {
  const HWND window = CreateFloatingWindow(&gJukeboxWindow, &gJukeboxRecord, kJukeboxTemplate, kKindJukebox, status);
  // Shown, activated and given a font through its record, as a document
  // window is.
  if (window != 0) gJukeboxRecord.port = TbPortFromHwnd(window);
  // Both calls return early when there is no window, so a failed creation needs no test of its own
  // here.
  FillJukeboxOutputMenu();
  RefreshJukeboxWindow();
  return window;
}

namespace {

// The dialog's list with its columns and keys, the trackbar, the layout
// its resizing keeps, a time display that tells of clicks, and the view
// playback refreshes through.
void InitJukeboxDialog(HWND dialog) {
  // The order matters: the list must be replaced before its procedure is hooked, and the trackbar
  // before the layout is measured.
  MakeJukeboxList(dialog);
  UpdateJukeboxColumnWidths();
  gJukeboxListProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(GetDlgItem(dialog, kJukeboxListItem), GWLP_WNDPROC,
                                                                reinterpret_cast<LONG_PTR>(&JukeboxListKeys)));
  MakeJukeboxTrackbar(dialog);
  NoteJukeboxLayout(dialog);
  // A static control reports clicks only with SS_NOTIFY. Without it the time display could not
  // send the command that changes its mode.
  if (const HWND time = GetDlgItem(dialog, kJukeboxTimeDisplayItem))
    SetWindowLongPtr(time, GWL_STYLE, GetWindowLongPtr(time, GWL_STYLE) | SS_NOTIFY);
  // From here on commands and playback reach the window through these pointers. HandleJukeboxKey
  // and the type-ahead test the scrolling ones for null, so they also work before this and after
  // the window is gone.
  gJukeboxView.RefreshPlayState = RefreshJukeboxWindow;
  gJukeboxView.ScrollToPosition = ScrollJukeboxListTo;
  gJukeboxView.ScrollPages = ScrollJukeboxListPages;
}

}  // namespace

// True means the message was dealt with here, false that the caller should go on with it. `result`
// is written only for the list's notifications.
bool HandleJukeboxWindowMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_INITDIALOG:
      InitJukeboxDialog(dialog);
      return false;
    case WM_DESTROY:
      // The hooks are cleared first, so that nothing scrolls or refreshes a window that is going
      // away.
      gJukeboxView = {};
      if (gJukeboxNowPlaying != 0) ImageList_Destroy(gJukeboxNowPlaying);
      // Set back to 0, like the font below, so that a later window does not use or release a
      // handle that is already gone.
      gJukeboxNowPlaying = 0;
      if (gJukeboxListFontObject != 0) DeleteObject(gJukeboxListFontObject);
      gJukeboxListFontObject = 0;
      return false;
    case WM_COMMAND: return OnJukeboxControlCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_HSCROLL: return OnJukeboxTrackbar(wParam, lParam);
    case WM_SIZE:
      LayoutJukeboxDialog(dialog);
      return false;
    // Shown: the outputs may have changed meanwhile; the saved presets are
    // looked for the first time.
    case WM_SHOWWINDOW:
      // wParam is 0 when the window is being hidden, and then there is nothing to bring up to
      // date.
      if (wParam != 0) {
        FillJukeboxOutputMenu();
        if (!gJukeboxPresetsListed) ListJukeboxPresets();
        gJukeboxPresetsListed = true;
        if (RememberedJukeboxFolderToScan()) {
          std::string message;
          // The message belongs to a failed scan; a scan the user cancelled is not reported. The
          // columns and rows are updated in either case.
          if (const OSErr status = ScanRememberedJukeboxFolder(&message); status != noErr && status != kErrUserCanceled)
            ShowErrorString(message);
          UpdateJukeboxColumnWidths();
          RefreshJukeboxWindow();
        }
      }
      return false;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // Only the list's notifications are handled; those of other controls go back to the caller.
      if (header == nullptr || header->idFrom != uint32_t(kJukeboxListItem)) return false;
      *result = OnJukeboxListNotify(header);
      return true;
    }
    default: return false;
  }
}
