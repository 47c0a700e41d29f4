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


uint32_t Word(const std::vector<uint8_t>& b, int32_t at) { return LoadField<uint32_t>(b.data(), size_t(at)); }
void SetWord(std::vector<uint8_t>& b, int32_t at, uint32_t v) { StoreField<uint32_t>(b.data(), size_t(at), v); }
void MoveWord(std::vector<uint8_t>& b, int32_t base, int32_t from, int32_t to) {
  SetWord(b, base + to, Word(b, base + from));
  SetWord(b, base + from, 0);
}
uint16_t Half(const std::vector<uint8_t>& b, int32_t at) { return LoadField<uint16_t>(b.data(), size_t(at)); }
void SetHalf(std::vector<uint8_t>& b, int32_t at, uint16_t v) { StoreField<uint16_t>(b.data(), size_t(at), v); }

// The header of an older version widened to 404 bytes, its handle words
// moved to their current places (file order: they only tell presence).
void WidenHeader(std::vector<uint8_t>& out, const uint8_t* stored, int32_t headerSize) {
  std::memcpy(out.data(), stored, size_t(headerSize));
  if (headerSize == kSectionHeaderSize) return;
  for (auto [from, to] : {std::pair{2, 348}, {18, 356}, {22, 364}, {40, 372}, {96, 380}, {214, 396}}) {
    MoveWord(out, 0, from, to);
  }
  // The old editor word was a float; its whole value tells whether a block follows.
  const uint32_t bits = ReadBE32(out.data() + 190);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  const int32_t whole = std::isfinite(value) && std::fabs(value) < 2147483520.0f ? int32_t(value) : 0;
  SetWord(out, 388, uint32_t(whole));
  SetWord(out, 190, 0);
}

// One track record of an older version widened to 384 bytes plus 8-byte
// references; returns the new record's size.
int32_t WidenTrack(std::vector<uint8_t>& out, int32_t at, const uint8_t* stored, const StoredSectionLayout& layout,
                   uint16_t version) {
  const int32_t refs = stored[2];
  const int32_t size = kTrackRecordSize + kSubsectionRefSize * refs;
  out.resize(size_t(at + size), 0);
  std::memcpy(out.data() + at, stored, size_t(std::min(layout.trackSize, kTrackRecordSize)));
  for (int32_t i = 0; i < refs; ++i) {
    std::memcpy(out.data() + at + kTrackRecordSize + kSubsectionRefSize * i,
                stored + layout.trackSize + layout.refSize * i, size_t(layout.refSize));
  }
  StoreField<uint16_t>(out.data(), size_t(at), uint16_t(size));
  if (version < kFirstCurrentHeader) {
    for (auto [from, to] : {std::pair{4, 192}, {132, 200}, {8, 208}, {64, 216}, {72, 224}, {76, 232},
                            {100, 240}, {112, 248}, {140, 256}}) {
      SetWord(out, at + to, Word(out, at + from));
    }
    SetWord(out, at + 124, 0);
    SetWord(out, at + 128, 0);
  }
  if (version == kColourMarkerVersion && out[size_t(at + 127)] != kTrackDefaultColourMarker) {
    SetWord(out, at + 124, 0);
    SetWord(out, at + 128, 0);
  }
  return size;
}

// Offsets of the track records of a current-layout block in memory order.
std::vector<int32_t> TrackOffsets(const std::vector<uint8_t>& b) {
  std::vector<int32_t> offsets;
  int32_t at = kSectionHeaderSize;
  for (int32_t i = 0; i < Half(b, 0); ++i) {
    offsets.push_back(at);
    at += int16_t(Half(b, at));
  }
  return offsets;
}

// The list-window columns of a section that had none.
void DefaultListColumns(std::vector<uint8_t>& b) {
  constexpr uint16_t kLastColumnMinimum = 888;
  for (int32_t i = 3; i <= 6; ++i) SetHalf(b, 154 + 2 * i, 0);
  SetHalf(b, 168, 30);
  SetHalf(b, 170, 60);
  SetHalf(b, 172, 120);
  SetHalf(b, 174, kLastColumnMinimum);
}

// Fields of versions up to 1104, in memory order.
void ConvertOldViewFields(std::vector<uint8_t>& b, uint16_t version, const std::vector<int32_t>& tracks) {
  if (version < kOldMeterWordsBefore) {
    const int32_t value = int16_t(Half(b, 140)) - 1;
    SetWord(b, 2, uint32_t(value));
    SetHalf(b, 152, uint16_t(value - 1));
  }
  if (version < kOldViewWordsBefore) {
    const uint16_t at136 = Half(b, 136);
    SetHalf(b, 154, Half(b, 138));
    SetHalf(b, 156, Half(b, 152));
    SetHalf(b, 158, uint16_t(Word(b, 2)));
    for (int32_t to : {160, 162, 164, 170}) SetHalf(b, to, at136);
    SetHalf(b, 172, Half(b, 140));
    SetWord(b, 2, 0);
    SetHalf(b, 136, 0);
    SetHalf(b, 138, 0);
    SetHalf(b, 152, 0);
  }
  if (version <= kLastRecordTrackByte && int8_t(b[6]) >= 0) {
    for (int32_t at : tracks) {
      if (b[size_t(at + 3)] != b[6]) continue;
      b[size_t(at + 59)] |= kTrackStateArmed;
      b[33] = 1;
      break;
    }
  }
  if (version <= kLastListDefaults) {
    // The list font of a new section: none chosen yet.
    SetHalf(b, 182, 5);
    SetHalf(b, 184, 0);
    SetHalf(b, 186, 0);
  }
  if (Half(b, 154) != 0) {
    for (int32_t at = 172; at >= 162; at -= 2) SetHalf(b, at + 2, Half(b, at));
  } else {
    DefaultListColumns(b);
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
    layout.headerSize = 348;
  } else {
    layout.headerSize = kSectionHeaderSize;
  }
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
  return layout;
}

