// Placing the shared window parts and ranging the scroll bars. The Tracks
// window's list edge and bars shown come from the window's own view through
// gTracksPane; everything else is measured here from the ports, the style
// record and the layout sizes.
#include "ui/window_panes.h"

#include <algorithm>
#include <cstring>

#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/editors_hooks.h"
#include "model/outputs_table_records.h"
#include "model/track_outputs.h"
#include "model/windows_hooks.h"
#include "platform/draw/shapes.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/colour_schemes.h"
#include "ui/colours.h"
#include "ui/control_drawing_hooks.h"
#include "ui/custom_controls.h"
#include "ui/drawing_ports.h"
#include "ui/editor_lane_hooks.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/screen_display.h"
#include "ui/track_rows.h"
#include "ui/scroll_bars.h"
#include "ui/window_creation.h"
#include "ui/window_layout.h"
#include "ui/window_size_limits.h"

namespace {

// A Tracks window this much wider than its list shows a sliver of bars
// area too thin to use: it is widened to show some.
constexpr int16_t kSliverFrom = 16, kSliverTo = 60, kSliverWidened = 61;
constexpr uint8_t kZoomButtonTexts[kTracksZoomButtonCount][2] = {"-", "+", "-", "+"};
constexpr int16_t kZoomButtonSide = 16;
// Scheme entries of the scroll corner: the alternative layout's fill, the
// classic cell frame.
constexpr int16_t kCornerAltColour = 98, kCornerCellFrame = 19;
// The style's left pad of the Mixer's bars in the alternative layout.
constexpr uint16_t kStyleMixerBarLeft = 802;

bool AltLayout() { return (gDrawFlags & kDrawFlagAltLayout) != 0; }

// Where the track list ends and the bars area starts.
int16_t TracksListRight() { return gTracksLayout.edges[kEdgeBarsArea]; }

HWND ZoomButton(const WindowRecord* record, int16_t index) {
  if (record == nullptr || record->window == 0) return 0;
  return GetDlgItem(record->window, kFirstTracksZoomButton + index);
}

bool HasZoomButtons(const WindowRecord* record, int16_t first) {
  return ZoomButton(record, first) != 0 && ZoomButton(record, int16_t(first + 1)) != 0;
}

void MoveChild(HWND child, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (child != 0) MoveWindow(child, x, y, std::max(width, 0), std::max(height, 0), true);
}

void PlaceTracksParts(WindowRecord* record, const Rect& r, int16_t w) {
  const bool custom = IsCustomControlDrawing();
  int32_t bottom = r.bottom - w;
  if (HasZoomButtons(record, 0)) {
    bottom -= 2 * w - 2;
    MoveChild(ZoomButton(record, 0), r.right - w, bottom, w, w);
    MoveChild(ZoomButton(record, 1), r.right - w, bottom + w - 1, w, w);
  } else if (custom) {
    bottom -= 2 * w;
  }
  MoveChild(record->control1, r.right - w, 0, w, bottom + 1);

  const int32_t left = TracksListRight() - (custom ? 0 : 1);
  int32_t right = r.right - w;
  if (HasZoomButtons(record, 2)) {
    right -= 2 * w - 2;
    MoveChild(ZoomButton(record, 2), right, r.bottom - w, w, w);
    MoveChild(ZoomButton(record, 3), right + w - 1, r.bottom - w, w, w);
  } else if (custom) {
    right -= 2 * w;
  }
  MoveChild(record->control2, left, r.bottom - w, right - left, w);
}


}  // namespace

void LayoutWindowControls() {
  for (WindowRecord* record : {gGraphicEditorWindow, gTrackWindow, gSectionsWindow, gMixerWindow, gEventEditorWindow})
    EnsureSizeBox(record);
  if (gTrackWindow == nullptr || gTrackWindow->window == 0) return;
  const bool custom = IsCustomControlDrawing();
  for (int16_t i = 0; i < kTracksZoomButtonCount; ++i) {
    HWND button = ZoomButton(gTrackWindow, i);
    if (button == 0)
      button = CreateWindowEx(0, "Button", reinterpret_cast<const char*>(kZoomButtonTexts[i]),
                              WS_CHILD | WS_CLIPSIBLINGS | BS_NOTIFY | BS_FLAT, 0, 0, kZoomButtonSide,
                              kZoomButtonSide, gTrackWindow->window, kFirstTracksZoomButton + i, gAppInstance, nullptr);
    if (button == 0) continue;
    if (custom) {
      SetControlCustomDrawing(button, kCustomDrawButton, false);
    } else {
      RestoreControlDrawing(button, kCustomDrawButton);
      ShowWindow(button, SW_SHOWNA);
    }
  }
}

