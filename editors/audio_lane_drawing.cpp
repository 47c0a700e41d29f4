// The audio lane draws through the waveform drawing of the audio files,
// which keeps the track's overview and builds it when missing, and frames
// the regions over it.
#include "editors/audio_lane_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "audiofiles/audio_positions.h"
#include "audiofiles/waveform_drawing.h"
#include "editors/audio_lane_clicks.h"
#include "editors/editor_time_axis.h"
#include "editors/graphic_editor_window.h"
#include "editors/scheme_drawing.h"
#include "model/audio_records.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/section.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"
#include "model/time_ruler.h"
#include "model/track_outputs_audio.h"
#include "platform/draw/fonts.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "ui/colours.h"

namespace {

// The waveform colour of audio data that has none of its own.
constexpr TbRGBColor kUncolouredWaveform{0x0000, 0x6000, 0x2000};
constexpr uint16_t kColourByteToComponent = 257;
constexpr int16_t kRegionCorner = 6;      // the rounded frame's corner size
constexpr int16_t kRegionNameInset = 2;   // the name's distance from the frame's left and bottom
constexpr int32_t kRegionNameBytes = 31;  // a name's longest length
constexpr int16_t kChannelLetterLeft = 8;  // from the left of the lane's header strip
constexpr int16_t kStereoChannels = 2;

// Drawing confined to a rectangle for as long as it lives, the port's clip
// as it was afterwards.
class ClipTo {
 public:
  explicit ClipTo(const Rect& r) : saved_(TbRegionNew()) {
    if (saved_ != nullptr) TbClipGet(saved_);
    TbClipRectSet(&r);
  }
  ~ClipTo() {
    if (saved_ == nullptr) return;
    TbClipSet(saved_);
    TbRegionDispose(saved_);
  }
  ClipTo(const ClipTo&) = delete;
  ClipTo& operator=(const ClipTo&) = delete;

 private:
  TbRegion* saved_;
};

// A region is selected while its track is and the edit range takes in
// some of its frames: its corner handles show then.
struct SelectedFrames {
  bool any = false;
  int64_t start = 0, end = 0;
};

SelectedFrames SelectedFramesOf(const Track* track) {
  SelectedFrames selected;
  if (!IsTrackSelected(track) || gSelectionEndTick <= gSelectionStartTick) return selected;
  GetSelectionSamplePositions(&selected.start, &selected.end, GetAudioDataSampleRate(track->audioData));
  selected.any = selected.end > selected.start;
  return selected;
}

// The two corner handles of a selected region's frame: squares filled in
// the frame's colour and framed in the backdrop colour.
void DrawCornerHandles(const Rect& frame) {
  const Rect handles[] = {
      Rect{frame.top, frame.left, int16_t(frame.top + kRegionHandleSize), int16_t(frame.left + kRegionHandleSize)},
      Rect{int16_t(frame.bottom - kRegionHandleSize), int16_t(frame.right - kRegionHandleSize), frame.bottom,
           frame.right}};
  TbRGBColor fore{};
  TbColorForeGet(&fore);
  for (const Rect& handle : handles) {
    TbColorForeSet(&fore);
    TbRectPaint(&handle);
    TbColorForeSet(&gBackdropColor);
    TbRectFrame(&handle);
  }
  TbColorForeSet(&fore);
}

// One region framed with rounded corners across the lane, its name inside
// at the bottom left; a selected region shows its corner handles. A frame
// wholly outside the lane draws nothing.
void DrawRegionFrame(const LaneRegionFrame& each, const Rect& laneRect, const SelectedFrames& selected,
                     const TbFontInfo& font) {
  const Rect& r = each.frame;
  if (r.right <= laneRect.left || r.left >= laneRect.right) return;
  TbRoundRectFrame(&r, kRegionCorner, kRegionCorner);
  const int64_t end = each.start + int64_t(each.region.length);
  if (selected.any && each.start < selected.end && end > selected.start) DrawCornerHandles(r);
  const int32_t nameLength = std::min<int32_t>(each.region.name[0], kRegionNameBytes);
  if (nameLength > 0) {
    const ClipTo inside(Rect{r.top, std::max(r.left, laneRect.left), r.bottom, std::min(r.right, laneRect.right)});
    TbPenMoveTo(int16_t(r.left + kRegionNameInset), int16_t(r.bottom - font.descent - kRegionNameInset));
    TbTextDrawBytes(each.region.name + 1, nameLength);
  }
}

// Each region that holds audio framed where the view places it.
template <typename View>
void DrawRegionFrames(const Track* track, const View& view) {
  TbFontInfo font{};
  TbFontInfoGet(&font);
  const ClipTo lane(view.lane);
  SetSchemeForeColor(kEditorLineColor);
  const SelectedFrames selected = SelectedFramesOf(track);
  ForEachLaneRegionFrame(track->audioData, view, [&](const LaneRegionFrame& each) {
    DrawRegionFrame(each, view.lane, selected, font);
    return true;
  });
}

// "L" and "R" in bold in the header strip left of a stereo lane, each
// centred on its channel's half of the lane.
void DrawChannelLetters(const Rect& lane) {
  TbPort* port = TbPortCurrentGet();
  if (port == nullptr) return;
  const int16_t savedStyle = port->textStyle;
  TbTextStyleSet(kTbStyleBold);
  SetSchemeForeColor(kEditorLineColor);
  TbFontInfo font{};
  TbFontInfoGet(&font);
  const int32_t half = (lane.bottom - lane.top) / kStereoChannels;
  const char letters[kStereoChannels] = {'L', 'R'};
  for (int32_t c = 0; c < kStereoChannels; ++c) {
    const int32_t middle = lane.top + c * half + half / 2;
    TbPenMoveTo(kChannelLetterLeft, int16_t(middle + (font.ascent - font.descent) / 2));
    TbTextDrawChar(letters[c]);
  }
  TbTextStyleSet(savedStyle);
}

}  // namespace

