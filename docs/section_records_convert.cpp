// Section blocks of older documents: narrower headers and track records,
// 4-byte subsection references, handle words at older offsets, and fields
// that changed meaning. The stored block is copied into a new buffer of the
// current layout, so no move can overlap or leave the block.
#include "docs/section_records_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "docs/section_records.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/list_columns.h"
#include "model/track_event.h"
#include "model/track_outputs.h"
#include "platform/bytes.h"

namespace {
// Version boundaries of the stored layouts.
constexpr uint16_t kLastHeader154 = 1033;
constexpr uint16_t kFirstHeader218 = 1040;
constexpr uint16_t kLastHeader218 = 1574;
constexpr uint16_t kFirstCurrentHeader = 1617;
constexpr uint16_t kLastTrack108 = 1033;
constexpr uint16_t kLastTrack144 = 1585;
constexpr uint16_t kLastTrack192 = 1616;
constexpr uint16_t kLastTrack264 = 1855;
constexpr uint16_t kLastMinimum154 = 1025;
constexpr uint16_t kLastMinimum218 = 1574;
// Versions whose fields are converted.
constexpr uint16_t kQuarterTempoScaleBefore = 835;
constexpr uint16_t kOldMeterWordsBefore = 885;
constexpr uint16_t kOldViewWordsBefore = 1033;
constexpr uint16_t kLastRecordTrackByte = 1040;
constexpr uint16_t kLastListDefaults = 1049;
constexpr uint16_t kLastOldView = 1104;
constexpr uint16_t kLastShiftedColumns = 1568;
constexpr uint16_t kColourMarkerVersion = 1618;


// Where files before 1033 kept the list-window columns and view words that
// the current header holds from 154 (their places are still in the widened
// block, under the current layout's names of those bytes).
constexpr size_t kOldThirdColumn = 2;  // u32
constexpr size_t kOldMiddleColumns = 136;
constexpr size_t kOldFirstColumn = 138;
constexpr size_t kOldLastColumn = 140;
constexpr size_t kOldSecondColumn = 152;
// The handle words of headers and tracks before 1617 and where they moved.
constexpr std::pair<size_t, size_t> kOldHeaderHandles[] = {
    {2, offsetof(Section, playChainNext)},     {18, offsetof(Section, conductorList)},
    {22, offsetof(Section, conductorPosition)}, {40, offsetof(Section, markerList)},
    {96, offsetof(Section, editorTrackRows)},  {214, offsetof(Section, subsectionPlayNext)}};
constexpr size_t kOldEditorWord = 190;  // a float; its whole value becomes the handle word at 388
constexpr std::pair<size_t, size_t> kOldTrackHandles[] = {
    {4, offsetof(Track, playPointer)},   {132, offsetof(Track, playPointer2)}, {8, offsetof(Track, chaseState)},
    {64, offsetof(Track, eventList)},    {72, offsetof(Track, loopRecord)},    {76, offsetof(Track, audioData)},
    {100, offsetof(Track, drumSet)},     {112, offsetof(Track, eventSummary)}, {140, offsetof(Track, audioData2)}};

uint32_t Word(const std::vector<uint8_t>& b, size_t at) { return LoadField<uint32_t>(b.data(), at); }
void SetWord(std::vector<uint8_t>& b, size_t at, uint32_t v) { StoreField<uint32_t>(b.data(), at, v); }
uint16_t Half(const std::vector<uint8_t>& b, size_t at) { return LoadField<uint16_t>(b.data(), at); }
void SetHalf(std::vector<uint8_t>& b, size_t at, uint16_t v) { StoreField<uint16_t>(b.data(), at, v); }

// The header of an older version widened to 404 bytes, its handle words
// moved to their current places (file order: they only tell presence).
void WidenSectionHeader(std::vector<uint8_t>& out, const uint8_t* stored, int32_t headerSize) {
  // `out` arrives as 404 zero bytes, so what lies past a narrower stored header reads as zero.
  std::memcpy(out.data(), stored, size_t(headerSize));
  if (headerSize == kSectionHeaderSize) return;
  for (auto [from, to] : kOldHeaderHandles) {
    // Handle words move before SwapSectionHeader runs, because that call converts fields at their
    // current places. Clearing the source keeps the old word from being taken for the field that
    // now occupies those bytes.
    SetWord(out, to, Word(out, from));
    SetWord(out, from, 0);
  }
  // The old editor word was a float; its whole value tells whether a block follows.
  const uint32_t bits = ReadBE32(out.data() + kOldEditorWord);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  // The cast drops the fraction: 3.5 gives 3, while 0.75 gives 0 and so no block. NaN, infinities
  // and magnitudes from 2147483520 up, the largest float below 2^31, give 0 too, since casting a
  // value outside the int32_t range is undefined.
  const int32_t whole = std::isfinite(value) && std::fabs(value) < 2147483520.0f ? int32_t(value) : 0;
  SetWord(out, offsetof(Section, secondEditorBlock), uint32_t(whole));
  SetWord(out, kOldEditorWord, 0);
}

// A track's colour and the word after it, cleared.
void ClearTrackColour(std::vector<uint8_t>& out, size_t at) {
  SetWord(out, at + offsetof(Track, colour), 0);
  SetWord(out, at + offsetof(Track, generatorValue128), 0);
}

// One track record of an older version widened to 384 bytes plus 8-byte
// references; returns the new record's size. The size word and the
// reference count lead the record in every layout.
int32_t WidenTrackRecord(std::vector<uint8_t>& out, int32_t at, const uint8_t* stored, const StoredSectionLayout& layout,
                   uint16_t version) {
  const int32_t refs = stored[offsetof(Track, subsectionRefCount)];
  // The size word must be in memory order and already accepted by CheckStoredTrackRecords;
  // otherwise this can be 0 and no fixed bytes are copied. In version 1000 a 116-byte record with
  // 2 references splits into 108 + 8, and the new record takes 384 + 16 = 400.
  const int32_t fixed =
      StoredTrackFixedSize(layout, LoadField<int16_t>(stored, offsetof(Track, recordSize)), refs);
  const int32_t size = kTrackRecordSize + kSubsectionRefSize * refs;
  // Growing the vector can reallocate it, so this routine works with offsets and track pointers
  // are taken only after the last record is added. The new bytes are zero, which fills the gap
  // between the older fixed bytes and the references.
  out.resize(size_t(at + size), 0);
  std::memcpy(out.data() + at, stored, size_t(fixed));
  for (int32_t i = 0; i < refs; ++i) {
    // A 4-byte reference fills the first half of its 8-byte slot; the other half stays zero.
    std::memcpy(out.data() + at + kTrackRecordSize + kSubsectionRefSize * i, stored + fixed + layout.refSize * i,
                size_t(layout.refSize));
  }
  StoreField<uint16_t>(out.data(), at + offsetof(Track, recordSize), uint16_t(size));
  if (version < kFirstCurrentHeader) {
    for (auto [from, to] : kOldTrackHandles) SetWord(out, at + to, Word(out, at + from));
    ClearTrackColour(out, size_t(at));
  }
  const size_t marker = offsetof(Track, colour) + sizeof(Track::colour) - 1;
  // In version 1618 a colour counts only when the last byte of its word carries the marker.
  if (version == kColourMarkerVersion && out[size_t(at) + marker] != kTrackDefaultColourMarker) {
    ClearTrackColour(out, size_t(at));
  }
  return size;
}

// The track records of a current-layout block in memory order.
std::vector<Track*> TrackRecords(std::vector<uint8_t>& b) {
  // The walk relies on the header's track count and the records' size words, so both must be in
  // memory order. The pointers hold only until `b` is resized.
  std::vector<Track*> tracks;
  auto* header = reinterpret_cast<Section*>(b.data());
  Track* t = SectionFirstTrack(header);
  for (int32_t i = 0; i < header->trackCount; ++i) {
    tracks.push_back(t);
    t = NextTrackRecord(t);
  }
  return tracks;
}

// The list-window columns of a section that had none.
void DefaultListColumns(Section* s) { std::memcpy(s->listColumns, kDefaultListColumns, sizeof s->listColumns); }

// Fields of versions up to 1104, in memory order.
void ConvertOldViewFields(std::vector<uint8_t>& b, uint16_t version, const std::vector<Track*>& tracks) {
  auto* s = reinterpret_cast<Section*>(b.data());
  // The steps run from the oldest change to the newest, each working on what the one before left.
  // Here a last column of 100 gives a third of 99 and a second of 98, stored where the next step
  // picks them up.
  if (version < kOldMeterWordsBefore) {
    const int32_t value = int16_t(Half(b, kOldLastColumn)) - 1;
    SetWord(b, kOldThirdColumn, uint32_t(value));
    SetHalf(b, kOldSecondColumn, uint16_t(value - 1));
  }
  if (version < kOldViewWordsBefore) {
    const uint16_t middle = Half(b, kOldMiddleColumns);
    const uint16_t last = Half(b, kOldLastColumn);
    s->listColumns[0] = Half(b, kOldFirstColumn);
    s->listColumns[1] = Half(b, kOldSecondColumn);
    s->listColumns[2] = uint16_t(Word(b, kOldThirdColumn));
    for (int32_t i : {3, 4, 5, 8}) s->listColumns[i] = middle;
    s->listColumns[9] = last;
    SetWord(b, kOldThirdColumn, 0);
    SetHalf(b, kOldMiddleColumns, 0);
    SetHalf(b, kOldFirstColumn, 0);
    SetHalf(b, kOldSecondColumn, 0);
  }
  // A negative number means no record track. Only the first track with a matching number is armed,
  // and hasRecordTrack is left alone when none matches.
  if (version <= kLastRecordTrackByte && s->recordTrack >= 0) {
    for (Track* t : tracks) {
      if (t->number != uint8_t(s->recordTrack)) continue;
      t->stateFlags |= kTrackStateArmed;
      s->hasRecordTrack = 1;
      break;
    }
  }
  if (version <= kLastListDefaults) {
    // The list font of a new section: none chosen yet.
    s->listRowSetting = 5;
    s->listFont = 0;
    s->listLineHeight = 0;
  }
  if (s->listColumns[0] != 0) {
    // Counting down reads each column before it is overwritten: columns 4 to 9 land in 5 to 10,
    // and column 4 keeps its value. Counting up would spread column 4 over all of them.
    for (int32_t i = 9; i >= 4; --i) s->listColumns[i + 1] = s->listColumns[i];
  } else {
    DefaultListColumns(s);
  }
}
}  // namespace

