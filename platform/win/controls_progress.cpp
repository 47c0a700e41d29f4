// The "msctls_progress32" class: a bar filled in proportion to a position
// within a range, or with PBS_MARQUEE a block that runs along it on a
// timer while the marquee is on. The position never leaves the range; a
// step past the end starts again from the beginning.
#include <algorithm>
#include <map>
#include <utility>

#include "platform/win/common_controls.h"
#include "platform/win/controls_internal.h"
#include "platform/win/gdi.h"
#include "platform/win/message.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

constexpr uintptr_t kMarqueeTimer = 1;
constexpr UINT kDefaultMarqueeMs = 30;
constexpr int32_t kMarqueeStep = 4;  // pixels per tick

struct ProgressState {
  int32_t low = 0, high = 100;
  int32_t pos = 0;
  int32_t step = 10;
  bool marquee = false;
  int32_t block = 0;  // where the marquee block starts along the bar
};

std::map<HWND, ProgressState>& Bars() {
  static std::map<HWND, ProgressState> bars;
  return bars;
}

bool Vertical(HWND bar) { return (WinControlStyle(bar) & PBS_VERTICAL) != 0; }

int32_t Length(HWND bar) {
  RECT client;
  GetClientRect(bar, &client);
  return Vertical(bar) ? client.bottom : client.right;
}

int32_t BlockLength(HWND bar) { return std::max(8, Length(bar) / 5); }

int32_t Clamp(const ProgressState& state, int64_t pos) {
  return int32_t(std::max<int64_t>(state.low, std::min<int64_t>(state.high, pos)));
}

int32_t SetPos(HWND bar, int64_t pos) {
  ProgressState& state = Bars()[bar];
  const int32_t old = state.pos;
  state.pos = Clamp(state, pos);
  if (state.pos != old) InvalidateRect(bar, nullptr, false);
  return old;
}

// Gives the old range packed in 16-bit halves, as the range messages answer.
LRESULT SetRange(HWND bar, int32_t low, int32_t high) {
  ProgressState& state = Bars()[bar];
  const LRESULT old = LRESULT(MAKELPARAM(state.low, state.high));
  state.low = low, state.high = std::max(low, high);
  state.pos = Clamp(state, state.pos);
  InvalidateRect(bar, nullptr, false);
  return old;
}

// A step beyond either end comes round from the other.
int32_t StepIt(HWND bar) {
  const ProgressState& state = Bars()[bar];
  const int64_t span = int64_t(state.high) - state.low;
  int64_t next = int64_t(state.pos) + state.step;
  if (span > 0 && next > state.high) next = state.low + (next - state.high) % span;
  if (span > 0 && next < state.low) next = state.high - (state.low - next) % span;
  return SetPos(bar, next);
}

void SetMarquee(HWND bar, bool on, UINT intervalMs) {
  if ((WinControlStyle(bar) & PBS_MARQUEE) == 0) return;
  ProgressState& state = Bars()[bar];
  state.marquee = on;
  if (on) {
    SetTimer(bar, kMarqueeTimer, intervalMs == 0 ? kDefaultMarqueeMs : intervalMs, nullptr);
  } else {
    KillTimer(bar, kMarqueeTimer);
  }
  InvalidateRect(bar, nullptr, false);
}

void AdvanceMarquee(HWND bar) {
  ProgressState& state = Bars()[bar];
  if (!state.marquee) return;
  state.block += kMarqueeStep;
  if (state.block >= Length(bar)) state.block = -BlockLength(bar);
  InvalidateRect(bar, nullptr, false);
}

// The part of the bar drawn filled, as a start and an end along it.
std::pair<int32_t, int32_t> Filled(HWND bar, const ProgressState& state) {
  const int32_t length = Length(bar);
  if ((WinControlStyle(bar) & PBS_MARQUEE) != 0) {
    if (!state.marquee) return {0, 0};
    return {std::max(0, state.block), std::min(length, state.block + BlockLength(bar))};
  }
  const int64_t span = int64_t(state.high) - state.low;
  return {0, span <= 0 ? 0 : int32_t(int64_t(length) * (state.pos - state.low) / span)};
}

void Paint(HWND bar) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(bar, &paint);
  RECT client;
  GetClientRect(bar, &client);
  WinControlBox(dc, client, kControlField, false);
  const auto [from, to] = Filled(bar, Bars()[bar]);
  if (to > from) {
    // A vertical bar fills from the bottom.
    const RECT fill = Vertical(bar) ? RECT{0, client.bottom - to, client.right, client.bottom - from}
                                    : RECT{from, 0, to, client.bottom};
    WinControlBox(dc, fill, kControlSelection, false);
  }
  const HBRUSH line = CreateSolidBrush(kControlLine);
  FrameRect(dc, &client, line);
  DeleteObject(line);
  EndPaint(bar, &paint);
}

}  // namespace

LRESULT WinProgressProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: Bars()[bar] = ProgressState{}; return 0;
    case WM_NCDESTROY: Bars().erase(bar); break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(bar); return 0;
    case WM_TIMER:
      if (wParam == kMarqueeTimer) AdvanceMarquee(bar);
      return 0;
    case PBM_SETRANGE: return SetRange(bar, LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam)));
    case PBM_SETRANGE32: return SetRange(bar, int32_t(wParam), int32_t(lParam));
    case PBM_GETRANGE: {
      const ProgressState& state = Bars()[bar];
      if (lParam != 0) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{state.low, state.high};
      return wParam != 0 ? state.low : state.high;
    }
    case PBM_SETPOS: return SetPos(bar, int32_t(wParam));
    case PBM_DELTAPOS: return SetPos(bar, int64_t(Bars()[bar].pos) + int32_t(wParam));
    case PBM_GETPOS: return Bars()[bar].pos;
    case PBM_SETSTEP: {
      const int32_t old = Bars()[bar].step;
      Bars()[bar].step = int32_t(wParam);
      return old;
    }
    case PBM_GETSTEP: return Bars()[bar].step;
    case PBM_STEPIT: return StepIt(bar);
    case PBM_SETMARQUEE: SetMarquee(bar, wParam != 0, UINT(lParam)); return 1;
    default: break;
  }
  return DefWindowProc(bar, message, wParam, lParam);
}