void UpdateScrollRanges(WindowRecord* record) {
  if (record == nullptr || record->port == nullptr) return;
  SetPortAndClipToWindow(record);
  if (record->kind == kKindJukebox) return;
  const Rect r = record->port->portRect;
  const int16_t w = gScrollBarWidth;
  if (record->kind == kKindGraphicEditor && gEditorTrackSlotCount > 0) {
    gEditorLanes.LayoutEditorLanes();
    return;
  }
  if (record->kind == kKindTracks) {
    PlaceTracksParts(record, r, w);
    return;
  }
  const int32_t x0 = record->kind == kKindMixer && AltLayout() ? GetStyleWord(kStyleMixerBarLeft) : 0;
  MoveChild(record->control1, r.right - w, r.top, w, r.bottom - r.top);
  MoveChild(record->control2, x0, r.bottom - w, r.right - x0, w);
}

namespace {

// The lane header's items in the style record, each a position and a
// width: the name, then the columns right of the toggle cells (the first
// four take the editor's spare width in turn).
constexpr int kLaneHeaderItemCount = 8, kStretchingItems = 4;
constexpr uint16_t kLaneHeaderItems[kLaneHeaderItemCount] = {
    kStyleLaneHeaderFirst,       kStyleLaneColumns + 4,  kStyleLaneColumns + 8,  kStyleLaneColumns + 12,
    kStyleLaneColumns,           kStyleLaneColumns + 16, kStyleLaneColumns + 20, kStyleLaneColumns + 24};
// The last item: at the right edge, over the lanes' scroll bars.
constexpr uint16_t kLaneCornerItem = kStyleLaneColumns + 24;
// An item narrower than this takes no more from the spare width.
constexpr int32_t kNarrowestLaneItem = 5;
constexpr int32_t kLaneItemsMargin = 3;

int16_t LaneItemPosition(int i) { return GetStyleWord(kLaneHeaderItems[i]); }
int16_t LaneItemWidth(int i) { return GetStyleWord(uint16_t(kLaneHeaderItems[i] + 2)); }

// Item i grows by step; the items and toggle cells right of where it
// starts move by as much.
void GrowLaneHeaderItem(int i, int32_t step) {
  const int16_t at = LaneItemPosition(i);
  PutStyleWord(uint16_t(kLaneHeaderItems[i] + 2), LaneItemWidth(i) + step);
  for (int k = 0; k < kLaneHeaderItemCount; ++k)
    if (LaneItemPosition(k) > at) PutStyleWord(kLaneHeaderItems[k], LaneItemPosition(k) + step);
  for (int t = 0; t < kStyleLaneTabCount; ++t) {
    const auto offset = uint16_t(kStyleLaneTabRects + 8 * t);
    Rect cell = StyleRect(offset);
    if (cell.left <= at) continue;
    cell.left = int16_t(cell.left + step);
    cell.right = int16_t(cell.right + step);
    PutStyleRect(offset, cell);
  }
}

}  // namespace

