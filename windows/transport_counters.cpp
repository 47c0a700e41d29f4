// What was drawn is remembered field by field, not as one packed key: a
// clock or a beat unit wider than its bits in a packed key would let two
// different positions share a key, and the counter would keep showing the
// old one.
#include "windows/transport_counters.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/arithmetic.h"
#include "core/key_signatures.h"
#include "core/note_names.h"
#include "core/number_formatting.h"
#include "core/win32_helpers.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/time_base_smpte.h"
#include "midi/clock/transport_state.h"
#include "model/conductor_bars.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/resolution.h"
#include "model/section.h"
#include "model/tempo_map.h"
#include "model/tempo_table.h"
#include "model/time_code.h"
#include "platform/draw/fonts.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/text.h"
#include "platform/win/manager/window_ports.h"
#include "ui/colour_tables.h"
#include "ui/drawing_state.h"
#include "ui/bitmaps.h"
#include "ui/colour_schemes.h"
#include "ui/colours.h"
#include "ui/control_drawing_hooks.h"
#include "ui/counter_text.h"
#include "ui/drawing_fonts.h"
#include "ui/drawing_ports.h"
#include "windows/transport_backdrop.h"
#include "windows/transport_layout.h"

HFONT gCounterFont = 0;
HBRUSH gCounterBrush = 0;
uint8_t gTransportDisplayOptions = kTransportShowPosition;

namespace {

constexpr int16_t kCounterBackground = 2;
constexpr int16_t kCounterText = 52;
constexpr int16_t kPositionBarColor = 22;
constexpr int16_t kCounterRightInset = 3;
constexpr int16_t kSmallCounterSize = 10;
constexpr int16_t kMaxAccidentals = 7;
constexpr int32_t kCircleOfFifths = 12;
constexpr int32_t kFaceNameBytes = 32;
constexpr char kDefaultCounterFace[] = "Century Gothic";
// The list font's size in the fields of the window when the style gives no
// counter size: the fields are 13 pixels high.
constexpr int16_t kCounterListSize = 10;

// What the counters last showed; -1 (or a value no position has) until
// drawn.
struct DrawnCounters {
  int32_t bar = -1, beat = -1, clock = -165;
  int32_t keyByte = -1, beatsPerBar = -1, beatUnit = -1;
  int32_t hours = -1, minutes = -1, seconds = -1, frames = -1;
  int32_t tempo = -1;
  int32_t barFill = -1;
};
DrawnCounters gDrawn;

// The tempo in force holds from one conductor event to the next, so while
// playing the list is walked again only when the position leaves the
// stretch it was last read for (forward past the next event, or back, as a
// cycle does), or when the list, the section or its default tempo changed.
struct CounterTempoSpan {
  const Section* section = nullptr;
  Handle list = 0;
  int32_t used = -1;
  uint16_t defaultTempo = 0;
  uint32_t generation = 0;
  int32_t from = 0, until = 0;  // [from, until); empty until first read
  int16_t tempo = 0;            // as stored, before the tempo scale
};
CounterTempoSpan gTempoSpan;

int16_t StoredTempoAt(Section* section, int32_t tick) {
  CounterTempoSpan& span = gTempoSpan;
  const bool sameList = span.section == section && span.list == section->conductorList &&
                        span.used == section->conductorBytesUsed && span.defaultTempo == section->defaultTempo &&
                        span.generation == ConductorListGeneration();
  if (sameList && tick >= span.from && tick < span.until) return span.tempo;
  ConductorState state{};
  const ConductorEvent* next = GetConductorStateAt(tick, section, &state);
  // The walk may have made the list: the key is read after it.
  span.section = section;
  span.list = section->conductorList;
  span.used = section->conductorBytesUsed;
  span.defaultTempo = section->defaultTempo;
  span.generation = ConductorListGeneration();
  span.from = tick;
  // A list out of time order stops its walk at an event before the tick:
  // then the answer holds for this tick alone.
  span.until = next->type == kConductorEnd ? INT32_MAX : std::max(int32_t(next->time), tick + 1);
  span.tempo = state.tempo;
  return span.tempo;
}

// The port counter font's measures, taken on its first use.
bool gCounterMeasured = false;
int16_t gCounterLineHeight = 0;
int16_t gCounterDescent = 0;

std::string StyleCounterFace() {
  const uint8_t length = std::min<uint8_t>(GetStyleByte(kStyleCounterFontName), kFaceNameBytes - 1);
  std::string face;
  for (uint8_t i = 1; i <= length; ++i) face += char(GetStyleByte(uint16_t(kStyleCounterFontName + i)));
  return face;
}

int32_t PointsToCellHeight(int32_t points) { return -(points - 2) * 96 / 72; }

bool FaceInstalled(const char* face) {
  const std::vector<std::string> families = FontFamilyNames();
  return std::find(families.begin(), families.end(), std::string(face)) != families.end();
}

HFONT MakeCounterFont() {
  const int16_t size = GetStyleWord(kStyleCounterFontSize);
  std::string face = StyleCounterFace();
  int32_t height = 0;
  if (!face.empty() && size != 0) {
    height = PointsToCellHeight(size);
  } else {
    const CounterFontChoice* chosen = &kCounterFontFallbacks[std::size(kCounterFontFallbacks) - 1];
    for (const CounterFontChoice& choice : kCounterFontFallbacks) {
      if (FaceInstalled(choice.face)) {
        chosen = &choice;
        break;
      }
    }
    face = chosen->face;
    height = size != 0 ? PointsToCellHeight(size) : chosen->height;
    if (face.size() < size_t(kFaceNameBytes)) {
      Str255 name;
      TbStringCopyCToPascal(face.c_str(), name);
      for (uint8_t i = 0; i <= name[0]; ++i) gStyle[kStyleCounterFontName + i] = name[i];
    }
  }
  return CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_OUTLINE_PRECIS, CLIP_DEFAULT_PRECIS,
                    CLEARTYPE_QUALITY, VARIABLE_PITCH, face.c_str());
}

