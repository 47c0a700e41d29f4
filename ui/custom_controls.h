// Scroll bars, size boxes and buttons that the program draws itself when the
// colour scheme asks for it (bit 2 of style byte 743): the controls are then
// hidden (scroll bars, buttons) or subclassed (size boxes), drawn in their
// parent window's port with scheme colours, and followed with the mouse
// (hover, press, thumb drag, auto-repeat); a custom scroll bar sends its
// parent the WM_HSCROLL and WM_VSCROLL messages a system bar would send.
// A control's drawing state lives in its "KSBID" property as state +
// 'KSTx', so that a missing property never reads as a valid state.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/win_types.h"
#include "ui/window_records.h"

constexpr char kControlStateProp[] = "KSBID";

// Drawing states. Scroll bars: 1 inactive (solid arrows, no thumb), 2
// normal, 3/4/5 the mouse over the first arrow, second arrow or thumb, 6/7
// an arrow pressed, 8 the thumb dragged, 9/10 the track before or after the
// thumb pressed, 11/12 hidden (11 was inactive, 12 was active). Buttons: 1
// disabled, 2 normal, 3 the mouse over it, 6 checked; the flag bit draws
// the second button picture instead of the caption.
constexpr int32_t kStateInactive = 1, kStateNormal = 2, kStateOverFirst = 3, kStateOverSecond = 4,
                  kStateOverThumb = 5, kStateFirstPressed = 6, kStateSecondPressed = 7, kStateThumbDragged = 8,
                  kStatePageUp = 9, kStatePageDown = 10, kStateHiddenInactive = 11, kStateHiddenActive = 12;
constexpr int32_t kStateHover = kStateOverFirst, kStateChecked = kStateFirstPressed;
constexpr int32_t kStateSecondPicture = 0x10;
constexpr int32_t kLastValidState = 28;

// True while the colour scheme draws the controls itself.
bool IsCustomControlDrawing();

// The state stored with the window (meaningless unless IsValidControlState
// holds for it). Setting a state while custom drawing is off removes the
// property instead.
int32_t GetScrollBarState(HWND window);
void SetScrollBarState(HWND window, int32_t state);
bool IsValidControlState(int32_t state);
// False for the hidden states 11 and 12 (the flag bit ignored).
bool IsCustomStateDrawable(int32_t state);

// The parts of a custom scroll bar in its parent's client coordinates, and
// the state it shows: 1 when the bar is inactive (its parent is neither the
// front window nor a floating window, or its content fits); empty parts for
// the hidden states.
int32_t ComputeScrollBarParts(HWND control, bool horizontal, Rect* firstArrow, Rect* secondArrow, Rect* thumb,
                              Rect* track, Rect* whole);
void DrawCustomScrollBar(HWND control, bool horizontal);
void DrawCustomButton(HWND button);

// Mode 2 hides a button and gives it state 2 (6 for a checked check box; a
// button with a popup menu keeps 2), with the flag bit when flag is set;
// mode 3 subclasses a size box with SizeBoxWindowProc. RestoreControlDrawing
// undoes either.
constexpr int16_t kCustomDrawButton = 2, kCustomDrawSizeBox = 3;
void SetControlCustomDrawing(HWND control, int16_t mode, bool flag);
void RestoreControlDrawing(HWND control, int16_t mode);
LRESULT SizeBoxWindowProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
// The size-box procedure replaced by the first subclassing.
extern WNDPROC gOriginalSizeBoxProc;

// checked: 1 or 0, or kCheckedFromControl to take the control's own check
// state. The state becomes 6 or 2 (the flag bit kept) and the button is
// redrawn when it changed. SetButtonChecked also sets the check state of a
// check-style button without a popup menu.
constexpr int32_t kCheckedFromControl = -2;
void SetCustomButtonChecked(HWND button, int32_t checked);
void SetButtonChecked(HWND button, int32_t checked);

// What ForEachCustomControl hands each control: the window's record, the
// bar kind (SB_CTL), the kind of child, and the answer of a click.
constexpr int16_t kChildScrollBar = 1, kChildButton = 2, kChildSizeBox = 3;
struct CustomControlContext {
  WindowRecord* record;
  int32_t barKind;
  int16_t childKind;
  bool handled;
};
// True ends the walk.
using CustomControlCallback = bool (*)(HWND control, bool horizontal, CustomControlContext* context);
// Calls back for every "ScrollBar" and "Button" child with a valid state of
// the record's window while that window is visible; true when a callback
// ended the walk.
bool ForEachCustomControl(CustomControlCallback callback, WindowRecord* record, CustomControlContext* context);

// The callbacks of a mouse press and of a mouse move in the parent window:
// the press follows the mouse until the button is released and answers
// whether it was the control's (context->handled too); the move answers
// whether the control's look changed.
bool HandleCustomControlClick(HWND control, bool horizontal, CustomControlContext* context);
bool UpdateCustomControlHover(HWND control, bool horizontal, CustomControlContext* context);

// Redraws the custom controls of the port's window (the kinds that have
// them).
void RedrawCustomControls(TbPort* port);
// After the style's custom-drawing bit changed: the scroll-bar controls of
// the main windows are shown again (wasCustom) or hidden, with state 2 when
// they were shown and 1 when not.
void SwitchScrollBarDrawing(bool wasCustom);
// Makes the record's size box when it has none, subclasses it while custom
// drawing is on (restores it otherwise) and redraws it.
void EnsureSizeBox(WindowRecord* record);
