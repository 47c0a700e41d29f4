// The polled mouse and key state and the scripted input that drives it and
// the queues together: routing of mouse and key messages, click
// activation and double clicks.
#include "platform/win/manager/input.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/time.h"
#include "platform/win/backend/backend.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_internal.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

enum class InputKind { kMove, kButton, kWheel, kKey, kCharacter };

// One record serves every kind, and Apply passes on only the fields its kind uses: a move reads
// at, a button reads button and down, a key reads amount, down and character. A button event has
// no position of its own; it lands wherever the cursor is when it is applied.
struct Event {
  InputKind kind = InputKind::kMove;
  POINT at{};
  WinButton button = WinButton::kLeft;
  bool down = false;
  int32_t amount = 0;  // wheel delta or virtual key
  bool horizontal = false;
  uint32_t character = 0;
};

// The press IsDoubleClick compares the next one with. While valid is false, the next press cannot
// complete a pair.
struct LastClick {
  HWND window = 0;
  WinButton button = WinButton::kLeft;
  uint32_t timeMs = 0;
  POINT at{};
  bool valid = false;
};

// The mutex is held where the script is filled or taken and where the cursor is written. Handlers
// run by an event may read the cursor, which takes the mutex again, so events are applied without
// it.
struct InputState {
  std::mutex mutex;
  std::multimap<uint64_t, Event> script;  // by due time, equal times in order
  uint32_t thread = 0;                    // the thread that applies the script
  // Bit 0x80 is set while the key is down; bit 0x01 flips on each fresh press.
  uint8_t keys[256] = {};
  POINT cursor{};
  bool suppressed = false;
  uint32_t eventMs = 0;  // the scripted time of the event being applied
  UINT doubleClickMs = 500;
  LastClick last;
  int32_t lastPressed = 0;  // the last key or button that went down
};

InputState& Input() {
  // Allocated once and not deleted, so it stays usable while other statics are destroyed at exit.
  static InputState* state = new InputState;
  return *state;
}

bool KeyDown(int32_t key) { return (Input().keys[key & 0xFF] & 0x80) != 0; }

void SetKey(int32_t key, bool down) {
  uint8_t& state = Input().keys[key & 0xFF];
  // Only a change from up to down flips the toggle bit, so a repeated down leaves it alone. From
  // 0x00, two presses and releases give 0x81, 0x01, 0x80, 0x00.
  if (down && !(state & 0x80)) state ^= 0x01;
  state = uint8_t(down ? (state | 0x80) : (state & ~0x80));
}

WPARAM MouseFlags() {
  WPARAM flags = 0;
  if (KeyDown(VK_LBUTTON)) flags |= MK_LBUTTON;
  if (KeyDown(VK_RBUTTON)) flags |= MK_RBUTTON;
  if (KeyDown(VK_MBUTTON)) flags |= MK_MBUTTON;
  if (KeyDown(VK_SHIFT)) flags |= MK_SHIFT;
  if (KeyDown(VK_CONTROL)) flags |= MK_CONTROL;
  return flags;
}

int32_t ButtonKey(WinButton button) {
  return button == WinButton::kLeft ? VK_LBUTTON : button == WinButton::kRight ? VK_RBUTTON : VK_MBUTTON;
}

// Client button messages; the non-client ones are these minus 0x160.
UINT ButtonMessage(WinButton button, bool down, bool twice) {
  const UINT base = button == WinButton::kLeft ? WM_LBUTTONDOWN
                    : button == WinButton::kRight ? WM_RBUTTONDOWN
                                                  : WM_MBUTTONDOWN;
  // Relies on the message numbers of a button being consecutive: down, up, double click. For the
  // left button they are 0x201, 0x202 and 0x203.
  return down ? (twice ? base + 2 : base) : base + 1;
}
constexpr UINT kNonClientOffset = WM_LBUTTONDOWN - WM_NCLBUTTONDOWN;

LPARAM ClientPoint(HWND window, POINT at) {
  ScreenToClient(window, &at);
  return MAKELPARAM(at.x, at.y);
}

