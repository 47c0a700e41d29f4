// Messages: one queue per thread. A message is taken in this order: sent
// messages from other threads, posted messages, input, WM_QUIT, WM_PAINT
// for a window with an invalid area, WM_TIMER for a timer that is due.
// Timers run on platform/time, so tests drive them with the virtual clock.
#pragma once
#include "platform/win/manager/win_types.h"

// Waits for a message; false for WM_QUIT. With the virtual clock, a wait
// with nothing to take runs the clock to the next due timer or scripted
// input event instead of blocking.
bool GetMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax);
bool PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
bool WaitMessage();
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool PostThreadMessage(uint32_t threadId, UINT message, WPARAM wParam, LPARAM lParam);
// A direct call on the window's own thread; from another thread the call
// waits until the window's thread takes it from its queue.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool TranslateMessage(const MSG* message);
LRESULT DispatchMessage(const MSG* message);
void PostQuitMessage(int32_t exitCode);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

uint32_t GetCurrentThreadId();
uint32_t GetWindowThreadProcessId(HWND window, uint32_t* processId);
uint32_t GetMessageTime();  // of the message last taken on this thread
uint32_t GetMessagePos();   // its screen position, x in the low word
// When a nested loop takes WM_QUIT it ends and calls this, so that the
// loop around it sees the WM_QUIT too and ends in its turn.
void WinRepostQuit(const MSG& quit);

// Timers: WM_TIMER with the id in wParam for a window timer, or a call of
// the procedure. A due timer gives one WM_TIMER however late it is taken.
using TIMERPROC = void (*)(HWND window, UINT message, uintptr_t id, uint32_t time);
uintptr_t SetTimer(HWND window, uintptr_t id, UINT elapseMs, TIMERPROC proc);
bool KillTimer(HWND window, uintptr_t id);

// Accelerator tables: fVirt flags and key codes as in the published layout.
struct ACCEL {
  uint8_t fVirt;
  uint16_t key;
  uint16_t cmd;
};
constexpr uint8_t FVIRTKEY = 0x01, FNOINVERT = 0x02, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10;
using HACCEL = uint32_t;
HACCEL CreateAcceleratorTable(const ACCEL* entries, int32_t count);
bool DestroyAcceleratorTable(HACCEL table);
// The table's entries: with `out` null their count, else as many as fit in
// `count` copied and their number. 0 for a table that does not exist.
int32_t CopyAcceleratorTable(HACCEL table, ACCEL* out, int32_t count);
// Turns a matching key message into WM_COMMAND (high word 1) sent to the
// window; true when the message was used.
bool TranslateAccelerator(HWND window, HACCEL table, MSG* message);
