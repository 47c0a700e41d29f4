// The graphic editor's ruler and the beat grid of 16 panes on a surface of
// 1600 x 1000 pixels, at level 3 (a 4/4 bar 192 pixels, a beat in four
// lines 12 pixels apart), 4/4 turning 7/8 after bar 8: a whole redraw (the
// ruler band and every lane erased and drawn), a scroll by one bar (the
// pixels that stay in view moved by the bar's width, then only the strip
// the move uncovered erased and drawn) and its two halves apart, and
// beside them a plain fill of the same surface, the least a redraw that
// covers it can cost.
#include <benchmark/benchmark.h>

#include "editors/editor_ruler.h"
#include "editors/editor_time_axis.h"
#include "editors/scheme_drawing.h"
#include "model/conductor_bars.h"
#include "model/conductor_edits.h"
#include "model/conductor_state.h"
#include "model/time_ruler.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/port.h"
#include "platform/draw/shapes.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "tests/editors/distinct_scheme_colours.h"
#include "tests/support/song_support.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/drawing_fonts.h"
#include "ui/layout_sizes.h"

namespace {

constexpr int16_t kWidth = 1600, kHeight = 1000;
constexpr int16_t kOrigin = 60, kRulerHeight = 30;
constexpr int16_t kPanes = 16, kPaneHeight = (kHeight - kRulerHeight) / kPanes;
constexpr int16_t kLevel = 3;
constexpr int32_t kChangeBar = 8, kScrollBars = 900, kLastBar = 1000;
constexpr int16_t kLaneGround = 5;
// The platform services a drawing benchmark needs started, as the
// program starts them.
constexpr uint32_t kLayerServices = 0x47;

// A one-section song with the meter change, drawn on an offscreen port
// with a scheme of distinct colours.
class RulerSurface {
 public:
  RulerSurface() {
    if (!TbLayerStarted()) TbLayerInit(kLayerServices);
    song_ = MakeTempoSong();
    gCurrentSection->lastBarLow = kLastBar;
    gConductorState.beatsPerBar = 7;
    gConductorState.clocksPerBeat = gDocClocksPerQuarter / 2;
    gConductorState.clocksPerBar = 7 * gDocClocksPerQuarter / 2;
    SetTimeSignatureAt(BarToTicks(kChangeBar));
    GetMeterAtTime(1);
    const Rect bounds{0, 0, kHeight, kWidth};
    TbOffscreenNew(&port_, 0, &bounds);
    TbPortCurrentSet(port_);
    InstallDistinctSchemeColours();
    gListRowHeight = 15;
    gEditorTimeOrigin = kOrigin;
    gViewStartTick = 1;
    SetEditorZoom(kLevel, 0.0);
  }
  ~RulerSurface() {
    RemoveDistinctSchemeColours();
    TbPortCurrentSet(nullptr);
    TbOffscreenDispose(port_);
    FreeTempoSong(song_);
  }

  // The ruler and the lanes, left of `left` untouched.
  void Draw(int16_t left) {
    DrawEditorRulerBand(Rect{0, left, kRulerHeight, kWidth});
    for (int16_t pane = 0; pane < kPanes; ++pane) {
      const int16_t top = int16_t(kRulerHeight + pane * kPaneHeight);
      const Rect lane{top, left, int16_t(top + kPaneHeight - 1), kWidth};
      SetSchemeBackColor(kLaneGround);
      TbRectErase(&lane);
      DrawLaneBeatGrid(lane, true);
    }
  }
  // The view one bar on (back to the start after kScrollBars, undrawn):
  // the pixels in view moved left by the bar's width; the strip they
  // uncovered starts at the returned x.
  int16_t MoveOneBar() {
    const int32_t bar = TicksToBarFloor(gViewStartTick);
    const int32_t next = bar + 1 >= kScrollBars ? 0 : bar + 1;
    const int32_t oldStart = gViewStartTick;
    gViewStartTick = BarToTicks(next);
    if (next == 0) return kWidth;
    const int16_t dx = int16_t(ClocksToEditorX(gViewStartTick, oldStart) - kOrigin);
    const TbRGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
    TbColorForeSet(&black);
    TbColorBackSet(&white);
    const Rect from{0, int16_t(kOrigin + dx), kHeight, kWidth};
    const Rect to{0, kOrigin, kHeight, int16_t(kWidth - dx)};
    TbBitsCopy(port_, port_, &from, &to, kTbModeSrcCopy, nullptr);
    return to.right;
  }
  // The strip a scroll by one bar uncovers, a bar of 4/4 wide.
  static int16_t StripLeft() { return int16_t(kWidth - (4 * gDocClocksPerQuarter >> kLevel)); }
  void Fill() {
    const Rect all{0, 0, kHeight, kWidth};
    SetSchemeBackColor(kLaneGround);
    TbRectErase(&all);
  }

 private:
  Handle song_ = 0;
  TbPort* port_ = nullptr;
};

void BM_EditorRulerAndGridWholeRedraw(benchmark::State& state) {
  RulerSurface surface;
  for (auto _ : state) surface.Draw(kOrigin);
}
BENCHMARK(BM_EditorRulerAndGridWholeRedraw)->Unit(benchmark::kMicrosecond);

void BM_EditorRulerAndGridScrollOneBar(benchmark::State& state) {
  RulerSurface surface;
  surface.Draw(kOrigin);
  for (auto _ : state) surface.Draw(surface.MoveOneBar());
}
BENCHMARK(BM_EditorRulerAndGridScrollOneBar)->Unit(benchmark::kMicrosecond);

// The two halves of a scroll: drawing the uncovered strip, moving the
// pixels.
void BM_EditorRulerAndGridStripOnly(benchmark::State& state) {
  RulerSurface surface;
  surface.Draw(kOrigin);
  for (auto _ : state) surface.Draw(RulerSurface::StripLeft());
}
BENCHMARK(BM_EditorRulerAndGridStripOnly)->Unit(benchmark::kMicrosecond);

void BM_EditorSurfaceMoveOneBar(benchmark::State& state) {
  RulerSurface surface;
  surface.Draw(kOrigin);
  for (auto _ : state) surface.MoveOneBar();
}
BENCHMARK(BM_EditorSurfaceMoveOneBar)->Unit(benchmark::kMicrosecond);

void BM_EditorSurfacePlainFill(benchmark::State& state) {
  RulerSurface surface;
  for (auto _ : state) surface.Fill();
}
BENCHMARK(BM_EditorSurfacePlainFill)->Unit(benchmark::kMicrosecond);

}  // namespace
