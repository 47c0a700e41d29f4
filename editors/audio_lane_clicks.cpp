#include "editors/audio_lane_clicks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/amplitude_edits.h"
#include "audiofiles/audio_positions.h"
#include "audiofiles/region_trim.h"
#include "audiofiles/sample_value_edit.h"
#include "core/number_formatting.h"
#include "core/win32_helpers.h"
#include "editors/audio_lane_drawing.h"
#include "editors/editor_panes.h"
#include "editors/editor_rows.h"
#include "editors/editor_time_axis.h"
#include "editors/editor_views.h"
#include "editors/editor_window_hooks.h"
#include "editors/graphic_editor_window.h"
#include "editors/position_readout.h"
#include "model/audio_records.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/locators.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/time_ruler.h"
#include "model/track_outputs_audio.h"
#include "platform/draw/port.h"
#include "platform/draw/shapes.h"
#include "platform/memory.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/alerts.h"
#include "ui/in_place_edit.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

// The frame of the track's timeline (at its rate) at a window x, through
// the tick there as the region frames are placed.
int64_t LaneFrameAtX(int32_t x, float rate) {
  if (EditorAxisCountsSamples()) {
    const double axisRate = EditorAxisSampleRate();
    const int64_t axisFrame = EditorXToMs(x);
    return axisRate > 0.0 ? int64_t(double(axisFrame) * rate / axisRate + 0.5) : axisFrame;
  }
  return ClocksToMs(EditorXToClocks(x, true), gCurrentSection, rate);
}

int32_t LaneXOfFrame(const WaveformView& view, int64_t frame, float rate) {
  ConductorState walk = {};
  return WaveformTickToX(view, SamplesToClocks(&walk, frame, rate));
}

bool PointInHandle(Point where, int16_t left, int16_t top) {
  const Rect handle{top, left, int16_t(top + kRegionHandleSize), int16_t(left + kRegionHandleSize)};
  return TbPointInRect(where, &handle);
}

// The region whose corner handle lies under the point: the first hit wins,
// and a region without a file has no handles.
bool HitTestRegionFrame(Handle audioData, const WaveformView& view, Point where, LaneRegionFrame* hit, RegionEdge* edge) {
  bool found = false;
  ForEachLaneRegionFrame(audioData, view, [&](const LaneRegionFrame& each) {
    if (!FilePlaceOfRegion(each.region).hasFile) return true;
    const Rect& r = each.frame;
    if (PointInHandle(where, r.left, r.top)) {
      *edge = RegionEdge::kLeft;
    } else if (PointInHandle(where, int16_t(r.right - kRegionHandleSize), int16_t(r.bottom - kRegionHandleSize))) {
      *edge = RegionEdge::kRight;
    } else {
      return true;
    }
    *hit = each;
    found = true;
    return false;
  });
  return found;
}

// Follows the pointer with the dragged edge's outline until the button is
// let go; the edge's x then, within the pixels of the earliest start and
// the latest end the region's file allows.
int32_t TrackDraggedEdge(const WaveformView& view, const LaneRegionFrame& hit, RegionEdge edge, Point where,
                         bool unbounded, float rate) {
  const RegionFilePlace place = FilePlaceOfRegion(hit.region);
  const int64_t fileStart = std::max<int64_t>(hit.start - place.offsetInFile, 0);
  const int32_t xmin = LaneXOfFrame(view, fileStart, rate);
  const int32_t xmax = unbounded ? kEditorXHighest
                                 : LaneXOfFrame(view, hit.start - place.offsetInFile + place.framesInFile, rate);
  const bool right = edge == RegionEdge::kRight;
  const int32_t original = right ? hit.frame.right - 1 : hit.frame.left;
  const int32_t grab = where.h - original;
  Rect outline = hit.frame;
  auto invertOutline = [&outline] {
    TbPenModeSet(kTbModePatXor);
    TbRectFrame(&outline);
    TbPenModeSet(kTbModePatCopy);
  };
  invertOutline();
  int32_t x = original;
  const HWND window = CurrentPortWindow();
  if (window != 0) SetCapture(window);
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    int32_t now = gMousePoint.h - grab;
    // A right edge stays right of the left one, a left edge at most at the
    // right one.
    now = right ? std::clamp(now, int32_t(hit.frame.left) + 1, std::max(xmax, hit.frame.left + 1))
                : std::clamp(now, std::min(xmin, int32_t(hit.frame.right) - 1), int32_t(hit.frame.right) - 1);
    if (now == x) {
      if (!HoldButtonForTicks(1)) break;
      continue;
    }
    invertOutline();
    x = now;
    if (right) {
      outline.right = int16_t(std::clamp(x + 1, kEditorXLowest, kEditorXHighest));
    } else {
      outline.left = int16_t(std::clamp(x, kEditorXLowest, kEditorXHighest));
    }
    invertOutline();
  }
  if (window != 0 && GetCapture() == window) ReleaseCapture();
  invertOutline();
  return x;
}

