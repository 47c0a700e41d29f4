// Drawing a track's row of the bars area: the summary's spans, the
// miniature notes of tall rows, and the regions of audio tracks. Every x
// is worked out in 32 bits and cut to the bars area before it becomes a
// window coordinate, so a span that starts far left of the view still
// covers it. The colour changes only where the kind of what is drawn does.
#include "windows/track_overviews.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audiofiles/waveform_drawing.h"
#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "editors/audio_lane_drawing.h"
#include "editors/play_position.h"
#include "editors/scheme_drawing.h"
#include "model/audio_records.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/menu_switches.h"
#include "model/section_flags.h"
#include "model/subsection_refs.h"
#include "model/tempo_samples.h"
#include "model/time_ruler.h"
#include "platform/bytes.h"
#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "ui/colour_schemes.h"
#include "ui/colours.h"
#include "ui/window_size_limits.h"
#include "windows/tracks_window.h"

namespace {

constexpr int16_t kBarsAreaEntry = 43;
constexpr int16_t kOverviewCellEntry = 45;
constexpr int16_t kNoteRowEntry = 46, kNoteRowLineEntry = 47;
constexpr int16_t kRegionFrameEntry = 73;
constexpr uint8_t kStyleOptionEraseData = 0x20, kStyleOptionFrameData = 0x40;
constexpr int16_t kDataInset = 2;  // the swatchless layout's margin, and the cell frame's
constexpr int16_t kSmallestWaveformLane = 3;  // a lane lower than this has no room for a waveform
constexpr int16_t kMessageLeft = 4, kMessageAbove = 3;
constexpr auto kOutOfMemoryText = PStringLiteral("Display Disabled (Out of memory).");

// The summary view's colours by kind, and its patterns on shallow displays.
constexpr TbRGBColor kKindColours[kSummaryKindCount] = {
    {0xFFFF, 0x6000, 0x0000}, {0x0200, 0xFFFF, 0x0200}, {0xFFFF, 0x0000, 0x0000}, {0xFFFF, 0xC000, 0x0000}};
constexpr TbPattern kKindPatterns[kSummaryKindCount] = {
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {{0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77}},
    {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
    {{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}}};

// The note view's colours: eight 16-bit RGB colours at the start of the
// settings block, chosen by the high nibble of the status.
constexpr int32_t kNoteViewColourCount = 8;
int32_t NoteViewColourIndex(uint8_t kind) {
  switch (kind) {
    case kEventKindNote: return 0;
    case kEventKindSysex: return 1;
    case kEventKindSubsection: return 2;
    case kEventKindProgram: return 3;
    case kEventKindController: return 4;
    case kEventKindPitchBend: return 5;
    case kEventKindChannelPressure: return 6;
    case kEventKindPolyPressure: return 7;
    default: return -1;
  }
}
TbRGBColor NoteViewColour(int32_t index) {
  const size_t at = size_t(index) * sizeof(TbRGBColor);
  return {LoadField<uint16_t>(gSettingsBlock, at), LoadField<uint16_t>(gSettingsBlock, at + 2),
          LoadField<uint16_t>(gSettingsBlock, at + 4)};
}
static_assert(kNoteViewColourCount * sizeof(TbRGBColor) <= kSettingsBlockBytes);

bool LayoutHasSwatch() { return gTracksLayout.swatchLeft != gTracksLayout.swatchRight; }
int16_t BarsLeft() { return gTracksLayout.edges[kEdgeBarsArea]; }
int16_t BarsRight() { return gTracksLayout.edges[kEdgeWindowRight]; }
bool IsAudioCapable(const Track* t) { return t->kind == kTrackKindAudio || t->kind == kTrackKindRoutedAudio; }
bool TrackHasEvents() { return gCurrentTrack->eventList != 0 && !IsTrackEventListEmpty(); }

// The current track's row in the bars area, up to the line below it that
// parts it from the next row.
Rect CurrentRowRect() {
  const int16_t top = TrackRowTop(gCurrentTrack->number);
  return {top, BarsLeft(), ClampTracksCoordinate(top + TracksRowHeight() - 1), BarsRight()};
}

// The part of a row that the drawing under way reaches: the port's visible
// region within the row, which during a paint is the update region. After
// a scroll by one bar that is a strip of each row, and every drawing call
// pays for clipping to the region, so the walks below pass over what lies
// wholly outside it without a call, and stop past its right edge.
class RowPaintArea {
 public:
  explicit RowPaintArea(const Rect& row) : region_(TbRegionNew()) {
    const TbPort* port = TbPortCurrentGet();
    if (region_ == nullptr) return;  // then everything is drawn and clipped
    TbRegionSetRect(region_, &row);
    if (port != nullptr && port->visible != nullptr) TbRegionIntersect(region_, port->visible, region_);
    Rect bounds;
    TbRegionBounds(region_, &bounds);
    left_ = bounds.left;
    right_ = bounds.right;
  }
  ~RowPaintArea() {
    if (region_ != nullptr) TbRegionDispose(region_);
  }
  RowPaintArea(const RowPaintArea&) = delete;
  RowPaintArea& operator=(const RowPaintArea&) = delete;

  int32_t Left() const { return left_; }
  int32_t Right() const { return right_; }
  bool Hits(const Rect& r) const { return region_ == nullptr || TbRegionHitsRect(&r, region_); }

 private:
  TbRegion* region_;
  int32_t left_ = INT32_MIN, right_ = INT32_MAX;
};

// The rectangle of x0..x1 (cut to the bars area) between top and bottom;
// false when nothing of it is left or the paint does not reach it.
bool SpanRect(const RowPaintArea& paint, int32_t x0, int32_t x1, int16_t top, int16_t bottom, Rect* out) {
  const int32_t left = std::max<int32_t>(x0, BarsLeft());
  const int32_t right = std::min<int32_t>(x1, BarsRight());
  if (left >= right || top >= bottom) return false;
  *out = Rect{top, ClampTracksCoordinate(left), bottom, ClampTracksCoordinate(right)};
  return paint.Hits(*out);
}

// Sets the pen for a kind when it differs from the last one set.
class KindPen {
 public:
  void Use(int32_t kind) {
    if (kind == current_) return;
    current_ = kind;
    if (IsDeepDisplay()) {
      TbColorForeSet(&kKindColours[kind]);
    } else {
      TbPenPatternSet(&kKindPatterns[kind]);
    }
  }

 private:
  int32_t current_ = -1;
};

// Keeps the port's pen and colours as the row found them.
class SavedPen {
 public:
  SavedPen() {
    TbColorForeGet(&fore_);
    TbPenStateGet(&pen_);
  }
  ~SavedPen() {
    TbColorForeSet(&fore_);
    TbPenStateSet(&pen_);
  }
  SavedPen(const SavedPen&) = delete;
  SavedPen& operator=(const SavedPen&) = delete;

 private:
  TbRGBColor fore_{};
  TbPenState pen_{};
};

void DrawSummarySpans(const Rect& r) {
  const Handle summary = gCurrentTrack->eventSummary;
  const int32_t size = TbHandleSize(summary);
  if (size < kSummaryHeaderSize) return;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(summary));
  // The used size is bounded by the block: a summary read from a document
  // holds what the file said.
  const int32_t used = std::min(LoadField<int32_t>(bytes, 0), size - int32_t(sizeof(TrackSummaryEntry)));
  const int32_t firstPixel = gTracksFirstTick >> gTracksZoomShift;
  const int32_t base = BarsLeft() - firstPixel;
  const RowPaintArea paint(r);
  KindPen pen;
  for (int32_t at = kSummaryHeaderSize; at <= used; at += int32_t(sizeof(TrackSummaryEntry))) {
    TrackSummaryEntry entry;
    std::memcpy(&entry, bytes + at, sizeof entry);
    if (entry.end < firstPixel) continue;
    const int64_t start = int64_t(base) + entry.start;
    if (start > r.right || start >= paint.Right()) break;
    Rect span;
    if (entry.kind >= kSummaryKindCount || int64_t(base) + entry.end <= paint.Left() ||
        !SpanRect(paint, base + entry.start, base + entry.end, r.top, r.bottom, &span))
      continue;
    pen.Use(entry.kind);
    TbRectPaint(&span);
  }
}

// The current (subsection) event's colour: its section's header colour.
bool SubsectionColour(const SubsectionEvent* e, TbRGBColor* colour) {
  const Section* section = SubsectionEventSection(gCurrentTrack, e);
  if (section == nullptr) return false;
  *colour = {section->subsectionColour[0], section->subsectionColour[1], section->subsectionColour[2]};
  return true;
}

int32_t EventEndTick(const TrackEvent* e, uint8_t kind) {
  if (kind == kEventKindNote) return e->time + reinterpret_cast<const NoteEvent*>(e)->duration;
  if (kind == kEventKindSubsection) return e->time + SubsectionEventLength(e);
  return e->time;
}

// The track colour a note takes when the layout shows swatches.
TbRGBColor TrackColour() {
  const uint8_t* c = gCurrentTrack->colour;
  return {uint16_t(c[0] * 257), uint16_t(c[1] * 257), uint16_t(c[2] * 257)};
}

// The notes of the row, laid out in area. The lowest notes of a tall row
// reach below the area, so what the paint reaches is looked up over the
// whole row.
void DrawMiniatureNotes(const Rect& row, const Rect& area) {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return;
  const RowPaintArea paint(row);
  // First pass: the pitch range, and the first event still sounding at the
  // view's first tick and reaching what is painted.
  int32_t lowest = 127, highest = 0;
  TrackEvent* first = nullptr;
  for (auto* e = reinterpret_cast<TrackEvent*>(block.start); EventHeadInBlock(e, block.end) && e->time != 0;) {
    const uint8_t kind = e->status & 0xF0;
    if (e->status < kEventKindSysex) return;
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    if (kind == kEventKindNote) {
      const int32_t pitch = reinterpret_cast<const NoteEvent*>(e)->pitch;
      lowest = std::min(lowest, pitch);
      highest = std::max(highest, pitch);
    }
    if (first == nullptr) {
      const int32_t end = EventEndTick(e, kind);
      if (end >= gTracksFirstTick && TickToTracksX(end) >= paint.Left()) first = e;
    }
    e = EventAfter(e, length);
  }
  if (first == nullptr) return;
  const int32_t height = area.bottom - area.top - 3;
  const int32_t noteHeight = std::max(1, height / 16);
  const int32_t pitchSpan = std::max(1, highest - lowest);
  const bool drums = (ReadTrackPlayFields(gCurrentTrack).stateFlags & kTrackStateHasDrumSet) != 0;
  const int32_t lastTick = TracksLastVisibleTick();
  int32_t colourKind = -1;
  for (TrackEvent* e = first; EventHeadInBlock(e, block.end) && e->time != 0 && e->time < lastTick;) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    const uint8_t kind = e->status & 0xF0;
    const int32_t x0 = std::max<int32_t>(TickToTracksX(e->time), area.left);
    // Times only grow: nothing further reaches what is painted.
    if (x0 >= paint.Right()) break;
    const int32_t index = NoteViewColourIndex(kind);
    const int32_t right = std::min<int32_t>(area.right, BarsRight());
    Rect r;
    bool drawn = false;
    if (kind == kEventKindNote) {
      const auto* note = reinterpret_cast<const NoteEvent*>(e);
      int32_t x1 = x0 + 1;
      if (!drums) {
        x1 = TickToTracksX(e->time + note->duration);
        if (x1 == x0) ++x1;
      }
      const int32_t rise = int32_t(std::lround(double(height) * (note->pitch - lowest) / pitchSpan));
      const int32_t top = area.bottom - 1 - rise;
      drawn = SpanRect(paint, x0, std::min(x1, right), int16_t(top), int16_t(top + noteHeight), &r);
    } else if (kind == kEventKindSubsection) {
      drawn = SpanRect(paint, x0, std::min<int32_t>(TickToTracksX(EventEndTick(e, kind)), right), area.top,
                       area.bottom, &r);
    } else if (index >= 0) {
      drawn = SpanRect(paint, x0, std::min(x0 + 1, right), int16_t(area.bottom - 2), area.bottom, &r);
    }
    if (drawn) {
      // The colour changes only with the kind (subsections carry their own).
      if (kind == kEventKindSubsection) {
        TbRGBColor colour = NoteViewColour(index);
        SubsectionColour(reinterpret_cast<const SubsectionEvent*>(e), &colour);
        TbColorForeSet(&colour);
        colourKind = -1;
      } else if (colourKind != kind) {
        const TbRGBColor colour = kind == kEventKindNote && LayoutHasSwatch() ? TrackColour() : NoteViewColour(index);
        TbColorForeSet(&colour);
        colourKind = kind;
      }
      TbRectPaint(&r);
    }
    e = EventAfter(e, length);
  }
}

