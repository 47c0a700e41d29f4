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
#include "model/conductor_bars.h"
#include "model/conductor_state.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/support/song_support.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/window_records.h"
#include "windows/transport_backdrop.h"
#include "windows/transport_counters.h"
#include "windows/transport_painting.h"

namespace {

constexpr int32_t kWidth = 485, kHeight = 71;
constexpr int32_t kSongBars = 64;
// One frame of 60 a second at 120 BPM and 384 clocks a quarter.
constexpr int32_t kClocksPerFrame = 13;

// The song plays on by one frame: the position, the time code (some 40
// subframes) and the position bar move; at the section's end it starts
// again.
void AdvanceOneFrame() {
  gSongPosition.tick += kClocksPerFrame;
  if (gSongPosition.tick > gCurrentSection->sectionLength) gSongPosition.tick = BarBeatClockToTicks(0, 0, 0);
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
    if (!TbLayerStarted()) TbLayerInit(0x47);
    song_ = MakeTempoSong();
    gCurrentSection->defaultBeatsPerBar = 4;
    gCurrentSection->defaultClocksPerBeat = uint16_t(gClocksPerWhole / 4);
    GetMeterAtTime(1);
    gCurrentSection->sectionLength = BarBeatClockToTicks(kSongBars, 0, 0);
    gSongPosition.tick = BarBeatClockToTicks(0, 0, 0);
    gTransportRequest = kTransportPlay;
    MSG message;
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
    PaintTransportWindow();
  }
  ~TransportWindow() {
    gTransportRequest = 0;
    gSongPosition.tick = 0;
    FreeTempoSong(song_);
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
  Handle song_ = 0;
};

void BM_TransportFrameWhilePlaying(benchmark::State& state) {
  TransportWindow window;
  for (auto _ : state) {
    AdvanceOneFrame();
    RefreshTransportCounters();
  }
}
BENCHMARK(BM_TransportFrameWhilePlaying)->Unit(benchmark::kMicrosecond);

// The service pass while playing runs far more often than frames are
// shown: the position moves a clock a pass, and the desktop composes what
// the pass told it had changed, as the next present does.
void BM_TransportPassWhilePlayingComposed(benchmark::State& state) {
  TransportWindow window;
  WinDesktopCompose();
  for (auto _ : state) {
    gSongPosition.tick += 1;
    if (gSongPosition.tick > gCurrentSection->sectionLength) gSongPosition.tick = BarBeatClockToTicks(0, 0, 0);
    RefreshTransportCounters();
    benchmark::DoNotOptimize(WinDesktopCompose());
  }
}
BENCHMARK(BM_TransportPassWhilePlayingComposed)->Unit(benchmark::kMicrosecond);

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
