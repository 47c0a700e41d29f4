// The row cache: a track of a hundred thousand events must scroll a page or
// jump to its last bar as fast as a short one, so the offset of the last row
// found is kept with what it depends on (the list's block and size, the
// track, the filter) and the first bytes of its record, and every lookup
// walks from the nearest known row: the list's start, the cached row or
// the End row. Anything that changed the list behind the cache's back fails
// one of those checks and the walk starts again from the list's start.
#include "editors/event_list_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/event_walk.h"
#include "commands/section_events.h"
#include "core/ui_hooks.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "editors/pitch_bend_curves.h"
#include "midi/clock/time_base_smpte.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/tempo_map.h"
#include "model/time_code.h"
#include "model/track_end.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "ui/controller_names.h"
#include "ui/window_records.h"

// Turns the current track's event list into the rows of a table: which events are shown, where the
// columns lie, what text each cell holds, and how row numbers, byte offsets and ticks map to one
// another. EventPassesViewFilter decides what counts as a row, and the end record follows the
// shown events as a last row of its own. Row lookups first pass through CheckedBlock, which drops
// gRowCache when the list, track or filter differs, and then walk records from a known row.
// LayoutEventListColumns must have run before the column edges mean anything, and again when the
// font or the time display changes.
EventListColumnEdges gEventListColumns[kEventListColumnCount] = {};
int16_t gEventListWidth = 0;
bool gEventListLabelsFit = false;
uint16_t gEventViewFilter = kEventViewAll;
uint64_t gEventViewControllers[2] = {~uint64_t(0), ~uint64_t(0)};
int32_t gEventListFirstRow = 0;

namespace {

constexpr int16_t kMarkColumnLeft = 4, kMarkPadding = 10;
constexpr int16_t kNoteNamePadding = 4;
constexpr int16_t kFlatStyleExtra = 80, kListWidthPadding = 16;
constexpr int16_t kClockBeatTitleShift = 4;
constexpr int32_t kDataBits = 7;
constexpr uint8_t kSelectionMaskBits = 0x0D;  // selected, neither work mark
// Length of the record prefix kept to recognise the remembered row.
constexpr int kComparedBytes = 8;

Handle EventsHandle() { return gCurrentTrack != nullptr ? gCurrentTrack->eventList : 0; }

// Cells are Pascal strings: a length byte, then the characters. Longer text is cut to fit the
// cell.
void SetText(uint8_t* cell, const char* text) {
  const size_t n = std::min<size_t>(std::strlen(text), kEventCellLength - 1);
  cell[0] = uint8_t(n);
  std::memcpy(cell + 1, text, n);
}
// The width pads with zeros, so 5 at width 3 becomes "005"; width 0 gives the plain number.
void SetNumber(uint8_t* cell, int32_t value, int width = 0) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  SetText(cell, text);
}
void SetString(uint8_t* cell, ConstStringPtr text) {
  const int n = std::min<int>(text[0], kEventCellLength - 1);
  cell[0] = uint8_t(n);
  std::memcpy(cell + 1, text + 1, size_t(n));
}
void SetListString(uint8_t* cell, int16_t entry) {
  // The indexed string is appended, so the buffer has to start as an empty Pascal string.
  Str255 text = {0};
  AppendIndexedString(kListEventsStrings, entry, text);
  SetString(cell, text);
}

int16_t WidthOf(const char* text) {
  Str255 p = {uint8_t(std::min<size_t>(std::strlen(text), 255))};
  std::memcpy(p + 1, text, p[0]);
  return TbTextWidth(p);
}
int16_t ListStringWidth(int16_t entry) {
  Str255 text = {0};
  AppendIndexedString(kListEventsStrings, entry, text);
  return TbTextWidth(text);
}

// A walk's step: the size of the record at e, 0 at the end record or at
// damage (which the caller tells apart by the time).
int32_t StepSize(const TrackEvent* e, const uint8_t* end) {
  // The head must be known to lie inside the block before its time is read.
  if (!EventHeadInBlock(e, end) || e->time == 0) return 0;
  return CheckedEventLength(e, end);
}
bool IsEndRecord(const TrackEvent* e, const uint8_t* end) { return EventHeadInBlock(e, end) && e->time == 0; }