StoredSectionLayout StoredSectionLayoutOf(uint16_t v) {
  StoredSectionLayout layout;
  if (v <= kLastHeader154) {
    layout.headerSize = 154;
  } else if (v >= kFirstHeader218 && v <= kLastHeader218) {
    layout.headerSize = 218;
  } else if (v < kFirstCurrentHeader) {
    // Reached by versions 1575 to 1616, and also by 1034 to 1039, which lie between the two ranges
    // above.
    layout.headerSize = 348;
  } else {
    layout.headerSize = kSectionHeaderSize;
  }
  // Track sizes change at other versions than headers do: 1600 pairs a 348-byte header with
  // 192-byte tracks, 1700 a 404-byte header with 264-byte tracks.
  if (v <= kLastTrack108) {
    layout.trackSize = 108;
  } else if (v <= kLastTrack144) {
    layout.trackSize = 144;
  } else if (v <= kLastTrack192) {
    layout.trackSize = 192;
  } else if (v <= kLastTrack264) {
    layout.trackSize = 264;
  } else {
    layout.trackSize = kTrackRecordSize;
  }
  layout.refSize = v < kFirstCurrentHeader ? 4 : kSubsectionRefSize;
  layout.currentTracksToo = v >= kFirstCurrentHeader;
  return layout;
}