void DrawOutOfMemoryText(const Rect& r) {
  TbPenMoveTo(int16_t(BarsLeft() + kMessageLeft), int16_t(r.bottom - kMessageAbove));
  TbTextDraw(kOutOfMemoryText);
}

}  // namespace

void DrawTrackOverviewSummary() {
  Rect r = CurrentRowRect();
  if (!LayoutHasSwatch()) {
    r.top = int16_t(r.top + kDataInset);
    r.bottom = int16_t(r.bottom - kDataInset);
  }
  if (!IsRectVisible(&r)) return;
  SavedPen saved;
  const Track* t = gCurrentTrack;
  const bool hasEvents = TrackHasEvents();
  if (IsDeepDisplay() && (hasEvents || t->audioData != 0)) {
    const uint8_t options = GetStyleByte(kStyleOptions);
    gScratchRect = {r.top, int16_t(BarsLeft() - kDataInset), r.bottom,
                    ClampTracksCoordinate(TickToTracksX(gCurrentSection->sectionLength) + 1)};
    if (options & kStyleOptionEraseData) {
      SetSchemeBackColor(kBarsAreaEntry);
      TbRectErase(&gScratchRect);
    }
    if (options & kStyleOptionFrameData) {
      DrawCellFrameIfVisible(kOverviewCellEntry);
      r.top = int16_t(r.top + 1);
      r.bottom = int16_t(r.bottom - kDataInset);
    }
  }
  if (t->eventSummary != 0) {
    DrawSummarySpans(r);
  } else if (hasEvents) {
    DrawOutOfMemoryText(r);
  }
  if (IsAudioCapable(t)) DrawAudioRegions();
}

