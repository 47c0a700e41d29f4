#include "editors/note_lanes.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

#include "docs/section_records.h"
#include "docs/window_layout.h"
#include "editors/audio_lane_drawing.h"
#include "editors/drum_lanes.h"
#include "editors/editor_panes.h"
#include "editors/editor_ruler.h"
#include "editors/editor_time_axis.h"
#include "editors/editor_views.h"
#include "editors/graphic_editor_window.h"
#include "editors/lane_kinds.h"
#include "editors/lane_value_scale.h"
#include "editors/lane_values.h"
#include "editors/loop_brackets.h"
#include "editors/note_paint_cache.h"
#include "editors/pitch_bend_curves.h"
#include "editors/pitch_grid.h"
#include "editors/pitch_keyboard.h"
#include "editors/scheme_drawing.h"
#include "editors/track_passes.h"
#include "midi/ports/midi_settings.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/loops.h"
#include "commands/sysex_text.h"
#include "model/menu_switches.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/selection.h"
#include "model/subsection_refs.h"
#include "model/time_ruler.h"
#include "model/track_end.h"
#include "platform/bytes.h"
#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/window_ports.h"
#include "ui/colour_schemes.h"
#include "ui/colours.h"
#include "ui/drawing_state.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/preference_settings.h"

bool gNoteOutlines = false;
bool gShiftedNoteOutlines = false;

namespace {

// The note painter's own bytes of a pane's slot: where its first visible
// event lay (a byte offset into the event list), the stamp of the list it
// was found in, the view start it was found for, and the bent-note flag.
constexpr size_t kFirstEventOffsetAt = offsetof(EditorTrackSlot, painter28);
constexpr size_t kFirstEventStampAt = offsetof(EditorTrackSlot, painter36);
constexpr size_t kFirstEventViewAt = kFirstEventStampAt + sizeof(uint32_t);
constexpr size_t kBentNotesAt = offsetof(EditorTrackSlot, painter7);
constexpr uint8_t kBentNotesFlag = 0x01;
static_assert(kFirstEventViewAt + sizeof(int32_t) <= offsetof(EditorTrackSlot, painter36) + 8);

// Raised by ForgetFirstVisibleEvents: every stamp taken before no longer
// matches.
uint32_t gFirstEventEpoch = 1;

constexpr int16_t kLoopEndEntry = 23;  // the line at a looped track's loop end
constexpr int32_t kStalkLongest = 31;  // a stalk's height at most
constexpr int32_t kBentBatch = 46;     // points drawn by one Polyline at most
constexpr int32_t kBentPoints = 50;
constexpr int16_t kGhostPenIndex = 16;
// A SysEx mark: a box 5 wide from 2 to 9 below the lane's top, then up to
// 14 characters of the message in the small font.
constexpr int16_t kSysexBoxWidth = 5, kSysexBoxTop = 2, kSysexBoxBottom = 9, kSysexTextGap = 2;
constexpr int32_t kSysexTextLongest = 14;
constexpr int16_t kSysexFont = 4, kSysexFontSize = 7;
// A subsection block's name inside it.
constexpr int16_t kSubsectionTextInset = 2, kSubsectionBaseline = 12;
constexpr TbRGBColor kBlack = {0, 0, 0};
constexpr int16_t kSubsectionFrameEntry = 23, kRaisedSubsectionFrameEntry = 98, kRaisedSubsectionShadeEntry = 100;

uint8_t* SlotBytes(int16_t slot) {
  if (gEditorTrackSlots == 0 || slot < 0 || slot >= kEditorTrackSlotCount) return nullptr;
  if (TbHandleSize(gEditorTrackSlots) < int32_t(sizeof(EditorTrackSlot)) * (slot + 1)) return nullptr;
  return static_cast<uint8_t*>(TbHandleDeref(gEditorTrackSlots)) + sizeof(EditorTrackSlot) * size_t(slot);
}

// Settings colour n (a 16-bit RGB colour of the settings block) as GDI
// takes it: the high byte of each component.
COLORREF SettingsColour(int32_t n) {
  const size_t at = size_t(n) * sizeof(TbRGBColor);
  return RGB(uint8_t(LoadField<uint16_t>(gSettingsBlock, at) >> 8),
             uint8_t(LoadField<uint16_t>(gSettingsBlock, at + 2) >> 8),
             uint8_t(LoadField<uint16_t>(gSettingsBlock, at + 4) >> 8));
}
static_assert(kMidiChannels * sizeof(TbRGBColor) <= kSettingsBlockBytes);

}  // namespace

