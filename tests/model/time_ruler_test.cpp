// The time ruler: ruler values of ticks by unit, the editor's scroll value
// turned back into the view start, and the unit that follows the zoom.
#include <gtest/gtest.h>

#include "model/conductor_bars.h"
#include "model/editors_hooks.h"
#include "model/time_ruler.h"
#include "model/track_end.h"
#include "model/windows_hooks.h"
#include "tests/model/tempo_fixture.h"

namespace {

class TimeRuler : public TempoSong {
 protected:
  void SetUp() override {
    TempoSong::SetUp();
    gCurrentSection->highestTick = 10 * 1536;
    UpdateSectionEndBar();  // ten bars
    gEditorPixelsPerClock = 1.0 / 16.0;
    gEditorTimeOrigin = 0;
    gEditors.SetEditorScrollRange(1000000, 10);
    gEditors.SetEditorScrollValue(0);
    gWindows.SetTracksScrollValue(0);
    gRulerUnit = kRulerBars;
    gViewStartTick = 1;
  }
};

TEST_F(TimeRuler, RulerValuesByUnit) {
  int32_t tick = 3073 + 192;
  struct Case {
    int32_t unit, value;
  };
  for (const Case& c : {Case{kRulerBeats, 8}, Case{kRulerSamples, 187425}, Case{kRulerBars, 2},
                        Case{kRulerTicks, tick}, Case{0, 3}}) {
    SCOPED_TRACE(c.unit);
    EXPECT_EQ(TickToRulerValue(tick, c.unit), c.value);
  }
  EXPECT_EQ(TickToRulerValue(0x7FFFFFFE, kRulerSamples), 0x7FFFFFFF);
}

TEST_F(TimeRuler, ScrollValuesBackToTicks) {
  struct Case {
    int16_t unit;
    int32_t value, tick;
  };
  for (const Case& c : {Case{kRulerBars, 2, 3073}, Case{0, 2, 3073}, Case{kRulerBars, 11, 0}, Case{kRulerBeats, 8, 3073},
                        Case{kRulerTicks, 500, 500}, Case{kRulerSamples, 44100, 769}}) {
    SCOPED_TRACE(c.unit * 1000 + c.value);
    gRulerUnit = c.unit;
    gEditors.SetEditorScrollValue(c.value);
    EXPECT_EQ(EditorScrollToTick(), c.tick);
  }
}

TEST_F(TimeRuler, ScrollingMovesTheViewStart) {
  EXPECT_TRUE(ScrollEditorByAndRemember(3));
  EXPECT_EQ(gViewStartTick, 4609);
  EXPECT_EQ(+gCurrentSection->editorScroll, 3);
  EXPECT_EQ(gViewStartSample, 3 * 88200);  // three bars of two seconds
  EXPECT_TRUE(ScrollEditorBy(-10));  // clamped at 0
  EXPECT_EQ(gViewStartTick, 1);
  EXPECT_FALSE(ScrollEditorBy(0));
  ScrollViewToTick(3500);
  EXPECT_EQ(gEditors.GetEditorScrollValue(), 2);
  EXPECT_EQ(gViewStartTick, 3073);
}

TEST_F(TimeRuler, TheSpanOfTheView) {
  // 800 pixels at 1/16 pixel per clock: 12,800 ticks, eight whole bars.
  EXPECT_EQ(RulerSpan(1, kRulerBars), 7);
  gEditorPixelsPerClock = 100.0;
  EXPECT_EQ(RulerSpan(1, kRulerBars), 2);
  gEditorPixelsPerClock = 0.0;
  EXPECT_EQ(RulerSpan(1, kRulerTicks), 2);
}

TEST_F(TimeRuler, TheUnitFollowsTheZoom) {
  UpdateTimeRuler();
  EXPECT_EQ(gRulerUnit, kRulerBars);
  gEditors.SetEditorScrollValue(2);
  SyncViewStartFromScroll();
  gEditorPixelsPerClock = 1.0;  // a bar is wider than half the view
  UpdateTimeRuler();
  EXPECT_EQ(gRulerUnit, kRulerBeats);
  EXPECT_EQ(gEditors.GetEditorScrollValue(), 8);  // the view start keeps its place
  EXPECT_EQ(gViewStartTick, 3073);
  gEditors.SetEditorScrollValue(1000);
  EXPECT_EQ(gEditors.GetEditorScrollValue(), 40);  // the section's length in beats
}

TEST_F(TimeRuler, TracksWindowScrollsByBars) {
  ScrollTracksWindowByBars(4);
  EXPECT_EQ(gWindows.GetTracksScrollValue(), 4);
  EXPECT_EQ(gTracksFirstTick, 6145);
  ScrollTracksWindowByBars(100);  // not past the last bar
  EXPECT_EQ(gWindows.GetTracksScrollValue(), 10);
}

}  // namespace