COLORREF ColorRefOf(const TbRGBColor& color) {
  return RGB(uint8_t(color.red >> 8), uint8_t(color.green >> 8), uint8_t(color.blue >> 8));
}

// A device context on the Transport window's port, in the port's local
// coordinates as far as the counters use them.
class CounterContext {
 public:
  // A context of the port, a window's too: a window's own context would
  // send the whole window to the desktop when released, where the pass
  // sends only the fields it drew.
  explicit CounterContext(TbPort* port) : port_(port), dc_(GdiDcForPort(port)) {
    previousFont_ = SelectObject(dc_, gCounterFont);
  }
  ~CounterContext() {
    SelectObject(dc_, previousFont_);
    DeleteDC(dc_);
  }
  CounterContext(const CounterContext&) = delete;
  CounterContext& operator=(const CounterContext&) = delete;

  // The text right-aligned in the rectangle (its right edge 3 pixels in),
  // vertically centred or bottom-aligned by the style, in the port's
  // colours over the counter brush (none in the LowTech scheme).
  void DrawCounterText(const std::string& text, Rect rect, bool clip) {
    RECT area{rect.left - port_->portRect.left, rect.top - port_->portRect.top,
              rect.right - port_->portRect.left - kCounterRightInset, rect.bottom - port_->portRect.top};
    if (gColorSchemeId != kSchemeLowTech) {
      RECT whole{area.left, area.top, area.right + kCounterRightInset, area.bottom};
      FillRect(dc_, &whole, gCounterBrush);
    }
    SetTextColor(dc_, ColorRefOf(port_->foreColor));
    SetBkColor(dc_, ColorRefOf(port_->backColor));
    SetBkMode(dc_, TRANSPARENT);
    UINT format = DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX;
    // LowTech's counters stand on their cell's bottom line.
    format |= (gDrawFlags & kDrawFlagLowTech) != 0 ? DT_BOTTOM : DT_VCENTER;
    if (!clip) format |= DT_NOCLIP;
    DrawText(dc_, text.c_str(), int32_t(text.size()), &area, format);
  }

 private:
  TbPort* port_;
  HDC dc_ = 0;
  HGDIOBJ previousFont_ = 0;
};

