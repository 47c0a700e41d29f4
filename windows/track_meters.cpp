// The track meters: the level pass of the MIDI engine hands each playing
// track's levels here; segments are painted into the levels cell of its row.
#include "windows/track_meters.h"

#include <algorithm>
#include <cstddef>

#include "audio/graph/channel_node.h"
#include "audio/engine_start.h"
#include "audiofiles/record_files.h"
#include "core/win32_helpers.h"
#include "editors/play_position.h"
#include "editors/scheme_drawing.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/section_flags.h"
#include "platform/bytes.h"
#include "platform/draw/port.h"
#include "platform/draw/shapes.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/colour_math.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/drawing_ports.h"
#include "ui/toolkit/colour_choice.h"
#include "ui/track_rows.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "ui/window_size_limits.h"
#include "windows/tracks_window.h"

TrackMeter gTrackMeters[kTrackMeterCount] = {};
MeterGeometry gMeterGeometry = {};

namespace {

constexpr uint8_t kDrawFlagThinSegments = 0x20;
constexpr int16_t kMeterCellEntry = 10;  // cell frame; its fill is the next entry
// The classic style's unlit segments show the list's ground: a silent
// track's meter reads as an empty trough inside its framed cell, whatever
// colour the scheme gives the cell's fill.
constexpr int16_t kMeterBackgroundEntry = 9;
constexpr int16_t kMonoBarHeight = 17;
// The classic style's raised look: the top two pixel rows lighter, the
// bottom two darker, by this much per 16-bit component.
constexpr int32_t kBevelStep = 7000;
constexpr int16_t kBevelRows = 2;

// Painting is left out for a row that is not shown; its state still follows.
bool gMeterPaints = true;
// Whether a segment was painted since the level pass last showed its work.
bool gMeterPainted = false;

// What the geometry was cut from: the levels cell's width and the style's
// segment flags. A row drawn with another cuts it again.
struct GeometrySource {
  int32_t cellWidth = -1;
  uint8_t drawFlags = 0;
};
GeometrySource gGeometrySource;
constexpr uint8_t kGeometryFlags = kDrawFlagAltLayout | kDrawFlagThinSegments;

bool FlatStyle() { return (gDrawFlags & kDrawFlagAltLayout) != 0; }

int16_t ZoneEntry(int32_t segment) {
  if (segment >= gMeterGeometry.redFrom) return kMeterRedEntry;
  if (segment >= gMeterGeometry.yellowFrom) return kMeterYellowEntry;
  return kMeterGreenEntry;
}

// Segment i (from 1) of the bar in gScratchRect.
Rect SegmentRect(int32_t i) {
  const Rect& bar = gScratchRect;
  const int32_t w = gMeterGeometry.segmentWidth;
  Rect r;
  if (FlatStyle()) {
    r.left = int16_t(bar.left + (i - 1) * w + 1);
    r.right = int16_t(r.left + w);
    r.top = int16_t(bar.top + 1);
    r.bottom = bar.bottom;
  } else {
    r.left = int16_t(bar.left + (i - 1) * w + 2);
    r.right = int16_t(r.left + w - 1);
    r.top = int16_t(bar.top + 1);
    r.bottom = int16_t(bar.bottom - 1);
  }
  return r;
}

void PaintInEntry(const Rect& r, int16_t entry, int32_t shift) {
  const uint8_t* rgb = GetSchemeColorEntry(entry);
  if (rgb == nullptr) return;
  TbRGBColor colour{uint16_t(rgb[0] * 257), uint16_t(rgb[1] * 257), uint16_t(rgb[2] * 257)};
  AdjustColorBrightness(&colour, shift);
  TbColorForeSet(&colour);
  TbRectPaint(&r);
}

void DrawSegment(int32_t i) {
  if (!gMeterPaints || i <= 0) return;
  gMeterPainted = true;
  const Rect r = SegmentRect(i);
  if (!IsDeepDisplay()) {
    TbRectPaint(&r);
    return;
  }
  const int16_t entry = ZoneEntry(i);
  PaintInEntry(r, entry, 0);
  if (FlatStyle()) return;
  Rect top = r;
  top.bottom = int16_t(std::min<int32_t>(r.top + kBevelRows, r.bottom));
  PaintInEntry(top, entry, kBevelStep);
  Rect bottom = r;
  bottom.top = int16_t(std::max<int32_t>(r.bottom - kBevelRows, r.top));
  PaintInEntry(bottom, entry, -kBevelStep);
}

int16_t UnlitEntry() { return FlatStyle() ? kMeterFlatOffEntry : kMeterBackgroundEntry; }

void EraseSegment(int32_t i) {
  if (!gMeterPaints || i <= 0) return;
  gMeterPainted = true;
  const Rect r = SegmentRect(i);
  PaintInEntry(r, UnlitEntry(), 0);
}

// Every segment of the bar in gScratchRect unlit, and the gaps between
// them with them: the empty bar a silent track shows.
void DrawEmptyBar() {
  const int32_t count = gMeterGeometry.count;
  if (count <= 0) return;
  Rect trough = SegmentRect(1);
  trough.right = SegmentRect(count).right;
  if (trough.right <= trough.left || trough.bottom <= trough.top) return;
  PaintInEntry(trough, UnlitEntry(), 0);
}

void ClearMeterStates() {
  for (TrackMeter& meter : gTrackMeters) {
    for (MeterChannelState& side : meter.side) {
      side.peak = 0;
      side.lit = 0;
    }
  }
}

TrackMeter* CurrentTrackMeter() {
  const int32_t n = gCurrentTrack->number;
  return n >= 0 && n < kTrackMeterCount ? &gTrackMeters[n] : nullptr;
}

// What every meter of one level pass shares, read once at its start: each
// of these asks the window (its port, its scroll bar, its visibility), which
// costs far more than drawing a meter that did not change.
struct MeterPassView {
  bool active = false;
  bool windowPaints = false;
  int32_t firstRow = 0, rowsEnd = 0;
  int16_t rowHeight = 0;
  Rect firstRowCell{};  // the levels cell of the first row shown
};
MeterPassView gMeterPass;

bool TrackWindowPaints() { return gTrackWindow != nullptr && gTrackWindow->port != nullptr; }

bool IsCurrentRowShown() {
  const int32_t n = gCurrentTrack->number;
  if (gMeterPass.active) return n >= gMeterPass.firstRow && n < gMeterPass.rowsEnd;
  const int32_t first = GetTracksVScrollValue();
  return n >= first && n < GetTrackRowsEnd();
}

// The current track's levels cell: in a pass, the first shown row's cell
// moved down by whole rows, as the rows lie.
Rect CurrentLevelsCell() {
  if (!gMeterPass.active) {
    SetDrawRectToTrackColumn(kEdgeLevels);
    return gScratchRect;
  }
  Rect cell = gMeterPass.firstRowCell;
  const auto down = int16_t((gCurrentTrack->number - gMeterPass.firstRow) * gMeterPass.rowHeight);
  cell.top = int16_t(cell.top + down);
  cell.bottom = int16_t(cell.bottom + down);
  return cell;
}

// gScratchRect from the levels cell to the bar of the side (0 left, 1
// right; a mono meter has one bar).
void SetBarRect(const Rect& cell, bool stereo, int32_t side) {
  gScratchRect = cell;
  const int32_t height = cell.bottom - cell.top;
  if (stereo) {
    const int16_t middle = int16_t(cell.top + height / 2);
    if (side == 0) {
      gScratchRect.bottom = middle;
    } else {
      gScratchRect.top = middle;
    }
  } else if (FlatStyle() || height < kMonoBarHeight) {
    gScratchRect.bottom = int16_t(cell.bottom - 1);
  } else {
    gScratchRect.top = int16_t(cell.top + (height - kMonoBarHeight) / 2);
    gScratchRect.bottom = int16_t(gScratchRect.top + kMonoBarHeight);
  }
}

// The segments of the bar in gScratchRect as its state says they are lit.
void RepaintLitSegments(const MeterChannelState& state) {
  for (int32_t i = 1; i <= state.lit; ++i) DrawSegment(i);
  if (state.peak > state.lit) {
    DrawSegment(state.peak);
    if (state.peak - 1 > state.lit) DrawSegment(state.peak - 1);
  }
}

// A node's peak (full scale 32768) as a meter level, taken from the node.
int32_t TakePeakLevel(std::atomic<int32_t>* peak) {
  constexpr int32_t kFullScale = 32768;
  const int32_t value = std::clamp(peak->exchange(0, std::memory_order_relaxed), 0, kFullScale);
  return (value * kMeterMaxLevel + kFullScale / 2) / kFullScale;
}

bool IsAudioTrack(const Track* t) { return t->kind == kTrackKindAudio || t->kind == kTrackKindRoutedAudio; }

// The level pass walks the tracks by index and leaves gCurrentTrackNumber,
// the row every cell rectangle is taken from, at the row the user chose:
// while a meter is shown the row is that of its own track, or every meter
// would be painted into the chosen row and the others stay dark.
class MeterTrackRow {
 public:
  MeterTrackRow() : saved_(gCurrentTrackNumber) { gCurrentTrackNumber = gCurrentTrack->number; }
  ~MeterTrackRow() { gCurrentTrackNumber = saved_; }
  MeterTrackRow(const MeterTrackRow&) = delete;
  MeterTrackRow& operator=(const MeterTrackRow&) = delete;

