// Help tags by window kind: a part's title and text come from entries
// 2n + 1 and 2n + 2 of the window's string list, its area from the scratch
// rectangle (the whole window when that is empty) on the screen, and a kind
// without tags answers none. The tooltip that shows them: only after the
// pointer rested for more than 100 ticks, then following it at once, its
// text set again only when it changes, placed above the part, hidden where
// there is no tag and never while something else holds the user.
#include "app/help_tags_by_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "app/help_pages.h"
#include "app/help_tags.h"
#include "core/win32_helpers.h"
#include "platform/win/controls/common_controls.h"
#include "tests/app/menu_fixture.h"
#include "ui/toolkit/port_windows.h"
#include "windows/effects_layout.h"
#include "windows/transport_layout.h"

namespace {

using HelpTags = MenuFixture;

std::string Text(ConstStringPtr s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

TEST_F(HelpTags, APartsTagComesFromItsStringListEntries) {
  WindowRecord* window = MakeWindow(kKindMarkers);
  TbPortCurrentSet(window->port);
  const struct {
    int16_t n, second;
    const char* title;
    const char* text;  // the text from before when the second entry is not asked for
  } cases[] = {
      {0, 0, "Play", "Plays the song from the song position."},
      {1, 5, "Stop", "Stops playing or recording."},
      {3, -1, "Return", "before"},
      {-1, 0, "before", "before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    HelpTagRecord record;
    record.stringList = 188;
    record.title[0] = record.text[0] = 6;
    std::memcpy(record.title + 1, "before", 6);
    std::memcpy(record.text + 1, "before", 6);
    gScratchRect = {10, 20, 30, 60};
    SetHelpTagFromRect(&record, c.n, c.second);
    EXPECT_EQ(Text(record.title), c.title);
    EXPECT_EQ(Text(record.text), c.text);
    if (c.n < 0) continue;
    Point corner{10, 20};  // v, h
    MapPointToPortWindow(&corner, true);
    EXPECT_EQ(record.area.top, corner.v);
    EXPECT_EQ(record.area.left, corner.h);
    EXPECT_EQ(record.area.bottom - record.area.top, 20);
    EXPECT_EQ(record.area.right - record.area.left, 40);
  }
}

TEST_F(HelpTags, AnEmptyScratchRectangleStandsForTheWholeWindow) {
  WindowRecord* window = MakeWindow(kKindMarkers);
  TbPortCurrentSet(window->port);
  HelpTagRecord record;
  record.stringList = 188;
  gScratchRect = {};
  SetHelpTagFromRect(&record, 0, 0);
  RECT client;
  GetClientRect(window->window, &client);
  EXPECT_EQ(record.area.right - record.area.left, client.right);
  EXPECT_EQ(record.area.bottom - record.area.top, client.bottom);
}

// The Effects window answers for its parts: over its power switch the
// switch's tag, its area the switch's on the screen.
TEST_F(HelpTags, TheEffectsWindowTagsItsParts) {
  WindowRecord* window = MakeWindow(kKindEffects);
  const Rect power = EfxPowerRect();
  Point screen{int16_t((power.top + power.bottom) / 2), int16_t((power.left + power.right) / 2)};
  TbPortCurrentSet(window->port);
  MapPointToPortWindow(&screen, true);
  HelpTagRecord record;
  ASSERT_TRUE(GetHelpTagForPoint(window->port, screen, &record));
  EXPECT_EQ(Text(record.title), "Power On");
  EXPECT_EQ(Text(record.text), "");
  EXPECT_EQ(record.area.bottom - record.area.top, power.bottom - power.top);
  EXPECT_EQ(record.area.right - record.area.left, power.right - power.left);
}

TEST_F(HelpTags, AKindWithoutTagsOrNoWindowAnswersNone) {
  WindowRecord* markers = MakeWindow(kKindMarkers);
  HelpTagRecord record;
  EXPECT_FALSE(GetHelpTagForPoint(markers->port, Point{20, 20}, &record));
  EXPECT_FALSE(GetHelpTagForPoint(nullptr, Point{20, 20}, &record));
}

class HelpTagTip : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    HelpOptions() = kHelpOptionTags;
    transport_ = MakeWindow(kKindTransport);
    CreateToolTipWindow();
    ASSERT_NE(ToolTipWindow(), 0u);
    // Every text the tooltip is given passes here on its way.
    texts_ = 0;
    tipProc_ = WNDPROC(SetWindowLongPtr(ToolTipWindow(), GWLP_WNDPROC, LONG_PTR(&CountTexts)));
  }
  void TearDown() override {
    DestroyWindow(ToolTipWindow());
    MenuFixture::TearDown();
  }

  static LRESULT CountTexts(HWND tip, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TTM_UPDATETIPTEXT) ++texts_;
    return CallWindowProc(tipProc_, tip, message, wParam, lParam);
  }

