// The "msctls_progress32" class: a bar filled in proportion to a position
// within a range, or with PBS_MARQUEE a block that runs along it on a
// timer while the marquee is on. The position never leaves the range; a
// step past the end starts again from the beginning.
#include <algorithm>
#include <map>
#include <utility>

#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls_internal.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"

namespace {

// SetMarquee's timer and the WM_TIMER test share this id, so a tick of another timer on the window
// does not move the block.
constexpr uintptr_t kMarqueeTimer = 1;
constexpr UINT kDefaultMarqueeMs = 30;
constexpr int32_t kMarqueeStep = 4;  // pixels per tick

// One bar's state, kept in ProgressBars from WM_CREATE to WM_NCDESTROY. Low never exceeds high and
// pos lies between them; SetProgressRange and SetProgressPos keep it so.
struct ProgressState {
  int32_t low = 0, high = 100;
  int32_t pos = 0;
  int32_t step = 10;
  bool marquee = false;
  int32_t block = 0;  // where the marquee block starts along the bar
};

std::map<HWND, ProgressState>& ProgressBars() {
  static std::map<HWND, ProgressState> bars;
  return bars;
}

bool IsVerticalProgress(HWND bar) { return (WinControlStyle(bar) & PBS_VERTICAL) != 0; }

int32_t ProgressLength(HWND bar) {
  RECT client;
  GetClientRect(bar, &client);
  return IsVerticalProgress(bar) ? client.bottom : client.right;
}

// A fifth of the bar, but at least 8 pixels: a length of 200 gives 40, one of 30 gives 8.
int32_t BlockLength(HWND bar) { return std::max(8, ProgressLength(bar) / 5); }

// Takes 64 bits so that sums beyond int32_t still compare correctly; once between low and high the
// value fits again.
int32_t ClampProgress(const ProgressState& state, int64_t pos) {
  return int32_t(std::max<int64_t>(state.low, std::min<int64_t>(state.high, pos)));
}

int32_t SetProgressPos(HWND bar, int64_t pos) {
  ProgressState& state = ProgressBars()[bar];
  const int32_t old = state.pos;
  state.pos = ClampProgress(state, pos);
  if (state.pos != old) InvalidateRect(bar, nullptr, false);
  return old;
}

// Gives the old range packed in 16-bit halves, as the range messages answer.
LRESULT SetProgressRange(HWND bar, int32_t low, int32_t high) {
  ProgressState& state = ProgressBars()[bar];
  const LRESULT old = LRESULT(MAKELPARAM(state.low, state.high));
  // A high below low is raised to low, which leaves an empty range that Filled draws as nothing.
  // The new limits must be in place before pos is clamped to them.
  state.low = low, state.high = std::max(low, high);
  state.pos = ClampProgress(state, state.pos);
  InvalidateRect(bar, nullptr, false);
  return old;
}

// A step beyond either end comes round from the other.
int32_t StepIt(HWND bar) {
  const ProgressState& state = ProgressBars()[bar];
  const int64_t span = int64_t(state.high) - state.low;
  int64_t next = int64_t(state.pos) + state.step;
  // With 0 to 100, step 10 and pos 95, next is 105 and wraps to 5. Landing exactly on high stays
  // there, so the bar can show full. An empty range skips both wraps, since a remainder by 0 is
  // undefined, and the clamp holds pos at low.
  if (span > 0 && next > state.high) next = state.low + (next - state.high) % span;
  // From 5 with a step of -10, next is -5 and becomes 95.
  if (span > 0 && next < state.low) next = state.high - (state.low - next) % span;
  return SetProgressPos(bar, next);
}

void SetMarquee(HWND bar, bool on, UINT intervalMs) {
  if ((WinControlStyle(bar) & PBS_MARQUEE) == 0) return;
  ProgressState& state = ProgressBars()[bar];
  state.marquee = on;
  if (on) {
    // Setting the timer again under the same id replaces its interval. The block keeps its place,
    // so a restarted marquee goes on from there.
    SetTimer(bar, kMarqueeTimer, intervalMs == 0 ? kDefaultMarqueeMs : intervalMs, nullptr);
  } else {
    KillTimer(bar, kMarqueeTimer);
  }
  InvalidateRect(bar, nullptr, false);
}

void AdvanceMarquee(HWND bar) {
  ProgressState& state = ProgressBars()[bar];
  // A tick that arrives after the marquee was turned off must not move the block.
  if (!state.marquee) return;
  state.block += kMarqueeStep;
  // Starting a whole block before the beginning lets it slide in. On a bar of 200 the block is 40
  // long and jumps from 200 to -40, where Filled clips it to nothing; the next tick shows 4
  // pixels.
  if (state.block >= ProgressLength(bar)) state.block = -BlockLength(bar);
  InvalidateRect(bar, nullptr, false);
}

// The part of the bar drawn filled, as a start and an end along it.
std::pair<int32_t, int32_t> Filled(HWND bar, const ProgressState& state) {
  const int32_t length = ProgressLength(bar);
  if ((WinControlStyle(bar) & PBS_MARQUEE) != 0) {
    if (!state.marquee) return {0, 0};
    return {std::max(0, state.block), std::min(length, state.block + BlockLength(bar))};
  }
  const int64_t span = int64_t(state.high) - state.low;
  // Multiplies in 64 bits before dividing: length 200, range 50 to 150 and pos 75 give 200 * 25 /
  // 100 = 50.
  return {0, span <= 0 ? 0 : int32_t(int64_t(length) * (state.pos - state.low) / span)};
}

void PaintProgress(HWND bar) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(bar, &paint);
  RECT client;
  GetClientRect(bar, &client);
  WinControlBox(dc, client, kControlField, false);
  const auto [from, to] = Filled(bar, ProgressBars()[bar]);
  if (to > from) {
    // A vertical bar fills from the bottom.
    const RECT fill = IsVerticalProgress(bar) ? RECT{0, client.bottom - to, client.right, client.bottom - from}
                                    : RECT{from, 0, to, client.bottom};
    WinControlBox(dc, fill, kControlSelection, false);
  }
  // The frame goes on last, so the fill cannot cover the bar's edge.
  const HBRUSH line = CreateSolidBrush(kControlLine);
  FrameRect(dc, &client, line);
  DeleteObject(line);
  EndPaint(bar, &paint);
}

}  // namespace

