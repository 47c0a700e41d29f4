// The menu records shared by the menu files of the window layer.
#pragma once
#include <cairo.h>

#include <string>
#include <vector>

#include "platform/win/manager/menu.h"

struct WinWindow;

struct WinMenuItem {
  UINT type = MF_STRING;  // MF_STRING, MF_SEPARATOR or MF_POPUP
  UINT state = 0;         // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_MENUBARBREAK
  UINT id = 0;
  HMENU sub = 0;
  std::string text;
  uintptr_t data = 0;
  bool radioCheck = false;  // MFT_RADIOCHECK: the check mark is drawn as a bullet
  bool Choosable() const { return type == MF_STRING && !(state & (MF_GRAYED | MF_DISABLED)); }
};

// A copy of the menu's items, empty for no menu.
std::vector<WinMenuItem> WinMenuItems(HMENU menu);

constexpr int32_t kWinMenuBarHeight = 20;
// The menu bar's band in screen coordinates, empty when the window has none.
RECT WinMenuBarRect(const WinWindow& window);
// Draws the window's menu bar onto the desktop.
void WinDrawMenuBar(cairo_t* cr, const WinWindow& window);
// A button press at a screen point on the window's menu bar: opens the
// popup of the title there and runs the menu loop.
void WinMenuBarClick(HWND window, POINT screen);
// The menu bar from the keys (SC_KEYMENU): with a character, the title
// whose mnemonic it is opens with its first item highlighted; with 0 (Alt
// or F10 pressed alone) the first title is highlighted and the arrows,
// Enter and mnemonics take it from there.
void WinMenuBarKey(HWND window, uint32_t character);
