// The Tempo dialog's tempo rewrites on a 4/4 song at 384 clocks per quarter:
// the events written are computed here from the rule (one sixteenth apart,
// integer steps of (Y - X +- 1) over the span, the last at the range's last
// tick, nothing written where the tempo already is), the tempo after the
// range put back, and the section default set for a range from tick 1.
#include "commands/tempo_changes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "midi/clock/transport_state.h"
#include "model/selection_range.h"
#include "model/tempo_table.h"
#include "tests/model/tempo_fixture.h"

namespace {

constexpr int32_t kBar = 4 * 384;
constexpr int32_t kSixteenth = 96;

struct Point {
  int32_t time;
  int32_t tempo;
  bool operator==(const Point& o) const { return time == o.time && tempo == o.tempo; }
};
std::ostream& operator<<(std::ostream& out, const Point& p) { return out << p.tempo << "@" << p.time; }

std::vector<Point> TempoEvents() {
  std::vector<Point> out;
  for (ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; ++e) {
    if (e->type == kConductorTempo) out.push_back({e->time, e->value});
  }
  return out;
}

// What the rule writes over [start, end) after a tempo `before` in force.
std::vector<Point> Gradual(int32_t start, int32_t end, int32_t x, int32_t y, int32_t before) {
  std::vector<Point> out;
  const int32_t delta = y > x ? y - x + 1 : y - x - 1;
  const int32_t last = end - 1;
  int32_t inForce = before;
  auto put = [&](int32_t time, int32_t tempo) {
    if (tempo == inForce) return;
    out.push_back({time, tempo});
    inForce = tempo;
  };
  for (int32_t p = 0; p < last - start; p += kSixteenth) {
    put(start + p, std::clamp(int32_t(int64_t(p) * delta / (last - start)) + x, 120, 4500));
  }
  put(last, y);
  return out;
}

class TempoChanges : public TempoSong {
 protected:
  void SetUp() override {
    TempoSong::SetUp();
    gCurrentSection->sectionLength = 8 * kBar + 1;
  }
};

TEST_F(TempoChanges, AGradualChangeWritesOneTempoASixteenthAndTheLastAtTheLastTick) {
  struct Case {
    int32_t before, x, y;
    size_t count;  // events inside the range
  };
  // The example of one bar from 100.0 to 120.0: 16 events when the song
  // already plays 100.0 there, 17 when it plays another tempo.
  const Case cases[] = {{1000, 1000, 1200, 16}, {1200, 1000, 1200, 17}, {900, 1400, 700, 17}};
  for (const Case& c : cases) {
    ASSERT_EQ(SetTempoAt(2 * kBar + 1, 1300), noErr);  // after the range: kept
    gCurrentSection->defaultTempo = int16_t(c.before);
    NoteConductorListChanged();
    const int32_t start = kBar + 1;
    const int32_t end = 2 * kBar + 1;
    ApplyTempoChange({start, end, true, c.x, c.y});
    std::vector<Point> expected = Gradual(start, end, c.x, c.y, c.before);
    EXPECT_EQ(expected.size(), c.count);
    expected.push_back({2 * kBar + 1, 1300});
    EXPECT_EQ(TempoEvents(), expected) << c.x << " to " << c.y;
    DisposeHandleAndClear(&gCurrentSection->conductorList);  // a fresh list for the next case
    ASSERT_EQ(CreateConductorList(), noErr);
  }
}

TEST_F(TempoChanges, OneTempoReplacesTheRangeAndTheTempoAfterItComesBack) {
  ASSERT_EQ(SetTempoAt(500, 1100), noErr);
  ASSERT_EQ(SetTempoAt(900, 1150), noErr);
  ApplyTempoChange({400, 1000, false, 800, 0});
  // 1150 was in force at 1000 and comes back there.
  EXPECT_EQ(TempoEvents(), (std::vector<Point>{{400, 800}, {1000, 1150}}));
}

TEST_F(TempoChanges, ARangeFromTheFirstTickSetsTheSectionTempo) {
  ApplyTempoChange({1, gCurrentSection->sectionLength, false, 900, 0});
  EXPECT_EQ(+gCurrentSection->defaultTempo, 900);
  EXPECT_TRUE(TempoEvents().empty());
  // An unchanged tempo writes nothing.
  EXPECT_EQ(SetTempoIfChanged(900, 700), noErr);
  EXPECT_TRUE(TempoEvents().empty());
}

// The transport's tempo drag: while dragging the tempo scale plays the new
// tempo (new x 2048 / the tempo in force, rounded) and the map is left
// alone; on release the tempo is set at the range start, or as the
// section's tempo without a range, and the scale is 1.0 again.
TEST_F(TempoChanges, TheTransportsTempoDragPreviewsThroughTheScaleAndSetsTheRangeStartOnRelease) {
  gCurrentSection->defaultTempo = 1200;
  NoteConductorListChanged();
  gSongPosition.tick = 1;
  PreviewTransportTempo(1500);
  EXPECT_EQ(+gTempoScale.load(), (1500 * 2048 + 600) / 1200);
  EXPECT_TRUE(TempoEvents().empty());
  EXPECT_EQ(+gCurrentSection->defaultTempo, 1200);

  SetRangeTicks(kBar + 1, 2 * kBar + 1);
  ASSERT_TRUE(SetTempoOverRange(1500));
  EXPECT_EQ(TempoEvents(), (std::vector<Point>{{kBar + 1, 1500}}));
  EXPECT_EQ(+gTempoScale.load(), 2048);

  SetRangeTicks(1, 1);  // no range: the section's own tempo
  ASSERT_TRUE(SetTempoOverRange(9000));  // beyond the table: its fastest
  EXPECT_EQ(+gCurrentSection->defaultTempo, 4500);
}

}  // namespace