void StretchLaneHeaderItems() {
  // A style that anchors its last item to the right edge without a width
  // gives it the scroll bar's; the right-anchored items keep their places
  // relative to it.
  const int16_t corner = GetStyleWord(kLaneCornerItem);
  if (GetStyleWord(uint16_t(kLaneCornerItem + 2)) == 0 && corner < 0) {
    PutStyleWord(uint16_t(kLaneCornerItem + 2), gScrollBarWidth);
    const int32_t shift = corner + gScrollBarWidth;
    for (int i = 0; i < kLaneHeaderItemCount; ++i)
      if (LaneItemPosition(i) < 0) PutStyleWord(kLaneHeaderItems[i], LaneItemPosition(i) - shift);
  }
  const int32_t right = gEditors.GetNoteEditorRight();
  if (right <= GetStyleWord(uint16_t(kStyleLaneHeaderFirst + 2))) return;
  int32_t leftItemsEnd = 0, rightItemsStart = 0;
  for (int i = 0; i < kLaneHeaderItemCount; ++i) {
    const int32_t position = LaneItemPosition(i);
    if (position >= 0) {
      leftItemsEnd = std::max(leftItemsEnd, position + LaneItemWidth(i));
    } else {
      rightItemsStart = std::min(rightItemsStart, position);
    }
  }
  int32_t spare = rightItemsStart + right - leftItemsEnd - kLaneItemsMargin;
  // A quarter each first, then what is left a pixel at a time.
  for (int pass = 0; pass < 2; ++pass) {
    const int32_t step = pass == 0 ? spare / kStretchingItems : (spare > 0) - (spare < 0);
    for (int i = 0; i < kStretchingItems && step != 0 && spare != 0; ++i) {
      if (LaneItemWidth(i) + step < kNarrowestLaneItem) continue;
      GrowLaneHeaderItem(i, step);
      spare -= step;
    }
  }
}

void LayoutWindowByKind(WindowRecord* record) {
  if (record == nullptr || record->port == nullptr) return;
  switch (record->kind) {
    case kKindGraphicEditor:
      gEditorLanes.LayoutEditorLanes();
      // The raised style's pane headers span the editor's width.
      if (AltLayout()) StretchLaneHeaderItems();
      break;
    case kKindTracks:
      SaveTracksWindowRect();
      SetPortToWindow(record);
      gTracksPane.RecomputeTracksView();
      InvalidateWindowContent(record);
      break;
    case kKindMixer: gWindows.LayoutMixerPanes(); break;
    // The plug-in list is placed by its own window on every size change.
    case kKindPlugins: break;
    default: InvalidateWindowContent(record); break;
  }
}

void UpdateScrollBarsByKind(WindowRecord* record) {
  if (record == nullptr) return;
  switch (record->kind) {
    case kKindSections: UpdateSectionsScrollBar(); break;
    case kKindGraphicEditor: gEditorLanes.UpdateAllLaneScrollBars(); break;
    case kKindTracks: UpdateTrackScrollBars(); break;
    case kKindMixer: UpdateMixerScrollBar(); break;
    default: break;
  }
  InvalidateWindowContent(record);
}

void ResizeAndLayout(WindowRecord* record, int16_t width, int16_t height, bool force) {
  if (record == nullptr || record->port == nullptr) return;
  SetPortToWindow(record);
  if (record->kind == kKindTracks && height > 0) {
    const int32_t row = TracksRowHeight(), top = GetStyleWord(kStyleTrackListTop);
    const int32_t pad = gScrollBarWidth + (AltLayout() ? 0 : 1);
    const int32_t rows = std::max<int32_t>((height + row / 2 - top - pad) / row, 0);
    height = int16_t(row * rows + top + pad);
    force = true;
    const int32_t list = TracksListRight();
    if (width - list >= kSliverFrom && width - list <= kSliverTo) width = int16_t(list + kSliverWidened);
  } else if (record->kind == kKindSections && height > 0 && (gAppStateBits & kAppStateUiStarted) != 0) {
    // Before the user interface starts the row height is not known yet:
    // the stored height stands.
    const int32_t row = std::max<int16_t>(gSectionsRowHeight, 1);
    height = SectionsHeightForRows(std::max<int32_t>((height - SectionsListFixedHeight()) / row, 1));
  }
  const Rect r = record->port->portRect;
  const bool resized = force || r.right - r.left != width || r.bottom - r.top != height;
  if (resized) {
    ResizeWindowPort(record->port, width, height);
    // The port follows the window at once: the parts and the rows that fit
    // are measured on it next.
    TbPortSizeFromSurface(record->port);
    UpdateScrollRanges(record);
  }
  UpdateScrollBarsByKind(record);
  if (resized) LayoutWindowByKind(record);
}

int32_t CountMixerStrips(MixerStripCounts* out) {
  MixerStripCounts counts{};
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    // Without its record (no table yet) an output is shown, in its own
    // column, as a MIDI strip.
    const OutputChannel* record = GetOutputRecord(index);
    const bool shown = record == nullptr || (record->hidden == 0 && record->displayColumn != kNoMixerColumn);
    counts.shown += shown;
    const uint8_t type = record != nullptr ? record->slotType[0] : kDeviceTypeMidiPort;
    if (FindOutputDriver(type) != nullptr) {
      ++counts.audio;
      counts.audioShown += shown;
    } else if (type == kDeviceTypeSoftSynth || type == kDeviceTypeRewire) {
      ++counts.synth;
      counts.synthShown += shown;
    } else {
      ++counts.midi;
      counts.midiShown += shown;
    }
  }
  if (out != nullptr) *out = counts;
  return counts.shown;
}

