// The blocks of subsection placements in a note pane, by scripted presses
// with the arrow on the headless desktop: the body moved in time on the
// grid, the end edge stretched, the start edge moved by whole bars with
// the offset into the subsection following; each one undo step, Escape
// nothing. Geometry from the definitions: a block spans its start's x to
// its end's x in the 16-pixel row at the lane's top; its edges are the 11
// pixels right of the start and from 11 left to 2 right of the end; the
// moved start lands on round((t - bar start) / step) x step from its bar's
// start, t being the pointer's tick less the grab's distance.
#include <gtest/gtest.h>

#include <vector>

#include "editors/editor_clicks.h"
#include "model/event_list.h"
#include "model/track_event.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"
#include "tests/editors/note_editing_fixture.h"
#include "tests/support/track_lists.h"

namespace {

using SubsectionBlocks = NoteEditing;

struct Block {
  int32_t time, length, barOffset;
  bool operator==(const Block& o) const {
    return time == o.time && length == o.length && barOffset == o.barOffset;
  }
};

void GiveBlock(Track* track, const Block& b) {
  SubsectionEvent record{};
  record.time = b.time;
  record.status = kEventKindSubsection;
  record.valueLow = uint8_t(b.barOffset & 0xFF);
  record.valueHigh = uint8_t(b.barOffset >> 8);
  record.marker = 1;
  record.lengthLow = uint16_t(b.length & 0xFFFF);
  record.lengthHigh = uint8_t(b.length >> 16);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  ASSERT_TRUE(AttachTrackEvents(track, std::vector<uint8_t>(bytes, bytes + sizeof record)));
}

std::vector<Block> BlocksOf(Track* track) {
  std::vector<Block> blocks;
  const EventBlock list = EventBlockOf(track->eventList);
  if (list.start == nullptr) return blocks;
  for (auto* e = reinterpret_cast<TrackEvent*>(list.start); e->time != 0;) {
    const int32_t length = CheckedEventLength(e, list.end);
    if (length == 0) break;
    if ((e->status & 0xF0) == kEventKindSubsection) {
      const auto* r = reinterpret_cast<const SubsectionEvent*>(e);
      blocks.push_back({r->time, r->lengthLow | (r->lengthHigh << 16), r->valueLow | (r->valueHigh << 8)});
    }
    e = EventAfter(e, length);
  }
  return blocks;
}

TEST_F(SubsectionBlocks, ThePressedPartMovesAndEachChangeIsOneUndoStep) {
  enum class Grab { kBody, kEnd, kStart };
  struct Case {
    Grab grab;
    int16_t grabDx;  // pixels from the edge the part lies at (presses apart: no double click)
    int16_t moveDx;  // pixels the pointer moves
  };
  const Case cases[] = {{Grab::kBody, 40, 21},          {Grab::kBody, 60, -13},
                        {Grab::kEnd, 3, 30},            {Grab::kEnd, 8, -40},
                        {Grab::kStart, 3, kBar / 16 + 10}, {Grab::kStart, 6, kBar / 16 / 2 - 10}};
  const Block start{BarStart(2), 2 * kBar, 3};
  SelectTool(kToolArrow);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.grab) << " " << c.moveDx);
    ASSERT_NO_FATAL_FAILURE(GiveBlock(TrackAt(0), start));
    const int16_t left = XOf(start.time), right = XOf(start.time + start.length);
    const int16_t x0 = c.grab == Grab::kEnd ? int16_t(right - c.grabDx) : int16_t(left + c.grabDx);
    const int16_t y = int16_t(LaneTop(0) + 5);
    const int16_t x1 = int16_t(x0 + c.moveDx);
    Press({x0, y}, {{int16_t(x0 + c.moveDx / 2), y}, {x1, y}});
    Block expected = start;
    switch (c.grab) {
      case Grab::kBody:
        expected.time = Snapped(TickAtX(x1) - (TickAtX(x0) - start.time), kSixteenth);
        break;
      case Grab::kEnd:
        expected.length = Snapped(TickAtX(x1), kSixteenth) - start.time;
        break;
      case Grab::kStart: {
        // Whole bars of the meter: the nearest number of bars the snapped
        // start moved.
        const int32_t change = Snapped(TickAtX(x1), kSixteenth) - start.time;
        const int32_t bars = (change + kBar / 2) / kBar;
        expected = {start.time + bars * kBar, start.length - bars * kBar, start.barOffset + bars};
        break;
      }
    }
    const std::vector<Block> blocks = BlocksOf(TrackAt(0));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].time, expected.time);
    EXPECT_EQ(blocks[0].length, expected.length);
    EXPECT_EQ(blocks[0].barOffset, expected.barOffset);
    EXPECT_EQ(UndoSteps(), blocks[0] == start ? 0 : 1);
    ASSERT_EQ(BlocksOf(TrackAt(0)).size(), 1u);
    EXPECT_TRUE(BlocksOf(TrackAt(0))[0] == start);
  }
}

TEST_F(SubsectionBlocks, EscapeLeavesTheBlockAsItWas) {
  const Block start{BarStart(2), 2 * kBar, 0};
  ASSERT_NO_FATAL_FAILURE(GiveBlock(TrackAt(0), start));
  SelectTool(kToolArrow);
  const int16_t x0 = int16_t(XOf(start.time) + 50), y = int16_t(LaneTop(0) + 5);
  // The key goes down while the button is still held after the move.
  std::vector<POINT> through{{int16_t(x0 + 40), y}};
  for (int k = 0; k < 10; ++k) through.push_back(through.back());
  WinScriptKey(TimeMilliseconds() + 10 + 20 * 5, VK_ESCAPE, true, 0);
  Press({x0, y}, through);
  WinScriptKey(TimeMilliseconds() + 1, VK_ESCAPE, false, 0);
  ASSERT_EQ(BlocksOf(TrackAt(0)).size(), 1u);
  EXPECT_TRUE(BlocksOf(TrackAt(0))[0] == start);
  EXPECT_EQ(UndoSteps(), 0);
}

}  // namespace
