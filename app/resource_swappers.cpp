// Byte-order procedures of the program's own resource types, and the resource
// getters that remember the id being fetched. Every procedure first checks
// the record's size against its layout, so a damaged resource is refused
// whole (and left as it was) instead of being converted past its end.
#include "app/resource_swappers.h"

#include <cstddef>
#include <cstdint>

#include "core/stored_records.h"
#include "docs/track_record_swap.h"
#include "midi/files/error_texts.h"
#include "model/drum_sets.h"
#include "model/section.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "ui/colour_schemes.h"

int16_t gLastResourceId = 0;

namespace {

// Colour-scheme ('KSTL') layout: two allowed sizes; packed flag bytes are
// stored with their bits in the opposite order.
constexpr int32_t kColorSchemeSize = 768;
constexpr int32_t kColorSchemeLongSize = 1808;

constexpr int32_t kBitmapHeadSize = 14;
constexpr int32_t kErrorTableHeadSize = 4;
constexpr int32_t kErrorTableMinSize = 8;
constexpr int32_t kErrorTableEntrySize = 4;
constexpr int32_t kDrumSetMinSize = 134;
constexpr int32_t kProgressionEntrySize = 18;
constexpr int32_t kTextStyleHeadSize = 2;
constexpr int32_t kTextStyleEntrySize = 20;
constexpr int32_t kScPnSize = 36;
constexpr int32_t kRsfdHeadSize = 36;
constexpr int16_t kTrackEventsVersion = 0x643;


using ByteSwapper = OSErr (*)(uint8_t* data, int32_t size, uint8_t direction);

// Runs a byte-level conversion over the resource's block. The block is
// neither resized nor moved while the conversion runs.
OSErr ConvertResource(Handle resource, uint8_t direction, ByteSwapper convert) {
  int32_t size = TbHandleSize(resource);
  auto* data = static_cast<uint8_t*>(TbHandleDeref(resource));
  if (data == nullptr) {
    OSErr err = TbMemoryLastError();
    return err != noErr ? err : kErrNilHandle;
  }
  return convert(data, size, direction);
}

// A count or size field as the record holds it before conversion.
uint16_t SourceField16(const uint8_t* data, size_t offset, uint8_t direction) {
  uint16_t v = LoadField<uint16_t>(data, offset);
  return direction == kSwapFromFile ? Swap16(v) : v;
}
uint32_t SourceField32(const uint8_t* data, size_t offset, uint8_t direction) {
  uint32_t v = LoadField<uint32_t>(data, offset);
  return direction == kSwapFromFile ? Swap32(v) : v;
}

// Swaps every 16-bit field in [from, to).
void SwapRun16(uint8_t* data, size_t from, size_t to) {
  for (size_t offset = from; offset + 2 <= to; offset += 2) SwapField16(data, offset);
}
void SwapRun32(uint8_t* data, size_t from, size_t to) {
  for (size_t offset = from; offset + 4 <= to; offset += 4) SwapField32(data, offset);
}
void ReverseBitsAt(uint8_t* data, size_t offset) { data[offset] = ReverseBits(data[offset]); }

OSErr ConvertColorScheme(uint8_t* data, int32_t size, uint8_t) {
  if (size < kColorSchemeSize) return kErrRecordTooShort;
  if (size != kColorSchemeSize && size != kColorSchemeLongSize) return kErrRecordBadSize;
  SwapRun16(data, 0, 58);
  ReverseBitsAt(data, 58);
  ReverseBitsAt(data, 59);
  SwapRun16(data, 60, 640);
  ReverseBitsAt(data, 640);
  SwapField16(data, 642);
  SwapField16(data, 644);
  // 646..743 are bytes and byte strings.
  if (size == kColorSchemeLongSize) SwapRun16(data, 744, kColorSchemeLongSize);
  return noErr;
}

OSErr ConvertFirstWord(uint8_t* data, int32_t size, uint8_t) {
  return SwapFirstWordChecked(data, size) == noErr ? noErr : kErrRecordTooShort;
}

OSErr ConvertBitmap(uint8_t* data, int32_t size, uint8_t) {
  if (size < kBitmapHeadSize) return kErrRecordTooShort;
  SwapRun16(data, 4, kBitmapHeadSize);  // row bytes, then the bounds rectangle
  return noErr;
}

// 'SERR' 128 is the error table: a count, two bytes, then count entries of a
// code and a text offset. The other ids are string lists.
// The id of the record being converted: the platform's when it is the
// caller (a save converts several records in one pass), else the last one
// fetched through the getters below.
int16_t ConvertingId() {
  int16_t id = 0;
  return TbResourceConvertingId(&id) ? id : gLastResourceId;
}

OSErr ConvertErrorTable(uint8_t* data, int32_t size, uint8_t direction) {
  if (ConvertingId() != kErrorTableId) return ConvertFirstWord(data, size, direction);
  if (size < kErrorTableMinSize) return kErrRecordTooShort;
  auto count = static_cast<int16_t>(SourceField16(data, 0, direction));
  if (count < 0) return kErrRecordBadSize;
  int64_t end = kErrorTableHeadSize + int64_t{count} * kErrorTableEntrySize;
  if (end > size) return kErrRecordTooShort;
  SwapField16(data, 0);
  // Both directions convert the entries, so a table written back reads the same.
  SwapRun16(data, kErrorTableHeadSize, static_cast<size_t>(end));
  return noErr;
}

OSErr ConvertDrumSet(uint8_t* data, int32_t size, uint8_t direction) {
  if (size < kDrumSetMinSize) return kErrRecordTooShort;
  return ConvertFirstWord(data, size, direction);
}

OSErr ConvertStoredRecord(uint8_t* data, int32_t size, uint8_t direction) {
  return SwapStoredRecordByKind(ConvertingId(), data, size, direction);
}

// Arrays of fixed-size records: a partial record at the end stays as it is.
OSErr ConvertProgression(uint8_t* data, int32_t size, uint8_t) {
  if (size < kProgressionEntrySize) return kErrRecordTooShort;
  for (int32_t at = 0; at + kProgressionEntrySize <= size; at += kProgressionEntrySize) {
    SwapField32(data, at + 0);
    SwapField32(data, at + 12);
  }
  return noErr;
}

OSErr ConvertInstrumentTable(uint8_t* data, int32_t size, uint8_t) {
  if (size < kDrumInstrumentEntrySize) return kErrRecordTooShort;
  for (int32_t at = 0; at + kDrumInstrumentEntrySize <= size; at += kDrumInstrumentEntrySize) {
    SwapField16(data, at + kDrumInstrumentSetIdAt);
    SwapField16(data, at + kDrumInstrumentPortWordAt);
    SwapField32(data, at + kDrumInstrumentSecondWordAt);
  }
  return noErr;
}

// The classic text-style scrap: a count and count 20-byte entries (start
// offset, then eight 16-bit fields). A count the data cannot hold becomes 0.
OSErr ConvertTextStyle(uint8_t* data, int32_t size, uint8_t direction) {
  if (size < kTextStyleHeadSize) return kErrRecordTooShort;
  auto count = static_cast<int16_t>(SourceField16(data, 0, direction));
  if (count < 0 || int64_t{count} * kTextStyleEntrySize + kTextStyleHeadSize > size) {
    StoreField<uint16_t>(data, 0, 0);
    return noErr;
  }
  SwapField16(data, 0);
  for (int32_t i = 0; i < count; ++i) {
    size_t entry = kTextStyleHeadSize + size_t(i) * kTextStyleEntrySize;
    SwapField32(data, entry);
    SwapRun16(data, entry + 4, entry + kTextStyleEntrySize);
  }
  return noErr;
}

OSErr ConvertScPn(uint8_t* data, int32_t size, uint8_t) {
  if (size < kScPnSize) return kErrRecordTooShort;
  SwapRun16(data, 0, kScPnSize);
  return noErr;
}

// Eight 32-bit fields, four bytes, then as many 32-bit values as the first
// field counts; the size must match the count exactly.
OSErr ConvertRsfd(uint8_t* data, int32_t size, uint8_t direction) {
  if (size < 4) return kErrRecordTooShort;
  uint32_t count = SourceField32(data, 0, direction);
  int64_t expected = kRsfdHeadSize + int64_t{count} * 4;
  if (size < expected) return kErrRecordTooShort;
  if (size > expected) return kErrRecordBadSize;
  SwapRun32(data, 0, 32);
  SwapRun32(data, kRsfdHeadSize, static_cast<size_t>(expected));
  return noErr;
}

OSErr ConvertTrackEvents(uint8_t* data, int32_t size, uint8_t direction) {
  return SwapEventList(data, size, direction, kTrackEventsVersion);
}

// The header's clocks per beat is converted in both directions: a groove
// written back must read the same. The track fields a groove uses lead the
// record in every layout.
OSErr ConvertGroove(uint8_t* data, int32_t size, uint8_t) {
  int32_t header;
  if (size == kGrooveSize || size == kGrooveMediumSize) {
    header = kSectionHeaderSize;
    SwapField16(data, offsetof(Section, defaultClocksPerBeat));
  } else if (size == kGrooveOldSize) {
    header = kGrooveOldHeaderSize;
  } else {
    return kErrRecordTooShort;
  }
  uint8_t* track = data + header;
  SwapField32(track, offsetof(Track, runTime));  // a groove's clocks per quarter note
  SwapField32(track, offsetof(Track, endTick));
  SwapField16(track, offsetof(Track, eventsResourceId));
  return noErr;
}

}  // namespace

