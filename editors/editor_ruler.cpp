// The ruler and the grid walk bars one at a time, applying each time
// signature once the walk reaches it, so a meter change moves every later
// bar line, beat and label. The walk runs on gConductorState (the grid's
// subdivision reads the meter from it) and gives the state back afterwards:
// drawing changes no meter a caller relies on.
#include "editors/editor_ruler.h"

#include <algorithm>

#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/scheme_drawing.h"
#include "editors/step_entry_values.h"
#include "midi/clock/time_base_smpte.h"
#include "model/conductor_bars.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/resolution.h"
#include "model/tempo_map.h"
#include "model/time_code.h"
#include "model/time_ruler.h"
#include "model/track_end.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/text.h"
#include "ui/counter_text.h"
#include "ui/drawing_fonts.h"
#include "ui/layout_sizes.h"
#include "ui/toolkit/scratch_drawing.h"

namespace {

// A section that plays without end keeps a time-code length of this.
constexpr int32_t kNoEndLength = 0x7FFFFFFF;
// Quarters per bar the unlimited bar count is reckoned with.
constexpr int32_t kQuartersPerUnlimitedBar = 12;
constexpr int16_t kTickHeight = 4;
constexpr int16_t kLabelInset = 2;
constexpr int16_t kClosingLineOffset = 2;
// A list row this low draws its bar number one pixel higher.
constexpr int16_t kLowRowHeight = 12;
// The characters of "hh:mm:ss:ff.ss" after the frames.
constexpr int kSubframeCharacters = 3;
// Sixteenths per subdivision floor: a step never drops below a quarter of
// a sixteenth.
constexpr int32_t kSmallestStepDivisor = 4;
// Below this many pixels a beat is subdivided at most once.
constexpr int32_t kNarrowStepPixels = 8;

// The meter at a bar as the walk reaches it.
class BarWalk {
 public:
  // Starts at bar firstBar (0-based), or at the last bar the tick range
  // holds before it.
  BarWalk(Section* section, int32_t firstBar) {
    next_ = FirstTimeSignatureEvent(section, &gConductorState);
    const int32_t start = firstBar > 0 ? BarToTicksInSection(&gConductorState, section, firstBar) : -1;
    if (start > 0) {
      // The meter at the bar is in gConductorState; the walk goes on from
      // the first time signature after it.
      tick_ = start;
      bar_ = firstBar;
      while (next_->type != kConductorEnd && next_->time <= tick_) next_ = NextTimeSignatureEvent(next_);
      return;
    }
    next_ = FirstTimeSignatureEvent(section, &gConductorState);
    ApplyReached();
    for (bar_ = 0; bar_ < firstBar && Advance();) {
    }
  }
  int32_t bar() const { return bar_; }
  int32_t tick() const { return tick_; }
  // The next bar; false when its start would leave the tick range or the
  // meter has no length.
  bool Advance() {
    const int64_t next = int64_t(tick_) + gConductorState.clocksPerBar;
    if (gConductorState.clocksPerBar <= 0 || next >= kNoEndLength) return false;
    tick_ = int32_t(next);
    ++bar_;
    ApplyReached();
    return true;
  }
  // The tick `bars` bars on, with the meters on the way, leaving the walk
  // where it stands.
  int32_t TickAfter(int32_t bars) const {
    const ConductorState saved = gConductorState;
    BarWalk ahead = *this;
    for (int32_t i = 0; i < bars && ahead.Advance(); ++i) {
    }
    gConductorState = saved;
    return ahead.tick_;
  }

 private:
  void ApplyReached() {
    while (next_->type != kConductorEnd && next_->time <= tick_) {
      ApplyConductorEvent(next_, &gConductorState);
      next_ = NextTimeSignatureEvent(next_);
    }
  }
  ConductorEvent* next_ = nullptr;
  int32_t tick_ = 1;
  int32_t bar_ = 0;
};

// gConductorState as it was before the drawing began.
class KeepConductorState {
 public:
  KeepConductorState() : saved_(gConductorState) {}
  ~KeepConductorState() { gConductorState = saved_; }
  KeepConductorState(const KeepConductorState&) = delete;
  KeepConductorState& operator=(const KeepConductorState&) = delete;

