// Building a popup: the texts go into one block of packed length-prefixed
// strings, the marks into bit sets, and the column width and height grow
// with every item so that running needs no second pass over the texts. The
// system form of running lives here too.
#include "ui/popup_menus.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/note_names.h"
#include "core/pascal_string_lists.h"
#include "core/win32_helpers.h"
#include "model/midi_bytes.h"
#include "platform/draw/fonts.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/window.h"
#include "ui/colours.h"
#include "ui/drawing_fonts.h"
#include "ui/drawing_ports.h"
#include "ui/popup_menu_hooks.h"
#include "ui/popup_menu_state.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/window_records.h"

// Collects a popup's texts, marks and sizes in gPopupItems, gPopupItemCount and gPopup, then shows
// them as a system menu or hands them to the custom form. ResetPopupMenu comes first, then the
// glyph column setting, then the items, because each item is measured as it is added with the font
// and glyph width in force. Either form leaves the 0-based choice in gPopupSelection, and the list
// and channel popups turn it into a 1-based result. Those helpers restore the caller's port before
// placing the popup, as gScratchRect is local to that port.
Handle gPopupItems = 0;
int16_t gPopupItemCount = 0;
int16_t gPopupSelection = -1;
int16_t gLastStringListChoice = 0;
PopupMenuState gPopup;

namespace {

constexpr int16_t kDefaultPerColumn = 17;
constexpr int16_t kGlyphSpacing = 2, kMinGlyphWidth = 6;
constexpr int16_t kMiscList = 129, kMiscNone = 24;
constexpr int16_t kChannelsPerColumn = 4;

bool StandardPopups() { return (gNoteNameOptions & kNoteNameStandardPopups) != 0; }

// Measures with the current port's font, so the popup's port and list font must be set before the
// call.
void MeasureRows() {
  TbFontInfo font{};
  TbFontInfoGet(&font);
  gPopup.rowHeight = StandardPopups() ? int16_t(GetSystemMetrics(SM_CYMENU))
                                      : int16_t(font.ascent + font.descent + font.leading);
  // The distance from a row's bottom up to the baseline its text is drawn on.
  gPopup.baselineOffset = int16_t(font.descent + font.leading);
  gPopup.glyphWidth = std::max<int16_t>(kMinGlyphWidth, int16_t(TbTextWidth(kPopupCheckMark) + kGlyphSpacing));
}

// Handle, length and count are cleared together, so no count is left that promises texts which are
// gone.
void DropItems() {
  if (gPopupItems != 0) TbHandleDispose(gPopupItems);
  gPopupItems = 0;
  gPopup.itemsLength = 0;
  gPopupItemCount = 0;
}

void ScratchRectTopLeftOnScreen(int16_t* top, int16_t* left) {
  // The conversion works on gScratchRect itself, so the rectangle is in screen coordinates
  // afterwards.
  ConvertScratchRectToScreen();
  *top = gScratchRect.top;
  *left = gScratchRect.left;
}

}  // namespace

void ResetPopupMenu() {
  // The running popup still reads its texts from the block that would be disposed here.
  if (gPopup.running) return;
  DropItems();
  // An empty block rather than 0, because AddPopupItem takes 0 to mean there is no list to add to.
  gPopupItems = TbHandleNew(0);
  gPopup.perColumn = kDefaultPerColumn;
  gPopup.columnWidth = kPopupColumnPadding;
  gPopup.columnHeight = 0;
  gPopup.draw = nullptr;
  gPopup.drawContext = 0;
  gPopup.glyphColumn = true;
  gPopup.enabled.set();
  gPopup.checked.reset();
  gPopup.italic.reset();
  // The port is chosen before the font, and the font before measuring, as each step works on the
  // one before. Callers that still need their own port must save it first.
  if (gPopupMenuWindow != nullptr && gPopupMenuWindow->port != nullptr) TbPortCurrentSet(gPopupMenuWindow->port);
  UseListFont();
  MeasureRows();
  TbTextStyleSet(0);
  ResetBackgroundToWhite();
}

void AddPopupItem(ConstStringPtr text) {
  if (gPopupItems == 0) return;
  // If memory runs out the whole list is dropped, not cut short; later additions then find no
  // block and do nothing.
  if (TbHandleAppendBytes(text, gPopupItems, int32_t(text[0]) + 1) != noErr) {
    DropItems();
    return;
  }
  gPopup.itemsLength += int32_t(text[0]) + 1;
  // The glyph column counts only if it is on at this moment, so it must be switched before the
  // items are added.
  const int16_t width =
      int16_t(TbTextWidth(text) + kPopupColumnPadding + (gPopup.glyphColumn ? gPopup.glyphWidth : 0));
  gPopup.columnWidth = std::max(gPopup.columnWidth, width);
  if (gPopupItemCount < gPopup.perColumn) gPopup.columnHeight = int16_t(gPopup.columnHeight + gPopup.rowHeight);
  ++gPopupItemCount;
}