// What the cache depends on, and one known row.
struct RowCache {
  Handle list = 0;
  // No block has size -1, so an empty cache cannot match one.
  int32_t size = -1;
  int32_t track = -1;
  uint16_t filter = 0;
  uint64_t controllers[2] = {};
  // row and offset describe the same record and change together; -1 means nothing is remembered.
  int32_t row = -1;
  int32_t offset = -1;
  uint8_t head[kComparedBytes] = {};
  int32_t count = -1;      // shown events, -1 unknown
  int32_t endOffset = -1;  // of the end record
};
RowCache gRowCache;

// Compares only what the cache was built for, not the events themselves. An event changed in place
// passes this test; the remembered row is checked separately by its first bytes.
bool CacheMatches(const EventBlock& block) {
  const RowCache& c = gRowCache;
  return c.list == EventsHandle() && c.size == int32_t(block.end - block.start) && c.track == gCurrentTrackNumber &&
         c.filter == gEventViewFilter && c.controllers[0] == gEventViewControllers[0] &&
         c.controllers[1] == gEventViewControllers[1];
}
void ResetCache(const EventBlock& block) {
  // Starting from a fresh record also forgets the row, the count and the End offset, which
  // belonged to the old list or filter.
  gRowCache = RowCache{};
  gRowCache.list = EventsHandle();
  gRowCache.size = int32_t(block.end - block.start);
  gRowCache.track = gCurrentTrackNumber;
  gRowCache.filter = gEventViewFilter;
  gRowCache.controllers[0] = gEventViewControllers[0];
  gRowCache.controllers[1] = gEventViewControllers[1];
}
void Remember(const EventBlock& block, int32_t row, int32_t offset) {
  // Too close to the block's end for a full comparison, so the row remembered earlier is kept
  // instead.
  if (block.end - block.start - offset < kComparedBytes) return;
  gRowCache.row = row;
  gRowCache.offset = offset;
  std::memcpy(gRowCache.head, block.start + offset, kComparedBytes);
}
// The bounds test comes first, so the comparison cannot read past the block.
bool RememberedRowValid(const EventBlock& block) {
  const RowCache& c = gRowCache;
  return c.row >= 0 && c.offset >= 0 && block.end - block.start - c.offset >= kComparedBytes &&
         std::memcmp(block.start + c.offset, c.head, kComparedBytes) == 0;
}

// The block, with the cache emptied when it no longer describes it.
EventBlock CheckedBlock() {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return block;
  if (!CacheMatches(block)) ResetCache(block);
  return block;
}

// From a shown row at `offset` forward to shown row `row`; -1 at damage.
int32_t WalkForward(const EventBlock& block, int32_t from, int32_t offset, int32_t row) {
  // `from` is the row number of the record at `offset`. It rises only on reaching a shown event or
  // the end record, so with a hidden event between rows 0 and 1, going from 0 to 1 takes two
  // steps.
  auto* e = reinterpret_cast<TrackEvent*>(block.start + offset);
  while (from < row) {
    // A row past the End row yields the End row's offset.
    if (IsEndRecord(e, block.end)) return int32_t(reinterpret_cast<uint8_t*>(e) - block.start);
    const int32_t size = StepSize(e, block.end);
    if (size == 0) return -1;
    e = EventAfter(e, size);
    if (IsEndRecord(e, block.end) || EventPassesViewFilter(e)) ++from;
  }
  return int32_t(reinterpret_cast<uint8_t*>(e) - block.start);
}
// Backward from a shown row to shown row `row`; -1 when a record cannot be
// stepped back over.
int32_t WalkBackward(const EventBlock& block, int32_t from, int32_t offset, int32_t row) {
  // The start may be the End row: with 5 shown events, going from row 5 to row 4 steps back over
  // any hidden events to the last shown one.
  uint8_t* at = block.start + offset;
  while (from > row) {
    TrackEvent* e = PreviousEventStart(block.start, at);
    if (e == nullptr) return -1;
    at = reinterpret_cast<uint8_t*>(e);
    if (EventPassesViewFilter(e)) --from;
  }
  return int32_t(at - block.start);
}
// The first shown row's offset (row 0 may be an unshown event's successor).
int32_t FirstShownOffset(const EventBlock& block) {
  // When no event passes the filter the walk ends at the end record, which makes the End row row
  // 0.
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (!IsEndRecord(e, block.end) && !EventPassesViewFilter(e)) {
    const int32_t size = StepSize(e, block.end);
    if (size == 0) return -1;
    e = EventAfter(e, size);
  }
  return int32_t(reinterpret_cast<uint8_t*>(e) - block.start);
}

}  // namespace

