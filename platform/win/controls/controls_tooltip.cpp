// The "tooltips_class32" class: a pop-up kept above other windows that
// shows the text of the tool under the pointer. It hears of the mouse from
// TTM_RELAYEVENT or, for TTF_SUBCLASS tools, from the input itself: every
// move of the pointer and every change of its buttons is looked at as it
// happens (no window is subclassed, and nothing wakes the thread while the
// pointer rests). The pointer resting on a tool
// for the initial delay shows the tip below the pointer until the autopop
// delay ends, the pointer leaves the tool or a button is pressed; after a
// press the tool stays quiet until the pointer leaves it. Tracking tools
// show only while TTM_TRACKACTIVATE has them on, where TTM_TRACKPOSITION
// says. The tip never takes the activation nor the mouse.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls_internal.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_internal.h"
#include "platform/win/manager/window.h"

namespace {

constexpr uintptr_t kShowTimer = 1, kPopTimer = 2;
constexpr int32_t kTipMargin = 3, kBelowPointer = 20;
constexpr COLORREF kTipBack = RGB(0xFF, 0xFF, 0xE1);

struct Tool {
  UINT flags = 0;
  HWND window = 0;
  uintptr_t id = 0;
  RECT rect{};
  std::string text;
  bool callback = false;  // the text is asked of the tool's window
  LPARAM param = 0;
};

struct TipState {
  std::vector<Tool> tools;
  bool active = true;
  UINT initialMs = 0, autopopMs = 0, reshowMs = 0;
  int32_t maxWidth = -1;
  int32_t shown = -1;    // the tool whose tip shows
  int32_t waiting = -1;  // the tool the pointer rests on, before the delay ends
  int32_t quiet = -1;    // the tool clicked on, quiet until the pointer leaves it
  int32_t tracked = -1;  // the tracking tool TTM_TRACKACTIVATE has on
  POINT trackAt{0, 0};
  POINT lastPointer{-1, -1};
  bool lastPressed = false;
  std::string text;  // of the tip shown
};

std::map<HWND, TipState>& Tips() {
  static std::map<HWND, TipState> tips;
  return tips;
}

void SetDelays(TipState* state, UINT initialMs) {
  state->initialMs = initialMs;
  state->autopopMs = initialMs * 10;
  state->reshowMs = initialMs / 5;
}

int32_t FindTool(HWND tip, const TOOLINFO* info) {
  if (info == nullptr) return -1;
  const std::vector<Tool>& tools = Tips()[tip].tools;
  for (size_t index = 0; index < tools.size(); ++index)
    if (tools[index].window == info->hwnd && tools[index].id == info->uId) return int32_t(index);
  return -1;
}

void StoreText(Tool* tool, const char* text) {
  tool->callback = text == LPSTR_TEXTCALLBACK;
  tool->text = tool->callback || text == nullptr ? "" : text;
}

// The window a tool covers: the window its id names with TTF_IDISHWND,
// else the window it belongs to.
HWND ToolWindow(const Tool& tool) { return (tool.flags & TTF_IDISHWND) != 0 ? HWND(tool.id) : tool.window; }

int32_t ToolAt(HWND tip, POINT screen) {
  const std::vector<Tool>& tools = Tips()[tip].tools;
  const HWND under = WindowFromPoint(screen);
  for (size_t index = 0; index < tools.size(); ++index) {
    const Tool& tool = tools[index];
    if ((tool.flags & TTF_TRACK) != 0 || ToolWindow(tool) != under || under == 0) continue;
    if ((tool.flags & TTF_IDISHWND) != 0) return int32_t(index);
    POINT at = screen;
    ScreenToClient(tool.window, &at);
    const RECT& r = tool.rect;
    if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) return int32_t(index);
  }
  return -1;
}

void NotifyTool(HWND tip, const Tool& tool, NMHDR* header, UINT code) {
  header->hwndFrom = tip;
  header->idFrom = tool.id;
  header->code = code;
  if (IsWindow(tool.window)) SendMessage(tool.window, WM_NOTIFY, WPARAM(tool.id), LPARAM(header));
}

std::string TipTextOf(HWND tip, int32_t index) {
  const Tool tool = Tips()[tip].tools[size_t(index)];
  if (!tool.callback) return tool.text;
  NMTTDISPINFO info{};
  info.lpszText = info.szText;
  info.lParam = tool.param;
  NotifyTool(tip, tool, &info.hdr, TTN_GETDISPINFO);
  if (info.lpszText == info.szText) return std::string(info.szText, strnlen(info.szText, sizeof info.szText));
  return info.lpszText != nullptr && info.lpszText != LPSTR_TEXTCALLBACK ? info.lpszText : "";
}