bool AudioLaneView(const Rect& lane, WaveformView* view) {
  if (EditorAxisCountsSamples() || !(gEditorPixelsPerClock > 0.0)) return false;
  view->lane = lane;
  view->lane.left = std::max<int16_t>(lane.left, gEditorTimeOrigin);
  if (view->lane.left >= view->lane.right) return false;
  view->firstTick = std::max(gViewStartTick, 1);
  view->originX = int16_t(ClocksToEditorX(view->firstTick, gViewStartTick));
  view->pixelsPerTick = gEditorPixelsPerClock;
  view->endTick = EditorXToClocks(lane.right, false) + 1;
  return true;
}

namespace {

// A region's frame in the lane from `top` to `bottom`: from the column of
// its first frame through the column its end falls in.
Rect RegionFrameRect(int16_t top, int16_t bottom, int32_t startX, int32_t endX) {
  return Rect{int16_t(top + 1), int16_t(startX), bottom, int16_t(endX + 1)};
}

// Each region of the table that holds audio and starts before `endFrame`,
// framed from `top` to `bottom` between the columns `xOf` gives its first
// frame and its end.
void ForEachRegionFrame(Handle audioData, int64_t endFrame, int16_t top, int16_t bottom,
                        const std::function<int32_t(int64_t)>& xOf,
                        const std::function<bool(const LaneRegionFrame&)>& visit) {
  if (audioData == 0 || TbHandleSize(audioData) < kAudioDataSize) return;
  const Handle table = AudioChannelDataOf(audioData)->regions;
  int32_t tableBytes = 0;
  if (table == 0 || TbHandleDerefSized(table, &tableBytes) == nullptr) return;
  int64_t frame = 0;
  for (int32_t i = 0; i < tableBytes / kRegionSize; ++i) {
    // The table may move while the caller draws: each record is copied.
    LaneRegionFrame each;
    each.region = static_cast<const AudioRegion*>(TbHandleDeref(table))[i];
    each.index = i;
    each.start = frame;
    if (frame >= endFrame) break;
    frame += int64_t(std::min<uint64_t>(each.region.length, uint64_t(INT64_MAX - frame)));
    if ((each.region.flags & kRegionGap) == 0 && each.region.length > 0) {
      each.frame = RegionFrameRect(top, bottom, xOf(each.start), xOf(frame));
      if (!visit(each)) return;
    }
    if (each.region.flags & kRegionLast) break;
  }
}

}  // namespace

void ForEachLaneRegionFrame(Handle audioData, const WaveformView& view,
                            const std::function<bool(const LaneRegionFrame&)>& visit) {
  if (audioData == 0 || TbHandleSize(audioData) < kAudioDataSize) return;
  const float rate = GetAudioDataSampleRate(audioData);
  if (!(rate > 0.0f)) return;
  // The frame where the view's end tick starts: no region from there on.
  const int64_t endFrame = ClocksToMs(view.endTick, gCurrentSection, double(rate));
  ConductorState walk = {};
  ForEachRegionFrame(
      audioData, endFrame, view.lane.top, view.lane.bottom,
      [&](int64_t frame) { return WaveformTickToX(view, SamplesToClocks(&walk, frame, rate)); }, visit);
}