bool IsControllerShown(int32_t controller) {
  if (controller < 0 || controller > kMidiDataMask) return false;
  // The two 64-bit words hold one bit for each of the 128 controllers: controller 74 is bit 10 of
  // word 1, since 74 = 64 + 10.
  return (gEventViewControllers[controller >> 6] >> (controller & 63) & 1) != 0;
}
void SetControllerShown(int32_t controller, bool shown) {
  if (controller < 0 || controller > kMidiDataMask) return;
  const uint64_t bit = uint64_t(1) << (controller & 63);
  uint64_t& word = gEventViewControllers[controller >> 6];
  word = shown ? (word | bit) : (word & ~bit);
}
void SetAllControllersShown(bool shown) {
  gEventViewControllers[0] = gEventViewControllers[1] = shown ? ~uint64_t(0) : 0;
}

// The result is a bit position in gEventViewFilter, not a mask; -1 marks a kind that has no filter
// bit.
int16_t FilterBitOfKind(uint8_t kind) {
  switch (kind) {
    case kEventKindNote: return kFilterNote;
    case kEventKindPolyPressure: return kFilterPolyPressure;
    case kEventKindController: return kFilterController;
    case kEventKindProgram: return kFilterProgram;
    case kEventKindChannelPressure: return kFilterChannelPressure;
    case kEventKindPitchBend: return kFilterPitchBend;
    case kEventKindSysex: return kFilterSysEx;
    case kEventKindSubsection: return kFilterSubsection;
    default: return -1;
  }
}

bool EventPassesViewFilter(const TrackEvent* event) {
  const uint8_t kind = event->status & 0xF0;
  const int16_t bit = FilterBitOfKind(kind);
  // Kinds without a filter bit cannot be hidden, so an unknown event still gets a row.
  if (bit < 0) return true;
  if ((gEventViewFilter >> bit & 1) == 0) return false;
  // A controller event needs both the controller bit of the filter and the bit of its own number.
  if (kind == kEventKindController) return IsControllerShown(reinterpret_cast<const ShortEvent*>(event)->data1);
  return true;
}

EventTest FrontWindowEventTest() {
  if (gUserInterface.GetFrontWindowKind() != kKindEventEditor) return gEventSelectFilter;
  // The test reads gCurrentEvent when it is called, so a caller walking the list must set that
  // first; with no current event it fails.
  return [] { return gCurrentEvent != nullptr && EventPassesViewFilter(gCurrentEvent); };
}

