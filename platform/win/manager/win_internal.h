// The window manager's own records, shared by the files of the layer and
// seen by nothing above it.
#pragma once
#include <cairo.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/draw/surface.h"
#include "platform/win/manager/win_types.h"

struct WinClassRecord {
  WNDCLASS info{};
  std::string name;
  std::string menuName;
};

struct WinTimer {
  HWND window = 0;
  uintptr_t id = 0;
  uint32_t periodMs = 0;
  uint64_t dueUs = 0;
  void (*proc)(HWND, UINT, uintptr_t, uint32_t) = nullptr;
};

struct WinSentItem {
  MSG message{};
  LRESULT result = 0;
  bool done = false;
};

// A thread's queue. Its mutex guards the lists; the owning thread alone
// reads its paint and timer state.
struct WinQueue {
  uint32_t threadId = 0;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<MSG> posted;
  std::deque<MSG> input;
  std::deque<WinSentItem*> sent;
  bool quitPosted = false;
  int32_t quitCode = 0;
  std::vector<WinTimer> timers;
  MSG last{};
  uint8_t syncKeys[256] = {};  // GetKeyState: as of the last key message taken
};

struct WinWindow {
  HWND id = 0;
  std::shared_ptr<WinClassRecord> cls;
  WNDPROC proc = nullptr;
  uint32_t style = 0, exStyle = 0;
  HWND parent = 0;  // children only
  HWND owner = 0;   // top-level windows only
  uint32_t childId = 0;
  HINSTANCE instance = 0;
  uintptr_t userData = 0;
  std::vector<uint8_t> extra;
  RECT rect{};    // in screen coordinates
  RECT normal{};  // where a minimised or maximised window returns, as SetWindowPos places it
  std::string text;
  std::vector<HWND> children;  // front first
  std::vector<std::pair<std::string, uintptr_t>> props;
  cairo_region_t* update = nullptr;  // client coordinates
  bool erasePending = false;
  bool internalPaint = false;
  bool destroying = false;
  bool captionActive = false;  // as the last WM_NCACTIVATE that reached DefWindowProc left it
  uint32_t menu = 0;           // the menu bar of a top-level window (platform/win/manager/menu.h)
  DrawSurface* surface = nullptr;
  WinQueue* queue = nullptr;
};

constexpr HWND kWinFirstId = 0x10000;

struct WinState {
  std::recursive_mutex mutex;  // the table, the z-order lists and the queue map
  std::map<HWND, std::unique_ptr<WinWindow>> windows;
  // Every window by its id less kWinFirstId (null once destroyed): ids are
  // handed out in order and never again, and the drawing passes look
  // windows up many times each, so a lookup is one index, not a search.
  std::vector<WinWindow*> byId;
  std::map<std::string, std::shared_ptr<WinClassRecord>> classes;  // by lower-case name
  std::vector<HWND> topLevels;  // front first
  std::map<uint32_t, std::unique_ptr<WinQueue>> queues;
  HWND nextId = kWinFirstId;
  HWND active = 0, focus = 0, capture = 0;
  cairo_region_t* desktopDirty = nullptr;  // screen coordinates
  DrawSurface* desktop = nullptr;
};

WinState& WinGlobals();
WinWindow* WinFind(HWND window);  // null when there is no such window
WinQueue* WinCurrentQueue();
WinQueue* WinQueueOf(uint32_t threadId);  // null when the thread has none

constexpr int32_t kWinScreenWidth = 1280, kWinScreenHeight = 800;
constexpr int32_t kWinCaptionHeight = 22, kWinThickFrame = 4, kWinThinFrame = 1;

// Frame widths and caption height around the client area of a window of
// this style.
struct WinFrame {
  int32_t border = 0;
  int32_t caption = 0;
};
WinFrame WinFrameOf(uint32_t style, uint32_t exStyle);
RECT WinClientScreenRect(const WinWindow& window);
bool WinIsVisible(const WinWindow& window);  // with all its ancestors
bool WinIsShown(const WinWindow& window);    // visible, and neither it nor an ancestor minimised
// The chain from the window up to its top-level window, clipped: the part
// of the screen where the window can be seen, ignoring windows in front.
RECT WinVisibleScreenRect(const WinWindow& window);
bool WinRectEmpty(const RECT& rect);
RECT WinIntersect(const RECT& a, const RECT& b);

// The desktop must redraw this screen area.
void WinDesktopDirty(const RECT& screenRect);
void WinDesktopDirtyWindow(const WinWindow& window);

// Sends WM_PAINT to the first window of the queue's thread with an
// invalid area; false when there is none.
bool WinFindPaint(WinQueue& queue, HWND filter, MSG* message);
// Posts an input message of the given time into the target window's queue.
void WinPostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, uint32_t character, uint32_t timeMs);
// Applies the scripted events due now; with wait, runs the virtual clock to
// the next scripted event first when none is due. Returns how many applied.
int32_t WinInputPump(bool wait);
// The time of the next scripted event, or UINT64_MAX.
uint64_t WinInputNextUs();
// The move and size loop of a captioned window, entered on a button press
// at origin (screen coordinates) on its caption or frame.
void WinRunSizeMoveLoop(HWND window, LRESULT hit, POINT origin);
// Waits for the next input that can change a loop that follows the held
// mouse (the move and size loop, a drag): false when none can come.
// Scripted input runs the clock to its next event. The native backend's
// mouse is looked at as often as the backend asks, and only on the thread
// that takes its events, until it moves, the button is let go or Escape
// changes; the headless desktop has no input beyond its script, so there
// the loop ends when the script runs out, even with the button still held.
bool WinAwaitPointerInput();
// Ends the timers, props and paint state of a window that is going away.
void WinForgetTimers(HWND window);
// The pointer moved to a screen point over a window (0: none): mouse
// tracking posts what it owes.
void WinTrackMouseMoved(HWND under, POINT screen);
// The pointer moved or a button changed (pressed: the left or right button
// is held): tooltips watching their tools' pointer look at it now.
void WinTooltipsSeePointer(POINT pointer, bool pressed);
void WinForgetFocus(HWND window);
// The default handling of WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH.
LRESULT WinDefaultText(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// While the move and size loop runs, input changes the polled state only.
void WinInputSuppressMessages(bool on);
// Activates a top-level window; how is WA_ACTIVE or WA_CLICKACTIVE.
HWND WinActivate(HWND window, WPARAM how);
// Fills the update area of the window's surface with its class background.
bool WinEraseBackground(HWND window);
// The cursor position without applying scripted input.
POINT WinCursorNow();
// Whether a key or button is down now, without applying scripted input.
bool WinKeyDownNow(int32_t virtualKey);
// The US layout's character for a key in the given shift state, 0 for none.
uint32_t WinKeyCharacter(int32_t virtualKey, bool shift);
