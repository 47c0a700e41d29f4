// A Tracks window for the bars-area tests on the headless window layer:
// the style's row header and the section's column edges laid out as the
// window lays them, a zoom of 32 ticks a pixel, a scheme colour table on a
// deep display, and the mappings of the window computed here from their
// definitions (x = E9 + ((t - first tick) >> shift), row top = header
// bottom + 1 + height * (n - first row)).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/ui_hooks.h"
#include "editors/scheme_drawing.h"
#include "platform/draw/port.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "model/current_state.h"
#include "model/windows_hooks.h"
#include "platform/bytes.h"
#include "tests/windows/scripted_press.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/drawing_ports.h"
#include "ui/layout_sizes.h"
#include "ui/scroll_bars.h"
#include "ui/colours.h"
#include "ui/track_rows.h"
#include "ui/window_records.h"
#include "ui/window_size_limits.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/window_panes.h"
#include "model/time_ruler.h"
#include "windows/tracks_bars_area.h"
#include "windows/tracks_window.h"

class TracksBarsWindow {
 public:
  static constexpr int16_t kWidth = 640, kHeight = 220;
  // The style's row header and list top, and the section's column edges:
  // the bars area starts at E9 = 200; rows of 16 pixels start at y 40,
  // under a marker strip of a list row (14) and 2 pixels, then the ruler.
  static constexpr int16_t kListTop = 40, kRowHeight = 16, kListRow = 14;
  static constexpr int16_t kHeaderTop = 0, kStripBottom = kHeaderTop + kListRow + 2;
  static constexpr int16_t kEdges[12] = {100, 120, 130, 140, 150, 160, 170, 180, 190, 200, kWidth, 0};
  static constexpr int16_t kBarsLeft = kEdges[9];
  static constexpr int16_t kShift = 5;  // 32 ticks a pixel

  void Open() {
    const HWND window =
        CreateWindowEx(0, "Static", "Tracks", WS_POPUP | WS_VISIBLE, 20, 20, kWidth, kHeight, 0, 0, 0, nullptr);
    record_.window = window;
    record_.port = TbPortCreateForWindow(window, nullptr, 0);
    ASSERT_NE(record_.port, nullptr);
    record_.kind = kKindTracks;
    record_.control1 = CreateScrollBarControl(record_.port, 0);
    record_.control2 = CreateScrollBarControl(record_.port, 1);
    gTrackWindow = &record_;
    // A distinct colour for every scheme entry.
    gSchemeColorTable = TbHandleNewZeroed(kSchemeColorTableBytes);
    ASSERT_NE(gSchemeColorTable, 0u);
    auto* table = static_cast<uint8_t*>(TbHandleDeref(gSchemeColorTable));
    for (int n = 0; n < kSchemeColorCount; ++n) {
      table[2 + 4 * n] = uint8_t(n + 10);
      table[3 + 4 * n] = uint8_t(200 - n);
      table[4 + 4 * n] = 77;
    }
    gScreenDepth = 32;
    gOptionBits |= kOptionColorDrawing | kOptionDeepDisplay;
    gDrawFlags = 0;
    const int16_t header[8] = {8, 28, 40, 52, 64, 64, 0, 0};
    for (int i = 0; i < 8; ++i) StoreField<int16_t>(gStyle, size_t(kStyleColumnEdges + 2 * i), header[i]);
    StoreField<int16_t>(gStyle, kStyleTrackListTop, kListTop);
    std::memcpy(gCurrentSection->listColumns, kEdges, sizeof kEdges);
    gListRowHeight = kListRow;
    gTrackRowHeightSetting = kRowHeight;
    SetScrollBarMax(&record_, 0, kAxisVertical, 32 - 10);
    SetScrollBarPage(&record_, 0, kAxisVertical, 10);
    gWindows.SetTracksScrollRange(1000);
    gWindows.SetTracksScrollValue(0);
    TbPortCurrentSet(record_.port);
    LoadTrackRowHeaderLayout();
    LoadTracksColumnEdges();
    ASSERT_EQ(gTracksLayout.edges[kEdgeBarsArea], kBarsLeft);
    ASSERT_EQ(gTracksLayout.headerBottom + 1, kListTop);
    gTracksZoomShift = kShift;
    gTracksCursorQuantize = 0;
    gTracksFirstTick = 1;
    EraseTrackPlayCursors();
    WinInputReset();
  }
  void Close() {
    EraseTrackPlayCursors();
    WinInputReset();
    TbHandleDispose(gSchemeColorTable);
    gSchemeColorTable = 0;
    gTrackWindow = nullptr;
    TbPortCurrentSet(nullptr);
    if (IsWindow(record_.window)) DestroyWindow(record_.window);
  }

  static int16_t XOf(int32_t tick) { return int16_t(kBarsLeft + ((tick - gTracksFirstTick) >> gTracksZoomShift)); }
  static int16_t RowTopOf(int32_t n) { return int16_t(kListTop + kRowHeight * (n - GetTracksVScrollValue())); }
  static int16_t RowMiddle(int32_t n) { return int16_t(RowTopOf(n) + TracksRowHeight() / 2); }

  uint32_t PixelAt(int32_t x, int32_t y) const { return DrawSurfacePixel(record_.port->surface, x, y); }
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> all;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) all.push_back(PixelAt(x, y));
    return all;
  }

  // The bars area in scheme colour 43 with a strip of colour 46 on row 1
  // where an overview would be: the band swaps the first only.
  void PaintBarsArea() {
    TbPortCurrentSet(record_.port);
    SetSchemeBackColor(43);
    Rect area{kListTop, kBarsLeft, kHeight, kWidth};
    TbRectErase(&area);
    SetSchemeBackColor(46);
    Rect strip{int16_t(RowTopOf(1) + 2), int16_t(kBarsLeft + 10), int16_t(RowTopOf(1) + 5), int16_t(kBarsLeft + 400)};
    TbRectErase(&strip);
    // Nothing waits to paint over it when a press is taken.
    ValidateRect(record_.window, nullptr);
  }

  // A press at a client point that moves through the points and is
  // released at the last, scripted on the virtual clock `stepMs` apart,
  // then taken by the bars area as the window takes a press.
  void Drag(POINT from, const std::vector<POINT>& through, uint16_t modifiers = 0, uint32_t stepMs = 20) {
    ScriptPressAndDrag(record_.window, from, through, modifiers, stepMs);
    HandleTracksBarsClick();
  }

  WindowRecord record_;
};