std::string TextOf(ConstStringPtr text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

void DrawKeyAndMeter(CounterContext& context, const TransportCounterValues& values) {
  gSchemeDrawing.SetSchemeForeColor(kCounterText);
  const Rect display = GetTransportItemRect(kTransportItemMeterDisplay);
  if ((gDrawFlags & kDrawFlagNoBackdrop) == 0) {
    gScratchRect = display;
    DrawTransportBackdrop();
  }
  const uint8_t position = uint8_t((values.keyByte & kKeyPositionMask) % kCircleOfFifths);
  const Rect keyRect = GetTransportItemRect(kTransportItemKey);
  if (keyRect.right > keyRect.left) {
    int32_t tonic = position * 7 % kCircleOfFifths;
    if ((values.keyByte & kKeyMinor) != 0) tonic = (tonic + 9) % kCircleOfFifths;
    std::string name = TextOf(FormatKeyName(tonic));
    if ((values.keyByte & kKeyMinor) != 0) name += "m";
    context.DrawCounterText(name, keyRect, true);
  } else {
    const bool flats = (values.keyByte & kKeyFlatSide) != 0;
    const int16_t count =
        std::min<int16_t>(int16_t(position == 0 ? 0 : (flats ? kCircleOfFifths - position : position)),
                          kMaxAccidentals);
    // No accidentals (C major, A minor): nothing to draw or to space.
    if (count > 0) {
      SetAccidentalSpacing(count);
      const Rect meter = GetTransportItemRect(kTransportItemMeter);
      for (int16_t i = 0; i < count; ++i) {
        // Two staggered rows: the even accidentals high, the odd ones low.
        const auto h = int16_t(meter.right + 2 + i * gAccidentalSpacing);
        const auto v = int16_t(display.top + 4 + (i % 2) * 8);
        DrawBitmapAt(h, v, 0, flats ? kFlatBitmap : kSharpBitmap);
      }
    }
  }
  const Rect meter = GetTransportItemRect(kTransportItemMeter);
  if ((gDrawFlags & kDrawFlagNoBackdrop) != 0) {
    context.DrawCounterText(std::to_string(values.beatsPerBar) + "/" + std::to_string(values.beatUnit), meter, true);
  } else {
    const auto middle = int16_t((meter.top + meter.bottom) / 2);
    TbPenMoveTo(meter.left, middle);
    DrawSmallNumber(values.beatsPerBar);
    TbPenMoveTo(meter.left, meter.bottom);
    DrawSmallNumber(values.beatUnit);
  }
}

// True when the bar was drawn again.
bool DrawPositionBar(const TransportCounterValues& values) {
  const Rect bar = GetTransportItemRect(kTransportItemPositionBar);
  const int32_t width = bar.right - bar.left;
  if (width <= 0) return false;
  const int32_t fill =
      values.sectionLength <= 0
          ? 0
          : std::clamp(MulDivRounded(values.tick, width, values.sectionLength), int32_t(0), width);
  if (fill == gDrawn.barFill) return false;
  gDrawn.barFill = fill;
  const Rect filled{bar.top, bar.left, bar.bottom, int16_t(bar.left + fill)};
  const Rect rest{bar.top, int16_t(bar.left + fill), bar.bottom, bar.right};
  TbRGBColor saved;
  TbColorBackGet(&saved);
  gSchemeDrawing.SetSchemeBackColor(kPositionBarColor);
  if (fill > 0) TbRectErase(&filled);
  TbColorBackSet(&saved);
  if (fill < width) TbRectErase(&rest);
  return true;
}

// What a pass drew, to reach the desktop once it is all drawn: the
// counters that move while playing by their own rectangles, so that the
// desktop composes those few pixels again and not the whole window; a rare
// change elsewhere (key, meter, tempo) by the whole window.
class DrawnAreas {
 public:
  void Add(const Rect& rect) {
    if (count_ < kMostAreas) areas_[count_++] = rect;
  }
  void AddWholeWindow() { whole_ = true; }
  void Flush(TbPort* port) const {
    if (whole_) {
      TbPortFlush(port);
      return;
    }
    for (int32_t i = 0; i < count_; ++i) TbPortFlushRect(port, areas_[i]);
  }

 private:
  static constexpr int32_t kMostAreas = 3;  // position, time code, position bar
  Rect areas_[kMostAreas]{};
  int32_t count_ = 0;
  bool whole_ = false;
};

}  // namespace

