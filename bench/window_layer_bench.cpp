// The window layer's costs per frame and per message: a full repaint and
// composite of the 1280 x 800 desktop with ten overlapping windows of
// shapes and text, beside one cairo paint of a screen-sized image onto
// another (the least a full composite can cost); the repaint of one window,
// which must composite only what it changed; and a message's way from
// PostMessage or scripted input through GetMessage and DispatchMessage to
// the window procedure, beside a bare call of the procedure.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdio>

#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/time.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

constexpr int32_t kScreenWidth = 1280, kScreenHeight = 800;
constexpr int32_t kWindowCount = 10;
constexpr UINT kPing = WM_USER + 1;
constexpr const char* kBenchClass = "KestelBenchWindow";

// What a sequencer window shows: a grid of lines, filled shapes and a
// column of labels.
void PaintScene(HWND window, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  const int32_t seed = int32_t(window & 0xFF);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(160, 160, 170));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  for (int32_t x = 0; x < client.right; x += 24) {
    MoveToEx(dc, x, 0, nullptr);
    LineTo(dc, x, client.bottom);
  }
  for (int32_t y = 0; y < client.bottom; y += 16) {
    MoveToEx(dc, 0, y, nullptr);
    LineTo(dc, client.right, y);
  }
  HBRUSH brush = CreateSolidBrush(RGB(uint8_t(40 + seed * 13), 120, uint8_t(200 - seed * 7)));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  for (int32_t i = 0; i < 8; ++i) {
    const int32_t x = 20 + i * 40, y = 30 + (i % 3) * 50;
    Rectangle(dc, x, y, x + 30, y + 20);
    Ellipse(dc, x, y + 60, x + 34, y + 90);
    RoundRect(dc, x + 4, y + 110, x + 36, y + 130, 8, 8);
  }
  const POINT triangle[] = {{client.right - 80, 20}, {client.right - 20, 90}, {client.right - 140, 90}};
  Polygon(dc, triangle, 3);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  char label[32];
  for (int32_t line = 0; line < 12; ++line) {
    const int32_t length = std::snprintf(label, sizeof label, "Track %d: Grand Piano", int(line + 1));
    TextOut(dc, 8, 4 + line * 16, label, length);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

LRESULT BenchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      PaintScene(window, paint.hdc);
      EndPaint(window, &paint);
      return 0;
    }
    case kPing: benchmark::DoNotOptimize(lParam); return LRESULT(wParam);
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

void Drain() {
  MSG message;
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  DrawTextJournalClear();
}

// The program's frame window over the whole screen and nine document
// windows overlapping on it, painted and composited once.
class Desktop {
 public:
  Desktop() {
    static const bool registered = [] {
      WNDCLASS info{0, BenchProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_WINDOW + 1), nullptr, kBenchClass};
      return RegisterClass(&info) != 0;
    }();
    (void)registered;
    windows_[0] = CreateWindowEx(0, kBenchClass, "Kestel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kScreenWidth,
                                 kScreenHeight, 0, 0, 0, nullptr);
    for (int32_t i = 1; i < kWindowCount; ++i) {
      char title[32];
      std::snprintf(title, sizeof title, "Song %d", int(i));
      windows_[i] = CreateWindowEx(0, kBenchClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40 + i * 80, 30 + i * 50,
                                   420 + (i % 3) * 60, 300 + (i % 2) * 80, 0, 0, 0, nullptr);
    }
    Drain();
    WinDesktopCompose();
  }
  ~Desktop() {
    for (HWND window : windows_) DestroyWindow(window);
    Drain();
    WinDesktopCompose();
  }
  HWND window(int32_t i) const { return windows_[i]; }
  HWND front() const { return windows_[kWindowCount - 1]; }

 private:
  HWND windows_[kWindowCount] = {};
};

