// The Transport window's compact and full sizes from the style's compact
// rectangle and transport width, docked and floating, in both layouts, and
// the choice between them from the window's width.
#include "windows/transport_size.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/bytes.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window_ports.h"
#include "tests/platform/win/win_fixture.h"
#include "ui/colour_schemes.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"

namespace {

// The compact rectangle 10, 20, 81, 260 (top, left, bottom, right): 240 x 71.
constexpr int16_t kCompactTop = 10, kCompactLeft = 20, kCompactWidth = 240, kCompactHeight = 71;
constexpr int16_t kFullWidth = 485;

// One window serves as the Transport, and its sizes come from a style filled in by hand. The
// record is a member of the fixture, so the global pointer to it must be cleared before the
// fixture goes.
class TransportSize : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    std::memset(gStyle, 0, sizeof gStyle);
    // The rectangle is four 16-bit values in a row: top, left, bottom, right. The last two are
    // edges and not sizes, so they are stored as 10 + 71 = 81 and 20 + 240 = 260.
    StoreField<int16_t>(gStyle, kStyleTransportCompactRect, kCompactTop);
    StoreField<int16_t>(gStyle, kStyleTransportCompactRect + 2, kCompactLeft);
    StoreField<int16_t>(gStyle, kStyleTransportCompactRect + 4, kCompactTop + kCompactHeight);
    StoreField<int16_t>(gStyle, kStyleTransportCompactRect + 6, kCompactLeft + kCompactWidth);
    StoreField<int16_t>(gStyle, kStyleTransportWidth, kFullWidth);
    // At 300 x 50 the window starts with neither the compact nor the full size, so a call that
    // does nothing cannot pass for a correct one.
    window_ = CreateWindowEx(0, kPlainClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 50, 0, 0, 0, nullptr);
    record_.window = window_;
    record_.kind = kKindTransport;
    record_.port = TbPortCreateForWindow(window_, nullptr, 0);
    ASSERT_NE(record_.port, nullptr);
    gTransportWindow = &record_;
    gWindowOptionWord = 0;
    // Handles the messages left from creating the window before a test begins.
    Drain();
  }
  void TearDown() override {
    std::memset(gStyle, 0, sizeof gStyle);
    gTransportWindow = nullptr;
    gWindowOptionWord = 0;
    // SetTransportSize leaves the window's port current, so it is let go before the base class
    // takes the window layer down.
    TbPortCurrentSet(nullptr);
    WinTest::TearDown();
  }

  // Replaces all the flags, so a case does not inherit the alternative layout from the one before.
  void SetStyleDrawFlags(uint8_t flags) { gStyle[kStyleDrawFlags] = flags; }
  RECT Client() const {
    RECT r{};
    GetClientRect(window_, &r);
    return r;
  }
  // The port's origin is the top-left corner of its bounds. Point takes the vertical value first,
  // hence top before left.
  Point Origin() const {
    Rect bounds{};
    TbPortBoundsGet(record_.port, &bounds);
    return {bounds.top, bounds.left};
  }
  // Validates the window, so that a later update area is the size's own.
  void Validate() {
    RECT r{};
    ValidateRect(window_, nullptr);
    ASSERT_FALSE(GetUpdateRect(window_, &r, false));
  }

  HWND window_ = 0;
  WindowRecord record_;
};

TEST_F(TransportSize, EachFormTakesItsOriginAndSize) {
  // The full height comes from the compact rectangle, 71. The alternative layout trims the full
  // form only when it floats: the origin moves to 3, 3 and the size becomes 485 - 7 = 478 by 71 -
  // 6 = 65.
  struct Case {
    const char* what;
    bool compact, docked;
    uint8_t drawFlags;
    int16_t originV, originH, width, height;
  };
  const Case cases[] = {
      {"compact, floating", true, false, 0, kCompactTop, kCompactLeft, kCompactWidth, kCompactHeight},
      {"compact, floating, alternative layout", true, false, kDrawFlagAltLayout, kCompactTop, kCompactLeft,
       kCompactWidth, kCompactHeight},
      {"full, docked", false, true, 0, 0, 0, kFullWidth, kCompactHeight},
      {"full, floating", false, false, 0, 0, 0, kFullWidth, kCompactHeight},
      {"full, docked, alternative layout", false, true, kDrawFlagAltLayout, 0, 0, kFullWidth, kCompactHeight},
      {"full, floating, alternative layout", false, false, kDrawFlagAltLayout, 3, 3, kFullWidth - 7,
       kCompactHeight - 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gWindowOptionWord = c.docked ? kWindowOptionDockedTransport : 0;
    SetStyleDrawFlags(c.drawFlags);
    // Neighbouring cases can ask for the same size, such as the first two at 240 x 71. With the
    // window validated first, the update area found below must come from SetTransportSize itself,
    // even when the size has not changed.
    Validate();
    SetTransportSize(c.compact);
    const RECT client = Client();
    EXPECT_EQ(client.right, c.width);
    EXPECT_EQ(client.bottom, c.height);
    EXPECT_EQ(Origin().v, c.originV);
    EXPECT_EQ(Origin().h, c.originH);
    EXPECT_EQ(TbPortCurrentGet(), record_.port);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(window_, &update, false)) << "the whole window is drawn again";
    EXPECT_EQ(update.right - update.left, c.width);
    EXPECT_EQ(update.bottom - update.top, c.height);
  }
}

TEST_F(TransportSize, AStyleWithoutSizesLeavesTheWindowAlone) {
  // An empty compact rectangle and a width of 0 must not shrink the window to nothing; both forms
  // leave it as it was.
  std::memset(gStyle, 0, sizeof gStyle);
  const RECT before = Client();
  SetTransportSize(true);
  SetTransportSize(false);
  EXPECT_EQ(Client().right, before.right);
  EXPECT_EQ(Client().bottom, before.bottom);
  gTransportWindow = nullptr;
  SetTransportSize(false);  // no window: nothing to size
  FitTransportToWidth();
}

TEST_F(TransportSize, AWindowNoWiderThanTheCompactRectangleStaysCompact) {
  struct Case {
    int32_t width;
    bool compact;
  };
  // The limit is the compact width itself: 239 and 240 stay compact, while 241, one pixel more,
  // takes the full 485.
  const Case cases[] = {{kCompactWidth - 1, true}, {kCompactWidth, true}, {kCompactWidth + 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    SetWindowPos(window_, 0, 0, 0, c.width, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Drain();
    // The popup has no border, so its client width equals the width asked for. This is checked
    // first because the choice below depends on it.
    ASSERT_EQ(Client().right, c.width);
    FitTransportToWidth();
    EXPECT_EQ(Client().right, c.compact ? kCompactWidth : kFullWidth);
    EXPECT_EQ(Origin().h, c.compact ? kCompactLeft : 0);
    // Puts the origin back to 0, so that the 20 left by a compact case is not mistaken for the
    // result of the next one.
    TbPortOriginSet(0, 0);
  }
}

}  // namespace