OSErr SwapColorSchemeResource(Handle r, uint8_t d) { return ConvertResource(r, d, ConvertColorScheme); }
OSErr SwapFirstWordResource(Handle r, uint8_t d) { return ConvertResource(r, d, ConvertFirstWord); }
OSErr SwapBitmapResource(Handle r, uint8_t d) { return ConvertResource(r, d, ConvertBitmap); }
OSErr SwapErrorTableResource(Handle r, uint8_t d) { return ConvertResource(r, d, ConvertErrorTable); }
OSErr SwapDrumSetResource(Handle r, uint8_t d) { return ConvertResource(r, d, ConvertDrumSet); }
OSErr SwapStoredRecordResource(Handle r, uint8_t d) { return ConvertResource(r, d, ConvertStoredRecord); }
OSErr SwapProgressionResource(Handle r, uint8_t d) { return ConvertResource(r, d, ConvertProgression); }
OSErr SwapInstrumentTableResource(Handle r, uint8_t d) {
  return ConvertResource(r, d, ConvertInstrumentTable);
}
OSErr SwapTextStyleResource(Handle r, uint8_t d) { return ConvertResource(r, d, ConvertTextStyle); }
OSErr SwapScPnResource(Handle r, uint8_t d) { return ConvertResource(r, d, ConvertScPn); }
OSErr SwapRsfdResource(Handle r, uint8_t d) { return ConvertResource(r, d, ConvertRsfd); }
OSErr SwapTrackEventsResource(Handle r, uint8_t d) { return ConvertResource(r, d, ConvertTrackEvents); }
OSErr SwapGrooveResource(Handle r, uint8_t d) { return ConvertResource(r, d, ConvertGroove); }