void DrawTrackOverviewNotes() {
  const Rect row = CurrentRowRect();
  SavedPen saved;
  if (LayoutHasSwatch() && IsRectVisible(&row)) {
    Rect band = row;
    band.right = ClampTracksCoordinate(std::min<int32_t>(TickToTracksX(gCurrentSection->sectionLength), BarsRight()));
    if (band.right > band.left) {
      SetSchemeForeColor(kNoteRowEntry);
      TbRectPaint(&band);
      SetSchemeForeColor(kNoteRowLineEntry);
      TbPenMoveTo(band.left, int16_t(band.bottom - 1));
      TbPenLineTo(int16_t(band.right - 1), int16_t(band.bottom - 1));
    }
  }
  const Track* t = gCurrentTrack;
  if (IsAudioCapable(t)) {
    DrawAudioRegions();
    // An audio track's content is its audio; a track routed to audio goes
    // on with its notes.
    if (t->kind == kTrackKindAudio) return;
  }
  const Rect area{int16_t(row.top + 2), row.left, int16_t(row.bottom - 2), row.right};
  if (!IsRectVisible(&row) || !TrackHasEvents()) return;
  DrawMiniatureNotes(row, area);
}

void DrawAudioRegions() {
  const Track* t = gCurrentTrack;
  if (t->audioData == 0 || TbHandleSize(t->audioData) < kAudioDataSize) return;
  const auto* data = static_cast<const uint8_t*>(TbHandleDeref(t->audioData));
  const Handle table = LoadField<Handle>(data, kAudioDataRegions);
  const float rate = LoadField<float>(data, kAudioDataSampleRate);
  const int32_t size = table != 0 ? TbHandleSize(table) : 0;
  if (size < kRegionSize || !(rate > 0.0f)) return;
  Rect row = CurrentRowRect();
  row.top = int16_t(row.top + kDataInset);
  row.bottom = int16_t(row.bottom - kDataInset);
  if (!IsRectVisible(&row)) return;
  const RowPaintArea paint(row);
  SavedPen saved;
  TbRGBColor colour{uint16_t(data[offsetof(AudioChannelData, colour)] * 257),
                    uint16_t(data[offsetof(AudioChannelData, colour) + 1] * 257),
                    uint16_t(data[offsetof(AudioChannelData, colour) + 2] * 257)};
  if (colour.red == 0 && colour.green == 0 && colour.blue == 0) colour = kKindColours[kSummaryKindSubsection];
  ConductorState walk = {};
  const int32_t lastTick = TracksLastVisibleTick();
  int64_t frame = 0;
  // Each region's frame; the gaps between them stay empty. The regions tile
  // the timeline from frame 0, in order.
  SetSchemeForeColor(kRegionFrameEntry);
  for (int32_t at = 0; at + kRegionSize <= size; at += kRegionSize) {
    const auto* region = static_cast<const uint8_t*>(TbHandleDeref(table)) + at;
    // Lengths stay below 2^32 frames in a table (the edits keep them so).
    const int64_t length = int64_t(std::min<uint64_t>(LoadField<uint64_t>(region, kRegionLength), UINT32_MAX));
    const uint16_t flags = LoadField<uint16_t>(region, kRegionFlags);
    const int32_t startTick = SamplesToClocks(&walk, frame, rate);
    if (startTick >= lastTick || TickToTracksX(startTick) >= paint.Right()) break;
    frame += length;
    if ((flags & kRegionGap) == 0 && length > 0) {
      const int32_t endTick = SamplesToClocks(&walk, frame, rate);
      Rect r;
      if (endTick >= gTracksFirstTick &&
          SpanRect(paint, TickToTracksX(startTick), TickToTracksX(endTick), row.top, row.bottom, &r)) {
        gScratchRect = r;
        TbRectFrame(&gScratchRect);
      }
    }
    if (flags & kRegionLast) break;
  }
  // The waveform inside the frames, at the bars area's zoom.
  WaveformView view;
  view.lane = Rect{int16_t(row.top + 1), ClampTracksCoordinate(std::max<int32_t>(BarsLeft(), paint.Left())),
                   int16_t(row.bottom - 1), ClampTracksCoordinate(std::min<int32_t>(BarsRight(), paint.Right()))};
  if (view.lane.left >= view.lane.right || view.lane.bottom - view.lane.top < kSmallestWaveformLane) return;
  view.firstTick = gTracksFirstTick;
  view.endTick = lastTick + 1;
  view.originX = TickToTracksX(gTracksFirstTick);
  view.pixelsPerTick = std::ldexp(1.0, -std::clamp<int16_t>(gTracksZoomShift, 0, 30));
  view.colour = colour;
  if (DrawTrackWaveform(t->audioData, view)) DrawAudioLaneText(view.lane, GetAudioLaneLabel(kAudioLaneBuilding));
}