 private:
  int32_t saved_;
};

}  // namespace

void ShowTrackActivityLevels(int32_t left, int32_t right) {
  const MeterTrackRow row;
  const Track* t = gCurrentTrack;
  if (IsAudioTrack(t) && t->audioData != 0 && TbHandleSize(t->audioData) >= kAudioDataSize) {
    UpdateTrackActivity(nullptr);
    // Nodes are made and freed on this thread; the engine only raises
    // their peaks.
    const auto* data = static_cast<const AudioChannelData*>(TbHandleDeref(t->audioData));
    if (AudioChannelNode* node = ChannelDataNode(data)) {
      left = TakePeakLevel(&node->peakLeft);
      right = TakePeakLevel(&node->peakRight);
    }
  }
  DrawTrackMeterLevels(left, right);
}

void StartTrackMeterPass() {
  gMeterPass = MeterPassView{};
  gMeterPass.windowPaints = TrackWindowPaints();
  if (gMeterPass.windowPaints) {
    gMeterPass.firstRow = GetTracksVScrollValue();
    gMeterPass.rowsEnd = GetTrackRowsEnd();
    gMeterPass.rowHeight = TracksRowHeight();
    const int32_t savedRow = gCurrentTrackNumber;
    const Rect savedScratch = gScratchRect;
    gCurrentTrackNumber = gMeterPass.firstRow;
    SetDrawRectToTrackColumn(kEdgeLevels);
    gMeterPass.firstRowCell = gScratchRect;
    gScratchRect = savedScratch;
    gCurrentTrackNumber = savedRow;
  }
  gMeterPass.active = true;
}

