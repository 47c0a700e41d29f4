// Inside the popup menus: the popup being built, shared by its building and
// its two forms of running.
#pragma once
#include <bitset>
#include <cstdint>

#include "platform/draw/port.h"
#include "ui/popup_menus.h"

// Room between an item's text and the next column.
constexpr int16_t kColumnPadding = 10;
// The check mark (the Wingdings check of the system's menus).
constexpr uint8_t kCheckMark[] = {3, 0xE2, 0x9C, 0x93};

struct PopupMenuState {
  int32_t itemsLength = 0;
  std::bitset<kPopupMarkedItems> enabled, checked, italic;
  int16_t perColumn = 17;
  int16_t rowHeight = 0;
  int16_t baselineOffset = 0;
  int16_t columnWidth = 10;
  int16_t columnHeight = 0;
  int16_t glyphWidth = 0;
  bool glyphColumn = true;
  bool running = false;
  PopupItemDrawProc draw = nullptr;
  intptr_t drawContext = 0;

  bool IsEnabled(int32_t item) const { return item >= kPopupMarkedItems || enabled[size_t(item)]; }
  bool IsChecked(int32_t item) const { return item < kPopupMarkedItems && checked[size_t(item)]; }
  bool IsItalic(int32_t item) const { return item < kPopupMarkedItems && italic[size_t(item)]; }
};
extern PopupMenuState gPopup;

// Item n's text (from 0) into out; false when there is no such item.
bool GetPopupItemText(int16_t n, StringPtr out);
// The system form and the program's own form of RunPopupMenu.
int16_t RunSystemPopupMenu(int16_t top, int16_t left, int16_t initial);
int16_t RunCustomPopupMenu(int16_t top, int16_t left, int16_t initial, bool noPreselect);