TbRGBColor SettingsRgb(int32_t n) {
  const size_t at = size_t(n) * sizeof(TbRGBColor);
  return {LoadField<uint16_t>(gSettingsBlock, at), LoadField<uint16_t>(gSettingsBlock, at + 2),
          LoadField<uint16_t>(gSettingsBlock, at + 4)};
}

void SetSettingsRgb(int32_t n, const TbRGBColor& colour) {
  const size_t at = size_t(n) * sizeof(TbRGBColor);
  StoreField<uint16_t>(gSettingsBlock, at, colour.red);
  StoreField<uint16_t>(gSettingsBlock, at + 2, colour.green);
  StoreField<uint16_t>(gSettingsBlock, at + 4, colour.blue);
}

bool SysexMarksShown() { return (gSettingsBlock[kSettingSysexDisplay] & 0x01) != 0; }

Rect SysExMarkRect(const Rect& area, int16_t x) {
  return {int16_t(area.top + kSysexBoxTop), x, int16_t(area.top + kSysexBoxBottom), int16_t(x + kSysexBoxWidth)};
}

namespace {

uint32_t ListStamp(const Track* track) {
  // Any other list, another size of it, another section or an edit since
  // (the epoch) makes the remembered offset worthless.
  uint32_t stamp = gFirstEventEpoch * 0x9E3779B1u;
  stamp ^= uint32_t(gCurrentSectionHandle) * 0x85EBCA6Bu;
  stamp ^= uint32_t(track->eventList) * 0xC2B2AE35u;
  stamp ^= uint32_t(TbHandleSize(track->eventList)) * 0x27D4EB2Fu;
  stamp ^= uint32_t(track->number) << 24;
  return stamp | 1u;
}

// One pass of painting a pane's notes.
struct NotePass {
  HDC dc = 0;
  NotePaintCache cache;
  NoteLaneView view;
  const uint8_t* blockStart = nullptr;
  const uint8_t* blockEnd = nullptr;
  int16_t noteHeight = 0;
  bool selectionColours = false;
  bool trackSelected = false;
  bool bent = false;
  bool stalks = false;
  bool sysexMarks = false;
  Track* track = nullptr;  // whose subsection blocks are drawn
  int32_t viewStart = 0;
  int32_t rightLimit = 0;  // the tick at the lane's right edge
  PitchBendCurves curves;
  int32_t bendScale = 0;  // the bend range in pixels
};

bool IsSelectedNote(const NotePass& pass, const NoteEvent* note) {
  return !pass.cache.ghost && pass.trackSelected && (note->flags & kEventSelected) != 0;
}

// The brush a note fills with: by selection in selection-colour mode (made
// on first use), else the channel's (or the ghost's) brush of slot 0.
HBRUSH NoteBrush(NotePass& pass, bool selected) {
  if (!pass.selectionColours) return pass.cache.slots[0];
  const int32_t index = selected ? 1 : 0;
  if (pass.cache.slots[index] == 0) pass.cache.slots[index] = CreateSolidBrush(SettingsColour(index));
  return pass.cache.slots[index];
}

// A bent note's stalk takes the solid brush of its pen's colour.
HBRUSH StalkBrush(NotePass& pass, const NoteEvent* note) {
  const int16_t index = pass.cache.penColourIndex;
  if (pass.bent && index >= 0 && index < kNotePaintBrushSlots && pass.cache.slots[index] != 0)
    return pass.cache.slots[index];
  return NoteBrush(pass, IsSelectedNote(pass, note));
}

void FrameOutline(const NotePass& pass, const Rect& r) {
  RECT outline{r.left, r.top, r.right, r.bottom};
  InflateRect(&outline, 1, 1);
  if (gShiftedNoteOutlines) ++outline.right;
  FrameRect(pass.dc, &outline, GetStockObject(BLACK_BRUSH));
}

void PaintBlockNote(NotePass& pass, const NoteEvent* note, int32_t duration) {
  const bool selected = IsSelectedNote(pass, note);
  const HBRUSH brush = NoteBrush(pass, selected);
  const Rect r = NoteRect(pass.view, note, duration);
  const Rect& area = pass.view.area;
  if (r.right <= area.left || r.bottom <= area.top || r.top >= area.bottom) return;
  if (gNoteOutlines) FrameOutline(pass, r);
  if (pass.selectionColours || !selected) {
    const RECT fill{r.left, r.top, r.right, r.bottom};
    FillRect(pass.dc, &fill, brush);
  } else {
    // A selected note in channel colours is hollow, a pixel taller.
    const RECT frame{r.left, r.top - 1, r.right, r.bottom + 1};
    FrameRect(pass.dc, &frame, pass.cache.slots[1]);
  }
}

void PaintVelocityStalk(NotePass& pass, const NoteEvent* note, int32_t duration) {
  const Rect noteRect = NoteRect(pass.view, note, duration);
  const int16_t height = int16_t(std::min((note->velocity & 0x7F) >> 2, kStalkLongest));
  const Rect r{int16_t(noteRect.top - height), noteRect.left, noteRect.top,
               int16_t(noteRect.left + (gShiftedNoteOutlines ? 2 : 1))};
  if (gNoteOutlines) FrameOutline(pass, r);
  const RECT fill{r.left, r.top, r.right, r.bottom};
  FillRect(pass.dc, &fill, StalkBrush(pass, note));
}

// The bend in pixels at x: the scale times the bend's distance from the
// centre, downwards for a bend down.
int32_t BendOffsetAt(const NotePass& pass, int32_t x, int32_t channel) {
  const std::vector<uint16_t>& columns = pass.curves.columns[channel];
  if (columns.empty()) return 0;
  const auto at = size_t(std::clamp(x - pass.curves.left, 0, int32_t(columns.size()) - 1));
  const int32_t b = columns[at] >= 0x3FFF ? 16384 : columns[at];
  return pass.bendScale * (kPitchBendCentre14 - b) / kPitchBendCentre14;
}

// The pen of a colour index: a band one note high with flat ends, made
// once per colour per pass; the pen it replaces in the context is kept.
void SelectBentPen(NotePass& pass, int16_t index, COLORREF colour) {
  if (index == pass.cache.penColourIndex) return;
  NotePaintCache& cache = pass.cache;
  if (!cache.ghost && index < kNotePaintBrushSlots && cache.slots[index] == 0)
    cache.slots[index] = CreateSolidBrush(colour);
  if (cache.slots[kNotePaintPenSlot] != 0) {
    SelectObject(pass.dc, cache.slots[kNotePaintOldPenSlot]);
    DeleteObject(cache.slots[kNotePaintPenSlot]);
  }
  const LOGBRUSH solid{BS_SOLID, colour, 0};
  const HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, pass.noteHeight, &solid, 0, nullptr);
  cache.slots[kNotePaintOldPenSlot] = SelectObject(pass.dc, pen);
  cache.slots[kNotePaintPenSlot] = pen;
  cache.penColourIndex = index;
}