// Only an exact match counts. In version 1700 a record with 2 references may have 264 + 16 = 280
// bytes or 384 + 16 = 400; a size of 300 gives 0, which CheckStoredTrackRecords turns into an
// error.
int32_t StoredTrackFixedSize(const StoredSectionLayout& layout, int32_t recordSize, int32_t refs) {
  const int32_t refBytes = layout.refSize * refs;
  if (recordSize == layout.trackSize + refBytes) return layout.trackSize;
  if (layout.currentTracksToo && recordSize == kTrackRecordSize + refBytes) return kTrackRecordSize;
  return 0;
}

int32_t MinimumSubsectionSize(uint16_t v) {
  const StoredSectionLayout layout = StoredSectionLayoutOf(v);
  return layout.headerSize + layout.trackSize;
}

int32_t MinimumSectionSize(uint16_t v) {
  if (v <= kLastMinimum154) return 154;
  if (v <= kLastMinimum218) return 218;
  if (v < kFirstCurrentHeader) return 348;
  return kSectionHeaderSize;
}

// Reads the block without changing it, so a refused block stays as it was. In version 1000 two
// tracks without references need exactly 154 + 108 + 108 = 370 bytes; one byte more or less is
// refused.
OSErr CheckStoredTrackRecords(const uint8_t* block, int32_t size, const StoredSectionLayout& layout) {
  if (size < layout.headerSize) return kErrRecordBadSize;
  const int32_t count = ReadBE16(block);
  int64_t at = layout.headerSize;
  for (int32_t i = 0; i < count; ++i) {
    // The size word and the reference count lead the record, so its first four bytes must lie
    // inside the block before either is read.
    if (at + 4 > size) return kErrRecordBadSize;
    const int32_t recordSize = int16_t(ReadBE16(block + at + offsetof(Track, recordSize)));
    const int32_t refs = block[at + offsetof(Track, subsectionRefCount)];
    if (StoredTrackFixedSize(layout, recordSize, refs) == 0 || at + recordSize > size) return kErrRecordBadSize;
    at += recordSize;
  }
  return at == size ? noErr : kErrRecordBadSize;
}

