// The Transport window's tempo readout, arrows and slider. They change the
// tempo scale, never the stored tempo events; what they show is always the
// effective tempo, which the scale keeps within 12.0..450.0 BPM.
#include "windows/transport_tempo.h"

#include <algorithm>

#include "core/arithmetic.h"
#include "commands/tempo_changes.h"
#include "core/win32_helpers.h"
#include "editors/value_drag.h"
#include "editors/scheme_drawing.h"
#include "midi/clock/midi_clock.h"
#include "midi/playback/play_procedures.h"
#include "midi/recording/recording.h"
#include "midi/ports/midi_settings.h"
#include "midi/playback/song_position.h"
#include "midi/sync/sync_input.h"
#include "midi/clock/transport_state.h"
#include "model/audiofiles_hooks.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/markers.h"
#include "model/section.h"
#include "model/tempo_table.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/paint.h"
#include "ui/drawing_ports.h"
#include "ui/drawing_state.h"
#include "ui/toolkit/modal_loops.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "windows/transport_backdrop.h"
#include "windows/transport_counters.h"
#include "windows/transport_layout.h"
#include "ui/window_records.h"
#include "windows/standin_transport_calls.h"

// Turns presses on the tempo controls into a new tempo scale. Tempos are whole tenths of a BPM,
// and a scale of 2048 leaves the stored tempo as it is. The slider, the arrows and
// SetTempoFromValue work out a scale, set it, then read the effective tempo back and pass that to
// the recording and the clock. The value drag instead previews while the mouse moves and hands its
// last value to SetTempoOverRange. The audio hook runs before a press changes the tempo, the
// marker times are updated after it.
int32_t gTempoSliderPos = 0;

namespace {

constexpr int32_t kSliderSpan = kSliderHighestTempo - kSliderLowestTempo;  // 2880 tenths
constexpr int32_t kSliderSteps = kSliderSpan / 10;                         // whole BPM
constexpr int16_t kThumbHalfWidth = 3;
// The arrows repeat after 20 platform ticks, then every 3.
constexpr uint32_t kFirstRepeatTicks = 20, kRepeatTicks = 3;
// Recording of tempo changes: both bits of the record criteria.
constexpr int32_t kRecordTempoInsidePunch = kRecordTempo | kRecordInsidePunch;

bool ExternallyClocked() { return gExternalSync.load() != 0; }

Rect SliderRect() { return GetTransportItemRect(kTransportItemTempoSlider); }
int32_t SliderWidth() {
  const Rect r = SliderRect();
  return r.right - r.left;
}
// An empty slider rectangle means the style has no slider; presses on the display and the readout
// then drag the value instead.
bool HasSlider() { return SliderWidth() > 0; }

// The thumb's rectangle at a position, kept inside the slider.
Rect ThumbRect(int32_t pos) {
  const Rect slider = SliderRect();
  // In a slider from 100 to 200, position 0 centres the thumb at 103, so it covers 100 to 106 and
  // does not stick out at the left.
  const int16_t centre = int16_t(std::clamp<int32_t>(slider.left + pos, slider.left + kThumbHalfWidth,
                                                     slider.right - kThumbHalfWidth));
  return Rect{slider.top, int16_t(centre - kThumbHalfWidth), slider.bottom, int16_t(centre + kThumbHalfWidth)};
}

// Moves the thumb and shows it there.
void MoveThumb(int32_t pos) {
  gTempoSliderPos = pos;
  DrawTempoSlider();
}

void ShowTempo(int32_t tempo) {
  TbPort* const saved = TbPortCurrentGet();
  SetPortToTransport();
  // The port can still be null after the switch, and then there is nothing to draw on.
  if (TbPortCurrentGet() != nullptr) DrawTempoReadout(int16_t(tempo));
  TbPortCurrentSet(saved);
}

void FlushTransport() {
  // UpdateWindow paints pending areas at once, so the window keeps up while the mouse loop is
  // running.
  if (gTransportWindow != nullptr && gTransportWindow->window != 0) UpdateWindow(gTransportWindow->window);
}

// The scale that turns the stored tempo into the wanted one, rounded to
// nearest; a stored tempo of 0 (no conductor yet) counts as the wanted one.
int32_t ScaleFor(int32_t tempo, int32_t stored) {
  if (stored <= 0) return kTempoScaleUnity;
  int32_t remainder = 0;
  // The shift by 11 makes 2048 stand for 1.0: a stored 1200 and a wanted 1500 give 3072000 / 1200
  // = 2560, which is 1.25.
  const int32_t scale = DivModRounded(tempo << 11, stored, &remainder);
  // The scale has to fit 16 bits, and a scale of 0 would bring the tempo down to nothing.
  return std::clamp<int32_t>(scale, 1, UINT16_MAX);
}

// The effective tempo, the recording and the clock told of it.
void AnnounceTempo(int32_t tempo) {
  RecordTempoChange(tempo);
  SetTickLengthForTempo(tempo);
}

void RetimeMarkers() { UpdateMarkerTimes(true); }

}  // namespace