void PaintBentNote(NotePass& pass, const NoteEvent* note, int32_t duration) {
  const int16_t channel = int16_t(note->status & 0x0F);
  const bool selected = IsSelectedNote(pass, note);
  int16_t index = channel;
  if (pass.cache.ghost) {
    index = kGhostPenIndex;
  } else if (pass.selectionColours) {
    index = selected ? 1 : 0;
  }
  const COLORREF colour = pass.cache.ghost ? GhostColour() : SettingsColour(index);
  SelectBentPen(pass, index, colour);

  const Rect r = NoteRect(pass.view, note, duration);
  const Rect& area = pass.view.area;
  const int32_t x0 = std::max<int32_t>(r.left, area.left);
  const int32_t x1 = std::min<int32_t>(r.right - 1, area.right);
  if (x1 <= x0) return;
  // The band's ends are the points themselves, so nothing of the note is
  // drawn outside [x0, x1) and no clip of its own is needed.
  const int32_t middle = r.top + pass.noteHeight / 2;
  POINT points[kBentPoints];
  int32_t count = 0;
  int32_t bend = BendOffsetAt(pass, x0, channel);
  points[count++] = POINT{x0, middle + bend};
  for (int32_t x = x0 + 1; x < x1; ++x) {
    const int32_t next = BendOffsetAt(pass, x, channel);
    if (next == bend) continue;
    points[count++] = POINT{x, middle + bend};
    points[count++] = POINT{x + 1, middle + next};
    bend = next;
    if (count > kBentBatch) {
      Polyline(pass.dc, points, count);
      points[0] = points[count - 1];
      count = 1;
    }
  }
  points[count++] = POINT{x1, middle + bend};
  Polyline(pass.dc, points, count);
}