 private:
  ConductorState saved_;
};

// The port's clip narrowed to a rectangle, and given back.
class ClipToRect {
 public:
  explicit ClipToRect(const Rect& rect) : saved_(TbRegionNew()), narrowed_(TbRegionNew()) {
    if (saved_ == nullptr || narrowed_ == nullptr) return;
    TbClipGet(saved_);
    TbRegionSetRect(narrowed_, &rect);
    TbRegionIntersect(saved_, narrowed_, narrowed_);
    TbClipSet(narrowed_);
  }
  ~ClipToRect() {
    if (saved_ != nullptr && narrowed_ != nullptr) TbClipSet(saved_);
    if (saved_ != nullptr) TbRegionDispose(saved_);
    if (narrowed_ != nullptr) TbRegionDispose(narrowed_);
  }
  ClipToRect(const ClipToRect&) = delete;
  ClipToRect& operator=(const ClipToRect&) = delete;

 private:
  TbRegion* saved_;
  TbRegion* narrowed_;
};

int16_t ToX(int32_t tick) { return int16_t(std::clamp<int32_t>(ClocksToEditorX(tick, gViewStartTick), -32767, 32767)); }

void VerticalLine(int16_t x, int16_t top, int16_t bottom) {
  TbPenMoveTo(x, top);
  TbPenLineTo(x, bottom);
}

// The time code of the tick as "hh:mm:ss:ff" (drop-frame at 29.97).
void FormatRulerTimeCode(int32_t tick, StringPtr out) {
  SmpteFields time{};
  SubframesToSmpteByFormat(TicksToSubframes(tick) + gTimecodeOffset, &time);
  FormatTimeFields(out, time.hours, time.minutes, time.seconds, time.frames, time.subframes);
  out[0] = uint8_t(std::max<int>(out[0] - kSubframeCharacters, 0));
}

// The ticks under a label from `from` to the span's end `to`.
void DrawLabelTicks(int32_t from, int32_t to, int16_t rulerBottom, const BarWalk& walk, int32_t spanBars) {
  const int16_t top = int16_t(rulerBottom - kTickHeight), bottom = int16_t(rulerBottom - 1);
  const int16_t level = gEditorZoomLevel;
  if (level < 0) {
    for (int32_t t = from; t < to && gConductorState.clocksPerBeat > 0; t += gConductorState.clocksPerBeat) {
      VerticalLine(ToX(t), top, bottom);
    }
  } else if (level >= kFirstThinnedZoomLevel) {
    for (int32_t b = 0; b < spanBars; ++b) VerticalLine(ToX(walk.TickAfter(b)), top, bottom);
  } else {
    for (int32_t beat = 0; beat < gConductorState.beatsPerBar; ++beat) {
      VerticalLine(ToX(from + beat * gConductorState.clocksPerBeat), top, bottom);
    }
  }
}

// The bar at x (the view's first bar left of the time origin): a strip
// drawn alone starts its walk there.
int32_t FirstBarAt(int16_t x) {
  const int32_t tick = x > gEditorTimeOrigin ? EditorXToClocks(x, false) : gViewStartTick;
  return TicksToBarFloor(std::max<int32_t>(tick, 1));
}

bool TripletGrid() { return (NoteValueSetInUse() & kNoteValueTriplet) != 0; }

}  // namespace

void ComputeRulerGrid(int16_t level, int32_t* pixels, int32_t* lines, int32_t* step, int32_t* stepAgain) {
  const bool triplet = TripletGrid();
  const int32_t beat = std::max<int32_t>(gConductorState.clocksPerBeat, 1);
  int32_t s = triplet ? beat / 3 : beat / 4;
  int32_t n = triplet ? 2 : 3;
  const int32_t smallest = gClocksPerSixteenth / kSmallestStepDivisor;
  int32_t px = ClocksToEditorX(gViewStartTick + s, gViewStartTick) - gEditorTimeOrigin;
  for (int32_t inc = triplet ? 3 : 4; px > kWidestSubdivisionPixels && s > smallest; inc *= 2) {
    s /= 2;
    px /= 2;
    n += inc;
  }
  if (level >= 0 && px <= kNarrowStepPixels) {
    if (!triplet) {
      s = beat / 2;
      n = 1;
    }
    if ((s >> level) < kNarrowStepPixels) {
      s = beat;
      n = 0;
    }
    px = s >> level;
  }
  *pixels = px;
  *lines = n;
  *step = s;
  if (stepAgain != nullptr) *stepAgain = s;
}

int32_t RulerLabelEvery(int16_t level) {
  return level < kFirstThinnedZoomLevel ? 1 : int32_t(1) << std::min<int16_t>(int16_t(level - 6), 30);
}

int32_t RulerLastBar() {
  const Section* section = gCurrentSection;
  if (section == nullptr) return 0;
  if (section->lengthSubframes == kNoEndLength) {
    return kNoEndLength / std::max<int32_t>(gDocClocksPerQuarter * kQuartersPerUnlimitedBar, 1);
  }
  return SectionLastBar(section);
}