void EndTrackMeterPass() { gMeterPass.active = false; }

void SetupMeterGeometry() {
  const int32_t segmentWidth = (gDrawFlags & kDrawFlagThinSegments) ? 1 : 3;
  const int32_t inset = gScratchRect.right - gScratchRect.left - 2;
  // The flat style's segments touch; its bar holds as many as fit the inset
  // cell, the classic one keeps a margin of two pixels.
  const int32_t room = FlatStyle() ? inset : inset - 2;
  const int32_t count = std::clamp(room / segmentWidth, 0, 32767);
  gMeterGeometry = {int16_t(segmentWidth), int16_t(count), int16_t((2 * count + 1) / 3), int16_t(count - 2)};
  gGeometrySource = {gScratchRect.right - gScratchRect.left, uint8_t(gDrawFlags & kGeometryFlags)};
  ClearMeterStates();
}

void DrawMeterLevel(MeterChannelState* state, int32_t level) {
  const int32_t count = gMeterGeometry.count;
  if (count == 0) return;
  int32_t b = std::clamp(level, 0, kMeterMaxLevel);
  // Rounded to segments; a level that sounds at all lights at least one.
  if (b > 0) b = std::max(1, (b * count + 63) / kMeterMaxLevel);
  state->lastLevel = uint16_t(b);
  const uint32_t now = TbTicks();
  if (b >= state->peak) {
    state->peak = uint16_t(b);
    state->holdUntil = now + kMeterPeakHoldTicks;
  } else if (state->peak > 0 && now >= state->holdUntil) {
    if (state->peak >= state->lit) {
      EraseSegment(state->peak);
      if (state->peak > 1) EraseSegment(state->peak - 1);
    }
    state->peak = 0;
  }
  if (b > state->lit) {
    for (int32_t i = state->lit + 1; i <= b; ++i) DrawSegment(i);
    state->lit = uint16_t(b);
  } else if (b < state->lit) {
    // The bar falls two segments; a held peak keeps its two top segments.
    int32_t p = state->lit;
    if (state->peak > 0) {
      if (state->peak == state->lit) p = state->lit - 2;
      if (p == state->peak - 1) --p;
    }
    if (p > 0) EraseSegment(p);
    if (p - 1 > 0) EraseSegment(p - 1);
    state->lit = uint16_t(std::max(0, p - 2));
  }
}