void PaintNote(NotePass& pass, const NoteEvent* note) {
  const int32_t duration = NoteDuration(note, pass.blockEnd);
  const int32_t start = note->time + pass.view.loopOffset;
  if (start < pass.viewStart && start + duration < pass.viewStart) return;
  if (pass.bent) {
    PaintBentNote(pass, note, duration);
  } else {
    if (!pass.selectionColours)
      SelectChannelBrushes(&pass.cache, int16_t(note->status & 0x0F), SettingsColour(note->status & 0x0F), false);
    PaintBlockNote(pass, note, duration);
  }
  if (pass.stalks && start >= pass.viewStart) PaintVelocityStalk(pass, note, duration);
}


// A SysEx event's mark at x: the box erased (in the selection colours
// while colours are drawn) and framed, the message's first bytes beside it.
void DrawSysExMark(const NotePass& pass, const TrackEvent* e, int16_t x) {
  const Rect box = SysExMarkRect(pass.view.area, x);
  if ((gOptionBits & kOptionColorDrawing) != 0) {
    const TbRGBColor back = SettingsRgb((e->flags & kEventSelected) != 0 ? 1 : 0);
    TbColorBackSet(&back);
  }
  TbRectErase(&box);
  TbColorForeSet(&kBlack);
  TbRectFrame(&box);
  Handle text = 0;
  int32_t count = 0;
  if (SysExEventToHexText(reinterpret_cast<const uint8_t*>(e), &text, &count) != noErr || text == 0) return;
  TbTextFontSet(kSysexFont);
  TbTextSizeSet(kSysexFontSize);
  TbPenMoveTo(int16_t(box.right + kSysexTextGap), box.bottom);
  TbTextDrawBytes(static_cast<const uint8_t*>(TbHandleDeref(text)), std::min(TbHandleSize(text), kSysexTextLongest));
  TbHandleDispose(text);
}

// A SysEx event met by the walk: its mark, when the settings show marks
// and any of it lies in the lane (the walk goes on past the lane's left).
void PaintSysExEvent(const NotePass& pass, const TrackEvent* e) {
  if (!pass.sysexMarks) return;
  const Rect& area = pass.view.area;
  const int32_t x = TickX(e->time + pass.view.loopOffset);
  if (x + kSysexBoxWidth <= area.left || x >= area.right) return;
  DrawSysExMark(pass, e, int16_t(x));
}

// A subsection placement: a block over its length at the lane's top in the
// subsection's colour (selected ones in the selection colour), framed,
// with the subsection's name inside.
void DrawSubsectionBlock(const NotePass& pass, Track* track, const TrackEvent* e) {
  const Rect& area = pass.view.area;
  const int32_t start = e->time + pass.view.loopOffset;
  const Rect block{area.top, int16_t(std::max<int32_t>(TickX(start), area.left)),
                   int16_t(std::min<int32_t>(area.top + kSubsectionRowHeight, area.bottom)),
                   int16_t(std::min<int32_t>(TickX(start + SubsectionEventLength(e)), area.right))};
  if (block.right <= block.left || block.bottom <= block.top) return;
  const Section* section = SubsectionEventSection(track, reinterpret_cast<const SubsectionEvent*>(e));
  TbRGBColor fill = SettingsRgb(1);
  if ((e->flags & kEventSelected) == 0 && section != nullptr)
    fill = {section->subsectionColour[0], section->subsectionColour[1], section->subsectionColour[2]};
  TbColorForeSet(&fill);
  TbRectPaint(&block);
  const bool raised = (gDrawFlags & kDrawFlagAltLayout) != 0;
  SetSchemeForeColor(raised ? kRaisedSubsectionFrameEntry : kSubsectionFrameEntry);
  TbRectFrame(&block);
  if (raised) {
    SetSchemeForeColor(kRaisedSubsectionShadeEntry);
    TbPenMoveTo(block.left, int16_t(block.bottom - 1));
    TbPenLineTo(int16_t(block.right - 1), int16_t(block.bottom - 1));
  }
  if (section == nullptr) return;
  TbRegion* saved = TbRegionNew();
  TbClipGet(saved);
  TbClipRectSet(&block);
  TbColorForeSet(&kBlack);
  TbPenMoveTo(int16_t(block.left + kSubsectionTextInset), int16_t(block.top + kSubsectionBaseline));
  TbTextDraw(section->name);
  TbClipSet(saved);
  TbRegionDispose(saved);
}

