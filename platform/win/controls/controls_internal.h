// What the control classes share: their procedures, the notification to
// the parent and the flat look's colours.
#pragma once
#include <string>

#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/win_types.h"

LRESULT WinButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WinStaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WinScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WinEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WinListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WinRichEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WinUpDownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WinProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WinTrackbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WinTabControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WinListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WinComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WinTooltipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The list a combo box drops down hands back the user's choice (accept) or
// a press outside it, which closes it as it was.
void WinComboListDone(HWND combo, bool accept);

// Sends WM_COMMAND with the control's id and the code to its parent.
void WinControlNotify(HWND control, uint16_t code);
uint32_t WinControlStyle(HWND control);
std::string WinControlText(HWND control);
// Stores a new text and has the control redrawn with it.
LRESULT WinControlSetText(HWND control, LPARAM text);

// A held arrow repeats on this timer: first after kFirstRepeatMs, then every kRepeatMs.
constexpr uintptr_t kRepeatTimer = 1;
constexpr UINT kFirstRepeatMs = 500, kRepeatMs = 100;
constexpr int32_t kWheelLines = 3;  // rows or lines scrolled per wheel notch

constexpr COLORREF kControlFace = RGB(0xE8, 0xE8, 0xE8), kControlPressed = RGB(0xC0, 0xC0, 0xC0),
                   kControlLine = RGB(0x60, 0x60, 0x60), kControlText = RGB(0, 0, 0),
                   kControlField = RGB(0xFF, 0xFF, 0xFF), kControlSelection = RGB(0x33, 0x66, 0xCC);
// A control's font (WM_SETFONT; 0 for the default one), kept as a property
// so that it goes with the window. Selecting it into a context does
// nothing for the default one.
LRESULT WinControlSetFont(HWND control, WPARAM font, LPARAM redraw);
HFONT WinControlFont(HWND control);
void WinControlSelectFont(HDC dc, HWND control);
// The height of a line of the control's text.
int32_t WinControlTextHeight(HWND control);
// Sets a context up for the control's text: no background, the text
// colour greyed while the control is disabled.
void WinControlTextColours(HDC dc, HWND control);
// Fills a rectangle with a colour and, with frame, outlines it in the line
// colour.
void WinControlBox(HDC dc, const RECT& rect, COLORREF fill, bool frame);
