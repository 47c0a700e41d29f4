// Input: the polled mouse and key state and the scripted input of the
// headless desktop. A scripted event carries a time on platform/time; when
// the clock reaches it the event changes the polled state and gives its
// messages together: mouse messages go to the capture window or the window
// under the cursor (client coordinates, MK_* flags, double clicks within
// the interval for classes with CS_DBLCLKS), a click activates and brings
// its window to the front, keys go to the focus window.
// Waiting on the virtual clock (GetMessage, the move and size loop, and a
// poll of the mouse or keys that finds no event due) runs the clock on to
// the next scripted event, so a loop that polls while a button is held
// sees the scripted release.
#pragma once
#include "platform/win/manager/win_types.h"

// The bit of GetAsyncKeyState set while the key is down.
constexpr uint16_t kAsyncKeyDown = 0x8000;
int16_t GetAsyncKeyState(int32_t virtualKey);  // kAsyncKeyDown while down
// GetAsyncKeyState of several keys at one moment: one poll for them all, so
// that on the virtual clock a reading of the keyboard never runs the clock
// on past scripted input between two of its keys.
void GetAsyncKeyStates(const int32_t* virtualKeys, int16_t* states, int32_t count);
int16_t GetKeyState(int32_t virtualKey);       // as of the last key message taken; bit 0 toggles
bool KeyStateDown(int32_t virtualKey);         // GetKeyState's down bit
bool GetCursorPos(POINT* point);
bool SetCursorPos(int32_t x, int32_t y);
UINT GetDoubleClickTime();
UINT SetDoubleClickTime(UINT milliseconds);
// MAPVK_VK_TO_CHAR gives a key's unshifted character (letters in upper
// case), 0 for none; the other kinds are not offered (0).
constexpr UINT MAPVK_VK_TO_CHAR = 2;
UINT MapVirtualKey(UINT code, UINT mapType);

// True when the last key or button that went down is an Alt key: an Alt
// released now was pressed alone, which opens the menu bar.
bool WinAltPressedAlone();

// Scripted input, each at a time in milliseconds on platform/time; events
// are applied in time order (events of one time in the order scripted).
enum class WinButton { kLeft, kRight, kMiddle };
void WinScriptMouseMove(uint32_t atMs, int32_t x, int32_t y);
void WinScriptButton(uint32_t atMs, WinButton button, bool down);
void WinScriptWheel(uint32_t atMs, int32_t delta, bool horizontal);
// A key with its virtual-key code; character is what TranslateMessage
// makes of it (0: the US layout's character for the key and shift state).
void WinScriptKey(uint32_t atMs, int32_t virtualKey, bool down, uint32_t character);
// A character that comes without a key of its own (an input method), as
// WM_CHAR to the focus window.
void WinScriptCharacter(uint32_t atMs, uint32_t character);
// A click (down and up) at a point, moving there first.
void WinScriptClick(uint32_t atMs, int32_t x, int32_t y);
bool WinScriptPending();
// Forgets the script, releases every key and button and puts the cursor at 0, 0.
void WinInputReset();

// Mouse tracking: after TrackMouseEvent the window gets WM_MOUSEHOVER (the
// key flags, the client point) once the pointer has rested within a few
// pixels for the hover time (on platform/time), and WM_MOUSELEAVE when the
// pointer leaves its client area (at once when it is not there now). Each
// is sent once per request; TME_CANCEL ends a request.
constexpr uint32_t TME_HOVER = 0x00000001, TME_LEAVE = 0x00000002, TME_QUERY = 0x40000000,
                   TME_CANCEL = 0x80000000;
constexpr uint32_t HOVER_DEFAULT = 0xFFFFFFFF;
struct TRACKMOUSEEVENT {
  uint32_t cbSize;
  uint32_t dwFlags;
  HWND hwndTrack;
  uint32_t dwHoverTime;
};
bool TrackMouseEvent(TRACKMOUSEEVENT* request);