// Measures with the text port's current font. Columns are placed strictly from left to right,
// because each takes its left edge from the right edge of the one before it.
void LayoutEventListColumns() {
  const int16_t colon = TbTextCharWidth(':');
  int16_t digit = 0;
  // Digits may differ in width, so the widest one sizes the number columns.
  for (char c = '0'; c <= '9'; ++c) digit = std::max(digit, TbTextCharWidth(c));
  const int16_t w2 = int16_t(2 * digit), w3 = int16_t(3 * digit), w4 = int16_t(4 * digit), w7 = int16_t(7 * digit);
  int16_t widestNote = 0;
  // Note names vary in width too, so all 128 are measured to find the widest.
  for (int16_t n = 0; n <= kMidiDataMask; ++n) {
    uint8_t name[32];
    FormatNoteName(name, n, 0);
    widestNote = std::max(widestNote, TbTextWidth(name));
  }
  const int16_t noteWidth = int16_t(widestNote + kNoteNamePadding);
  EventListColumnEdges* c = gEventListColumns;
  c[kColumnMark] = {kMarkColumnLeft, int16_t(kMarkColumnLeft + kMarkPadding + WidthOf("\xE2\x80\xA2"))};
  auto place = [&](int column, int16_t width) {
    // Neighbouring columns are a colon's width apart, except that the bar column starts right at
    // the mark column's edge.
    const int16_t left = column == kColumnBar ? c[kColumnMark].right : int16_t(c[column - 1].right + colon);
    c[column] = {left, int16_t(left + width)};
  };
  if (gDocHeader.eventListDisplay != 0) {
    for (int column = kColumnBar; column <= kColumnSubframes; ++column) place(column, w2);
  } else {
    place(kColumnBar, w4);
    place(kColumnBeat, w2);
    place(kColumnClock, w3);
    // Bar display has no frames or subframes; both columns collapse to zero width at the clock's
    // right edge and take up no room.
    c[kColumnFrames] = c[kColumnSubframes] = {c[kColumnClock].right, c[kColumnClock].right};
  }
  place(kColumnLabel, ListStringWidth(kEntrySysEx));
  // In column order from Channel to Length; a column added between them needs its width here at
  // the same place.
  const int16_t widths[] = {w2, noteWidth, w3, w3, w7};
  for (int column = kColumnChannel; column <= kColumnLength; ++column) place(column, widths[column - kColumnChannel]);
  const int16_t filterRight = int16_t(c[kColumnValue3].left + (c[kColumnValue2].right - c[kColumnChannel].left));
  // The list extends five digits past the Length column, or further if a block as wide as Channel
  // through Value2 would not fit when started at Value3.
  gEventListWidth = std::max<int16_t>(int16_t(c[kColumnLength].right + w3 + w2), filterRight);
  gEventListWidth = int16_t(gEventListWidth + kFlatStyleExtra + kListWidthPadding);
  // The titles fit only in bar display, and only if each ends before the next begins. The beat
  // title is counted from its shifted position, and the clock title may run slightly into the
  // label column.
  gEventListLabelsFit = gDocHeader.eventListDisplay == 0 &&
                        c[kColumnBar].left + ListStringWidth(kEntryTimeTitles) <= c[kColumnBeat].left - kBeatTitleShift &&
                        c[kColumnBeat].left - kBeatTitleShift + ListStringWidth(kEntryTimeTitles + 1) <=
                            c[kColumnClock].left &&
                        c[kColumnClock].left + ListStringWidth(kEntryTimeTitles + 2) <=
                            c[kColumnLabel].left + kClockBeatTitleShift;
}

int16_t ControllerValueColumn(int32_t controller) {
  Str255 name;
  // A controller's name takes up the three value columns, which pushes its value to the Length
  // column; an unnamed controller shows its number in Value1 and its value in Value2.
  return FindControllerName(controller, name) ? kColumnLength : kColumnValue2;
}

// Joins two seven-bit halves into a value around zero: bytes 0 and 64 give 64 * 128 - 8192 = 0,
// bytes 127 and 127 give 8191, and bytes 0 and 0 give -8192.
int32_t PitchBendValue(uint8_t data1, uint8_t data2) {
  return (data2 << kDataBits) + data1 - int32_t(kPitchBendCentre14);
}
// The inverse of PitchBendValue, for values clamped to its range. The low byte can be taken before
// the centre is added because the centre is a multiple of 128: for -1 the low byte is 127 and the
// high byte is 8191 >> 7 = 63, which read back as 8191 - 8192 = -1.
void PitchBendBytes(int32_t value, uint8_t* data1, uint8_t* data2) {
  value = std::clamp(value, -int32_t(kPitchBendCentre14), int32_t(kPitchBendCentre14) - 1);
  *data1 = uint8_t(value & kMidiDataMask);
  *data2 = uint8_t((value + int32_t(kPitchBendCentre14)) >> kDataBits);
}

