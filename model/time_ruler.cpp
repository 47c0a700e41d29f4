// The time ruler: one scroll value in the unit that suits the zoom, kept in
// step with the view start tick.
#include "model/time_ruler.h"

#include <algorithm>

#include "core/ui_hooks.h"
#include "model/conductor_bars.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"
#include "model/track_end.h"
#include "model/windows_hooks.h"

// Two directions of conversion meet here. UpdateTimeRuler chooses the unit and the scroll range,
// and converts the value when the unit changes; the scrolling functions write a new value and read
// back what the scroll bar kept. Both finish in SyncViewStartFromScroll, which derives the view
// start tick and sample from that value. The value means nothing without gRulerUnit, so the two
// have to change together.
int16_t gRulerUnit = kRulerBars;
double gEditorPixelsPerClock = 1.0 / 16.0;  // a pixel for every 16 clocks until a zoom is set
int16_t gEditorTimeOrigin = 0;
int32_t gViewStartTick = 1;
int64_t gViewStartSample = 0;
int32_t gTracksFirstTick = 1;

namespace {

// Unit 0 is turned into bars here because TickToRulerValue would send it to its default case,
// which rounds up instead of down.
int32_t EffectiveUnit() { return gRulerUnit == 0 ? kRulerBars : gRulerUnit; }

// The rate of the edit range's sample positions, or the default one while
// they have none.
float EditRangeSampleRate() { return gSelectionSampleRate > 0.0f ? gSelectionSampleRate : kDefaultRangeSampleRate; }

// Only the upper end is limited; negative values pass through.
int32_t ClampToValue(int64_t v) { return int32_t(std::min<int64_t>(v, INT32_MAX)); }

// The tick at the view's right edge when its left edge shows the tick.
int32_t ViewEndTick(int32_t tick) {
  double width = double(gEditors.GetNoteEditorRight() - gEditorTimeOrigin);
  if (gEditorPixelsPerClock <= 0.0 || width <= 0.0) return tick;
  // With 800 pixels at 1/16 pixel per clock the view holds 12800 clocks, so tick 1 gives 12801.
  return ClampToValue(int64_t(tick) + int64_t(width / gEditorPixelsPerClock));
}

}  // namespace

int32_t TickToRulerValue(int32_t tick, int32_t unit) {
  switch (unit) {
    case kRulerBeats:
      return int32_t(TicksToBeatsFloat(tick));
    case kRulerSamples:
      return ClampToValue(ClocksToMs(tick, gCurrentSection, EditRangeSampleRate()));
    case kRulerBars:
      return TicksToBarFloor(tick);
    case kRulerTicks:
      return tick;
    default:
      return TicksToBarCeil(tick);
  }
}

int32_t RulerSpan(int32_t tick, int32_t unit) {
  // The difference is taken in 64 bits. In ticks, a view from 1 to 12801 gives a span of 12799.
  int64_t span = int64_t(TickToRulerValue(ViewEndTick(tick), unit)) - TickToRulerValue(tick, unit) - 1;
  return span < 2 ? 2 : int32_t(span);
}

int32_t EditorScrollToTick() {
  int32_t value = gEditors.GetEditorScrollValue();
  switch (EffectiveUnit()) {
    case kRulerBeats:
      return BeatToTicks(value);
    case kRulerSamples: {
      // The conversion gets a copy, so gConductorState itself stays as it was.
      ConductorState state = gConductorState;
      return SamplesToClocks(&state, value, EditRangeSampleRate());
    }
    case kRulerTicks:
      return value;
    default:
      // The last bar itself still converts; without a section there is no limit to test.
      if (gCurrentSection != nullptr && value > SectionLastBar(gCurrentSection)) return 0;
      return BarToTicks(value);
  }
}

void SyncViewStartFromScroll() {
  int32_t tick = EditorScrollToTick();
  // Compared before the store below, so the slots are marked only when the view really moves.
  if (tick != gViewStartTick) gEditors.MarkEditorSlotsDirty();
  gViewStartTick = tick;
  gViewStartSample = ClocksToMs(tick, gCurrentSection, EditRangeSampleRate());
}

// The view lands on the tick of the converted value, not always on the tick asked for: in bars, a
// tick inside a bar shows that bar's start. An equal value leaves the view start untouched.
void ScrollViewToTick(int32_t tick) {
  int32_t value = TickToRulerValue(tick, EffectiveUnit());
  if (value == gEditors.GetEditorScrollValue()) return;
  gEditors.SetEditorScrollValue(value);
  SyncViewStartFromScroll();
}

bool ScrollEditorBy(int32_t delta) {
  int32_t before = gEditors.GetEditorScrollValue();
  gEditors.SetEditorScrollValue(ClampToValue(int64_t(before) + delta));
  // Read back after the set, so a delta that the scroll bar limits away counts as no change.
  bool changed = gEditors.GetEditorScrollValue() != before;
  SyncViewStartFromScroll();
  return changed;
}

bool ScrollEditorByAndRemember(int32_t delta) {
  bool changed = ScrollEditorBy(delta);
  if (gCurrentSection != nullptr) gCurrentSection->editorScroll = gEditors.GetEditorScrollValue();
  return changed;
}

void ScrollTracksWindowByBars(int32_t bars) {
  gWindows.SetTracksScrollValue(ClampToValue(int64_t(gWindows.GetTracksScrollValue()) + bars));
  // Taken from the value read back, as the scroll bar may have limited the sum.
  gTracksFirstTick = BarToTicks(gWindows.GetTracksScrollValue());
}

void UpdateTimeRuler() {
  Section* section = gCurrentSection;
  int32_t lastBar = section != nullptr ? SectionLastBar(section) : 0;
  if (lastBar == 0) {
    gUserInterface.RefreshFrontScrollBars();
    return;
  }
  // The meter at the view start is needed before clocksPerBar is read.
  GetCurrentConductorStateAt(gViewStartTick);
  double barWidth = gConductorState.clocksPerBar * gEditorPixelsPerClock;
  double viewWidth = gEditors.GetNoteEditorRight() - gEditorTimeOrigin;
  // Audio time wins over the zoom. In a view of 800 pixels at 1/16 pixel per clock, bars longer
  // than 6400 clocks switch to beats.
  int16_t unit = gEditors.ShowsAudioTime() ? kRulerSamples : barWidth > viewWidth / 2 ? kRulerBeats : kRulerBars;
  int32_t maximum = lastBar;
  if (unit == kRulerBeats) maximum = int32_t(TicksToBeats(section->sectionLength));
  if (unit == kRulerSamples) {
    maximum = ClampToValue(ClocksToMs(section->sectionLength, section, EditRangeSampleRate()));
  }
  // The range comes before the converted value, which could otherwise be cut to the old unit's
  // maximum.
  gEditors.SetEditorScrollRange(maximum, RulerSpan(gViewStartTick, unit));
  // Saved because the sync below overwrites gViewStartTick.
  int32_t viewStart = gViewStartTick;
  if (unit != gRulerUnit) {
    // Set before the sync, which reads the scroll value in this unit.
    gRulerUnit = unit;
    gEditors.SetEditorScrollValue(TickToRulerValue(viewStart, unit));
  }
  SyncViewStartFromScroll();
  gWindows.SetTracksScrollRange(lastBar);
  // If the sync moved the start, the saved tick is asked for once more; when it converts to the
  // same scroll value, the new start stays.
  if (gViewStartTick != viewStart) ScrollViewToTick(viewStart);
  gTracksFirstTick = BarToTicks(gWindows.GetTracksScrollValue());
  gUserInterface.RefreshFrontScrollBars();
}