int16_t BarNumberBaseline(int16_t y) {
  const int16_t baseline = int16_t(y + gListRowHeight - gListFontMeasures.descent - 1);
  return gListRowHeight <= kLowRowHeight ? int16_t(baseline - 1) : baseline;
}

int16_t BarNumberBox(Rect* box, int32_t number) {
  int32_t digits = 1;
  for (int32_t rest = number < 0 ? -number : number; rest >= 10; rest /= 10) ++digits;
  const int32_t w = digits * TbTextCharWidth('0');
  const int16_t width = int16_t(w + w / 4);
  box->right = int16_t(box->left + width);
  return width;
}

void DrawBarNumber(int32_t number, int16_t x, int16_t y) {
  Rect box{y, x, int16_t(y + gListRowHeight), x};
  BarNumberBox(&box, number);
  TbRectFrame(&box);
  Str255 digits;
  TbNumberToString(number, digits);
  TbPenMoveTo(int16_t(x + kLabelInset), BarNumberBaseline(y));
  TbTextDraw(digits);
}

void DrawEditorRuler(int32_t rightTick, int16_t baseline, int32_t firstBar, int16_t rulerBottom) {
  Section* section = gCurrentSection;
  if (section == nullptr) return;
  const KeepConductorState keep;
  TbPenState pen;
  TbPenStateGet(&pen);
  const int16_t level = gEditorZoomLevel;
  const int32_t every = RulerLabelEvery(level);
  const int32_t lastBar = RulerLastBar();
  const bool timeCodes = gDocHeader.eventListDisplay != 0;
  const int16_t boxTop = int16_t(baseline - (BarNumberBaseline(0)));
  const int16_t rulerRight = ToX(rightTick);
  // A span of n bars labels its first bar: start there.
  BarWalk walk(section, firstBar - firstBar % every);
  while (walk.bar() < lastBar && walk.tick() <= rightTick) {
    if (level < kFirstThinnedZoomLevel || walk.bar() % every == 0) {
      const int32_t spanBars = level < kFirstThinnedZoomLevel ? 1 : every;
      const int32_t spanEnd = walk.TickAfter(spanBars);
      const int16_t x = ToX(walk.tick());
      const Rect span{boxTop, x, rulerBottom, std::min(ToX(spanEnd), rulerRight)};
      {
        // A label never runs into the next span's.
        const ClipToRect clip(span);
        if (timeCodes) {
          Str255 text;
          FormatRulerTimeCode(walk.tick(), text);
          TbPenMoveTo(int16_t(x + kLabelInset), baseline);
          TbTextDraw(text);
        } else {
          DrawBarNumber(walk.bar() + 1, x, boxTop);
        }
      }
      DrawLabelTicks(walk.tick(), spanEnd, rulerBottom, walk, spanBars);
    }
    if (!walk.Advance()) break;
  }
  if (walk.bar() >= lastBar) {
    // A view that starts past the last bar still has its closing line
    // where the last bar starts.
    const int32_t lastStart = walk.bar() == lastBar ? walk.tick() : BarWalk(section, lastBar).tick();
    VerticalLine(int16_t(ToX(lastStart) + kClosingLineOffset), boxTop, int16_t(rulerBottom - 1));
  }
  TbPenStateSet(&pen);
}

namespace {

// The beat line (unless a bar line stands there) and its subdivisions.
bool DrawBeatLines(int16_t top, int32_t offset, int16_t bottom, int16_t rightX, bool withBeatLine) {
  int32_t pixels = 0, lines = 0, step = 0;
  ComputeRulerGrid(gEditorZoomLevel, &pixels, &lines, &step, nullptr);
  const int32_t beat = gViewStartTick + offset;
  const int16_t x = ToX(beat);
  if (x > rightX) return true;
  if (withBeatLine) {
    SetSchemeForeColor(kBeatLineColor);
    VerticalLine(x, top, bottom);
  }
  SetSchemeForeColor(kSubdivisionColor);
  for (int32_t k = 1; k <= lines; ++k) {
    const int16_t lx = ToX(int32_t(beat + int64_t(k) * step));
    if (lx > rightX) return true;
    VerticalLine(lx, top, bottom);
  }
  return false;
}

}  // namespace

bool DrawBeatSubdivisions(int16_t top, int32_t offset, int16_t bottom, int16_t rightX) {
  return DrawBeatLines(top, offset, bottom, rightX, true);
}