UINT TextFormat(HWND tip) {
  UINT format = DT_LEFT | DT_TOP;
  if ((WinControlStyle(tip) & TTS_NOPREFIX) != 0) format |= DT_NOPREFIX;
  if (Tips()[tip].maxWidth > 0) format |= DT_WORDBREAK;
  return format;
}

SIZE TipSize(HWND tip, const std::string& text) {
  const HDC dc = GetDC(tip);
  WinControlSelectFont(dc, tip);
  const int32_t maxWidth = Tips()[tip].maxWidth;
  RECT bounds{0, 0, maxWidth > 0 ? std::max(1, maxWidth - 2 * kTipMargin) : 10000, 0};
  DrawText(dc, text.c_str(), -1, &bounds, TextFormat(tip) | DT_CALCRECT);
  ReleaseDC(tip, dc);
  return SIZE{bounds.right - bounds.left + 2 * kTipMargin, bounds.bottom - bounds.top + 2 * kTipMargin};
}

// Shows (or moves and refreshes) the tip with the tool's text at a screen
// point, kept on the desktop; an empty text shows nothing.
bool Place(HWND tip, int32_t index, POINT at) {
  const std::string text = TipTextOf(tip, index);
  if (!IsWindow(tip) || Tips()[tip].tools.size() <= size_t(index)) return false;
  TipState& state = Tips()[tip];
  if (text.empty()) return false;
  const bool wasShown = state.shown == index && IsWindowVisible(tip);
  state.text = text;
  state.shown = index;
  const SIZE size = TipSize(tip, text);
  at.x = std::max(0, std::min(at.x, GetSystemMetrics(SM_CXSCREEN) - size.cx));
  at.y = std::max(0, std::min(at.y, GetSystemMetrics(SM_CYSCREEN) - size.cy));
  SetWindowPos(tip, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(tip, nullptr, false);
  if (!wasShown) {
    NMHDR header{};
    NotifyTool(tip, state.tools[size_t(index)], &header, TTN_SHOW);
  }
  return true;
}

void Pop(HWND tip) {
  TipState& state = Tips()[tip];
  KillTimer(tip, kShowTimer);
  KillTimer(tip, kPopTimer);
  state.waiting = -1;
  const int32_t shown = state.shown;
  state.shown = -1;
  if (shown < 0 || !IsWindowVisible(tip)) return;
  ShowWindow(tip, SW_HIDE);
  NMHDR header{};
  NotifyTool(tip, state.tools[size_t(shown)], &header, TTN_POP);
}

// The owner must be active unless the tip shows always.
bool MayShow(HWND tip) {
  if (!Tips()[tip].active) return false;
  if ((WinControlStyle(tip) & TTS_ALWAYSTIP) != 0) return true;
  const HWND owner = GetParent(tip);
  return owner == 0 || GetActiveWindow() == owner;
}

void ShowWaiting(HWND tip) {
  KillTimer(tip, kShowTimer);
  TipState& state = Tips()[tip];
  const int32_t index = state.waiting;
  state.waiting = -1;
  if (index < 0 || !MayShow(tip)) return;
  POINT pointer;
  GetCursorPos(&pointer);
  if (ToolAt(tip, pointer) != index) return;
  if (Place(tip, index, POINT{pointer.x, pointer.y + kBelowPointer}))
    SetTimer(tip, kPopTimer, Tips()[tip].autopopMs, nullptr);
}

// What the mouse does: a press hides the tip and quiets its tool; a move
// onto another tool starts the delay (the short reshow delay when a tip
// shows already), off every tool hides the tip.
void Mouse(HWND tip, POINT screen, bool press) {
  TipState& state = Tips()[tip];
  if (state.tracked >= 0) return;
  const int32_t tool = ToolAt(tip, screen);
  if (press) {
    Pop(tip);
    Tips()[tip].quiet = tool;
    return;
  }
  if (tool != state.quiet) state.quiet = -1;
  if (tool < 0) {
    Pop(tip);
    return;
  }
  if (tool == state.shown || tool == state.waiting || tool == state.quiet || !MayShow(tip)) return;
  const bool reshow = state.shown >= 0;
  Pop(tip);
  Tips()[tip].waiting = tool;
  SetTimer(tip, kShowTimer, reshow ? Tips()[tip].reshowMs : Tips()[tip].initialMs, nullptr);
}

bool IsPress(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN: return true;
    default: return false;
  }
}