OSErr ConvertSectionFromFile(std::vector<uint8_t>* block, uint16_t version) {
  const StoredSectionLayout layout = StoredSectionLayoutOf(version);
  std::vector<uint8_t>& stored = *block;
  OSErr err = CheckStoredTrackRecords(stored.data(), int32_t(stored.size()), layout);
  if (err != noErr) return err;
  const int32_t count = ReadBE16(stored.data());
  // The size words are converted before any record is copied, because the loop below and
  // WidenTrackRecord read them in memory order.
  err = SwapTrackSizeWords(stored.data(), int32_t(stored.size()), layout.headerSize, count, false);
  if (err != noErr) return err;

  std::vector<uint8_t> out(kSectionHeaderSize, 0);
  WidenSectionHeader(out, stored.data(), layout.headerSize);
  int32_t from = layout.headerSize;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t storedSize = LoadField<int16_t>(stored.data(), from + offsetof(Track, recordSize));
    WidenTrackRecord(out, int32_t(out.size()), stored.data() + from, layout, version);
    from += storedSize;
  }
  // The header comes first, since TrackRecords needs its converted track count. `out` has reached
  // its final size by now, so the track pointers stay valid for the steps below.
  SwapSectionHeader(out.data());
  const std::vector<Track*> tracks = TrackRecords(out);
  for (Track* t : tracks) SwapTrackFields(t);

  auto* header = reinterpret_cast<Section*>(out.data());
  // Arithmetic on fields has to wait until they are in memory order. A scale of 256 becomes 1024.
  if (version < kQuarterTempoScaleBefore) header->tempoScale = uint16_t(header->tempoScale * 4);
  if (version <= kLastOldView) ConvertOldViewFields(out, version, tracks);
  if (version <= kLastShiftedColumns) {
    // Column 9 is set before column 8; the other way round both would end up with column 7's
    // value. Column 9's earlier value is dropped. Versions up to 1104 arrive here with columns
    // that ConvertOldViewFields has already shifted or defaulted.
    header->listColumns[9] = header->listColumns[8];
    header->listColumns[8] = header->listColumns[7];
  }
  if (header->oldMixerFocus != 0) {
    header->mixerFocus = header->oldMixerFocus;
    header->oldMixerFocus = 0;
  }
  *block = std::move(out);
  return noErr;
}

// Each version test stands alone, so an old track passes through several steps in turn. Run it
// once per loaded track: a second run would double the outputs again.
void ConvertTrackFields(uint16_t version) {
  constexpr uint16_t kClearOldValueBefore = 1025;
  constexpr uint16_t kLastWithoutArpeggiator = 1049;
  constexpr uint16_t kDoubledOutputsBefore = 1121;
  constexpr uint16_t kClearLastChannelBefore = 1845;
  constexpr uint16_t kKindFromOutputBefore = 1536;
  constexpr uint16_t kLastSubsectionBytes = 1833;
  Track* t = gCurrentTrack;
  if (version < kClearOldValueBefore) t->oldVersionValue = 0;
  if (version <= kLastWithoutArpeggiator) t->arpeggiator = 0xFF;
  if (version < kDoubledOutputsBefore) {
    const int32_t n = std::min<int32_t>(t->outputCount, 8);
    for (int32_t i = 0; i < n; ++i) t->outputs[i] = uint16_t(t->outputs[i] * 2);
  }
  if (version < kClearLastChannelBefore) {
    t->lastChannel = 0;
    t->inputPairPlus1 = 0;
    std::memset(t->reserved118, 0, sizeof t->reserved118);
  }
  if (version < kKindFromOutputBefore) UpdateTrackKind();
  if (version <= kLastSubsectionBytes && t->subsectionRefCount > 0 && t->eventList != 0) {
    const EventBlock block = EventBlockOf(t->eventList);
    auto* e = reinterpret_cast<TrackEvent*>(block.start);
    // The event head is checked against the block's end before its time is read, and a time of 0
    // ends the list. A length of 0 also stops the walk, since stepping by it would never move on.
    while (EventHeadInBlock(e, block.end) && e->time != 0) {
      const int32_t length = CheckedEventLength(e, block.end);
      if (length == 0) break;
      if ((e->status & 0xF0) == kEventKindSubsection) {
        auto* subsection = reinterpret_cast<SubsectionEvent*>(e);
        subsection->valueLow = 0;
        subsection->valueHigh = 0;
      }
      e = EventAfter(e, length);
    }
  }
}

// A nonzero exponent means the byte is already unpacked. A low half of 0 leaves the exponent at 0,
// so that test cannot tell a finished section from a packed one; call this once per section.
void ConvertSectionMeter(Section* section) {
  if (section->zoomExponent != 0) return;
  const uint8_t packed = section->zoomStep;
  const int32_t low = packed & 0x0F;
  // The low four bits are a signed number: 0 to 9 stand for themselves, 10 to 15 for -6 to -1. A
  // packed 0x3E has a low half of 14, giving exponent -2, held as 254 in the byte, and step 3.
  section->zoomExponent = uint8_t(low > 9 ? low - 16 : low);
  section->zoomStep = uint8_t(packed >> 4);
}