// Paints the events from `from` on (times shifted by the pass's loop
// offset) until one lies past the right limit, reaches ownEnd (its own
// time) or the list ends. Gives where the walk stopped, null when it went
// past the right limit; *firstShown receives the first event not wholly
// left of the view.
const TrackEvent* PaintEventsFrom(NotePass& pass, const TrackEvent* from, int32_t ownEnd,
                                  const TrackEvent** firstShown) {
  const TrackEvent* e = from;
  while (EventHeadInBlock(e, pass.blockEnd) && e->time != 0) {
    if (e->time >= ownEnd) return e;
    if (e->time + pass.view.loopOffset > pass.rightLimit) {
      if (firstShown != nullptr && *firstShown == nullptr) *firstShown = e;
      return nullptr;
    }
    const int32_t length = CheckedEventLength(e, pass.blockEnd);
    if (length == 0) break;  // a damaged record ends the walk
    if ((e->status & 0xF0) == kEventKindNote && length >= kLongEventSize) {
      const auto* note = reinterpret_cast<const NoteEvent*>(e);
      const int32_t start = note->time + pass.view.loopOffset;
      if (firstShown != nullptr && *firstShown == nullptr &&
          (start >= pass.viewStart || start + NoteDuration(note, pass.blockEnd) >= pass.viewStart))
        *firstShown = e;
      PaintNote(pass, note);
    } else {
      if (firstShown != nullptr && *firstShown == nullptr && e->time + pass.view.loopOffset >= pass.viewStart)
        *firstShown = e;
      const uint8_t kind = e->status & 0xF0;
      if (kind == kEventKindSysex) PaintSysExEvent(pass, e);
      if (kind == kEventKindSubsection && length >= kLongEventSize) DrawSubsectionBlock(pass, pass.track, e);
    }
    e = EventAfter(const_cast<TrackEvent*>(e), length);
  }
  if (firstShown != nullptr && *firstShown == nullptr) *firstShown = e;
  return e;
}

// Where this pane's walk may start: the remembered event when the list is
// the same and the view has not moved left of where it was found.
const TrackEvent* FirstVisibleEvent(int16_t slot, const NotePass& pass, uint32_t stamp) {
  const auto* listStart = reinterpret_cast<const TrackEvent*>(pass.blockStart);
  const uint8_t* bytes = SlotBytes(slot);
  if (bytes == nullptr || LoadField<uint32_t>(bytes, kFirstEventStampAt) != stamp) return listStart;
  if (LoadField<int32_t>(bytes, kFirstEventViewAt) > pass.viewStart) return listStart;
  const int32_t offset = LoadField<int32_t>(bytes, kFirstEventOffsetAt);
  if (offset < 0 || offset >= pass.blockEnd - pass.blockStart) return listStart;
  const auto* e = reinterpret_cast<const TrackEvent*>(pass.blockStart + offset);
  if (!EventHeadInBlock(e, pass.blockEnd)) return listStart;
  return e;
}

void RememberFirstVisibleEvent(int16_t slot, const NotePass& pass, uint32_t stamp, const TrackEvent* e) {
  uint8_t* bytes = SlotBytes(slot);
  if (bytes == nullptr || e == nullptr) return;
  StoreField<int32_t>(bytes, kFirstEventOffsetAt, int32_t(reinterpret_cast<const uint8_t*>(e) - pass.blockStart));
  StoreField<uint32_t>(bytes, kFirstEventStampAt, stamp);
  StoreField<int32_t>(bytes, kFirstEventViewAt, pass.viewStart);
}