void Relay(HWND tip, const MSG* message) {
  if (message == nullptr || !IsWindow(message->hwnd)) return;
  const bool press = IsPress(message->message);
  if (message->message != WM_MOUSEMOVE && message->message != WM_NCMOUSEMOVE && !press) return;
  POINT at{GET_X_LPARAM(message->lParam), GET_Y_LPARAM(message->lParam)};
  // Non-client messages carry screen points already.
  if (message->message >= WM_MOUSEFIRST && message->message <= WM_MOUSELAST) ClientToScreen(message->hwnd, &at);
  Mouse(tip, at, press);
}

bool WatchesPointer(const TipState& state) {
  return std::any_of(state.tools.begin(), state.tools.end(), [](const Tool& tool) {
    return (tool.flags & (TTF_SUBCLASS | TTF_TRACK)) == TTF_SUBCLASS;
  });
}

// TTF_SUBCLASS tools: the pointer is looked at instead of being told.
void Watch(HWND tip, POINT pointer, bool pressed) {
  TipState& state = Tips()[tip];
  const bool moved = pointer.x != state.lastPointer.x || pointer.y != state.lastPointer.y;
  const bool newPress = pressed && !state.lastPressed;
  state.lastPointer = pointer, state.lastPressed = pressed;
  if (!moved && !newPress) return;
  const int32_t tool = ToolAt(tip, pointer);
  if (tool >= 0 && (Tips()[tip].tools[size_t(tool)].flags & TTF_SUBCLASS) == 0) return;
  Mouse(tip, pointer, newPress);
}

// A watched tool added where the pointer already rests shows its tip too.
void UpdateWatch(HWND tip) {
  if (WatchesPointer(Tips()[tip]))
    Watch(tip, WinCursorNow(), WinKeyDownNow(VK_LBUTTON) || WinKeyDownNow(VK_RBUTTON));
}

LRESULT AddTool(HWND tip, const TOOLINFO* info) {
  if (info == nullptr || FindTool(tip, info) >= 0) return 0;
  Tool tool;
  tool.flags = info->uFlags, tool.window = info->hwnd, tool.id = info->uId, tool.rect = info->rect;
  tool.param = info->lParam;
  StoreText(&tool, info->lpszText);
  Tips()[tip].tools.push_back(tool);
  UpdateWatch(tip);
  return 1;
}

void DeleteTool(HWND tip, const TOOLINFO* info) {
  const int32_t index = FindTool(tip, info);
  if (index < 0) return;
  TipState& state = Tips()[tip];
  if (state.shown == index || state.waiting == index) Pop(tip);
  state.tools.erase(state.tools.begin() + index);
  for (int32_t* kept : {&state.shown, &state.waiting, &state.quiet, &state.tracked}) {
    if (*kept == index) *kept = -1;
    if (*kept > index) --*kept;
  }
  UpdateWatch(tip);
}

void TrackActivate(HWND tip, bool on, const TOOLINFO* info) {
  const int32_t index = FindTool(tip, info);
  if (index < 0) return;
  Pop(tip);
  TipState& state = Tips()[tip];
  state.tracked = on ? index : -1;
  if (on && state.active) Place(tip, index, state.trackAt);
}

// A tracking tip follows the position; one whose text is empty shows once
// it has a text.
void TrackPosition(HWND tip, LPARAM lParam) {
  TipState& state = Tips()[tip];
  state.trackAt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (state.tracked >= 0 && state.active) Place(tip, state.tracked, state.trackAt);
}

// Shows the tool's new text at once when its tip is up.
void Refresh(HWND tip) {
  const TipState& state = Tips()[tip];
  if (state.shown < 0 || !IsWindowVisible(tip)) return;
  RECT rect;
  GetWindowRect(tip, &rect);
  if (!Place(tip, state.shown, POINT{rect.left, rect.top})) Pop(tip);
}

void PaintTip(HWND tip) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(tip, &paint);
  WinControlSelectFont(dc, tip);
  RECT client;
  GetClientRect(tip, &client);
  WinControlBox(dc, client, kTipBack, true);
  RECT text{kTipMargin, kTipMargin, client.right - kTipMargin, client.bottom - kTipMargin};
  WinControlTextColours(dc, tip);
  DrawText(dc, Tips()[tip].text.c_str(), -1, &text, TextFormat(tip));
  EndPaint(tip, &paint);
}

UINT DelayOf(const TipState& state, WPARAM which) {
  switch (which) {
    case TTDT_AUTOPOP: return state.autopopMs;
    case TTDT_RESHOW: return state.reshowMs;
    default: return state.initialMs;
  }
}

