// The raised style's pane-header items spread over the editor's width: the
// name and the three columns after the first share the spare width, a
// quarter each and then a pixel at a time, never below 5 pixels, what lies
// right of a grown item moving with it; items anchored to the right edge
// (negative positions) stay. Expected layouts are worked out by hand from
// those rules in the comments of each case.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "model/editors_hooks.h"
#include "ui/colour_schemes.h"
#include "ui/drawing_ports.h"
#include "ui/layout_sizes.h"
#include "ui/window_panes.h"

namespace {

// The items in the order the header keeps them: the name, then the
// columns at 1176 + 4k for k = 0 to 6.
constexpr uint16_t kItems[8] = {kStyleLaneHeaderFirst, 1176, 1180, 1184, 1188, 1192, 1196, 1200};

struct Item {
  int16_t position, width;
};
struct Layout {
  Item items[8];
  int16_t tabLefts[kStyleLaneTabCount];
};

constexpr int16_t kTabWidth = 8;

void Store(const Layout& layout) {
  for (int i = 0; i < 8; ++i) {
    PutStyleWord(kItems[i], layout.items[i].position);
    PutStyleWord(uint16_t(kItems[i] + 2), layout.items[i].width);
  }
  for (int t = 0; t < kStyleLaneTabCount; ++t) {
    const int16_t left = layout.tabLefts[t];
    PutStyleRect(uint16_t(kStyleLaneTabRects + 8 * t), Rect{1, left, 20, int16_t(left + kTabWidth)});
  }
}

void ExpectLayout(const Layout& expected) {
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(GetStyleWord(kItems[i]), expected.items[i].position) << "position at " << kItems[i];
    EXPECT_EQ(GetStyleWord(uint16_t(kItems[i] + 2)), expected.items[i].width) << "width at " << kItems[i] + 2;
  }
  for (int t = 0; t < kStyleLaneTabCount; ++t) {
    const Rect cell = StyleRect(uint16_t(kStyleLaneTabRects + 8 * t));
    EXPECT_EQ(cell.left, expected.tabLefts[t]) << "toggle cell " << t;
    EXPECT_EQ(cell.right - cell.left, kTabWidth) << "toggle cell " << t;
  }
}

int16_t gEditorRight = 0;

class LaneHeaderStretch : public testing::Test {
 protected:
  void SetUp() override {
    std::memset(gStyle, 0, sizeof gStyle);
    savedEditors_ = gEditors;
    savedBarWidth_ = gScrollBarWidth;
    gScrollBarWidth = 16;
    gEditors.GetNoteEditorRight = [] { return gEditorRight; };
  }
  void TearDown() override {
    gEditors = savedEditors_;
    gScrollBarWidth = savedBarWidth_;
    std::memset(gStyle, 0, sizeof gStyle);
  }
  EditorsHooks savedEditors_{};
  int16_t savedBarWidth_ = 0;
};

TEST_F(LaneHeaderStretch, TheItemsShareTheSpareWidthAndWhatLiesRightOfThemMoves) {
  struct Case {
    const char* name;
    int16_t right;
    Layout before, after;
  };
  const Case cases[] = {
      // Left items end at 500: spare = 903 - 500 - 3 = 400, a step of 100
      // for each; every item and cell right of a grown one moves along,
      // the unset items at position 0 stay.
      {"widening",
       903,
       {{{34, 91}, {190, 28}, {220, 100}, {330, 100}, {440, 60}, {0, 0}, {0, 0}, {0, 0}}, {130, 145, 160, 175}},
       {{{34, 191}, {290, 28}, {320, 200}, {530, 200}, {740, 160}, {0, 0}, {0, 0}, {0, 0}}, {230, 245, 260, 275}}},
      // The corner item (1200) is anchored without a width: it gets the
      // bar's 16 and the anchored items move by -(-20 + 16) = 4, to -56,
      // -24 and -16. Left items end at 266: spare = -56 + 300 - 266 - 3 =
      // -25. First pass step -6: the name (91 to 85), 1180 (40 to 34) and
      // 1184 (40 to 34) take it, 1188 (6) cannot; -7 left. Second pass
      // step -1: all four take it (1188 down to 5). The first toggle cell,
      // moved to 34 by the first step, is not right of the name's 34.
      {"narrowing with an anchored corner",
       300,
       {{{34, 91}, {130, 20}, {160, 40}, {210, 40}, {260, 6}, {-60, 30}, {-28, 2}, {-20, 0}}, {40, 50, 60, 70}},
       {{{34, 84}, {123, 20}, {153, 33}, {196, 33}, {239, 5}, {-56, 30}, {-24, 2}, {-16, 16}}, {34, 43, 53, 63}}},
      // An editor no wider than the name: only the corner gets its width.
      {"an editor narrower than the name",
       80,
       {{{34, 91}, {130, 20}, {160, 40}, {210, 40}, {260, 6}, {-60, 30}, {-28, 2}, {-20, 0}}, {40, 50, 60, 70}},
       {{{34, 91}, {130, 20}, {160, 40}, {210, 40}, {260, 6}, {-56, 30}, {-24, 2}, {-16, 16}}, {40, 50, 60, 70}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gEditorRight = c.right;
    Store(c.before);
    StretchLaneHeaderItems();
    ExpectLayout(c.after);
  }
}

TEST_F(LaneHeaderStretch, AFittedHeaderStaysAsItIs) {
  gEditorRight = 903;
  Store({{{34, 91}, {190, 28}, {220, 100}, {330, 100}, {440, 60}, {0, 0}, {0, 0}, {0, 0}}, {130, 145, 160, 175}});
  StretchLaneHeaderItems();
  const Layout fitted{{{34, 191}, {290, 28}, {320, 200}, {530, 200}, {740, 160}, {0, 0}, {0, 0}, {0, 0}},
                      {230, 245, 260, 275}};
  // Laid out again at the same width, nothing is spare.
  StretchLaneHeaderItems();
  ExpectLayout(fitted);
}

}  // namespace