// The ghosts start afresh for each repeat, as the looped track's do.
void NextGhostRepeat(NotePass& pass) {
  if (!pass.cache.ghost) {
    EnterGhostPaint(&pass.cache);
  } else {
    ReplaceCacheObject(&pass.cache, 0, NewGhostPatternBrush());
  }
}

// Paints the list's events from tick `from` up to (not at) tick `to`,
// shifted by the pass's loop offset; false once the walk went past the
// lane's right edge.
bool PaintListSpan(NotePass& pass, int32_t from, int32_t to) {
  auto* listStart = reinterpret_cast<TrackEvent*>(const_cast<uint8_t*>(pass.blockStart));
  const TrackEvent* first = FindEventAtOrAfter(listStart, pass.blockEnd, from);
  if (first == nullptr) return true;
  return PaintEventsFrom(pass, first, to, nullptr) != nullptr;
}

// A looping track's passes: its own events plainly, every repeat in ghost
// colours.
void PaintTrackPasses(NotePass& pass, const LoopRecordView& loops, int32_t loopLength) {
  ForEachTrackPass(loops, loopLength, pass.viewStart, pass.rightLimit, [&pass](const TrackPass& shown) {
    if (shown.ghost)
      NextGhostRepeat(pass);
    else if (pass.cache.ghost)
      LeaveGhostPaint(&pass.cache);
    pass.view.loopOffset = shown.offset;
    return PaintListSpan(pass, shown.from, shown.to);
  });
  pass.view.loopOffset = 0;
}

// A track looping as a whole: the repeat holding the view start first.
void PaintLoopedTrack(NotePass& pass, int32_t loopLength) { PaintTrackPasses(pass, LoopRecordView{}, loopLength); }

// A track with a loop list plays as its loops say.
void PaintSegmentedTrack(NotePass& pass, const LoopRecordView& loops) { PaintTrackPasses(pass, loops, 0); }

// The last tick the lane shows: a walk stops at the first event past it.
int32_t GetPaintRightLimit(const Rect& area) { return EditorXToClocks(area.right, false); }

void PaintTrackNotes(int16_t slot, Track* track, const Rect& area) {
  const EventBlock block = EventBlockOf(track->eventList);
  if (block.start == nullptr) return;
  NotePass pass;
  TbPort* port = nullptr;
  const bool offscreen = TbPortCurrentGet() != nullptr && TbHwndFromPort(TbPortCurrentGet()) == 0;
  pass.dc = AcquirePortDC(&port, offscreen);
  if (pass.dc == 0) return;
  pass.cache.dc = pass.dc;
  pass.view.area = area;
  pass.view.axisTop = PitchAxisTop(area.top, NotePaneFirstRow(slot));
  pass.blockStart = block.start;
  pass.blockEnd = block.end;
  pass.noteHeight = NoteRowHeight();
  pass.selectionColours = (gDisplayOptions & kDisplaySelectionInColour) != 0;
  pass.trackSelected = IsTrackSelected(track);
  pass.stalks = gEditorDrawVelocityStems != 0;
  pass.sysexMarks = SysexMarksShown();
  pass.track = track;
  pass.bent = SlotShowsBentNotes(slot);
  pass.viewStart = gViewStartTick;
  pass.rightLimit = GetPaintRightLimit(area);
  if (pass.bent) {
    CollectPitchBendCurves(track, area.left, area.right, &pass.curves);
    pass.bendScale = (gOctaveHeight * track->bendRange + kPitchClasses / 2) / kPitchClasses;
  }

  const HRGN saved = CreateRectRgn(0, 0, 0, 0);
  const bool hadClip = GetClipRgn(pass.dc, saved) == 1;
  IntersectClipRect(pass.dc, area.left, area.top, area.right, area.bottom);
  // The marks and blocks drawn through the port keep to the lane too.
  DrawingState drawing;
  SaveDrawingState(&drawing);
  TbRegion* portClip = TbRegionNew();
  TbClipGet(portClip);
  TbRegion* laneClip = TbRegionNew();
  TbRegionSetRect(laneClip, &area);
  TbRegionIntersect(portClip, laneClip, laneClip);
  TbClipSet(laneClip);

  const int32_t loopLength = TrackEndTickOf(track) - 1;
  const LoopRecordView loops = ViewLoopRecord(track->loopRecord);
  if (loops.count > 0) {
    PaintSegmentedTrack(pass, loops);
  } else if ((track->playFlags & kTrackLoops) != 0 && loopLength > 0) {
    PaintLoopedTrack(pass, loopLength);
    const int32_t loopEndX = TickX(loopLength);
    if (loopEndX >= area.left && loopEndX < area.right) {
      TbPenReset();
      SetSchemeForeColor(kLoopEndEntry);
      TbPenMoveTo(int16_t(loopEndX), area.top);
      TbPenLineTo(int16_t(loopEndX), int16_t(area.bottom - 1));
    }
  } else {
    const uint32_t stamp = ListStamp(track);
    const TrackEvent* firstShown = nullptr;
    PaintEventsFrom(pass, FirstVisibleEvent(slot, pass, stamp), INT32_MAX, &firstShown);
    RememberFirstVisibleEvent(slot, pass, stamp, firstShown);
  }

  TbClipSet(portClip);
  TbRegionDispose(portClip);
  TbRegionDispose(laneClip);
  RestoreDrawingState(&drawing);
  SelectClipRgn(pass.dc, hadClip ? saved : 0);
  DeleteObject(saved);
  if (pass.cache.slots[kNotePaintPenSlot] != 0) {
    SelectObject(pass.dc, pass.cache.slots[kNotePaintOldPenSlot]);
    DeleteObject(pass.cache.slots[kNotePaintPenSlot]);
  }
  ReleaseNotePaintCache(&pass.cache);
  ReleasePortDC(port, pass.dc, nullptr, offscreen);
}