int32_t MinimumSectionSize(uint16_t v) {
  if (v <= kLastMinimum154) return 154;
  if (v <= kLastMinimum218) return 218;
  if (v < kFirstCurrentHeader) return 348;
  return kSectionHeaderSize;
}

OSErr CheckStoredTrackRecords(const uint8_t* block, int32_t size, const StoredSectionLayout& layout) {
  if (size < layout.headerSize) return kErrRecordBadSize;
  const int32_t count = ReadBE16(block);
  int64_t at = layout.headerSize;
  for (int32_t i = 0; i < count; ++i) {
    if (at + 4 > size) return kErrRecordBadSize;
    const int32_t recordSize = int16_t(ReadBE16(block + at));
    const int32_t refs = block[at + 2];
    if (recordSize != layout.trackSize + layout.refSize * refs || at + recordSize > size) return kErrRecordBadSize;
    at += recordSize;
  }
  return at == size ? noErr : kErrRecordBadSize;
}

OSErr ConvertSectionBlockFromFile(std::vector<uint8_t>* block, uint16_t version) {
  const StoredSectionLayout layout = StoredSectionLayoutOf(version);
  std::vector<uint8_t>& stored = *block;
  OSErr err = CheckStoredTrackRecords(stored.data(), int32_t(stored.size()), layout);
  if (err != noErr) return err;
  const int32_t count = ReadBE16(stored.data());
  err = SwapTrackSizeWords(stored.data(), int32_t(stored.size()), layout.headerSize, count, false);
  if (err != noErr) return err;

  std::vector<uint8_t> out(kSectionHeaderSize, 0);
  WidenHeader(out, stored.data(), layout.headerSize);
  int32_t from = layout.headerSize;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t storedSize = int16_t(LoadField<uint16_t>(stored.data(), size_t(from)));
    WidenTrack(out, int32_t(out.size()), stored.data() + from, layout, version);
    from += storedSize;
  }
  SwapSectionHeader(out.data());
  const std::vector<int32_t> tracks = TrackOffsets(out);
  for (int32_t at : tracks) SwapTrackFields(out.data() + at);

  if (version < kQuarterTempoScaleBefore) SetHalf(out, 38, uint16_t(Half(out, 38) * 4));
  if (version <= kLastOldView) ConvertOldViewFields(out, version, tracks);
  if (version <= kLastShiftedColumns) {
    SetHalf(out, 172, Half(out, 170));
    SetHalf(out, 170, Half(out, 168));
  }
  if (out[195] != 0) {
    SetWord(out, 18, out[195]);
    out[195] = 0;
  }
  *block = std::move(out);
  return noErr;
}

void ConvertTrackFields(uint16_t version) {
  constexpr uint16_t kClearOldValueBefore = 1025;
  constexpr uint16_t kLastByte107 = 1049;
  constexpr uint16_t kDoubledOutputsBefore = 1121;
  constexpr uint16_t kClear116Before = 1845;
  constexpr uint16_t kKindFromOutputBefore = 1536;
  constexpr uint16_t kLastSubsectionBytes = 1833;
  Track* t = gCurrentTrack;
  if (version < kClearOldValueBefore) t->oldVersionValue = 0;
  if (version <= kLastByte107) t->tracksWindowValues[3] = 0xFF;
  if (version < kDoubledOutputsBefore) {
    const int32_t n = std::min<int32_t>(t->outputCount, 8);
    for (int32_t i = 0; i < n; ++i) t->outputs[i] = uint16_t(t->outputs[i] * 2);
  }
  if (version < kClear116Before) StoreField<uint32_t>(t, 116, 0);
  if (version < kKindFromOutputBefore) UpdateTrackKind();
  if (version <= kLastSubsectionBytes && t->subsectionRefCount > 0 && t->eventList != 0) {
    const EventBlock block = EventBlockOf(t->eventList);
    auto* e = reinterpret_cast<TrackEvent*>(block.start);
    while (EventHeadInBlock(e, block.end) && e->time != 0) {
      const int32_t length = CheckedEventLength(e, block.end);
      if (length == 0) break;
      if ((e->status & 0xF0) == kEventKindSubsection) {
        reinterpret_cast<uint8_t*>(e)[8] = 0;
        reinterpret_cast<uint8_t*>(e)[10] = 0;
      }
      e = EventAfter(e, length);
    }
  }
}

void ConvertSectionMeter(Section* section) {
  if (section->zoomExponent != 0) return;
  const uint8_t packed = section->creationSetting;
  const int32_t low = packed & 0x0F;
  section->zoomExponent = uint8_t(low > 9 ? low - 16 : low);
  section->creationSetting = uint8_t(packed >> 4);
}
