// The Mixer window of 64 MIDI strips, two aux busses and the master, as
// wide as the screen (the strips it shows are counted): the feedback pass
// the idle tasks run some 30 times a second while the song plays, with
// every meter falling (each shown one drawn), and with playback also
// moving every fader (the worst pass); beside them the idle pass, every
// meter at rest, which draws nothing (a pass's time times 30 is its share
// of each second of playback). Then a fader moved by the user: the level
// set and that strip redrawn, beside a whole paint of the window, which
// the move must stay far below.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/bench_state.h"
#include "model/current_state.h"
#include "model/fader_law.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "platform/draw/port.h"
#include "platform/layer.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/toolkit/port_windows.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"
#include "windows/mixer_feedback.h"
#include "windows/mixer_values.h"
#include "windows/mixer_window_layout.h"

namespace {

constexpr int32_t kMains = 64, kBusses = 2;
// A strip the window shows, for the fader the user moves.
constexpr int32_t kMovedStrip = 5;

// The platform layer started before anything is allocated.
struct StartedLayer {
  StartedLayer() {
    if (!TbLayerStarted()) TbLayerInit(0x47);
  }
};

// The table, the counts and a shown window as wide as every strip needs.
class MixerOf64 {
 public:
  MixerOf64() : mains_(gMainOutputCount), busses_(gAuxChannelCount), table_(kMains + kBusses) {
    gMainOutputCount = kMains;
    gAuxChannelCount = kBusses;
    for (int32_t index = 0; index <= MixerMasterIndex(); ++index) {
      OutputChannel* strip = GetOutputRecord(index);
      strip->flags = uint8_t(kOutputMadeByInit | (index >= kMains && index < MixerMasterIndex() ? kOutputAuxBuss : 0));
      strip->slotMask = 1;
      strip->slotChannel[0] = uint8_t(index % 16);
      strip->volume = int16_t(40 + index % 80);
      strip->gain = gFaderLawTable[size_t(strip->volume)];
      strip->pan = 64;
      strip->startProgram = kNoProgram;
      strip->leftLevel = int16_t(gFaderLawTable[size_t(20 + index % 100)]);
    }
    // As wide as the screen allows: the strips past it are scrolled to.
    const int32_t width = std::min<int32_t>(MixerMaxWidth(), GetSystemMetrics(SM_CXSCREEN));
    window_ = CreateWindowEx(0, "STATIC", "Mixer", WS_POPUP | WS_VISIBLE, 0, 0, width, MixerContentHeight(), 0, 0, 0,
                             nullptr);
    record_.window = window_;
    record_.port = TbPortCreateForWindow(window_, nullptr, 0);
    record_.kind = kKindMixer;
    gMixerWindow = &record_;
    MSG message;
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
    DrawMixerWindow();
  }
  ~MixerOf64() {
    gMixerWindow = nullptr;
    TbPortCurrentSet(nullptr);
    DestroyWindow(window_);
    gMainOutputCount = mains_;
    gAuxChannelCount = busses_;
  }
  MixerOf64(const MixerOf64&) = delete;
  MixerOf64& operator=(const MixerOf64&) = delete;

  HWND window() const { return window_; }

 private:
  StartedLayer layer_;
  int32_t mains_, busses_;
  BenchOutputsTable table_;
  HWND window_ = 0;
  WindowRecord record_{};
};

// The strips of the table and the main strips the window shows.
void ReportStrips(benchmark::State& state) {
  state.counters["strips"] = kMains + kBusses + 1;
  Rect bounds{};
  GetPortBoundsLocal(gMixerWindow->port, &bounds);
  state.counters["main_strips_shown"] = MixerVisibleStrips(int16_t(bounds.right - bounds.left));
}

// Passes over the mixer, each after `prepare` (not timed) set what the
// pass finds.
template <class Prepare>
void RunPassesAfter(benchmark::State& state, Prepare prepare) {
  MixerOf64 mixer;
  uint32_t now = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prepare(now);
    state.ResumeTiming();
    RunMixerFeedbackPass(++now);
  }
  ReportStrips(state);
}

// The baseline: a pass while nothing plays, every meter at rest.
void BM_MixerFeedbackPassIdleBaseline(benchmark::State& state) {
  RunPassesAfter(state, [](uint32_t) {
    for (int32_t index = 0; index <= MixerMasterIndex(); ++index) GetOutputRecord(index)->leftLevel = 0;
  });
}
BENCHMARK(BM_MixerFeedbackPassIdleBaseline)->Unit(benchmark::kMicrosecond);

// Every meter falls this pass: each shown one is drawn.
void BM_MixerFeedbackPassEveryMeterMoving(benchmark::State& state) {
  RunPassesAfter(state, [](uint32_t) {
    for (int32_t index = 0; index <= MixerMasterIndex(); ++index)
      GetOutputRecord(index)->leftLevel = int16_t(gFaderLawTable[size_t(100 + index % 27)]);
  });
}
BENCHMARK(BM_MixerFeedbackPassEveryMeterMoving)->Unit(benchmark::kMicrosecond);

// Playback moved every fader since the last pass: each strip follows, and
// each shown one is drawn again whole.
void BM_MixerFeedbackPassEveryFaderPlayed(benchmark::State& state) {
  RunPassesAfter(state, [](uint32_t now) {
    for (int32_t index = 0; index < kMains; ++index)
      GetOutputRecord(index)->playedVolume = uint8_t(kOutputPlayedPending | ((now + uint32_t(index)) % 128));
  });
}
BENCHMARK(BM_MixerFeedbackPassEveryFaderPlayed)->Unit(benchmark::kMicrosecond);

// The user drags one shown fader: its level goes through the strip's
// operations and that strip alone is drawn again.
void BM_MixerFaderMoveOneStrip(benchmark::State& state) {
  MixerOf64 mixer;
  const int32_t saved = gCurrentOutputIndex;
  gCurrentOutputIndex = kMovedStrip;
  int32_t level = 0;
  for (auto _ : state) {
    ChangeStripLevel(level, false);
    level = (level + 1) % 128;
  }
  gCurrentOutputIndex = saved;
}
BENCHMARK(BM_MixerFaderMoveOneStrip)->Unit(benchmark::kMicrosecond);

void BM_MixerWholePaintBaseline(benchmark::State& state) {
  MixerOf64 mixer;
  for (auto _ : state) DrawMixerWindow();
  ReportStrips(state);
}
BENCHMARK(BM_MixerWholePaintBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