void DrawBeatGridLines(int32_t rightTick, int32_t firstBar, int16_t top, int16_t bottom, bool withSubdivisions) {
  Section* section = gCurrentSection;
  if (section == nullptr) return;
  const KeepConductorState keep;
  TbPenState pen;
  TbPenStateGet(&pen);
  const int32_t every = RulerLabelEvery(gEditorZoomLevel);
  const int32_t lastBar = RulerLastBar();
  const int16_t end = int16_t(bottom + 2);
  const int16_t rightX = ToX(rightTick);
  int32_t first = firstBar;
  if (first > 0 && ToX(BarWalk(section, first).tick()) > gEditorTimeOrigin) --first;
  BarWalk walk(section, first);
  while (walk.bar() < lastBar) {
    const int16_t x = ToX(walk.tick());
    if (x > rightX) break;
    const int16_t width = int16_t(ToX(walk.TickAfter(1)) - x);
    SetSchemeForeColor(kBarLineColor);
    if (width < gConductorState.beatsPerBar) {
      if (walk.bar() % every == 0) VerticalLine(x, int16_t(top - 1), end);
    } else {
      VerticalLine(x, int16_t(top - 1), end);
      if (withSubdivisions) {
        bool stopped = false;
        for (int32_t beat = 0; beat < gConductorState.beatsPerBar && !stopped; ++beat) {
          const int32_t offset = walk.tick() + beat * gConductorState.clocksPerBeat - gViewStartTick;
          // The first beat's line would paint over the bar line.
          stopped = DrawBeatLines(top, offset, end, rightX, beat != 0);
        }
        if (stopped) break;
      }
    }
    if (!walk.Advance()) break;
  }
  TbPenStateSet(&pen);
}

namespace {

// The baseline of the band's labels: above the ticks where the band has
// room for both, else on the band's bottom, over the ticks.
int16_t RulerLabelBaseline(const Rect& ruler) {
  const bool roomForBoth = ruler.bottom - ruler.top >= gListRowHeight + kTickHeight + 1;
  return int16_t(ruler.bottom - (roomForBoth ? kTickHeight + 1 : 1) - gListFontMeasures.descent - 1);
}

}  // namespace

void DrawEditorRulerBand(const Rect& ruler) {
  if (ruler.right <= ruler.left || ruler.bottom <= ruler.top) return;
  const ClipToRect clip(ruler);
  SetSchemeBackColor(kRulerGroundColor);
  TbRectErase(&ruler);
  SetSchemeForeColor(kRulerLabelColor);
  const KeepConductorState keep;
  const int32_t rightTick = EditorXToClocks(ruler.right, false);
  DrawEditorRuler(rightTick, RulerLabelBaseline(ruler), FirstBarAt(ruler.left), ruler.bottom);
}

uint8_t gRulerHover = 0;

bool HitBarNumberTab(int32_t t) {
  if (gCurrentSection == nullptr || gDocHeader.eventListDisplay != 0) return false;
  const KeepConductorState keep;
  // At wide zoom only the first bar of each labelled span has its box.
  int32_t bar = TicksToBarFloor(std::max<int32_t>(t, 1));
  bar -= bar % RulerLabelEvery(gEditorZoomLevel);
  const Rect ruler = EditorRulerRect();
  const int16_t top = int16_t(RulerLabelBaseline(ruler) - BarNumberBaseline(0));
  Rect box{top, ToX(BarToTicks(bar)), int16_t(top + gListRowHeight), 0};
  BarNumberBox(&box, bar + 1);
  // The tab's outline, recorded as the pen would draw it.
  TbPenState pen;
  TbPenStateGet(&pen);
  TbRegion* tab = TbRegionNew();
  TbRegionRecordBegin();
  TbPenMoveTo(box.left, box.top);
  TbPenLineTo(box.right, box.top);
  TbPenLineTo(box.right, box.bottom);
  TbPenLineTo(box.left, box.bottom);
  TbPenLineTo(box.left, box.top);
  TbRegionRecordEnd(tab);
  TbPenStateSet(&pen);
  const bool hit = tab != nullptr && TbPointInRegion(gMousePoint, tab);
  if (tab != nullptr) TbRegionDispose(tab);
  if (hit) gRulerHover = kRulerHoverOnTab;
  return hit;
}

void DrawLaneBeatGrid(const Rect& lane, bool withSubdivisions) {
  if (lane.right <= lane.left || lane.bottom <= lane.top) return;
  const ClipToRect clip(lane);
  const int32_t rightTick = EditorXToClocks(lane.right, false);
  const KeepConductorState keep;
  DrawBeatGridLines(rightTick, FirstBarAt(lane.left), lane.top,
                    int16_t(lane.bottom - 1), withSubdivisions);
}