void ForEachLaneRegionFrame(Handle audioData, const SampleWaveformView& view,
                            const std::function<bool(const LaneRegionFrame&)>& visit) {
  const int64_t endFrame =
      view.firstFrame + int64_t(std::ceil(double(view.lane.right - view.originX) / view.pixelsPerFrame)) + 1;
  ForEachRegionFrame(
      audioData, endFrame, view.lane.top, view.lane.bottom,
      [&](int64_t frame) {
        return int32_t(std::clamp(double(view.originX) + std::trunc(double(frame - view.firstFrame) * view.pixelsPerFrame),
                                  double(kEditorXLowest), double(kEditorXHighest)));
      },
      visit);
}

bool AudioLaneFrameView(Handle audioData, const Rect& lane, SampleWaveformView* view) {
  if (!EditorAxisCountsSamples()) return false;
  const double rate = GetAudioDataSampleRate(audioData);
  const double axisRate = EditorAxisSampleRate();
  const double axisScale =
      gEditorZoomLevel <= kEditorLowestZoomLevel ? EditorScaleOfLevel(gEditorZoomLevel) : gEditorPixelsPerClock;
  if (!(rate > 0) || !(axisRate > 0) || !(axisScale > 0)) return false;
  view->lane = lane;
  view->lane.left = std::max<int16_t>(lane.left, gEditorTimeOrigin);
  if (view->lane.left >= view->lane.right) return false;
  view->originX = gEditorTimeOrigin;
  view->firstFrame = int64_t(std::llround(double(gViewStartSample) * rate / axisRate));
  view->pixelsPerFrame = axisScale * axisRate / rate;
  return true;
}

void PaintAudioLane(const Track* track, const Rect& lane) {
  if (track == nullptr || track->audioData == 0 || TbHandleSize(track->audioData) < kAudioDataSize) return;
  const AudioChannelData* data = AudioChannelDataOf(track->audioData);
  if (data->format.channels == kStereoChannels) DrawChannelLetters(lane);
  TbRGBColor colour{uint16_t(data->colour[0] * kColourByteToComponent),
                    uint16_t(data->colour[1] * kColourByteToComponent),
                    uint16_t(data->colour[2] * kColourByteToComponent)};
  if (colour.red == 0 && colour.green == 0 && colour.blue == 0) colour = kUncolouredWaveform;
  if (SampleWaveformView frames; AudioLaneFrameView(track->audioData, lane, &frames)) {
    frames.colour = colour;
    DrawSamplesAtSampleZoom(track->audioData, frames);
    DrawRegionFrames(track, frames);
    return;
  }
  if (EditorAxisCountsSamples()) return;
  WaveformView view;
  if (!AudioLaneView(lane, &view)) return;
  view.colour = colour;
  if (DrawTrackWaveform(track->audioData, view)) DrawAudioLaneText(lane, GetAudioLaneLabel(kAudioLaneBuilding));
  DrawRegionFrames(track, view);
}

void DrawAudioLaneText(const Rect& lane, ConstStringPtr text) {
  TbPort* port = TbPortCurrentGet();
  if (port == nullptr || text == nullptr || text[0] == 0) return;
  const int16_t savedMode = port->textMode;
  TbRGBColor savedColour{};
  TbColorForeGet(&savedColour);
  TbFontInfo font{};
  TbFontInfoGet(&font);
  const int32_t rowHeight = font.ascent + font.descent + font.leading;
  // Centred on the lane's middle row, a little above it as the text's
  // descent would otherwise push it down.
  constexpr int32_t kLaneTextRaise = 6;
  const int32_t baseline = (lane.top - kLaneTextRaise + rowHeight + lane.bottom) / 2;
  const int32_t left = (lane.left + lane.right - TbTextWidth(text)) / 2;
  SetSchemeForeColor(kAudioLaneTextColor);
  TbTextModeSet(kTbModeSrcCopy);
  TbPenMoveTo(int16_t(left), int16_t(baseline));
  TbTextDraw(text);
  TbTextModeSet(savedMode);
  TbColorForeSet(&savedColour);
}