int32_t VisibleMixerStrips(const Rect& rect) {
  return std::clamp(gMixerPane.MainStripsInWidth(int16_t(rect.right - rect.left)), 0, CountMixerStrips(nullptr));
}

int32_t VisibleMixerChannels() {
  if (gMixerWindow == nullptr || gMixerWindow->port == nullptr) return 0;
  return VisibleMixerStrips(gMixerWindow->port->portRect);
}

void UpdateMixerScrollBar() {
  if (gOutputs != nullptr && gCurrentOutputIndex >= OutputRecordCount()) gCurrentOutputIndex = 0;
  if (gMixerWindow == nullptr || gMixerWindow->control2 == 0) return;
  const int32_t visible = VisibleMixerChannels();
  SetScrollBarPage(gMixerWindow, gMixerWindow->control2, kAxisHorizontal, std::max(visible, 1));
  SetScrollBarMax(gMixerWindow, gMixerWindow->control2, kAxisHorizontal, std::max(CountMixerStrips(nullptr) - visible, 0));
}

void FitMixerWindowHeight() {
  if (gMixerWindow == nullptr || gMixerWindow->port == nullptr) return;
  const Rect r = gMixerWindow->port->portRect;
  // A widest width not known yet (no screen measured) limits nothing.
  const int16_t widest = gWindows.MixerMaxWidth();
  const int16_t width = widest > 0 ? std::min<int16_t>(int16_t(r.right - r.left), widest) : int16_t(r.right - r.left);
  const int16_t height = int16_t(gColumnHeight + gScrollBarWidth + MixerHeadHeight() - 1);
  ResizeAndLayout(gMixerWindow, width, height, false);
  InvalidateWindowContent(gMixerWindow);
}

int16_t GraphicEditorFullHeight() {
  // No lanes yet: the editor is not laid out, and takes the screen's limit.
  if (gEditorTrackSlotCount <= 0) return gScreenRect.bottom;
  const int32_t height = (gOctaveHeight * 11 + gLaneHeaderRowHeight) * gEditorTrackSlotCount + gScrollBarWidth +
                         gEditorHeaderHeight + 4;
  return int16_t(std::min<int32_t>(height, gScreenRect.bottom));
}

namespace {

// The section's placement values: the Graphic Editor's rectangle first,
// the Tracks window's second.
constexpr int32_t kGraphicEditorPlacement = 0, kTracksPlacement = 4;

void SaveWindowRectInSection(const WindowRecord* record, int32_t placement) {
  if (gCurrentSection == nullptr || record == nullptr || record->port == nullptr) return;
  TbPort* const saved = TbPortCurrentGet();
  LayoutRect rect{};
  GetWindowFrameRect(record->port, &rect);
  TbPortCurrentSet(saved);
  static_assert(sizeof rect == 4 * sizeof gCurrentSection->editorPlacement[0]);
  std::memcpy(&gCurrentSection->editorPlacement[placement], &rect, sizeof rect);
}

}  // namespace

void SaveGraphicEditorRect() { SaveWindowRectInSection(gGraphicEditorWindow, kGraphicEditorPlacement); }
void SaveTracksWindowRect() { SaveWindowRectInSection(gTrackWindow, kTracksPlacement); }

int16_t CountVisibleTrackRows() {
  if (!IsWindowRecordVisible(gTrackWindow)) return 0;
  const Rect r = gTrackWindow->port->portRect;
  const int32_t content =
      r.bottom - r.top - (AltLayout() ? 0 : 1) - GetStyleWord(kStyleTrackListTop) - gScrollBarWidth;
  return int16_t(std::max<int32_t>(content / TracksRowHeight(), 0));
}

int16_t GetTrackRowsEnd() {
  return int16_t(std::min<int32_t>(CountVisibleTrackRows() + GetTracksVScrollValue(), kTracksMostRows));
}

