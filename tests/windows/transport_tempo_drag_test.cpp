// The Transport window's tempo drag on a real window of the headless window
// layer: the mouse pressed on the tempo display and moved above or below it
// raises or lowers the tempo, and the release writes the value into the
// song at the range start with the tempo scale back at 1.0; a plain click
// leaves everything alone.
#include <gtest/gtest.h>

#include <vector>

#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/selection_range.h"
#include "model/tempo_table.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "tests/windows/transport_window_fixture.h"
#include "windows/transport_layout.h"
#include "windows/transport_tempo.h"

namespace {

class TransportTempoDrag : public TransportWindowTest {
 protected:
  void SetUp() override {
    TransportWindowTest::SetUp();
    gCurrentSection->sectionLength = 8 * 1536 + 1;
    gCurrentSection->defaultTempo = 1200;
    gSongPosition.tick = 1;
    SetRangeTicks(1, 1);
  }
  void TearDown() override {
    SetTempoScale(kTempoScaleUnity);
    TransportWindowTest::TearDown();
  }
  // Presses the middle of the tempo display, moves `moves` times to `dy`
  // pixels from it, 40 ms apart, and releases; then runs the drag.
  void Drag(int32_t dy, int32_t moves) {
    const Rect display = GetTransportItemRect(kTransportItemTempoDisplay);
    ASSERT_LT(display.left, display.right);
    const int32_t x = (display.left + display.right) / 2, y = (display.top + display.bottom) / 2;
    uint32_t at = TimeMilliseconds();
    WinScriptMouseMove(at, x, y);
    WinScriptButton(at, WinButton::kLeft, true);
    for (int32_t i = 0; i < 6; ++i) WinScriptMouseMove(++at, x, y);
    for (int32_t i = 0; i < moves; ++i) WinScriptMouseMove(at += 40, x, y + dy);
    WinScriptButton(at += 40, WinButton::kLeft, false);
    DragTransportTempo(Point{int16_t(y), int16_t(x)}, false);
    WinInputReset();
  }
  static std::vector<int32_t> TempoEvents() {
    std::vector<int32_t> out;
    for (ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; ++e)
      if (e->type == kConductorTempo) out.push_back(int32_t{e->time});
    return out;
  }
};

TEST_F(TransportTempoDrag, ADragUpRaisesTheSectionsTempoWithoutARange) {
  Drag(-40, 1);
  const int32_t raised = gCurrentSection->defaultTempo;
  EXPECT_GT(raised, 1200);
  EXPECT_TRUE(TempoEvents().empty());
  EXPECT_EQ(+gTempoScale.load(), kTempoScaleUnity);
  EXPECT_EQ(EffectiveTempo(), raised);
}

TEST_F(TransportTempoDrag, ADragDownWritesTheLowerTempoAtTheRangeStartOnly) {
  SetRangeTicks(1536 + 1, 2 * 1536 + 1);
  Drag(20, 1);
  EXPECT_EQ(TempoEvents(), std::vector<int32_t>{1536 + 1});
  EXPECT_EQ(+gCurrentSection->defaultTempo, 1200);
  gSongPosition.tick = 1536 + 2;
  EXPECT_LT(CurrentStoredTempo(), 1200);
  EXPECT_EQ(+gTempoScale.load(), kTempoScaleUnity);
}

TEST_F(TransportTempoDrag, APlainClickChangesNothing) {
  Drag(0, 0);
  EXPECT_EQ(+gCurrentSection->defaultTempo, 1200);
  EXPECT_TRUE(TempoEvents().empty());
  EXPECT_EQ(+gTempoScale.load(), kTempoScaleUnity);
}

}  // namespace