  // The pointer over a point of the Transport's item.
  void PointAt(int16_t item, int16_t dx = 0) {
    const Rect r = GetTransportItemRect(item);
    POINT at{(r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2};
    ClientToScreen(transport_->window, &at);
    WinScriptMouseMove(TimeMilliseconds(), at.x, at.y);
    Pump();
  }

  static bool Shown() { return IsWindowVisible(ToolTipWindow()); }

  WindowRecord* transport_ = nullptr;
  static inline int texts_ = 0;
  static inline WNDPROC tipProc_ = nullptr;
};

TEST_F(HelpTagTip, ShowsAfterTheRestAndThenFollowsThePointerAtOnce) {
  const uint32_t t = 1000;
  PointAt(kTransportItemPlay);
  UpdateHelpTag(t);
  UpdateHelpTag(t + 100);
  EXPECT_FALSE(Shown()) << "100 ticks are not yet a rest";
  EXPECT_EQ(HelpTagState(), 0);
  UpdateHelpTag(t + 101);
  ASSERT_TRUE(Shown());
  EXPECT_EQ(HelpTagState(), 1);
  EXPECT_EQ(texts_, 1);
  // Above the part: the Transport's whole client area, at its left.
  POINT part{0, 0};
  ClientToScreen(transport_->window, &part);
  RECT tip;
  GetWindowRect(ToolTipWindow(), &tip);
  EXPECT_EQ(tip.left, part.x);
  EXPECT_EQ(tip.bottom, part.y - 5);

  // Within the same part the text is not set again.
  PointAt(kTransportItemPlay, 1);
  UpdateHelpTag(t + 102);
  EXPECT_EQ(texts_, 1);
  // Another part takes its own text at once, without a new rest.
  PointAt(kTransportItemStop);
  UpdateHelpTag(t + 103);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(texts_, 2);
}

TEST_F(HelpTagTip, HidesWhereThereIsNoTagOrSomethingElseHoldsTheUser) {
  const uint32_t t = 1000;
  PointAt(kTransportItemPlay);
  UpdateHelpTag(t);
  UpdateHelpTag(t + 101);
  ASSERT_TRUE(Shown());
  const struct {
    const char* name;
    void (*set)();
    void (*reset)();
  } holds[] = {
      {"a modal dialog", [] { gModalActive = 1; }, [] { gModalActive = 0; }},
      {"the About window", [] { gAppStateBits |= kAppStateAboutShowing; },
       [] { gAppStateBits &= uint8_t(~kAppStateAboutShowing); }},
      {"another program in front", [] { gInBackground = 1; }, [] { gInBackground = 0; }},
  };
  for (const auto& hold : holds) {
    SCOPED_TRACE(hold.name);
    hold.set();
    UpdateHelpTag(t + 102);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(HelpTagState(), 2);
    hold.reset();
    UpdateHelpTag(t + 103);
    EXPECT_TRUE(Shown()) << "back at once once the pointer finds its part again";
  }
  // The frame's own corner, outside every window with tags.
  POINT corner{1, 1};
  ClientToScreen(frame_, &corner);
  WinScriptMouseMove(TimeMilliseconds(), corner.x, corner.y);
  Pump();
  UpdateHelpTag(t + 104);
  EXPECT_FALSE(Shown());
}

TEST_F(HelpTagTip, NothingShowsWithTheTagsSwitchedOffAndHideToolTipHides) {
  HelpOptions() = 0;
  PointAt(kTransportItemPlay);
  UpdateHelpTag(1000);
  UpdateHelpTag(1200);
  EXPECT_FALSE(Shown());
  HelpOptions() = kHelpOptionTags;
  UpdateHelpTag(1300);
  UpdateHelpTag(1401);
  ASSERT_TRUE(Shown());
  HideToolTip(true);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(HelpTagState(), 2);
}

TEST_F(HelpTagTip, APressOrAChangeOfFocusHidesTheTip) {
  const struct {
    UINT message;
    bool hides;
  } cases[] = {{WM_LBUTTONDOWN, true},   {WM_RBUTTONDOWN, true},    {WM_LBUTTONDBLCLK, true},
               {WM_NCLBUTTONDOWN, true}, {WM_NCRBUTTONDOWN, true},  {WM_NCLBUTTONDBLCLK, true},
               {WM_SETFOCUS, true},      {WM_MOUSEMOVE, false},     {WM_LBUTTONUP, false},
               {WM_KEYDOWN, false}};
  uint32_t t = 1000;
  PointAt(kTransportItemPlay);
  UpdateHelpTag(t);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    UpdateHelpTag(t += 101);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(HideTooltipOnClick(c.message), 0);
    EXPECT_EQ(Shown(), !c.hides);
  }
}

}  // namespace