OSErr RegisterResourceSwappers() {
  struct Registration {
    ResType type;
    ResourceSwapper swapper;
  };
  static const Registration kRegistrations[] = {
      {kColorSchemeType, SwapColorSchemeResource},
      {FourCC("aIsN"), SwapFirstWordResource},
      {FourCC("aOsN"), SwapFirstWordResource},
      {FourCC("DRUM"), SwapFirstWordResource},
      {FourCC("BYBM"), SwapBitmapResource},
      {FourCC("SERR"), SwapErrorTableResource},
      {FourCC("DSET"), SwapDrumSetResource},
      {FourCC("DSEt"), SwapDrumSetResource},
      {FourCC("BMID"), SwapStoredRecordResource},
      {FourCC('K', 'S', 'G', 0xA8), SwapProgressionResource},
      {FourCC("DIDS"), SwapInstrumentTableResource},
      {FourCC("DIDs"), SwapInstrumentTableResource},
      {FourCC("styl"), SwapTextStyleResource},
      {FourCC("ScPn"), SwapScPnResource},
      {FourCC("RSFd"), SwapRsfdResource},
      {FourCC("TRKD"), SwapTrackEventsResource},
      {FourCC("GRVE"), SwapGrooveResource},
      {FourCC("FRNK"), SwapGrooveResource},
  };
  for (const Registration& r : kRegistrations) {
    OSErr err = TbResourceSwapperRegister(r.type, r.swapper);
    // 'styl' is a classic type: a layer that converts it itself may refuse.
    if (err != noErr && r.type != FourCC("styl")) return err;
  }
  return noErr;
}

Handle GetResourceRememberId(ResType type, int16_t id) {
  gLastResourceId = id;
  return TbResourceGet(type, id);
}

Handle GetResourceInCurrentRememberId(ResType type, int16_t id) {
  gLastResourceId = id;
  return TbResourceGetInCurrent(type, id);
}

void AddResourceRememberId(Handle data, ResType type, int16_t id, ConstStringPtr name) {
  gLastResourceId = id;
  TbResourceAdd(data, type, id, name);
}