void DisablePopupItem(int16_t item) {
  // The range test matters because bitset throws on an index outside it. A mark may be set before
  // its item is added.
  if (item >= 0 && item < kPopupMarkedItems) gPopup.enabled.reset(size_t(item));
}

void CheckPopupItem(int16_t item) {
  if (item >= 0 && item < kPopupMarkedItems) gPopup.checked.set(size_t(item));
}

void SetPopupItemItalic(int16_t item) {
  if (item >= 0 && item < kPopupMarkedItems) gPopup.italic.set(size_t(item));
}

void SetPopupItemDrawing(PopupItemDrawProc proc, intptr_t context) {
  // A procedure also forces the program's own form of popup. The context must stay valid until the
  // run ends.
  gPopup.draw = proc;
  gPopup.drawContext = context;
}

void SetPopupGlyphColumn(bool on) { gPopup.glyphColumn = on; }

void SetPopupItemsPerColumn(int16_t perColumn) {
  // Zero and negative values are ignored, since running divides by this number.
  if (perColumn > 0) gPopup.perColumn = perColumn;
}

int16_t GetPopupItemsPerColumn() { return gPopup.perColumn; }

void ComputePopupColumns(int16_t count) {
  // Call this after the reset, which measures rowHeight and would put the column length back to
  // 17. For example, 30 items give columns of 15, while 19 or 60 give 25.
  int16_t perColumn = 25;
  if (count >= 20 && count <= 50) {
    perColumn = int16_t(count / 2);
  } else if (count > 100 && gPopup.rowHeight > 0) {
    perColumn = int16_t(std::max(1, GetSystemMetrics(SM_CYSCREEN) / gPopup.rowHeight - 2));
    // With room for 133 rows, 120 items would make a single column, so the length is halved to 66
    // and they take two.
    if ((count - 1) / perColumn + 1 < 2) perColumn = int16_t(std::max(1, perColumn / 2));
  }
  gPopup.perColumn = perColumn;
}

bool GetPopupItemText(int16_t n, StringPtr out) {
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(gPopupItems == 0 ? nullptr : TbHandleDerefSized(gPopupItems, &size));
  if (bytes == nullptr || n < 0 || n >= gPopupItemCount) return false;
  // The end is the smaller of the block's size and the bytes added, so a damaged length cannot
  // lead the walk or the copy past either. The out buffer needs room for 256 bytes.
  const uint8_t* end = bytes + std::min(size, gPopup.itemsLength);
  const uint8_t* item = SkipPascalStrings(bytes, n, end);
  if (item == nullptr || item >= end || item + 1 + item[0] > end) return false;
  std::memcpy(out, item, size_t(item[0]) + 1);
  return true;
}

void AddStringListToPopup(int16_t listId, int16_t first, int16_t perColumn) {
  // The items are measured in the popup's port; the caller's port comes back.
  TbPort* port = TbPortCurrentGet();
  ResetPopupMenu();
  // Set after the reset, which would otherwise put back the default.
  if (perColumn != 0) SetPopupItemsPerColumn(perColumn);
  const int16_t count = TbStringListCount(listId);
  Str255 text;
  // List entries count from 1 and items from 0: with first 4, item 0 is entry 5.
  for (int16_t entry = int16_t(first + 1); entry <= count; ++entry) {
    TbStringListGet(text, listId, entry);
    AddPopupItem(text);
  }
  TbPortCurrentSet(port);
}

int16_t RunPopupMenu(int16_t top, int16_t left, int16_t initial, bool noPreselect) {
  if (gPopup.running) return 0;
  // A system menu cannot call the drawing procedure, so having one rules this form out.
  // noPreselect has no effect here.
  if (StandardPopups() && gPopup.draw == nullptr) return RunSystemPopupMenu(top, left, initial);
  return RunCustomPopupMenu(top, left, initial, noPreselect);
}