// The edge drag of a region's frame: the edge follows the pointer, and
// where it is let go the region is trimmed to it.
void TrimRegionByDrag(const WaveformView& view, const LaneRegionFrame& hit, RegionEdge edge, Point where,
                      bool unbounded, float rate) {
  const int32_t original = edge == RegionEdge::kRight ? hit.frame.right - 1 : hit.frame.left;
  const int32_t x = TrackDraggedEdge(view, hit, edge, where, unbounded, rate);
  if (x == original) return;
  const OSErr status = TrimRegionAtDroppedEdge(hit.index, edge, LaneFrameAtX(x, rate), unbounded);
  if (status != noErr) {
    ShowErrorAlert(status);
  } else {
    ReselectEventsOfSelectedTracks();
    PositionRecord start{}, end{};
    GetSelectionLocators(&start, &end);
    SetCurrentRange(&start, &end);
  }
  RedrawEditor();
}

// The sample of the frame nearest the press whose handle (a square about
// its point) holds the press: its frame, channel, sub-lane and row.
struct SampleHandleHit {
  int64_t frame = 0;
  int16_t channel = 0;
  int16_t top = 0, height = 0;
  int32_t row = 0;
};

bool SampleHandleAt(Handle audioData, const SampleWaveformView& view, Point where, SampleHandleHit* hit) {
  SampleScale scale;
  if (SampleScaleOfChannel(audioData, &scale) != noErr) return false;
  const int64_t frame =
      view.firstFrame + std::max<int64_t>(0, std::llround(double(where.h - view.originX) / view.pixelsPerFrame));
  int64_t audioEnd = 0;
  LastAudioRegionEnd(audioData, &audioEnd);
  if (frame >= audioEnd) return false;
  const int32_t x = view.originX + int32_t(std::trunc(double(frame - view.firstFrame) * view.pixelsPerFrame));
  if (std::abs(where.h - x) > kSampleHandleReach) return false;
  std::vector<uint8_t> bytes(size_t(scale.bytesPerFrame));
  if (ReadEditFrames(CopyRegionRecords(AudioChannelDataOf(audioData)->regions), scale, frame, 1, bytes.data()) !=
      noErr)
    return false;
  const int32_t laneHeight = view.lane.bottom - view.lane.top;
  const auto height = int16_t(scale.channels > 1 ? laneHeight / 2 : laneHeight);
  for (int16_t c = 0; c < scale.channels; ++c) {
    const auto top = int16_t(view.lane.top + c * height);
    const int32_t row = SampleValueToY(top, height, ReadEditValue(bytes.data(), scale, c, 0), scale.zero, scale.half);
    if (std::abs(where.v - row) <= kSampleHandleReach) {
      *hit = SampleHandleHit{frame, c, top, height, row};
      return true;
    }
  }
  return false;
}

struct SampleValueRun {
  int64_t frame;
  int16_t channel;
  double value;
  OSErr status;
  FileSpec made;
};
SampleValueRun gSampleValueRun;

void SetSampleValueForUndo() {
  SetCurrentUndoKind(kUndoKindDrag);
  gSampleValueRun.status =
      EditSampleValueAt(gSampleValueRun.frame, gSampleValueRun.channel, gSampleValueRun.value, &gSampleValueRun.made);
}

// The readout's value box holds at most this many characters.
constexpr size_t kReadoutValueLength = 6;

// A sample value as the readout shows it: a whole number, or for float
// data three decimals; a number too long for the box in the short
// exponent form ("-8.4e6"), never cut.
std::string ReadoutSampleText(double value, const SampleScale& scale) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, scale.floatData ? "%.3f" : "%.0f", scale.floatData ? value : std::trunc(value));
  if (std::strlen(buffer) <= kReadoutValueLength) return buffer;
  std::snprintf(buffer, sizeof buffer, "%.1e", value);
  std::string text(buffer);
  const size_t e = text.find('e');
  std::string exponent = text.substr(e + 1);
  const bool negative = exponent[0] == '-';
  exponent.erase(0, 1);
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return text.substr(0, e + 1) + (negative ? "-" : "") + exponent;
}

// The value a handle pressed at `where` would set with the pointer on row
// `pointerRow`, shown in the readout while the handle moves. The handle
// follows the pointer's offset from where it was pressed.
void SampleValueDragFeedback(const SampleHandleHit& hit, Point where, int32_t pointerRow, const SampleScale& scale) {
  const int32_t row = std::clamp<int32_t>(hit.row + pointerRow - where.v, hit.top, hit.top + hit.height);
  gEditorReadout.value = ReadoutSampleText(SampleValueAtRow(hit.top, hit.height, row, scale), scale);
  RedrawEditorReadout();
}