LRESULT WinProgressProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: ProgressBars()[bar] = ProgressState{}; return 0;
    case WM_NCDESTROY: ProgressBars().erase(bar); break;
    // Reports the background as erased, since PaintProgress covers the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintProgress(bar); return 0;
    case WM_TIMER:
      if (wParam == kMarqueeTimer) AdvanceMarquee(bar);
      return 0;
    // The halves are read unsigned, so this message reaches 0 to 65535; other limits need
    // PBM_SETRANGE32.
    case PBM_SETRANGE: return SetProgressRange(bar, LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam)));
    case PBM_SETRANGE32: return SetProgressRange(bar, int32_t(wParam), int32_t(lParam));
    case PBM_GETRANGE: {
      const ProgressState& state = ProgressBars()[bar];
      if (lParam != 0) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{state.low, state.high};
      return wParam != 0 ? state.low : state.high;
    }
    case PBM_SETPOS: return SetProgressPos(bar, int32_t(wParam));
    // Added in 64 bits, so a large delta ends at a limit instead of overflowing.
    case PBM_DELTAPOS: return SetProgressPos(bar, int64_t(ProgressBars()[bar].pos) + int32_t(wParam));
    case PBM_GETPOS: return ProgressBars()[bar].pos;
    case PBM_SETSTEP: {
      const int32_t old = ProgressBars()[bar].step;
      ProgressBars()[bar].step = int32_t(wParam);
      return old;
    }
    case PBM_GETSTEP: return ProgressBars()[bar].step;
    case PBM_STEPIT: return StepIt(bar);
    case PBM_SETMARQUEE: SetMarquee(bar, wParam != 0, UINT(lParam)); return 1;
    default: break;
  }
  return DefWindowProc(bar, message, wParam, lParam);
}