Track* SlotTrack(int16_t slot) {
  const uint8_t* bytes = SlotBytes(slot);
  if (bytes == nullptr) return nullptr;
  const auto* entry = reinterpret_cast<const EditorTrackSlot*>(bytes);
  if (entry->slotKind != kSlotTrack) return nullptr;
  return GetTrackByNumber(entry->trackNumber);
}

uint8_t SlotLaneKind(int16_t slot) {
  const uint8_t* bytes = SlotBytes(slot);
  return bytes == nullptr ? kLaneNotes : reinterpret_cast<const EditorTrackSlot*>(bytes)->laneKind;
}

bool SlotShowsMixerChannel(int16_t slot) {
  const uint8_t* bytes = SlotBytes(slot);
  return bytes != nullptr && reinterpret_cast<const EditorTrackSlot*>(bytes)->slotKind >= kSlotMaster;
}

}  // namespace

int32_t TickX(int32_t tick) {
  return std::clamp(ClocksToEditorX(tick, gViewStartTick), kEditorXLowest, kEditorXHighest);
}

int16_t LaneClass(uint8_t laneKind, bool showsMixerChannel) {
  if (showsMixerChannel) return kLaneClassData;
  switch (laneKind) {
    case kLaneNotes: return kLaneClassNotes;
    case kLaneDrumStrikes: return kLaneClassDrumStrikes;
    case kLaneAudio: return kLaneClassAudio;
    case kLaneDrumBars: return kLaneClassDrumBars;
    case kLaneDrumPolyrhythms: return kLaneClassDrumPolyrhythms;
    default: return kLaneClassData;
  }
}

bool SlotShowsBentNotes(int16_t slot) {
  const uint8_t* bytes = SlotBytes(slot);
  if (bytes == nullptr) return false;
  return reinterpret_cast<const EditorTrackSlot*>(bytes)->slotKind != kSlotTempo &&
         (bytes[kBentNotesAt] & kBentNotesFlag) != 0;
}

void SetSlotBentNotes(int16_t slot, bool shown) {
  uint8_t* bytes = SlotBytes(slot);
  if (bytes == nullptr) return;
  bytes[kBentNotesAt] = uint8_t(shown ? bytes[kBentNotesAt] | kBentNotesFlag : bytes[kBentNotesAt] & ~kBentNotesFlag);
}

void ForgetFirstVisibleEvents() { ++gFirstEventEpoch; }

void TogglePitchBendDisplay() {
  SetSlotBentNotes(gCurrentEditorTrackSlot, !SlotShowsBentNotes(gCurrentEditorTrackSlot));
  gEditors.InvalidateGraphicEditor();
}