void ReadTransportCounterValues(TransportCounterValues* out) {
  *out = TransportCounterValues{};
  if (gCurrentSection == nullptr) return;
  int32_t tick = gSongPosition.tick, bar = 0, beat = 0, clock = 0;
  // While the multimedia clock plays, its own running position.
  const int16_t running = gClockInBeat.load();
  const bool clockRuns = gPlaying != 0 && gClockSource == kClockSourceMultimediaTimer && running != kClockNotOnBeat;
  if (clockRuns) {
    bar = gBar.load();
    beat = gBeatInBar.load();
    clock = running;
    tick = BarBeatClockToTicks(bar, beat, clock);
  } else {
    TicksToBarBeatClock(tick, &bar, &beat, &clock);
  }
  out->tick = tick;
  out->bar = bar + 1;
  out->beat = beat + 1;
  out->clock = clock;
  out->beatsPerBar = int16_t(gConductorState.beatsPerBar);
  out->beatUnit = int16_t(gConductorState.clocksPerBeat > 0 ? gClocksPerWhole / gConductorState.clocksPerBeat : 4);
  out->keyByte = clockRuns ? uint8_t(gKeySignature.load()) : GetKeyAt(tick, &gConductorState);
  out->tempo = int16_t(ScaleTempo(StoredTempoAt(gCurrentSection, tick), 0));
  SmpteFields time{};
  SubframesToSmpteByFormat(TicksToSubframes(tick) + gTimecodeOffset, &time);
  out->hours = int16_t(time.hours);
  out->minutes = int16_t(time.minutes);
  out->seconds = int16_t(time.seconds);
  out->frames = int16_t(time.frames);
  out->subframes = int16_t(time.subframes);
  out->sectionLength = gCurrentSection->sectionLength;
}

void ResetTransportCounterCache() { gDrawn = DrawnCounters{}; }

void ReleaseCounterDrawing() {
  if (gCounterFont != 0) DeleteObject(gCounterFont);
  if (gCounterBrush != 0) DeleteObject(gCounterBrush);
  gCounterFont = 0;
  gCounterBrush = 0;
  gCounterMeasured = false;
}

void SetCounterFont() {
  const int16_t size = GetStyleWord(kStyleCounterFontSize);
  if (size != 0) {
    std::string face = StyleCounterFace();
    if (face.empty()) face = kDefaultCounterFace;
    Str255 name;
    TbStringCopyCToPascal(face.c_str(), name);
    int16_t number = 0;
    TbFontNumberGet(name, &number);
    SetTextFontAndHeight(number, int16_t(size + 2));
  } else {
    SetTextFontAndHeight(gListFont, int16_t(kCounterListSize + 2));
  }
  if (!gCounterMeasured) {
    TbFontInfo info{};
    TbFontInfoGet(&info);
    gCounterLineHeight = int16_t(info.ascent + info.descent);
    gCounterDescent = info.descent;
    gCounterMeasured = true;
  }
  gListTextHeight = gCounterDescent;
}