int32_t CurrentStoredTempo() {
  // Without a section there is no conductor to ask, so the lowest tempo stands in.
  if (gCurrentSection == nullptr) return kMinTempo;
  ConductorState state{};
  GetConductorStateAt(gSongPosition.tick, gCurrentSection, &state);
  return state.tempo;
}

int32_t EffectiveTempo() { return ScaleTempo(CurrentStoredTempo(), 0); }

void DrawTempoSlider() {
  if (!HasSlider() || gTransportWindow == nullptr || gTransportWindow->port == nullptr) return;
  TbPort* const savedPort = TbPortCurrentGet();
  ClipToTransportWindow();
  DrawingState saved;
  // The colours set below would otherwise leak into the drawing of the caller; DrawTransportWindow
  // calls this in the middle of its own work.
  SaveDrawingState(&saved);
  const Rect savedScratch = gScratchRect;
  // The old thumb goes with the ground: the backdrop where the style has
  // one, else the tempo's background colour.
  const Rect slider = SliderRect();
  SetSchemeBackColor(kTempoBackground);
  TbRectErase(&slider);
  gScratchRect = slider;
  DrawTransportBackdrop();
  SetSchemeForeColor(kTempoText);
  const auto middle = int16_t((slider.top + slider.bottom) / 2);
  const Rect groove{middle, slider.left, int16_t(middle + 1), slider.right};
  TbRectPaint(&groove);
  // Painted after the groove so that the thumb lies over the line.
  const Rect thumb = ThumbRect(gTempoSliderPos);
  TbRectPaint(&thumb);
  gScratchRect = savedScratch;
  RestoreDrawingState(&saved);
  TbPortCurrentSet(savedPort);
}

int32_t TempoAtSliderPosition(int32_t pos, int32_t width) {
  if (width <= 0) return kSliderLowestTempo;
  pos = std::clamp(pos, 0, width);
  // Counts in whole BPM first, so the slider never gives a fraction: at width 200, position 50 is
  // 72 steps, giving 720 + 120 = 840, or 84.0 BPM.
  return MulDivRounded(pos, kSliderSteps, width) * 10 + kSliderLowestTempo;
}

void UpdateTempoSlider() {
  const int32_t tempo = EffectiveTempo();
  const int32_t width = SliderWidth();
  // The reverse of TempoAtSliderPosition: 1560 at width 200 gives 1440 * 200 / 2880 = 100. Tempos
  // above 300.0 BPM pin the thumb to the right end, and a missing slider gives 0.
  const int32_t pos = std::clamp(MulDivRounded(tempo - kSliderLowestTempo, width, kSliderSpan), 0, std::max(width, 0));
  if (pos != gTempoSliderPos) MoveThumb(pos);
  ShowTempo(tempo);
}

void SetTempoFromSlider(int32_t pos) {
  // The drag loop calls this over and over, so an unmoved thumb must cost nothing and record
  // nothing.
  if (pos == gTempoSliderPos || ExternallyClocked()) return;
  MoveThumb(pos);
  const int32_t tempo = TempoAtSliderPosition(pos, SliderWidth());
  SetTempoScale(ScaleFor(tempo, CurrentStoredTempo()));
  // Read back because the rounded scale may not give exactly the tempo asked for.
  const int32_t effective = EffectiveTempo();
  ShowTempo(effective);
  AnnounceTempo(effective);
  FlushTransport();
}

void SetTempoFromValue(int32_t tempo, bool relocate) {
  if (relocate) gAudioFilesHooks.RelocateAudioAfterTempoChange();
  ApplyTempoFromControl(ScaleFor(tempo, CurrentStoredTempo()));
  AnnounceTempo(EffectiveTempo());
  RetimeMarkers();
}

void RecordTempoChange(int32_t tempo) {
  // Both bits are required; with just one of them set nothing is recorded.
  if ((gRecordCriteria & kRecordTempoInsidePunch) != kRecordTempoInsidePunch) return;
  // This is the overload that takes a tick, not a call back into this function.
  RecordTempoChange(gTickCount.load(), uint16_t(tempo));
  RunPlayProcedure(true);
}

