// A graphic editor window on the headless window layer with three panes
// stacked under the band of the header and the ruler, each showing a track
// in its note lane. The lanes are painted with a colour of their own for
// every column, so that any pixel a cursor or a highlight leaves behind
// shows. The geometry is taken from its definitions: a pane reaches from its
// top to the next one's, its lane starts a header row below the top, x of a
// tick is origin + (tick - view start) / 2^zoom level.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "docs/section_records.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/slot_cursors.h"
#include "model/time_ruler.h"
#include "platform/draw/port.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "platform/memory.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/editors/distinct_scheme_colours.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/drawing_ports.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/preference_settings.h"
#include "ui/window_records.h"

class EditorPanesWindow {
 public:
  static constexpr int16_t kWidth = 640, kHeight = 300;
  static constexpr int16_t kPaneCount = 3;
  static constexpr int16_t kPanesTop = 60, kPaneHeight = 70;
  static constexpr int16_t kOrigin = 80;
  static constexpr int16_t kHeaderHeight = 20;
  static constexpr int16_t kZoomLevel = 4;  // 16 clocks a pixel
  static constexpr Rgb8 kCursorColour{250, 0, 250};

  void OpenEditor(const int16_t trackNumbers[kPaneCount]) {
    const HWND window =
        CreateWindowEx(0, "Static", "Editor", WS_POPUP | WS_VISIBLE, 10, 10, kWidth, kHeight, 0, 0, 0, nullptr);
    editor_.window = window;
    editor_.port = TbPortCreateForWindow(window, nullptr, 0);
    ASSERT_NE(editor_.port, nullptr);
    editor_.kind = kKindGraphicEditor;
    gGraphicEditorWindow = &editor_;
    InstallDistinctSchemeColours();
    gOptionBits |= kOptionDeepDisplay;
    gDrawFlags = 0;
    gPlayBarColour = kCursorColour;

    uint8_t state = 0;
    EditorTrackSlot* slots = LockEditorTrackSlots(&state);
    ASSERT_NE(slots, nullptr);
    for (int16_t slot = 0; slot < kEditorTrackSlotCount; ++slot) slots[slot] = EditorTrackSlot{};
    for (int16_t slot = 0; slot < kPaneCount; ++slot) {
      slots[slot].laneTop = PaneTop(slot);
      slots[slot].trackNumber = uint8_t(trackNumbers[slot]);
      slots[slot].laneKind = 0;
    }
    RestoreEditorTrackSlots(state);
    gEditorTrackSlotCount = kPaneCount;
    gCurrentEditorTrackSlot = 0;
    gEditorPanesEnd = PaneTop(kPaneCount);
    gEditorTimeOrigin = kOrigin;
    // The header band and the ruler with the marker strip above the panes.
    gEditorHeaderHeight = kHeaderHeight;
    gRulerHeight = int16_t(kPanesTop - kHeaderHeight);
    SetEditorZoom(kZoomLevel, 0.0);
    // The scroll value counts bars at this zoom: a unit an earlier editor
    // left (audio time after a sample-axis zoom, with the editors wired)
    // would turn every scroll into frames.
    gRulerUnit = kRulerBars;
    gViewStartTick = 1;
    ReleaseCursorBacking();
    TbPortCurrentSet(editor_.port);
    PaintLanes();
  }

  void CloseEditor() {
    ReleaseCursorBacking();
    RemoveDistinctSchemeColours();
    gGraphicEditorWindow = nullptr;
    gEditorTrackSlotCount = 0;
    gEditorHeaderHeight = 0;
    gRulerHeight = 0;
    gRulerUnit = kRulerBars;
    TbPortCurrentSet(nullptr);
    if (IsWindow(editor_.window)) DestroyWindow(editor_.window);
  }

  // The pane shows the lane kind for the slot kind, with the parameter.
  static void SetPaneLane(int16_t slot, uint8_t slotKind, uint8_t laneKind, int16_t parameter = 0) {
    uint8_t state = 0;
    EditorTrackSlot* slots = LockEditorTrackSlots(&state);
    slots[slot].slotKind = slotKind;
    slots[slot].laneKind = laneKind;
    slots[slot].parameter = parameter;
    RestoreEditorTrackSlots(state);
  }

  static int16_t PaneTop(int16_t slot) { return int16_t(kPanesTop + slot * kPaneHeight); }
  static int16_t LaneTop(int16_t slot) { return int16_t(PaneTop(slot) + gLaneHeaderRowHeight); }
  static int16_t LaneMiddle(int16_t slot) { return int16_t((LaneTop(slot) + PaneTop(slot + 1)) / 2); }
  static int16_t LanesRight() { return int16_t(kWidth - gScrollBarWidth); }
  static int16_t XOf(int32_t tick) { return int16_t(kOrigin + ((tick - gViewStartTick) >> kZoomLevel)); }

  // Every column of every lane in a colour of its own (never the cursor's:
  // its green is never 0).
  void PaintLanes() {
    TbPortCurrentSet(editor_.port);
    for (int16_t slot = 0; slot < kPaneCount; ++slot) {
      for (int16_t x = kOrigin; x < LanesRight(); ++x) {
        const TbRGBColor colour{uint16_t((x * 7 % 256) << 8), uint16_t((30 + slot * 60) << 8),
                                uint16_t((x * 13 % 256) << 8)};
        TbColorForeSet(&colour);
        const Rect column{LaneTop(slot), x, LaneEnd(slot), int16_t(x + 1)};
        TbRectPaint(&column);
      }
    }
  }

  uint32_t PixelAt(int32_t x, int32_t y) const { return DrawSurfacePixel(editor_.port->surface, x, y); }
  static uint32_t CursorPixel() {
    return 0xFF000000u | uint32_t(kCursorColour.red) << 16 | uint32_t(kCursorColour.green) << 8 | kCursorColour.blue;
  }
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> all;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) all.push_back(PixelAt(x, y));
    return all;
  }

  WindowRecord editor_{};
};