bool IsPitchBendShown() { return SlotShowsBentNotes(gCurrentEditorTrackSlot); }

int32_t NoteDuration(const NoteEvent* note, const uint8_t* blockEnd) {
  if (note->duration != 0) return note->duration;
  const TrackEvent* e = reinterpret_cast<const TrackEvent*>(note);
  while (EventHeadInBlock(e, blockEnd) && e->time != 0) {
    const int32_t length = CheckedEventLength(e, blockEnd);
    if (length == 0) break;
    if (e != reinterpret_cast<const TrackEvent*>(note) && (e->status & 0xF0) == kEventKindNote &&
        length >= kLongEventSize) {
      const auto* later = reinterpret_cast<const NoteEvent*>(e);
      if (later->pitch == note->pitch && later->velocity == 0) return later->time - note->time;
    }
    e = EventAfter(const_cast<TrackEvent*>(e), length);
  }
  return 0;
}

Rect NoteRect(const NoteLaneView& view, const NoteEvent* note, int32_t duration) {
  const int32_t start = note->time + view.loopOffset;
  const int32_t top = PitchToY(view.axisTop, note->pitch);
  const int32_t left = TickX(start);
  int32_t right = TickX(start + duration);
  if (right - left < 2) right = left + 2;
  return Rect{int16_t(top), int16_t(left), int16_t(top + NoteRowHeight()), int16_t(right)};
}

bool IsDrumLaneClass(int16_t laneClass) {
  return laneClass == kLaneClassDrumStrikes || laneClass == kLaneClassDrumBars || laneClass == kLaneClassDrumPolyrhythms;
}

void PaintTrackEvents(int16_t slot) {
  const int16_t laneClass = LaneClass(SlotLaneKind(slot), SlotShowsMixerChannel(slot));
  if (IsDrumLaneClass(laneClass)) {
    Track* track = SlotTrack(slot);
    if (track != nullptr && track->eventList != 0) DrawDrumStrikes(EditorLaneRect(slot), track, SlotLaneKind(slot));
    return;
  }
  if (laneClass != kLaneClassNotes) return;
  Track* track = SlotTrack(slot);
  if (track == nullptr || track->eventList == 0) return;
  PaintTrackNotes(slot, track, EditorLaneRect(slot));
}

void DrawLaneBackground(int16_t slot) {
  const Rect lane = EditorLaneRect(slot);
  const Rect strip{lane.top, 0, lane.bottom, lane.right};
  SetSchemeBackColor(kLaneGroundColor);
  TbRectErase(&strip);
  const int16_t laneClass = LaneClass(SlotLaneKind(slot), SlotShowsMixerChannel(slot));
  if (laneClass == kLaneClassNotes) {
    DrawLaneRowHeader(slot);
    DrawPitchGridLines(lane, PitchAxisTop(lane.top, NotePaneFirstRow(slot)), TopKeyOfLane(NotePaneFirstRow(slot)));
  } else if (IsDrumLaneClass(laneClass)) {
    DrawDrumRowGrid(lane, SlotTrack(slot), SlotLaneKind(slot));
    DrawDrumRowHeaders(lane, SlotTrack(slot), SlotLaneKind(slot));
  } else if (laneClass == kLaneClassData) {
    DrawLaneValueScale(slot, false);
  }
  DrawLaneBeatGrid(lane, true);
}

void PaintLaneContent(int16_t slot) {
  DrawLaneBackground(slot);
  PaintTrackEvents(slot);
  if (LaneClass(SlotLaneKind(slot), SlotShowsMixerChannel(slot)) == kLaneClassAudio) {
    PaintAudioLane(SlotTrack(slot), EditorLaneRect(slot));
  }
  DrawLaneValues(slot);
  DrawTrackLoopBrackets(slot);
}

void DrawLaneRowHeader(int16_t slot) {
  if (LaneClass(SlotLaneKind(slot), SlotShowsMixerChannel(slot)) != kLaneClassNotes) return;
  const Rect lane = EditorLaneRect(slot);
  DrawRowHeaderKeys(KeyboardStripRect(lane), PitchAxisTop(lane.top, NotePaneFirstRow(slot)),
                    TopKeyOfLane(NotePaneFirstRow(slot)));
}