int32_t HandleTempoArrows(Point where) {
  const Rect down = GetTransportItemRect(kTransportItemTempoDown);
  const Rect up = GetTransportItemRect(kTransportItemTempoUp);
  const int32_t step = TbPointInRect(where, &up) ? 1 : TbPointInRect(where, &down) ? -1 : 0;
  if (step == 0 || ExternallyClocked()) return 0;
  const Rect arrow = step > 0 ? up : down;
  // IsMouseInScratchRect tests against this rectangle for as long as the button is held.
  gScratchRect = arrow;
  gAudioFilesHooks.RelocateAudioAfterTempoChange();
  const HWND window = CurrentPortWindow();
  // With the mouse captured, a release outside the window still reaches it and ends the loop.
  if (window != 0) SetCapture(window);
  uint32_t wait = kFirstRepeatTicks;
  bool held = true;
  while (held) {
    UpdateMousePosition();
    if (IsMouseInScratchRect()) {
      // Read anew at each step, since the song position may have moved on to another stored tempo.
      const int32_t stored = CurrentStoredTempo();
      const int32_t target = EffectiveTempo() + step;
      if (target >= kMinTempo && target <= kMaxTempo && stored > 0) {
        // The smallest change of the scale that reaches the target.
        int32_t scale = gTempoScale.load();
        // One unit of scale is not one tenth: at a stored 1200 it is about 0.59 tenths, at 4500
        // about 2.2. So the scale moves until the target is reached or passed, or until it meets a
        // limit.
        while (scale > 1 && scale < UINT16_MAX &&
               (step > 0 ? ScaleTempo(stored, scale) < target : ScaleTempo(stored, scale) > target)) {
          scale += step;
        }
        ApplyTempoFromControl(scale);
        AnnounceTempo(EffectiveTempo());
      }
    }
    const uint32_t due = TbTicks() + wait;
    do {
      held = IsMouseButtonStillDown();
    } while (held && int32_t(TbTicks() - due) < 0);
    wait = kRepeatTicks;
  }
  if (window != 0) ReleaseCapture();
  if (gTransportWindow != nullptr && gTransportWindow->window != 0)
    InvalidateRect(gTransportWindow->window, nullptr, false);
  // Marker times are worked out once after the release and not at each repeat.
  RetimeMarkers();
  return step;
}

void DragTempoSlider(Point) {
  if (!HasSlider()) return;
  gAudioFilesHooks.RelocateAudioAfterTempoChange();
  const Rect slider = SliderRect();
  // The body runs before the button is tested, so a short click moves the thumb too. A mouse
  // beyond either end counts as that end.
  do {
    UpdateMousePosition();
    SetTempoFromSlider(std::clamp<int32_t>(gMousePoint.h - slider.left, 0, SliderWidth()));
  } while (IsMouseButtonStillDown());
  RetimeMarkers();
}

void ClickTempoDisplay(Point where) {
  if (HasSlider()) {
    // Asking for the stored tempo itself makes ScaleFor return 2048, which is how the click brings
    // the scale back to 1.0.
    SetTempoFromValue(CurrentStoredTempo(), true);
  } else {
    DragTransportTempo(where, false);
  }
}

void ClickTempoReadout(Point where) {
  if (!HasSlider()) DragTransportTempo(where, true);
}

namespace {

// The value a tempo drag reached, in tenths.
int32_t gDraggedTempo = 0;

void PreviewDraggedTempo(float value) {
  // Kept outside the callback because DragTransportTempo needs the last value after the drag has
  // ended. The fraction is dropped.
  gDraggedTempo = int32_t(value);
  PreviewTransportTempo(gDraggedTempo);
  ShowTempo(EffectiveTempo());
}

}  // namespace

void DragTransportTempo(Point, bool effective) {
  if (gCurrentSection == nullptr || ExternallyClocked()) return;
  const int32_t stored = CurrentStoredTempo();
  const int32_t start = std::clamp(effective ? EffectiveTempo() : stored, kMinTempo, kMaxTempo);
  // The regions note their beats before the scale or the map moves them.
  gAudioFilesHooks.RelocateAudioAfterTempoChange();
  // The drag reads the field's rectangle in the Transport window's port.
  TbPort* const savedPort = TbPortCurrentGet();
  SetPortToTransport();
  gScratchRect = GetTransportItemRect(effective ? kTransportItemTempoReadout : kTransportItemTempoDisplay);
  // Set beforehand, so that a press without movement still has a value to compare below.
  gDraggedTempo = start;
  const int32_t moved = TrackHiddenCursorDrag(nullptr, float(kMinTempo), float(kMaxTempo), float(start),
                                              PreviewDraggedTempo);
  TbPortCurrentSet(savedPort);
  // A still click on the display leaves the value equal to the stored tempo and changes nothing.
  // On the readout the start is the scaled tempo, so with 1200 stored and 1500 effective even a
  // still click stores 1500.
  if (moved != 0 || gDraggedTempo != stored) SetTempoOverRange(gDraggedTempo);
  ShowTempo(EffectiveTempo());
  RetimeMarkers();
}