void DrawTrackMeterLevels(int32_t left, int32_t right) {
  const MeterTrackRow row;
  TrackMeter* meter = CurrentTrackMeter();
  if (meter == nullptr || gMeterGeometry.count == 0) return;
  const bool paints = (gMeterPass.active ? gMeterPass.windowPaints : TrackWindowPaints()) && IsCurrentRowShown();
  // The level pass runs between other drawing: the port, its colour and
  // the scratch rectangle come back as they were.
  TbPort* const savedPort = TbPortCurrentGet();
  const Rect savedScratch = gScratchRect;
  TbRGBColor savedFore{};
  if (paints) {
    FocusTrackWindowPort();
    TbColorForeGet(&savedFore);
  }
  gMeterPaints = paints;
  // A row not shown keeps its state without a cell to paint.
  const Rect cell = paints ? CurrentLevelsCell() : Rect{};
  const bool stereo = meter->side[0].stereo != 0;
  SetBarRect(cell, stereo, 0);
  DrawMeterLevel(&meter->side[0], left);
  if (stereo) {
    SetBarRect(cell, stereo, 1);
    DrawMeterLevel(&meter->side[1], right);
  }
  gMeterPaints = true;
  gScratchRect = savedScratch;
  if (paints) {
    TbColorForeSet(&savedFore);
    // Drawn between paints: the desktop shows it once told, and composes
    // only the meter's cell again, not the whole window.
    if (gMeterPainted) TbPortFlushRect(gTrackWindow->port, cell);
    gMeterPainted = false;
    TbPortCurrentSet(savedPort);
  }
}

void DrawTrackMeterCell(bool full) {
  TrackMeter* meter = CurrentTrackMeter();
  if (meter == nullptr) return;
  SetDrawRectToTrackColumn(kEdgeLevels);
  const Rect cell = gScratchRect;
  // The columns or the style changed since the segments were cut.
  if (cell.right - cell.left != gGeometrySource.cellWidth ||
      (gDrawFlags & kGeometryFlags) != gGeometrySource.drawFlags) {
    SetupMeterGeometry();
  }
  if (gMeterGeometry.count == 0) return;
  // The flat style's cell is the row's own ground, which the row's drawing
  // has laid; the classic one is a framed cell.
  if (!FlatStyle()) DrawCellFrameIfVisible(kMeterCellEntry);
  const bool stereo = meter->side[0].stereo != 0;
  for (int32_t side = 0; side < (stereo ? 2 : 1); ++side) {
    MeterChannelState& state = meter->side[side];
    SetBarRect(cell, stereo, side);
    if (IsDeepDisplay()) DrawEmptyBar();
    if (!full) {
      // An empty cell starts an empty bar, so that the next level lights
      // every segment below it.
      state.lit = 0;
      state.peak = 0;
      continue;
    }
    RepaintLitSegments(state);
  }
  gScratchRect = cell;
}

void UpdateTrackActivity(void* data) {
  TrackMeter* meter = CurrentTrackMeter();
  if (meter == nullptr) return;
  const Track* t = gCurrentTrack;
  const bool clearing = data != nullptr && *static_cast<const uint8_t*>(data) != 0;
  bool stereo = false;
  if (IsAudioTrack(t)) {
    if (ReadTrackPlayFields(t).stateFlags & kTrackStateArmed) {
      const int32_t index = GetCurrentTrackIndex();
      for (const AudioInputRecord* input = &gAudioInputs; input != nullptr; input = input->next) {
        if (input->inUse && input->trackKey == index) stereo = input->channels > 1;
      }
    } else if (!clearing && t->audioData != 0) {
      const void* data_ = TbHandleDeref(t->audioData);
      const size_t channelsAt = offsetof(AudioChannelData, format) + offsetof(SoundDescription, channels);
      stereo = data_ != nullptr && TbHandleSize(t->audioData) >= int32_t(sizeof(AudioChannelData)) &&
               LoadField<int16_t>(data_, channelsAt) >= 2;
    }
  }
  const uint8_t flag = stereo ? 1 : 0;
  if (meter->side[0].stereo == flag) return;
  meter->side[0].stereo = meter->side[1].stereo = flag;
  InvalidateTrackColumnCell(kTrackCellLevels);
}

bool TrackMetersShown() {
  return gMeterGeometry.count > 0 && gTrackWindow != nullptr && gTrackWindow->window != 0 &&
         IsWindowVisible(gTrackWindow->window);
}

void SetMeterColor(int16_t x) {
  if ((gOptionBits & kOptionColorDrawing) == 0 || gSchemeColorTable == 0 || !IsDeepDisplay()) return;
  if (gMeterGeometry.segmentWidth <= 0) return;
  SetDrawRectToTrackColumn(kEdgeLevels);
  const int16_t entry = ZoneEntry((x - gScratchRect.left) / gMeterGeometry.segmentWidth);
  auto* rgb = const_cast<uint8_t*>(GetSchemeColorEntry(entry));
  if (rgb == nullptr) return;
  Rgb8 colour{rgb[0], rgb[1], rgb[2]};
  if (!ChooseColorRgb(gTrackWindow != nullptr ? gTrackWindow->window : 0, &colour)) return;
  rgb[0] = colour.red;
  rgb[1] = colour.green;
  rgb[2] = colour.blue;
  if (gTrackWindow != nullptr) InvalidateWindowContent(gTrackWindow);
}
