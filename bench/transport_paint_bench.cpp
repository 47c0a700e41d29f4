// The Transport window while playing: every frame the position, the time
// code and the position bar change, and the counters redraw what changed;
// a whole paint of the window (backdrop, "on" picture in the play button,
// fields, counters) as after an expose. Beside them, copying the window's
// pixels once with memcpy, the least a frame that touches the whole window
// can cost. The goal for a playing frame is well under 1 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "midi/clock/transport_state.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "platform/memory.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/window_records.h"
#include "windows/transport_backdrop.h"
#include "windows/transport_counters.h"
#include "windows/transport_painting.h"

namespace {

constexpr int32_t kWidth = 485, kHeight = 71;
constexpr int32_t kClocksPerBeat = 480, kBeatsPerBar = 4;

TransportCounterValues gPlaying;
void GivePlaying(TransportCounterValues* out) { *out = gPlaying; }

// Moves the song on by one frame of 60 per second at 120 BPM: 16 clocks,
// two subframes of time code, one tick of the position bar's section.
void AdvanceOneFrame() {
  TransportCounterValues& v = gPlaying;
  v.clock += 16;
  if (v.clock >= kClocksPerBeat) {
    v.clock -= kClocksPerBeat;
    if (++v.beat > kBeatsPerBar) {
      v.beat = 1;
      ++v.bar;
    }
  }
  v.subframes += 2;
  if (v.subframes >= 80) {
    v.subframes = 0;
    if (++v.frames >= 30) {
      v.frames = 0;
      ++v.seconds;
    }
  }
  v.tick = (v.tick + 16) % v.sectionLength;
}

// A shown Transport window with its port, a black colour table and a
// backdrop and "on" picture of flat colours, as after applying a scheme.
class TransportWindow {
 public:
  TransportWindow() {
    window_ = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, 0, 0, 0, nullptr);
    record_.window = window_;
    record_.port = TbPortCreateForWindow(window_, nullptr, 0);
    gTransportWindow = &record_;
    gSchemeColorTable = TbHandleNewZeroed(kSchemeColorTableBytes);
    gScreenDepth = 32;
    gOptionBits |= kOptionColorDrawing;
    const Rect bounds{0, 0, kHeight, kWidth};
    TbOffscreenNew(&gTransportBackdrop, 0, &bounds);
    TbOffscreenNew(&gTransportOnLook, 0, &bounds);
    TbPortCurrentSet(gTransportOnLook);
    TbRectPaint(&bounds);
    gPlaying = TransportCounterValues{1, 1, 0, 0x02, 4, 4, 0, 0, 0, 0, 0, 1200, 0, 7680 * 4};
    gTransportCounterSource.GetCounterValues = GivePlaying;
    gTransportRequest = kTransportPlay;
    MSG message;
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
    PaintTransportWindow();
  }
  ~TransportWindow() {
    gTransportRequest = 0;
    gTransportCounterSource.GetCounterValues = ReadTransportCounterValues;
    ReleaseCounterDrawing();
    TbOffscreenDispose(gTransportBackdrop);
    TbOffscreenDispose(gTransportOnLook);
    gTransportBackdrop = gTransportOnLook = nullptr;
    TbHandleDispose(gSchemeColorTable);
    gSchemeColorTable = 0;
    gTransportWindow = nullptr;
    TbPortCurrentSet(nullptr);
    DestroyWindow(window_);
  }
  TbPort* port() const { return record_.port; }

 private:
  HWND window_ = 0;
  WindowRecord record_;
};

void BM_TransportFrameWhilePlaying(benchmark::State& state) {
  TransportWindow window;
  for (auto _ : state) {
    AdvanceOneFrame();
    RefreshTransportCounters();
  }
}
BENCHMARK(BM_TransportFrameWhilePlaying)->Unit(benchmark::kMicrosecond);

void BM_TransportWholePaint(benchmark::State& state) {
  TransportWindow window;
  for (auto _ : state) {
    AdvanceOneFrame();
    PaintTransportWindow();
  }
}
BENCHMARK(BM_TransportWholePaint)->Unit(benchmark::kMicrosecond);

void BM_TransportPixelsMemcpyBaseline(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0xFF204080), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TransportPixelsMemcpyBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