void BM_DesktopFullRepaint(benchmark::State& state) {
  Desktop desktop;
  for (auto _ : state) {
    for (int32_t i = 0; i < kWindowCount; ++i)
      RedrawWindow(desktop.window(i), nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    Drain();
    benchmark::DoNotOptimize(WinDesktopCompose());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DesktopFullRepaint)->Unit(benchmark::kMillisecond);

// The composite alone: every window's area recomposited without a WM_PAINT.
void BM_DesktopFullComposite(benchmark::State& state) {
  Desktop desktop;
  for (auto _ : state) {
    for (int32_t i = 0; i < kWindowCount; ++i) RedrawWindow(desktop.window(i), nullptr, RDW_FRAME);
    benchmark::DoNotOptimize(WinDesktopCompose());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DesktopFullComposite)->Unit(benchmark::kMillisecond);

// The painting alone, each window into its own surface, without a composite.
void BM_DesktopPaintOnly(benchmark::State& state) {
  Desktop desktop;
  for (auto _ : state) {
    for (int32_t i = 0; i < kWindowCount; ++i)
      RedrawWindow(desktop.window(i), nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    Drain();
  }
  WinDesktopCompose();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DesktopPaintOnly)->Unit(benchmark::kMillisecond);

// One document window in the middle of the stack, partly covered, repaints
// its client area: only that area is recomposited.
void BM_DesktopOneWindowRepaint(benchmark::State& state) {
  Desktop desktop;
  const HWND middle = desktop.window(kWindowCount / 2);
  for (auto _ : state) {
    InvalidateRect(middle, nullptr, true);
    Drain();
    benchmark::DoNotOptimize(WinDesktopCompose());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DesktopOneWindowRepaint)->Unit(benchmark::kMillisecond);

// A small change: a 60 x 20 cell of the front window.
void BM_DesktopOneCellRepaint(benchmark::State& state) {
  Desktop desktop;
  const RECT cell{40, 40, 100, 60};
  for (auto _ : state) {
    InvalidateRect(desktop.front(), &cell, true);
    Drain();
    benchmark::DoNotOptimize(WinDesktopCompose());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DesktopOneCellRepaint)->Unit(benchmark::kMillisecond);

void BM_CairoScreenPaintBaseline(benchmark::State& state) {
  DrawSurface* source = DrawSurfaceNew(kScreenWidth, kScreenHeight);
  DrawSurface* target = DrawSurfaceNew(kScreenWidth, kScreenHeight);
  DrawSurfaceFill(source, 0xFF336699);
  cairo_t* cr = cairo_create(DrawSurfaceCairo(target));
  cairo_set_source_surface(cr, DrawSurfaceCairo(source), 0, 0);
  for (auto _ : state) {
    cairo_paint(cr);
    cairo_surface_flush(DrawSurfaceCairo(target));
  }
  cairo_destroy(cr);
  DrawSurfaceFree(source);
  DrawSurfaceFree(target);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CairoScreenPaintBaseline)->Unit(benchmark::kMillisecond);

// Per message: posted to a window, taken and dispatched to its procedure.
void BM_PostedMessageToProc(benchmark::State& state) {
  Desktop desktop;
  MSG message;
  for (auto _ : state) {
    PostMessage(desktop.front(), kPing, 1, 2);
    GetMessage(&message, 0, 0, 0);
    benchmark::DoNotOptimize(DispatchMessage(&message));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostedMessageToProc);

// Per key: scripted input due now, routed to the focus window, taken,
// translated and dispatched.
void BM_ScriptedKeyToProc(benchmark::State& state) {
  Desktop desktop;
  SetFocus(desktop.front());
  MSG message;
  bool down = true;
  for (auto _ : state) {
    WinScriptKey(TimeMilliseconds(), VK_F5, down, 0);
    GetMessage(&message, 0, 0, 0);
    TranslateMessage(&message);
    benchmark::DoNotOptimize(DispatchMessage(&message));
    down = !down;
  }
  WinInputReset();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptedKeyToProc);

// Per move: the hit test and cursor message on the way, then the
// WM_MOUSEMOVE itself.
void BM_ScriptedMouseMoveToProc(benchmark::State& state) {
  Desktop desktop;
  MSG message;
  int32_t x = 0;
  for (auto _ : state) {
    WinScriptMouseMove(TimeMilliseconds(), 900 + (x++ & 15), 600);
    GetMessage(&message, 0, 0, 0);
    benchmark::DoNotOptimize(DispatchMessage(&message));
  }
  WinInputReset();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptedMouseMoveToProc);

void BM_ProcCallBaseline(benchmark::State& state) {
  WNDPROC proc = BenchProc;
  benchmark::DoNotOptimize(proc);
  for (auto _ : state) benchmark::DoNotOptimize(proc(1, kPing, 1, 2));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProcCallBaseline);

}  // namespace