void SetDelay(HWND tip, WPARAM which, LPARAM lParam) {
  TipState& state = Tips()[tip];
  const auto asked = int16_t(LOWORD(uintptr_t(lParam)));
  const UINT initial = GetDoubleClickTime();
  switch (which) {
    case TTDT_AUTOMATIC: SetDelays(&state, asked < 0 ? initial : UINT(asked)); break;
    case TTDT_AUTOPOP: state.autopopMs = asked < 0 ? initial * 10 : UINT(asked); break;
    case TTDT_RESHOW: state.reshowMs = asked < 0 ? initial / 5 : UINT(asked); break;
    case TTDT_INITIAL: state.initialMs = asked < 0 ? initial : UINT(asked); break;
    default: break;
  }
}

}  // namespace

LRESULT WinTooltipProc(HWND tip, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      TipState state;
      SetDelays(&state, GetDoubleClickTime());
      Tips()[tip] = state;
      return 0;
    }
    case WM_NCDESTROY: Tips().erase(tip); break;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_SETFONT: return WinControlSetFont(tip, wParam, lParam);
    case WM_GETFONT: return LRESULT(WinControlFont(tip));
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintTip(tip); return 0;
    case WM_TIMER:
      if (wParam == kShowTimer) ShowWaiting(tip);
      if (wParam == kPopTimer && Tips()[tip].tracked < 0) Pop(tip);
      return 0;
    case TTM_ACTIVATE:
      Tips()[tip].active = wParam != 0;
      if (wParam == 0) Pop(tip);
      return 0;
    case TTM_ADDTOOL: return AddTool(tip, reinterpret_cast<const TOOLINFO*>(lParam));
    case TTM_DELTOOL: DeleteTool(tip, reinterpret_cast<const TOOLINFO*>(lParam)); return 0;
    case TTM_NEWTOOLRECT: {
      const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
      const int32_t index = FindTool(tip, info);
      if (index >= 0) Tips()[tip].tools[size_t(index)].rect = info->rect;
      return 0;
    }
    case TTM_UPDATETIPTEXT: {
      const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
      const int32_t index = FindTool(tip, info);
      if (index < 0) return 0;
      StoreText(&Tips()[tip].tools[size_t(index)], info->lpszText);
      if (Tips()[tip].shown == index) {
        Refresh(tip);
      } else if (Tips()[tip].tracked == index) {
        TrackPosition(tip, MAKELPARAM(Tips()[tip].trackAt.x, Tips()[tip].trackAt.y));
      } else if (Tips()[tip].shown < 0) {
        // The program may read the size of a tip before it shows it.
        const SIZE size = TipSize(tip, TipTextOf(tip, index));
        SetWindowPos(tip, 0, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    }
    case TTM_GETBUBBLESIZE: {
      const int32_t index = FindTool(tip, reinterpret_cast<const TOOLINFO*>(lParam));
      if (index < 0) return 0;
      const SIZE size = TipSize(tip, TipTextOf(tip, index));
      return LRESULT(MAKELPARAM(size.cx, size.cy));
    }
    case TTM_GETTOOLCOUNT: return LRESULT(Tips()[tip].tools.size());
    case TTM_RELAYEVENT: Relay(tip, reinterpret_cast<const MSG*>(lParam)); return 0;
    case TTM_TRACKACTIVATE: TrackActivate(tip, wParam != 0, reinterpret_cast<const TOOLINFO*>(lParam)); return 0;
    case TTM_TRACKPOSITION: TrackPosition(tip, lParam); return 0;
    case TTM_SETDELAYTIME: SetDelay(tip, wParam, lParam); return 0;
    case TTM_GETDELAYTIME: return LRESULT(DelayOf(Tips()[tip], wParam));
    case TTM_SETMAXTIPWIDTH: {
      const int32_t old = Tips()[tip].maxWidth;
      Tips()[tip].maxWidth = int32_t(lParam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH: return Tips()[tip].maxWidth;
    case TTM_POP:
      Tips()[tip].tracked = -1;
      Pop(tip);
      return 0;
    case TTM_UPDATE: Refresh(tip); return 0;
    default: break;
  }
  return DefWindowProc(tip, message, wParam, lParam);
}

void WinTooltipsSeePointer(POINT pointer, bool pressed) {
  std::vector<HWND> watching;
  for (const auto& [tip, state] : Tips())
    if (WatchesPointer(state)) watching.push_back(tip);
  // A tip's answer may close another tip: each is looked up again.
  for (HWND tip : watching)
    if (Tips().count(tip) != 0) Watch(tip, pointer, pressed);
}