// The handle dragged up or down; where it is let go sets the sample's
// value, one Drag step. Let go where it was pressed, nothing changes.
// While it moves the readout shows the value it would set.
void DragSampleValue(Handle audioData, const SampleHandleHit& hit, Point where) {
  SampleScale scale;
  if (SampleScaleOfChannel(audioData, &scale) != noErr) return;
  const HWND window = CurrentPortWindow();
  if (window != 0) SetCapture(window);
  int32_t row = where.v;
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    if (gMousePoint.v == row) {
      if (!HoldButtonForTicks(1)) break;
      continue;
    }
    row = gMousePoint.v;
    SampleValueDragFeedback(hit, where, row, scale);
  }
  if (window != 0 && GetCapture() == window) ReleaseCapture();
  const int32_t moved = row - where.v;
  if (moved == 0) return;
  gSampleValueRun = SampleValueRun{hit.frame, hit.channel,
                                   SampleValueAtRow(hit.top, hit.height, hit.row + moved, scale), noErr, FileSpec{}};
  if (RunUndoableCurrentTrack(SetSampleValueForUndo) != 0 && gSampleValueRun.status != noErr)
    ShowErrorAlert(gSampleValueRun.status);
  RedrawEditor();
}

// The text a typed sample value opens with, and the most it takes.
constexpr int16_t kSampleTextLength = 8;
// The field lies this far above the press and is this wide about the
// sample's point.
constexpr int16_t kSampleFieldRise = 20;
constexpr int16_t kSampleFieldWidth = 80;
constexpr int16_t kSampleFieldHeight = 18;

// The sample's value as stored, as the field first shows it.
void FormatSampleText(double value, const SampleScale& scale, Str255 text) {
  char buffer[32];
  if (scale.floatData) {
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
  } else {
    std::snprintf(buffer, sizeof buffer, "%d", int32_t(value));
  }
  const size_t length = std::min(std::strlen(buffer), size_t(kSampleTextLength));
  text[0] = uint8_t(length);
  std::memcpy(text + 1, buffer, length);
}

// A double click on a sample's handle types its value in a field over its
// point: a text beginning with "o" sets it to 1.0 (full scale for float
// data), any other the number it reads as; one Drag step. An edit left
// with Escape or not changed sets nothing.
void TypeSampleValue(Handle audioData, const SampleHandleHit& hit, Point where, int16_t x) {
  SampleScale scale;
  if (SampleScaleOfChannel(audioData, &scale) != noErr) return;
  std::vector<uint8_t> bytes(size_t(scale.bytesPerFrame));
  if (ReadEditFrames(CopyRegionRecords(AudioChannelDataOf(audioData)->regions), scale, hit.frame, 1, bytes.data()) !=
      noErr)
    return;
  Str255 text = {};
  FormatSampleText(ReadEditValue(bytes.data(), scale, hit.channel, 0), scale, text);
  const auto top = int16_t(where.v - kSampleFieldRise);
  gScratchRect = Rect{top, int16_t(x - kSampleFieldWidth / 2), int16_t(top + kSampleFieldHeight),
                      int16_t(x + kSampleFieldWidth / 2)};
  InPlaceEditRecord edit;
  edit.text = text;
  edit.maxLength = kSampleTextLength;
  RunInPlaceEdit(&edit, 0);
  if (!edit.changed) return;
  const std::string typed(reinterpret_cast<const char*>(text + 1), text[0]);
  const double value = !typed.empty() && (typed[0] == 'o' || typed[0] == 'O') ? 1.0 : ParseFloatText(typed.c_str());
  gSampleValueRun = SampleValueRun{hit.frame, hit.channel, value, noErr, FileSpec{}};
  if (RunUndoableCurrentTrack(SetSampleValueForUndo) != 0 && gSampleValueRun.status != noErr)
    ShowErrorAlert(gSampleValueRun.status);
  RedrawEditor();
}

}  // namespace

bool ClickAudioLane(int16_t slot, Point where, bool doubleClick, uint16_t modifiers) {
  const Rect lane = EditorLaneRect(slot);
  if (!TbPointInRect(where, &lane) || where.h < gEditorTimeOrigin) return false;
  const Handle audioData = GetTrackAudioHandle();
  if (audioData == 0 || TbHandleSize(audioData) < kAudioDataSize) return false;
  const float rate = GetAudioDataSampleRate(audioData);
  if (!(rate > 0.0f)) return false;
  SampleWaveformView frames;
  const bool sampleAxis = AudioLaneFrameView(audioData, lane, &frames);
  SampleHandleHit sample;
  const bool onSample = sampleAxis && SampleHandleAt(audioData, frames, where, &sample);
  if (doubleClick && onSample) {
    const int32_t x = frames.originX + int32_t(std::trunc(double(sample.frame - frames.firstFrame) * frames.pixelsPerFrame));
    TypeSampleValue(audioData, sample, where, int16_t(x));
    return true;
  }
  if (doubleClick) {
    gEditorWindows.OpenRegionEditDialog(LaneFrameAtX(where.h, rate));
    RedrawEditor();
    return true;
  }
  if (sampleAxis) {
    if (!onSample) return false;
    DragSampleValue(audioData, sample, where);
    return true;
  }
  WaveformView view;
  LaneRegionFrame hit;
  RegionEdge edge = RegionEdge::kLeft;
  if (!AudioLaneView(lane, &view) || !HitTestRegionFrame(audioData, view, where, &hit, &edge)) return false;
  // Alt lets only a right edge pass its file's end.
  const bool unbounded = edge == RegionEdge::kRight && (modifiers & kModifierOption) != 0;
  TrimRegionByDrag(view, hit, edge, where, unbounded, rate);
  return true;
}