void DrawTransportCounters(bool full) {
  if (full) ResetTransportCounterCache();
  if (gTransportWindow == nullptr || gTransportWindow->port == nullptr) return;
  TbPort* const port = gTransportWindow->port;
  if (gCounterFont == 0) gCounterFont = MakeCounterFont();
  if (gCounterBrush == 0) gCounterBrush = CreateSolidBrush(SchemeColorRef(kCounterBackground));
  TbPort* const savedPort = TbPortCurrentGet();
  const Rect savedRect = gScratchRect;
  TbPortCurrentSet(port);
  // The counters look the same whoever asks for them (a refresh from the
  // service pass finds the port as it was last used), and leave the port's
  // colours and text mode as they found them: the fields drawn after them
  // in a full paint draw their text over the backdrop, not over a box of
  // the counters' background.
  DrawingState savedState;
  SaveDrawingState(&savedState);
  gSchemeDrawing.SetSchemeForeColor(kCounterText);
  gSchemeDrawing.SetSchemeBackColor(kCounterBackground);
  TbTextStyleSet(0);
  TbTextModeSet(kTbModeSrcCopy);

  TransportCounterValues values;
  ReadTransportCounterValues(&values);
  DrawnAreas drawn;
  {
    CounterContext context(port);
    const bool positionChanged = values.bar != gDrawn.bar || values.beat != gDrawn.beat || values.clock != gDrawn.clock;
    if (positionChanged && (gTransportDisplayOptions & kTransportShowPosition) != 0) {
      Str255 text;
      FormatBarBeatClock(text, values.bar, values.beat, values.clock);
      const Rect counter = GetTransportItemRect(kTransportItemPositionCounter);
      context.DrawCounterText(TextOf(text), counter, true);
      drawn.Add(counter);
      gDrawn.bar = values.bar;
      gDrawn.beat = values.beat;
      gDrawn.clock = values.clock;
    }
    if (values.keyByte != gDrawn.keyByte || values.beatsPerBar != gDrawn.beatsPerBar ||
        values.beatUnit != gDrawn.beatUnit) {
      TbRGBColor fore;
      TbColorForeGet(&fore);
      DrawKeyAndMeter(context, values);
      drawn.AddWholeWindow();
      TbPortCurrentSet(port);
      TbColorForeSet(&fore);
      gDrawn.keyByte = values.keyByte;
      gDrawn.beatsPerBar = values.beatsPerBar;
      gDrawn.beatUnit = values.beatUnit;
    }
    // The time code shows no subframes: they alone change nothing drawn.
    if (values.hours != gDrawn.hours || values.minutes != gDrawn.minutes || values.seconds != gDrawn.seconds ||
        values.frames != gDrawn.frames) {
      Str255 text;
      FormatTimeFields(text, values.hours, values.minutes, values.seconds, values.frames, values.subframes);
      text[0] = uint8_t(text[0] - 3);  // without the subframes
      const Rect counter = GetTransportItemRect(kTransportItemTimeCounter);
      context.DrawCounterText(TextOf(text), counter, GetStyleWord(kStyleCounterFontSize) != 0);
      drawn.Add(counter);
      gDrawn.hours = values.hours;
      gDrawn.minutes = values.minutes;
      gDrawn.seconds = values.seconds;
      gDrawn.frames = values.frames;
    }
  }
  if (values.tempo != gDrawn.tempo) {
    DrawTempoReadout(values.tempo);
    drawn.AddWholeWindow();
    gDrawn.tempo = values.tempo;
  }
  if (DrawPositionBar(values)) drawn.Add(GetTransportItemRect(kTransportItemPositionBar));
  drawn.Flush(port);
  RestoreDrawingState(&savedState);
  gScratchRect = savedRect;
  TbPortCurrentSet(savedPort);
}

void RefreshTransportCounters() { DrawTransportCounters(false); }

void DrawReadoutText(ConstStringPtr text, int16_t rightX) {
  Point pen{0, 0};
  TbPenLocationGet(&pen);
  TbPenMoveTo(int16_t(rightX - TbTextWidth(text)), pen.v);
  TbTextDraw(text);
}

void DrawTempoReadout(int16_t tempo) {
  if (gTransportWindow == nullptr || gTransportWindow->port == nullptr) return;
  TbPort* const savedPort = TbPortCurrentGet();
  TbPortCurrentSet(gTransportWindow->port);
  DrawingState saved;
  SaveDrawingState(&saved);
  TbRegion* const savedClip = TbRegionNew();
  TbClipGet(savedClip);
  int16_t font = 0, lineHeight = 0;
  GetPortFontAndLineHeight(nullptr, &font, &lineHeight);
  if (gScreenDepth > 2) {
    gSchemeDrawing.SetSchemeBackColor(kTempoBackground);
    gSchemeDrawing.SetSchemeForeColor(kTempoText);
  }
  const int16_t size = GetStyleWord(kStyleCounterFontSize);
  if (size != 0 && size < kSmallCounterSize) {
    UseSmallFont();
  } else {
    SetCounterFont();
  }
  const Rect readout = GetTransportItemRect(kTransportItemTempoReadout);
  TbClipRectSet(&readout);
  TbRectErase(&readout);
  Str255 text;
  FormatTenthsWithPoint(tempo, text);
  TbFontInfo info{};
  TbFontInfoGet(&info);
  const auto x = int16_t((readout.left + readout.right - TbTextWidth(text)) / 2);
  const auto y = int16_t((readout.top + readout.bottom + info.ascent - info.descent) / 2);
  TbPenMoveTo(x, y);
  TbTextDraw(text);
  TbClipSet(savedClip);
  TbRegionDispose(savedClip);
  SetTextFontAndHeight(font, lineHeight);
  RestoreDrawingState(&saved);
  TbPortCurrentSet(savedPort);
}
