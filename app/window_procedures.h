// The procedures of the program's windows: one for every document window
// (ChildWindowProc over ChildWindowMessage, which the frame and the
// floating windows share for keys, wheels, extra buttons and activation),
// one for every floating window (FloatingWindowProc), and the activation
// pair that every change of the front window goes through. Start-up puts
// them behind gWindowProcedures (app/wiring.cpp).
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/status.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/win_types.h"

// The port that last received OnWindowActivate; null for none.
extern TbPort* gLastActivatedPort;
// Set after a press that no window handled: the next change of a window's
// place keeps its z-order.
extern uint8_t gForegroundChangePending;
// Bits of the windows whose contents follow activation: 0 Sections,
// 3 Markers, 4 Effects.
extern uint16_t gActivationRefreshBits;
// 1 from the start of a window's size-or-move loop to its end, 2 while
// its frame is being dragged to a new size; 0 otherwise.
extern uint8_t gSizingState;
constexpr uint8_t kSizingMoving = 1, kSizingDragging = 2;
// Raised while a floating window's own code runs (it may run a modal step
// of its own); the frame does not quit while it is above 0.
extern int16_t gFloatingWindowNesting;
// Bit 0 switches activation handling off.
extern uint8_t gActivationOptions;
constexpr uint8_t kActivationOff = 0x01;

LRESULT ChildWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// With takeDefault false a message it does not handle answers 0.
LRESULT ChildWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool takeDefault);
LRESULT FloatingWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// 0, or kErrNotHandled while activation is off or for a port that is none
// of the program's windows.
OSErr OnWindowActivate(TbPort* port);
OSErr OnWindowDeactivate(TbPort* port);
// The record of a program window's port: the listed windows and the
// Transport and Mixer, which are kept outside the list; null for none.
struct WindowRecord;
WindowRecord* ProgramWindowRecord(const TbPort* port);
// The progress window's port gives 18; otherwise its record's kind, 0 for none.
int16_t WindowKindOfPort(const TbPort* port);
// Hides the window (its kind's close step) and, when it was in front,
// brings the next program window forward (activated with activateNext).
void CloseWindowKind(HWND window, bool activateNext);
// Kinds painted straight into their port between BeginPaint and EndPaint.
bool HasOwnPainting(int16_t kind);
// Whether a window of the kind keeps its drawing state across paints to
// scroll smoothly with the play position: the graphic editor following the
// playing section, on systems before Windows 10 (whose idle pacing it
// leans on), while nothing else asks for full redraws (a window sized or
// moved, the window overview, a hover state).
bool IsSmoothScrollingEditor(int16_t kind);
// Adds to the region (the window's client coordinates) the strips of the
// window's client area that lie outside the frame's client area.
void AddOutsideFrameToRegion(HWND window, HRGN region);
// The next window below in z-order that has a port (the frame's children
// searched from the top when the walk reaches the frame); 0 for none.
HWND NextPortWindow(HWND window);
TbPort* FindNextPortWindow(TbPort* port);

// Finds the item with the command id in the menu or its submenus: the
// menu that holds it, enabled 0 or -1 for a greyed item, its 1-based
// position; kErrParam when there is none.
OSErr FindMenuItemById(HMENU menu, UINT id, HMENU* holder, int16_t* enabled, int16_t* position);
