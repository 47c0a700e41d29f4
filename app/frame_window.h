// The frame window that holds the program's windows and arms the frame
// timer (the tick itself is in app/service_pass.h). User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win/controls/controls.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_types.h"
#include "ui/control_drawing_hooks.h"

// Commands of the frame itself.
constexpr uint16_t kCommandAbout = 104, kCommandQuit = 105;
// The command that opens the documents dropped on the program or handed
// over by another instance, once the drop or the hand-over has returned.

// The frame timer: 30 passes per second unless the refresh-rate setting
// (model/menu_switches.h) says otherwise (0 counts as 30).
constexpr uintptr_t kFrameTimerId = 14327;
constexpr uint8_t kDefaultRefreshRate = 30;

// The platform tick of the last resume from suspend (0: none); until 1200
// ticks have passed or the user clicks a window frame, the program's
// windows keep their places.
extern uint32_t gResumeTick;
// The platform tick of the frame's last change of state by the system
// (minimised, restored, shown; 0: none since the last click or activation
// change): plug-in editors keep their stacking for 10 s after it.
extern uint32_t gFrameStateChangeTick;
// The frame's show command as its placement last gave it (-1: none yet).
extern int32_t gLastFrameShowCommand;
// Whether a show command leaves the frame minimised or hidden.
bool IsMinimisedShowCommand(uint32_t showCommand);

// The key commands of the transport (ids 93 to 100) reach the key handling
// as the classic characters of the transport keys; command 100 while
// stopped also sets kTransportKeyWhileStopped, which the next typed key
// takes along and clears.
extern uint8_t gTransportKeyFlags;
// The frame's drop target, registered at start-up and revoked on close.
extern void* gFrameDropTarget;
constexpr uint8_t kTransportKeyWhileStopped = 0x40;
// The transport key of a key command; 0 for any other id.
uint8_t TransportKeyForCommand(uint16_t id);

void RegisterFrameWindowClass();
void RegisterChildWindowClass();
// The frame, hidden until the window layout places it; false when it could
// not be made.
bool CreateFrameWindow();
LRESULT FrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Notes a change of the frame's state by the system (the flags only it
// sets), keeps the z-order of every window but the Jukebox while a press
// no window handled is pending, and holds program-initiated moves of the
// frame and the floating windows still while the windows are frozen after a
// resume; asynchronous moves always.
void OnFramePosChanging(HWND window, WINDOWPOS* pos);

// Mode 0 sets the timer with the rate's period, mode 1 kills it; 0 or the
// failure.
int32_t SetFrameTimer(int32_t mode, uintptr_t id, uint8_t rate);
// The period in milliseconds of a refresh rate.
uint32_t FrameTimerPeriod(uint8_t rate);
// The frame scrolls over the program's windows placed in it: its scroll
// positions (horizontal, vertical) and ranges. The platform's frame has no
// scroll bars of its own, so the frame keeps the ranges it sets.
extern int32_t gFrameScrollOrigin[2];
extern SCROLLINFO gFrameScrollRange[2];
// The window-size menu of the frame's empty area at the click point
// (lParam); a chosen size resizes the frame.
void RunFrameSizeMenu(LPARAM lParam);
// Recomputes the frame's scroll ranges from the child windows (once the
// user interface has started).
void UpdateFrameScrollInfo();
// Scrolls the frame's content along the axis of message (WM_HSCROLL or
// WM_VSCROLL) by delta, or with delta 0 by the scroll-bar request; the
// position stays within the range.
void ScrollFrame(HWND window, UINT message, uint16_t request, int32_t delta);

// The action of a custom-drawn button's group and the button's index in it:
// the Tracks window's zoom buttons, the Mixer's tool buttons and the Remote
// Control's buttons; null for any other button.
CustomButtonAction FindCustomButtonHandler(HWND button, int16_t* index);