// Added for display only, the stored program byte still counts from 0. Without a track or an
// output the offset is 0.
int32_t ShownProgramOffset() {
  const OutputChannel* output = gCurrentTrack != nullptr ? TrackTableOutput(gCurrentTrack) : nullptr;
  return output != nullptr && (output->options & kOutputProgramsFromOne) != 0 ? 1 : 0;
}

void FormatTimeCells(int32_t tick, EventRowCells* out) {
  if (gDocHeader.eventListDisplay != 0) {
    // The time code offset is added in subframes, after the tick is converted and before the split
    // into fields.
    SmpteFields f{};
    SubframesToSmpteByFormat(TicksToSubframes(std::max(tick, 1)) + gTimecodeOffset.load(), &f);
    SetNumber(out->text[kColumnBar], f.hours);
    SetNumber(out->text[kColumnBeat], f.minutes);
    SetNumber(out->text[kColumnClock], f.seconds);
    SetNumber(out->text[kColumnFrames], f.frames);
    SetNumber(out->text[kColumnSubframes], f.subframes, 2);
    return;
  }
  // The conversion counts bars and beats from 0, so both get 1 added; the clock is shown as it
  // comes. The frames and subframes cells are not written here and stay as the caller left them.
  int32_t bar = 0, beat = 0, clock = 0;
  TicksToBarBeatClock(std::max(tick, 1), &bar, &beat, &clock);
  SetNumber(out->text[kColumnBar], bar + 1);
  SetNumber(out->text[kColumnBeat], beat + 1, 2);
  SetNumber(out->text[kColumnClock], clock, 3);
}