int16_t RunSystemPopupMenu(int16_t top, int16_t left, int16_t initial) {
  gHelpTags.HideToolTip(false);
  const HMENU menu = CreatePopupMenu();
  Str255 text, none;
  TbStringListGet(none, kMiscList, kMiscNone);
  // The command numbers are the item plus 1, because TrackPopupMenu returns 0 when nothing is
  // chosen.
  for (int16_t i = 0; i < gPopupItemCount && GetPopupItemText(i, text); ++i) {
    UINT flags = MF_STRING;
    if (i > 0 && i % gPopup.perColumn == 0) flags |= MF_MENUBARBREAK;
    if (text[0] == 1 && text[1] == kPopupSeparatorMarker) {
      AppendMenu(menu, flags | MF_SEPARATOR | MF_GRAYED, UINT(i + 1), nullptr);
      continue;
    }
    if (text[0] == 2 && text[1] == '-' && text[2] == '-') std::memcpy(text, none, size_t(none[0]) + 1);
    if (gPopup.glyphColumn && gPopup.IsChecked(i)) flags |= MF_CHECKED;
    if (!gPopup.IsEnabled(i)) flags |= MF_GRAYED;
    // The stored text has a length but no ending zero, which AppendMenu needs.
    const std::string item(reinterpret_cast<const char*>(text + 1), text[0]);
    AppendMenu(menu, flags, UINT(i + 1), item.c_str());
  }
  // The initial item is the one the menu opens on.
  MENUITEMINFO info{sizeof(MENUITEMINFO), MIIM_STATE, 0, 0, 0, 0, 0, nullptr, 0};
  // Looked up by position, so an initial item outside the menu just fails and nothing is
  // highlighted. The state is read first so that the check and grey marks survive the change.
  if (GetMenuItemInfo(menu, UINT(initial), true, &info)) {
    info.fState |= MFS_HILITE;
    SetMenuItemInfo(menu, UINT(initial), true, &info);
  }
  const auto command = int32_t(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, left, top, 0, CurrentPortWindow(),
                                              nullptr));
  DestroyMenu(menu);
  // Command 5 is item 4, and 0 becomes -1 for no choice.
  gPopupSelection = int16_t(command - 1);
  return gPopupSelection >= 0 ? 1 : 0;
}

int16_t RunStringListChoicePopup(int16_t listId, int16_t initial, int16_t secondChecked) {
  AddStringListToPopup(listId, 0, 0);
  CheckPopupItem(initial);
  if (secondChecked >= 0) CheckPopupItem(secondChecked);
  int16_t top = 0, left = 0;
  ScratchRectTopLeftOnScreen(&top, &left);
  const int16_t chosen = RunPopupMenu(top, left, initial, false);
  // A cancelled popup leaves the previous choice in place.
  if (chosen != 0) gLastStringListChoice = int16_t(gPopupSelection + 1);
  return chosen;
}

int16_t RunChannelPopup(uint32_t enabledMask, int16_t current, int16_t extra) {
  TbPort* port = TbPortCurrentGet();
  ResetPopupMenu();
  SetPopupItemsPerColumn(kChannelsPerColumn);
  for (int16_t channel = 1; channel <= kMidiChannelCount; ++channel) {
    const std::string name = std::to_string(channel);
    Str255 text;
    text[0] = uint8_t(name.size());
    std::memcpy(text + 1, name.data(), name.size());
    AddPopupItem(text);
    // Channel 10 is tested by bit 9 and is item 9. The extra item, index 16, is not covered by the
    // mask.
    if ((enabledMask & (1u << (channel - 1))) == 0) DisablePopupItem(int16_t(channel - 1));
  }
  if (extra != 0) {
    Str255 text;
    TbStringListGet(text, kMiscList, int16_t(extra + 1));
    AddPopupItem(text);
  }
  CheckPopupItem(current);
  TbPortCurrentSet(port);
  int16_t top = 0, left = 0;
  ScratchRectTopLeftOnScreen(&top, &left);
  return RunPopupMenu(top, left, current, false) != 0 ? int16_t(gPopupSelection + 1) : 0;
}

void CentreScratchRectOnPoint(Point point) {
  const int16_t width = int16_t(gScratchRect.right - gScratchRect.left);
  const int16_t height = int16_t(gScratchRect.bottom - gScratchRect.top);
  // When the left edge is held at 0 the width is kept: width 100 at h 30 gives 0 to 100, not -20
  // to 80. The top is not held.
  gScratchRect.left = int16_t(std::max(0, point.h - width / 2));
  gScratchRect.right = int16_t(gScratchRect.left + width);
  gScratchRect.top = int16_t(point.v - height / 2);
  gScratchRect.bottom = int16_t(gScratchRect.top + height);
}

void PlaceScratchRectAtMouse() {
  // The height is set first because centring reads it; the width stays as the caller left it.
  gScratchRect.bottom = int16_t(gScratchRect.top + gListFontLineHeight);
  UpdateMousePosition();
  CentreScratchRectOnPoint(gMousePoint);
}
