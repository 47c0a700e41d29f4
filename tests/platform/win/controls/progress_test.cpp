// Progress bars: the position kept within the range through every message
// that moves it, the bar filled in proportion, and the marquee block
// running along the bar as the virtual clock advances.
#include <cairo.h>

#include <vector>

#include "platform/win/controls/common_controls.h"
#include "tests/platform/win/controls_fixture.h"

namespace {

// Each test sends messages to a real progress bar and checks it in two ways, by the values the
// messages return and by the pixels found on its surface.
class ProgressTest : public ControlsTest {
 protected:
  HWND Bar(uint32_t style) {
    const HWND bar = Control(PROGRESS_CLASS, nullptr, style, 10, 10, 200, 16, 4);
    Drain();
    return bar;
  }

  // The columns of the bar's middle row drawn in the fill colour (inside
  // the frame: from 1 to 198 for the bar of 200).
  static std::vector<int32_t> FilledColumns(HWND bar) {
    // Pending work has to run first, or the surface could still show the bar as it was before the
    // last message.
    Drain();
    cairo_surface_t* surface = DrawSurfaceCairo(WinGetSurface(bar));
    cairo_surface_flush(surface);
    const int32_t width = cairo_image_surface_get_width(surface), row = cairo_image_surface_get_height(surface) / 2;
    // The stride counts bytes, so the row offset is added to the byte pointer before the cast to
    // 32-bit pixels.
    const auto* pixels = reinterpret_cast<const uint32_t*>(
        cairo_image_surface_get_data(surface) + size_t(row) * size_t(cairo_image_surface_get_stride(surface)));
    // Columns are gathered from left to right, so front() and back() are the outer edges of the
    // fill, and the mask drops the top byte so that only the colour is compared.
    std::vector<int32_t> filled;
    for (int32_t x = 0; x < width; ++x)
      if ((pixels[x] & 0xFFFFFF) == 0x3366CC) filled.push_back(x);
    return filled;
  }
};

struct ProgressCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result;
  int32_t pos;  // afterwards
};

TEST_F(ProgressTest, EveryMessageKeepsThePositionInTheRangeAndAnswersThePreviousValue) {
  // The rows run in order on one bar, each starting from the state the last one left, so moving or
  // removing a row changes what later rows must expect. The step past the end gives 32000 + 1000 =
  // 33000, which wraps to 33000 - 32767 = 233. The last range, 500 to 600, then pulls that 233 up
  // to 500.
  const std::vector<ProgressCase> cases = {
      {"set 16-bit range", PBM_SETRANGE, 0, MAKELPARAM(0, 65535), LRESULT(MAKELPARAM(0, 100)), 0},
      {"set 32-bit range", PBM_SETRANGE32, 0, 32767, LRESULT(MAKELPARAM(0, 65535)), 0},
      {"set past the end", PBM_SETPOS, 40000, 0, 0, 32767},
      {"move back", PBM_DELTAPOS, WPARAM(-100), 0, 32767, 32667},
      {"move before the start", PBM_DELTAPOS, WPARAM(-40000), 0, 32667, 0},
      {"set the step", PBM_SETSTEP, 1000, 0, 10, 0},
      {"step", PBM_STEPIT, 0, 0, 0, 1000},
      {"read the position", PBM_GETPOS, 0, 0, 1000, 1000},
      {"read the low end", PBM_GETRANGE, 1, 0, 0, 1000},
      {"read the high end", PBM_GETRANGE, 0, 0, 32767, 1000},
      {"set near the end", PBM_SETPOS, 32000, 0, 1000, 32000},
      {"a step past the end starts again", PBM_STEPIT, 0, 0, 32000, 233},
      {"a range that leaves the position out", PBM_SETRANGE32, 500, 600, LRESULT(MAKELPARAM(0, 32767)), 500},
  };
  const HWND bar = Bar(0);
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SendMessage(bar, c.message, c.wParam, c.lParam), c.result);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), c.pos);
  }
  PBRANGE range{};
  SendMessage(bar, PBM_GETRANGE, 0, LPARAM(&range));
  EXPECT_EQ(range.iLow, 500);
  EXPECT_EQ(range.iHigh, 600);
}

TEST_F(ProgressTest, TheBarIsFilledInProportionToThePosition) {
  const HWND bar = Bar(0);
  EXPECT_TRUE(FilledColumns(bar).empty());
  SendMessage(bar, PBM_SETRANGE32, 0, 32767);
  SendMessage(bar, PBM_SETPOS, 8192, 0);
  const std::vector<int32_t> quarter = FilledColumns(bar);
  ASSERT_FALSE(quarter.empty());
  EXPECT_EQ(quarter.front(), 1);
  // 8192 of 32767 is a quarter, and a quarter of the 198 inner columns is about 49.5, hence the
  // tolerance of one column.
  EXPECT_NEAR(quarter.back(), 49, 1);
  SendMessage(bar, PBM_SETPOS, 32767, 0);
  EXPECT_EQ(FilledColumns(bar).back(), 198);
}

TEST_F(ProgressTest, AMarqueeBlockRunsAlongTheBarWithTheClockWhileItIsOn) {
  const HWND bar = Bar(PBS_MARQUEE);
  SendMessage(bar, PBM_SETPOS, 50, 0);
  EXPECT_TRUE(FilledColumns(bar).empty());  // a marquee shows no position
  SendMessage(bar, PBM_SETMARQUEE, 1, 50);
  const std::vector<int32_t> first = FilledColumns(bar);
  ASSERT_FALSE(first.empty());
  // One millisecond short of the 50 ms interval the block must not have moved; the next
  // millisecond completes it.
  AdvanceMs(49);
  EXPECT_EQ(FilledColumns(bar), first);
  AdvanceMs(1);
  const std::vector<int32_t> second = FilledColumns(bar);
  ASSERT_FALSE(second.empty());
  EXPECT_GT(second.back(), first.back());
  // It comes round to the start again.
  bool cameRound = false;
  for (int tick = 0; tick < 80 && !cameRound; ++tick) {
    AdvanceMs(50);
    const std::vector<int32_t> now = FilledColumns(bar);
    // Touching column 1 with a right edge short of the second frame's means that the block has
    // gone back, as it had been moving right until then.
    cameRound = !now.empty() && now.front() == 1 && now.back() < second.back();
  }
  EXPECT_TRUE(cameRound);
  SendMessage(bar, PBM_SETMARQUEE, 0, 0);
  EXPECT_TRUE(FilledColumns(bar).empty());
  // Ten intervals pass to show that no later tick draws the block again.
  AdvanceMs(500);
  EXPECT_TRUE(FilledColumns(bar).empty());
}

}  // namespace