void FormatEventRow(const TrackEvent* event, EventRowCells* out) {
  // Zeroed cells are empty strings, so each branch below writes only the cells its kind uses.
  std::memset(out, 0, sizeof *out);
  // Each cell ends in its own column unless a kind with long text widens it.
  for (int column = 0; column < kEventListColumnCount; ++column) out->spanTo[column] = int8_t(column);
  // An event with a work mark does not count as selected, even if its selected bit is set.
  out->selected = (event->flags & kSelectionMaskBits) == kEventSelected;
  if (event->time == 0) {
    // The end record's own time is 0, so the row shows the track's end tick instead.
    FormatTimeCells(std::max(GetTrackEndTick(), 1), out);
    SetListString(out->text[kColumnLabel], kEntryEndLabel);
    return;
  }
  FormatTimeCells(event->time, out);
  const uint8_t kind = event->status & 0xF0;
  const auto* s = reinterpret_cast<const ShortEvent*>(event);
  const bool channelEvent = kind >= kEventKindNote;
  // The channel is stored as 0..15 and shown as 1..16.
  if (channelEvent) SetNumber(out->text[kColumnChannel], (event->status & 0x0F) + 1);
  switch (kind) {
    case kEventKindNote: {
      const auto* n = reinterpret_cast<const NoteEvent*>(event);
      // The velocity byte carries a flag above its seven value bits: it picks the label here and
      // is masked off before the number is shown.
      SetListString(out->text[kColumnLabel], (n->velocity & kVelocityFlag) != 0 ? kEntryRNote : kEntryNote);
      uint8_t name[32];
      // The spelling kept in the note's flags decides how the pitch is written; poly after touch
      // passes 0 instead.
      FormatNoteName(name, n->pitch & kMidiDataMask, int16_t((n->flags & kSpellingMask) >> kSpellingShift));
      SetString(out->text[kColumnValue1], name);
      SetNumber(out->text[kColumnValue2], n->velocity & kMidiDataMask);
      SetNumber(out->text[kColumnValue3], n->releaseVelocity);
      if (n->duration == 0) {
        SetText(out->text[kColumnLength], "...");
      } else {
        SetNumber(out->text[kColumnLength], n->duration);
      }
      break;
    }
    case kEventKindPolyPressure: {
      SetListString(out->text[kColumnLabel], kEntryPolyLabel);
      uint8_t name[32];
      FormatNoteName(name, s->data1 & kMidiDataMask, 0);
      SetString(out->text[kColumnValue1], name);
      SetNumber(out->text[kColumnValue2], s->data2 & kMidiDataMask);
      break;
    }
    case kEventKindController: {
      SetListString(out->text[kColumnLabel], kEntryControllerLabel);
      Str255 name;
      const int16_t valueColumn = ControllerValueColumn(s->data1);
      // The name is looked up again because ControllerValueColumn reports only the column.
      if (valueColumn == kColumnLength && FindControllerName(s->data1, name)) {
        SetString(out->text[kColumnValue1], name);
        out->spanTo[kColumnValue1] = kColumnValue3;
      } else {
        SetNumber(out->text[kColumnValue1], s->data1);
      }
      // A value above 127 leaves the cell empty.
      if (s->data2 <= kMidiDataMask) SetNumber(out->text[valueColumn], s->data2);
      break;
    }
    case kEventKindProgram:
      SetListString(out->text[kColumnLabel], kEntryProgramLabel);
      SetNumber(out->text[kColumnValue1], s->data1 + ShownProgramOffset());
      // kNoSecondByte in data2 means that there is no second value, so the cell stays empty rather
      // than showing a number.
      if (s->data2 < kNoSecondByte) SetNumber(out->text[kColumnValue2], s->data2);
      break;
    case kEventKindChannelPressure:
      SetListString(out->text[kColumnLabel], kEntryAftertouchLabel);
      SetNumber(out->text[kColumnValue1], s->data1);
      if (s->data2 < kNoSecondByte) SetNumber(out->text[kColumnValue2], s->data2);
      break;
    case kEventKindPitchBend:
      SetListString(out->text[kColumnLabel], kEntryBendLabel);
      SetNumber(out->text[kColumnValue1], PitchBendValue(s->data1, s->data2));
      out->spanTo[kColumnValue1] = kColumnValue2;
      break;
    case kEventKindSysex: {
      SetListString(out->text[kColumnLabel], kEntrySysEx);
      const auto* head = reinterpret_cast<const SysexMessageHead*>(event);
      char text[kEventCellLength];
      // The stored length byte is limited to the name field's size, so a bad one cannot carry the
      // read past the field.
      const int nameLength = std::min<int>(head->name[0], int(sizeof head->name) - 1);
      std::snprintf(text, sizeof text, "%.*s (%u)", nameLength, reinterpret_cast<const char*>(head->name + 1),
                    unsigned(head->messageLength + 1));
      SetText(out->text[kColumnValue1], text);
      out->spanTo[kColumnValue1] = kColumnLength;
      break;
    }
    case kEventKindSubsection: {
      SetListString(out->text[kColumnLabel], kEntrySubsectionLabel);
      const auto* sub = reinterpret_cast<const SubsectionEvent*>(event);
      SetString(out->text[kColumnValue1], GetSubsectionEventName(sub->referenceWord));
      out->spanTo[kColumnValue1] = kColumnValue3;
      // Padded to seven digits, the width the Length column is laid out for: 384 shows as
      // "0000384".
      SetNumber(out->text[kColumnLength], SubsectionEventLength(event), 7);
      break;
    }
    default: SetListString(out->text[kColumnLabel], kEntryUnknownLabel); break;
  }
}

// Call this after a change that can alter which events are shown but leaves the handle, size,
// track and filter as they were; CacheMatches sees no difference then, and the old count would be
// kept.
void InvalidateEventListCache() { gRowCache = RowCache{}; }

int32_t CountShownEvents() {
  const EventBlock block = CheckedBlock();
  if (block.start == nullptr) return 0;
  if (gRowCache.count >= 0) return gRowCache.count;
  int32_t count = 0;
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (!IsEndRecord(e, block.end)) {
    const int32_t size = StepSize(e, block.end);
    if (size == 0) return count;  // a damaged list shows what comes before the damage
    if (EventPassesViewFilter(e)) ++count;
    e = EventAfter(e, size);
  }
  // The count and the End offset are stored together, and only once the walk has reached the end
  // record. A damaged list leaves both unknown and is counted again at the next call.
  gRowCache.count = count;
  gRowCache.endOffset = int32_t(reinterpret_cast<uint8_t*>(e) - block.start);
  return count;
}