// The window that gets the mouse at a point and the part of it there.
HWND MouseTarget(POINT at, LRESULT* hit) {
  const HWND capture = GetCapture();
  // Capture skips the hit test and reports the client area, so the holder gets client messages
  // even when the pointer is outside it.
  if (capture != 0) {
    *hit = HTCLIENT;
    return capture;
  }
  HWND window = WindowFromPoint(at);
  if (window == 0) return 0;
  *hit = SendMessage(window, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
  if (*hit == HTTRANSPARENT) {
    // A see-through child leaves the mouse to its parent.
    const HWND parent = (GetWindowLongPtr(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : 0;
    // Only a child can pass the mouse on; a top-level window that answers HTTRANSPARENT leaves the
    // event without a target.
    if (parent == 0) return 0;
    window = parent;
    *hit = SendMessage(window, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
  }
  return window;
}

// Input messages carry the time of their event, not the time they were
// applied at.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, uint32_t character) {
  WinPostInput(window, message, wParam, lParam, character, Input().eventMs);
}

// The middle button does not count here; the answer is used just for the tooltips.
bool ButtonHeld() { return KeyDown(VK_LBUTTON) || KeyDown(VK_RBUTTON); }

void ApplyMove(POINT at) {
  {
    // The lock ends with this block, because the messages sent below can lead a handler to
    // GetCursorPos, which locks the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(Input().mutex);
    Input().cursor = at;
  }
  WinTooltipsSeePointer(at, ButtonHeld());
  // Suppression stops the messages only: the cursor has already moved and the tooltips know of it.
  if (Input().suppressed) return;
  LRESULT hit = HTNOWHERE;
  const HWND window = MouseTarget(at, &hit);
  // Comes before the test for no window, and passes 0 for a non-client hit, so that moving onto
  // the frame or off every window also counts as leaving the client area.
  WinTrackMouseMoved(hit == HTCLIENT ? window : 0, at);
  if (window == 0) return;
  if (GetCapture() == 0) SendMessage(window, WM_SETCURSOR, WPARAM(window), MAKELPARAM(int32_t(hit), WM_MOUSEMOVE));
  if (hit == HTCLIENT)
    Post(window, WM_MOUSEMOVE, MouseFlags(), ClientPoint(window, at), 0);
  else
    Post(window, WM_NCMOUSEMOVE, WPARAM(hit), MAKELPARAM(at.x, at.y), 0);
}

bool IsDoubleClick(HWND window, WinButton button, POINT at, uint32_t now, bool client) {
  LastClick& last = Input().last;
  // The unsigned difference stays right when the millisecond count wraps. The distance is half the
  // metric to either side: a width of 4 allows 2 pixels left or right.
  const bool twice = last.valid && last.window == window && last.button == button &&
                     now - last.timeMs <= Input().doubleClickMs &&
                     std::abs(at.x - last.at.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                     std::abs(at.y - last.at.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  WNDCLASS info{};
  char name[256];
  GetClassName(window, name, sizeof name);
  GetClassInfo(0, name, &info);
  // CS_DBLCLKS matters for client presses only; a double click on the frame needs no class style.
  const bool allowed = !client || (info.style & CS_DBLCLKS) != 0;
  // A double click starts a new pair: the third click is a single one.
  last = LastClick{window, button, now, at, !(twice && allowed)};
  // With CS_DBLCLKS, presses in one spot at 0, 200, 400 and 600 ms give single, double, single,
  // double.
  return twice && allowed;
}

void ApplyButton(WinButton button, bool down) {
  // The polled state changes first, so MouseFlags includes the button in its own down message and
  // leaves it out of the up message, and polling works even with no target window.
  SetKey(ButtonKey(button), down);
  if (down) Input().lastPressed = ButtonKey(button);
  WinTooltipsSeePointer(WinCursorNow(), ButtonHeld());
  if (Input().suppressed) return;
  const POINT at = Input().cursor;
  LRESULT hit = HTNOWHERE;
  const HWND window = MouseTarget(at, &hit);
  if (window == 0) return;
  const UINT clientMessage = ButtonMessage(button, down, false);
  // Activation is decided on a press only, and not during a capture, whose holder gets the press
  // directly.
  if (down && GetCapture() == 0) {
    const HWND top = GetAncestor(window, GA_ROOT);
    if (top != GetActiveWindow()) {
      const LRESULT answer = SendMessage(window, WM_MOUSEACTIVATE, WPARAM(top), MAKELPARAM(int32_t(hit), clientMessage));
      if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) WinActivate(top, WA_CLICKACTIVE);
      // An eaten press ends here, before IsDoubleClick, so it cannot be the first half of a double
      // click either.
      if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return;
      // The handlers run by the activation messages may have destroyed the window.
      if (!IsWindow(window)) return;
    }
  }
  const bool client = hit == HTCLIENT;
  // IsDoubleClick records the press it judges, so it must run once per press and not for a
  // release; the test of down in front ensures that.
  const bool twice = down && IsDoubleClick(window, button, at, Input().eventMs, client);
  const UINT message = ButtonMessage(button, down, twice);
  if (client)
    Post(window, message, MouseFlags(), ClientPoint(window, at), 0);
  else
    Post(window, message - kNonClientOffset, WPARAM(hit), MAKELPARAM(at.x, at.y), 0);
}

void ApplyWheel(int32_t delta, bool horizontal) {
  const HWND focus = GetFocus();
  // The wheel goes to the focus window wherever the pointer is; the window under the cursor is
  // only the fallback.
  const HWND window = focus != 0 ? focus : WindowFromPoint(Input().cursor);
  if (window == 0 || Input().suppressed) return;
  Post(window, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, MAKEWPARAM(int32_t(MouseFlags()), delta),
               MAKELPARAM(Input().cursor.x, Input().cursor.y), 0);
}

void ApplyKey(int32_t key, bool down, uint32_t character) {
  // Read before SetKey overwrites it: it tells a repeat from a new press and gives bit 30 below.
  const bool wasDown = KeyDown(key);
  SetKey(key, down);
  if (down && !wasDown) Input().lastPressed = key;
  // The left and right codes are copied to the general one, since MouseFlags and the Alt and
  // Control tests below look only at that.
  if (key == VK_LSHIFT || key == VK_RSHIFT) SetKey(VK_SHIFT, down);
  if (key == VK_LCONTROL || key == VK_RCONTROL) SetKey(VK_CONTROL, down);
  if (key == VK_LMENU || key == VK_RMENU) SetKey(VK_MENU, down);
  if (Input().suppressed) return;
  const HWND focus = GetFocus();
  const HWND window = focus != 0 ? focus : GetActiveWindow();
  if (window == 0) return;
  const bool alt = KeyDown(VK_MENU);
  // Alt with Control is an ordinary key. VK_MENU is tested by itself because on its release SetKey
  // has already cleared the Alt state.
  const bool system = (alt && !KeyDown(VK_CONTROL)) || key == VK_MENU || key == VK_F10;
  const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  const uint32_t scan = uint32_t(key) & 0xFF;
  // The repeat count is 1, and the low byte of the virtual key fills the scan code bits. Without
  // Alt, a first press of 'A' (0x41) gives 0x00410001 and its release 0xC0410001.
  LPARAM flags = LPARAM(1 | (scan << 16));
  if (alt) flags |= LPARAM(1) << 29;
  if (wasDown) flags |= LPARAM(1) << 30;
  if (!down) flags |= LPARAM(uint32_t(1) << 31);
  Post(window, message, WPARAM(key), flags, down ? character : 0);
}

// Text from an input method comes without a key to translate.
void ApplyCharacter(uint32_t character) {
  const HWND focus = GetFocus();
  const HWND window = focus != 0 ? focus : GetActiveWindow();
  if (window != 0 && !Input().suppressed) Post(window, WM_CHAR, WPARAM(character), 1, 0);
}

void Apply(const Event& event) {
  switch (event.kind) {
    case InputKind::kMove: ApplyMove(event.at); break;
    case InputKind::kButton: ApplyButton(event.button, event.down); break;
    case InputKind::kWheel: ApplyWheel(event.amount, event.horizontal); break;
    case InputKind::kKey: ApplyKey(event.amount, event.down, event.character); break;
    case InputKind::kCharacter: ApplyCharacter(event.character); break;
  }
}

void Script(uint32_t atMs, const Event& event) {
  InputState& input = Input();
  std::lock_guard<std::mutex> lock(input.mutex);
  // The thread that scripted last applies the whole script; pumps on other threads leave it alone.
  input.thread = GetCurrentThreadId();
  // Widened before the multiplication: 5,000,000 ms is 5,000,000,000 microseconds, too much for 32
  // bits. The multimap keeps events of equal time in the order they were added.
  input.script.emplace(uint64_t(atMs) * 1000, event);
}

}  // namespace

// Applies every scripted event that is due and returns how many. With wait set and nothing due, it
// first moves on to the next event's time. With the virtual clock at 40 ms and events at 100, 100
// and 150 ms, it runs on to 100, applies two and returns 2, provided the handlers do not move the
// clock.
int32_t WinInputPump(bool wait) {
  WinBackendPoll();
  InputState& input = Input();
  int32_t applied = 0;
  for (;;) {
    Event event;
    {
      std::lock_guard<std::mutex> lock(input.mutex);
      if (input.script.empty() || input.thread != GetCurrentThreadId()) return applied;
      const uint64_t due = input.script.begin()->first;
      const uint64_t now = TimeMicroseconds();
      if (due > now) {
        // Once something has been applied there is no more waiting, so a caller sees the new state
        // before later events change it.
        if (!wait || applied > 0) return applied;
        // The real sleep is rounded up to whole milliseconds, so 1 microsecond left sleeps 1 ms
        // rather than 0.
        if (TimeVirtualClockActive())
          TimeAdvanceVirtual(due - now);
        else
          TimeSleepMilliseconds(uint32_t((due - now + 999) / 1000));
      }
      event = input.script.begin()->second;
      input.eventMs = uint32_t(input.script.begin()->first / 1000);
      // Removed before it is applied, so a handler that pumps input again cannot apply it twice.
      input.script.erase(input.script.begin());
    }
    Apply(event);
    ++applied;
  }
}

uint64_t WinInputNextUs() {
  InputState& input = Input();
  std::lock_guard<std::mutex> lock(input.mutex);
  // A script belonging to another thread counts as none, matching what WinInputPump would apply
  // here.
  const uint64_t scripted =
      input.script.empty() || input.thread != GetCurrentThreadId() ? UINT64_MAX : input.script.begin()->first;
  return std::min(scripted, WinBackendNextPollUs());
}

// Events that come due while this is on are still taken from the script and change the polled
// state; their messages are dropped, not kept for later.
void WinInputSuppressMessages(bool on) { Input().suppressed = on; }

// Other threads read the cursor when they post.
POINT WinCursorNow() {
  std::lock_guard<std::mutex> lock(Input().mutex);
  return Input().cursor;
}

// Reads the state without pumping, so unlike GetAsyncKeyState it neither applies events nor moves
// the clock.
bool WinKeyDownNow(int32_t virtualKey) { return KeyDown(virtualKey); }

bool WinAltPressedAlone() {
  // A release does not change lastPressed, so the answer still holds when Alt comes up; any other
  // key or button pressed meanwhile replaces it.
  const int32_t key = Input().lastPressed;
  return key == VK_MENU || key == VK_LMENU || key == VK_RMENU;
}

int16_t GetAsyncKeyState(int32_t virtualKey) {
  WinInputPump(true);
  return KeyDown(virtualKey) ? int16_t(0x8000) : 0;
}

void GetAsyncKeyStates(const int32_t* virtualKeys, int16_t* states, int32_t count) {
  WinInputPump(true);
  for (int32_t i = 0; i < count; ++i) states[i] = KeyDown(virtualKeys[i]) ? int16_t(0x8000) : 0;
}

int16_t GetKeyState(int32_t virtualKey) {
  // Reads the calling thread's queue, not the polled keys, and pumps nothing. A stored 0x81 comes
  // back as 0x8001: down and toggled.
  const uint8_t state = WinCurrentQueue()->syncKeys[virtualKey & 0xFF];
  return int16_t((state & 0x80 ? 0x8000 : 0) | (state & 0x01));
}

bool KeyStateDown(int32_t virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

bool GetCursorPos(POINT* point) {
  // Returns before the pump, so a null call does not run the clock on.
  if (point == nullptr) return false;
  WinInputPump(true);
  *point = WinCursorNow();
  return true;
}

bool SetCursorPos(int32_t x, int32_t y) {
  {
    std::lock_guard<std::mutex> lock(Input().mutex);
    Input().cursor = {x, y};
  }
  WinTooltipsSeePointer(POINT{x, y}, ButtonHeld());
  return true;
}

UINT GetDoubleClickTime() { return Input().doubleClickMs; }

UINT SetDoubleClickTime(UINT milliseconds) {
  const UINT old = Input().doubleClickMs;
  // Zero restores the default of 500 ms.
  Input().doubleClickMs = milliseconds == 0 ? 500 : milliseconds;
  return old;
}

uint32_t WinKeyCharacter(int32_t key, bool shift) {
  if (key >= 'A' && key <= 'Z') return uint32_t(shift ? key : key - 'A' + 'a');
  // The digit is the index into the shifted symbols: '2' with shift gives '@'. The keypad digits
  // below ignore shift.
  if (key >= '0' && key <= '9') return uint32_t(shift ? ")!@#$%^&*("[key - '0'] : key);
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return uint32_t('0' + key - VK_NUMPAD0);
  switch (key) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return 8;
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;
  }
}

UINT MapVirtualKey(UINT code, UINT mapType) {
  if (mapType != MAPVK_VK_TO_CHAR) return 0;
  const int32_t key = int32_t(code);
  // Letters are answered here because WinKeyCharacter would give them in lower case without shift.
  return key >= 'A' && key <= 'Z' ? UINT(key) : WinKeyCharacter(key, false);
}

void WinScriptMouseMove(uint32_t atMs, int32_t x, int32_t y) {
  Event event;
  event.kind = InputKind::kMove;
  event.at = {x, y};
  Script(atMs, event);
}

void WinScriptButton(uint32_t atMs, WinButton button, bool down) {
  Event event;
  event.kind = InputKind::kButton;
  event.button = button;
  event.down = down;
  Script(atMs, event);
}

void WinScriptWheel(uint32_t atMs, int32_t delta, bool horizontal) {
  Event event;
  event.kind = InputKind::kWheel;
  event.amount = delta;
  event.horizontal = horizontal;
  Script(atMs, event);
}

void WinScriptKey(uint32_t atMs, int32_t virtualKey, bool down, uint32_t character) {
  Event event;
  event.kind = InputKind::kKey;
  event.amount = virtualKey;
  event.down = down;
  event.character = character;
  Script(atMs, event);
}

void WinScriptCharacter(uint32_t atMs, uint32_t character) {
  Event event;
  event.kind = InputKind::kCharacter;
  event.character = character;
  Script(atMs, event);
}

void WinScriptClick(uint32_t atMs, int32_t x, int32_t y) {
  // All three events share one time and rely on the script keeping their order: the button events
  // use the cursor this move sets.
  WinScriptMouseMove(atMs, x, y);
  WinScriptButton(atMs, WinButton::kLeft, true);
  WinScriptButton(atMs, WinButton::kLeft, false);
}

bool WinScriptPending() {
  InputState& input = Input();
  std::lock_guard<std::mutex> lock(input.mutex);
  // Counts events for whichever thread, so it can be true where WinInputPump on the calling thread
  // has nothing to apply.
  return !input.script.empty();
}

void WinInputReset() {
  InputState& input = Input();
  {
    std::lock_guard<std::mutex> lock(input.mutex);
    input.script.clear();
    std::fill(std::begin(input.keys), std::end(input.keys), uint8_t(0));
    input.cursor = {0, 0};
    input.suppressed = false;
    input.last = LastClick{};
  }
  WinQueue& queue = *WinCurrentQueue();
  // GetKeyState reads this copy, so it must be cleared along with the polled keys; only the
  // calling thread's queue is reset.
  std::fill(std::begin(queue.syncKeys), std::end(queue.syncKeys), uint8_t(0));
}