int32_t GetTracksVScrollValue() {
  if (gTrackWindow == nullptr) return 0;
  return std::clamp<int32_t>(GetScrollBarValue(gTrackWindow, 0, kAxisVertical), 0, kTracksMostRows - 1);
}
int32_t GetTracksHScrollValue() { return GetScrollBarValue(gTrackWindow, 0, kAxisHorizontal); }

void UpdateTrackScrollBars() {
  if (gTrackWindow == nullptr || gTrackWindow->window == 0) return;
  const int16_t visible = CountVisibleTrackRows();
  if (visible > kTracksMostRows) SetScrollBarValue(gTrackWindow, 0, kAxisVertical, 0);
  if (GetTracksVScrollValue() != 0 || GetTrackRowsEnd() != kTracksMostRows) {
    if (gTrackWindow->port != nullptr && GetFrontWindowPort(false) == gTrackWindow->port)
      EnableScrollBarControl(gTrackWindow, 0, kAxisVertical, kScrollBarEnable);
    SetScrollBarPage(gTrackWindow, 0, kAxisVertical, visible);
    SetScrollBarMax(gTrackWindow, 0, kAxisVertical, std::max<int32_t>(kTracksMostRows - visible, 1));
  } else {
    EnableScrollBarControl(gTrackWindow, 0, kAxisVertical, 0);
  }
  SetScrollBarPage(gTrackWindow, 0, kAxisHorizontal, gTracksPane.VisibleTrackBars());
}

void DrawTracksScrollCorner() {
  if (gTrackWindow == nullptr || gTrackWindow->port == nullptr) return;
  const Rect r = gTrackWindow->port->portRect;
  const bool alt = AltLayout();
  const Rect corner{int16_t(r.bottom - gScrollBarWidth), r.left,
                    r.bottom, int16_t(TracksListRight() - 1 + (alt ? 2 : 0))};
  if (corner.right <= corner.left) return;
  TbPort* saved = TbPortCurrentGet();
  TbPortCurrentSet(gTrackWindow->port);
  if (alt) {
    gSchemeDrawing.SetSchemeForeColor(kCornerAltColour);
    TbRectPaint(&corner);
    TbRectFrame(&corner);
  } else {
    gScratchRect = corner;
    if (gScreenDepth > 2)
      gTracksPane.DrawCellFrame(kCornerCellFrame, 0);
    else
      TbRectErase(&corner);
    TbPenMoveTo(0, corner.top);
    TbPenLineTo(int16_t(corner.right - 1), corner.top);
  }
  if (saved != nullptr) TbPortCurrentSet(saved);
}

int16_t VisibleListRows(int16_t header) {
  TbPort* port = TbPortCurrentGet();
  if (port == nullptr || gListRowHeight <= 0) return 0;
  int32_t bottom = port->portRect.bottom;
  // A screen not measured yet limits nothing.
  if (const HWND window = TbHwndFromPort(port); window != 0 && gScreenRect.bottom > gScreenRect.top) {
    POINT screenBottom{0, gScreenRect.bottom};
    ScreenToClient(window, &screenBottom);
    bottom = std::min<int32_t>(bottom, screenBottom.y);
  }
  return int16_t(std::max<int32_t>((bottom - port->portRect.top - header) / gListRowHeight, 0));
}

int32_t SectionRowsInArray() { return std::clamp<int32_t>(SectionSlotCount(), 0, kMostSections); }

int16_t VisibleSectionRows() {
  if (gSectionsWindow == nullptr || gSectionsWindow->port == nullptr || gSectionsRowHeight <= 0) return 0;
  const Rect r = gSectionsWindow->port->portRect;
  const int32_t rows = (r.bottom - r.top - SectionsListFixedHeight()) / gSectionsRowHeight;
  return int16_t(std::clamp<int32_t>(rows, 0, SectionRowsInArray()));
}

void UpdateSectionsScrollBar() {
  if (gSectionsWindow == nullptr || gSectionsWindow->window == 0) return;
  const int32_t visible = std::max<int32_t>(VisibleSectionRows(), 1);
  SetScrollBarPage(gSectionsWindow, 0, kAxisVertical, visible);
  SetScrollBarMax(gSectionsWindow, 0, kAxisVertical, std::max(SectionRowsInArray() - visible, 0));
}