int32_t ShownEventOffset(int32_t row) {
  const EventBlock block = CheckedBlock();
  if (block.start == nullptr) return -1;
  const int32_t count = CountShownEvents();
  // Row `count` is the End row, so any row number outside the list lands on the first row or on
  // End.
  row = std::clamp(row, 0, count);
  int32_t offset = -1;
  if (row == count && gRowCache.endOffset >= 0) {
    offset = gRowCache.endOffset;
  } else {
    // The nearest known row: the first, the remembered one or the End row.
    int32_t fromRow = 0, fromOffset = FirstShownOffset(block);
    if (fromOffset < 0) return -1;
    // Distances are measured in rows. With 1000 events and row 400 remembered, a lookup of row 950
    // is 950 rows from the start, 550 from the remembered row and 50 from End, so it walks back
    // from End.
    if (RememberedRowValid(block) && std::abs(gRowCache.row - row) < std::abs(fromRow - row)) {
      fromRow = gRowCache.row;
      fromOffset = gRowCache.offset;
    }
    if (gRowCache.endOffset >= 0 && count - row < std::abs(fromRow - row)) {
      fromRow = count;
      fromOffset = gRowCache.endOffset;
    }
    offset = row >= fromRow ? WalkForward(block, fromRow, fromOffset, row)
                            : WalkBackward(block, fromRow, fromOffset, row);
    // A record that cannot be stepped back over: from the start instead.
    if (offset < 0 && fromRow != 0) offset = WalkForward(block, 0, FirstShownOffset(block), row);
  }
  // Remembering the result is what makes the next lookup nearby short, as in scrolling or the
  // probes of ShownRowAtTime.
  if (offset >= 0) Remember(block, row, offset);
  return offset;
}

// A scroll position beyond the list gives the End row; -1 means there is no list or it is damaged.
int32_t GetFirstShownEvent() { return ShownEventOffset(gEventListFirstRow); }

// Finds the first shown row whose time is at or after the tick, or the End row when there is none.
// This relies on the events standing in ascending time order. The End row itself is not probed, as
// its stored time of 0 would mislead the comparison.
int32_t ShownRowAtTime(int32_t tick) {
  const EventBlock block = CheckedBlock();
  if (block.start == nullptr) return 0;
  const int32_t count = CountShownEvents();
  // Binary search over the rows: the walks between probes start from the
  // row found last, so a search costs about as much as the rows it skips
  // near its answer, and nothing at all when the answer is near the end.
  int32_t low = 0, high = count;
  // Close in from the end first: a jump to the last bars walks only them.
  for (int32_t step = 1; high - step > low; step *= 2) {
    const int32_t probe = high - step;
    const int32_t offset = ShownEventOffset(probe);
    if (offset < 0) break;
    if (reinterpret_cast<const TrackEvent*>(block.start + offset)->time < tick) {
      low = probe + 1;
      break;
    }
    high = probe;
  }
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    const int32_t offset = ShownEventOffset(middle);
    // A row that cannot be reached ends the search with the best lower bound so far.
    if (offset < 0) break;
    if (reinterpret_cast<const TrackEvent*>(block.start + offset)->time < tick) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// Gives -1 for a hidden event or for an offset that is not the start of a record. It walks from
// the list's start each time, without using the remembered row, so its cost grows with the offset.
int32_t ShownRowOfOffset(int32_t offset) {
  const EventBlock block = CheckedBlock();
  if (block.start == nullptr || offset < 0) return -1;
  const auto* target = reinterpret_cast<const TrackEvent*>(block.start + offset);
  if (!IsEndRecord(target, block.end) && !EventPassesViewFilter(target)) return -1;
  int32_t row = 0;
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (reinterpret_cast<uint8_t*>(e) - block.start < offset) {
    const int32_t size = StepSize(e, block.end);
    if (size == 0) return -1;
    // Counts the shown events before the target, which is the target's own row number: three
    // before it make it row 3.
    if (EventPassesViewFilter(e)) ++row;
    e = EventAfter(e, size);
  }
  // Having stepped past the offset without meeting it means that it points inside a record.
  return reinterpret_cast<uint8_t*>(e) - block.start == offset ? row : -1;
}
