// What the tests of the scroll bars and custom-drawn controls share: a shown
// parent window with a port and a record, custom drawing switched on by the
// style, and a scheme colour table whose entry n is the colour (n, 100, 200),
// so that a pixel tells which entry painted it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/draw/port.h"
#include "platform/draw/surface.h"
#include "platform/memory.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/window_ports.h"
#include "tests/platform/win/win_fixture.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/custom_controls.h"
#include "ui/window_records.h"

constexpr uint32_t EntryPixel(int n) { return (uint32_t(n) << 16) | (100u << 8) | 200u; }

class CustomControlTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    savedOptions_ = gOptionBits;
    gOptionBits = kOptionColorDrawing | kOptionDeepDisplay;
    std::vector<uint8_t> table(kSchemeColorTableBytes, 0);
    table[1] = uint8_t(kSchemeColorCount);
    for (int n = 0; n < kSchemeColorCount; ++n) {
      table[2 + 4 * n] = uint8_t(n);
      table[3 + 4 * n] = 100;
      table[4 + 4 * n] = 200;
    }
    ASSERT_EQ(TbHandleFromBytes(table.data(), &gSchemeColorTable, int32_t(table.size())), noErr);
    SetCustomDrawing(true);
    parent_ = Frame(100, 80, 400, 300, "Parent", WS_POPUP | WS_VISIBLE);
    record_.window = parent_;
    record_.port = TbPortCreateForWindow(parent_, nullptr, 0);
    ASSERT_NE(record_.port, nullptr);
    origin_ = POINT{0, 0};
    ClientToScreen(parent_, &origin_);
    Drain();
  }
  void TearDown() override {
    TbPortCurrentSet(nullptr);
    WinTest::TearDown();
    TbHandleDispose(gSchemeColorTable);
    gSchemeColorTable = 0;
    std::memset(gStyle, 0, sizeof gStyle);
    gOptionBits = savedOptions_;
  }

  static void SetCustomDrawing(bool on) { gStyle[kStyleOptions] = on ? kStyleOptionCustomScrollBars : 0; }

  // A scroll-bar control of the parent at the client rectangle, with the
  // range, page and position, and the state when custom drawing is on.
  HWND Bar(bool horizontal, int32_t x, int32_t y, int32_t width, int32_t height, int32_t nMax, uint32_t page,
           int32_t pos = 0) {
    const HWND bar = CreateWindowEx(0, "ScrollBar", nullptr, WS_CHILD | (horizontal ? SBS_HORZ : SBS_VERT), x, y,
                                    width, height, parent_, 0, 0, nullptr);
    const SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, nMax, page, pos, 0};
    SetScrollInfo(bar, SB_CTL, &info, false);
    SetScrollBarState(bar, kStateNormal);
    return bar;
  }

  // The colour of a pixel of the parent's client area.
  uint32_t Pixel(int32_t x, int32_t y) const { return DrawSurfacePixel(record_.port->surface, x, y) & 0xFFFFFF; }

  // Moves the mouse to the client point and makes it the current state.
  void MoveTo(int32_t x, int32_t y) {
    WinScriptMouseMove(TimeMilliseconds(), origin_.x + x, origin_.y + y);
    AdvanceMs(1);
    Drain();
  }

  uint8_t savedOptions_ = 0;
  HWND parent_ = 0;
  WindowRecord record_{};
  POINT origin_{};
};
