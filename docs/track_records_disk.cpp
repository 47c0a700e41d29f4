// Loop records and drum sets on disk.
#include "docs/track_records_disk.h"

#include <cstring>
#include <vector>

#include "docs/file_stream.h"
#include "model/loops.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/record_fields.h"

namespace {
constexpr int32_t kOldLoopHeaderSize = 12;
constexpr int32_t kOldLoopEntrySize = 32;
constexpr int32_t kDrumRowsOffset = 564;
constexpr int32_t kDrumRowCount = 128;
constexpr int32_t kOldDrumRowSize = 8;
constexpr int32_t kDrumRowSize = 16;
// Room for the whole table of 128 rows of 16 bytes.
constexpr int32_t kOldDrumInsert = 2048;
// The growth from 8-byte to 16-byte rows: 128 times 8.
constexpr int32_t kDrumInsert1847 = 1024;
// The end of the table of 8-byte rows: 564 + 128 * 8.
constexpr int32_t kDrumInsertAt1847 = 1588;
constexpr uint16_t kLastOldDrumSet = 1846;
constexpr uint16_t kDrumSet1847 = 1847;
constexpr uint16_t kLastNativeDrumWord = 1603;
constexpr uint16_t kNativeDrumWordLimit = 256;

constexpr RecordField kLoopRecordHeaderFields[] = {
    RECORD_FIELD(LoopRecordHeader, currentEntry, kAsHeld),
    RECORD_FIELD(LoopRecordHeader, reserved4, kAsHeld),
    RECORD_FIELD(LoopRecordHeader, count, kBigEndian),
    RECORD_FIELD(LoopRecordHeader, trackEnd, kBigEndian),
};
constexpr RecordField kLoopEntryFields[] = {
    RECORD_FIELD(LoopEntry, passStart, kBigEndian),
    RECORD_FIELD(LoopEntry, start, kBigEndian),
    RECORD_FIELD(LoopEntry, end, kBigEndian),
    RECORD_FIELD(LoopEntry, reserved12, kAsHeld),
    RECORD_FIELD(LoopEntry, count, kBigEndian),
    RECORD_FIELD(LoopEntry, pass, kBigEndian),
    RECORD_FIELD(LoopEntry, spanEnd, kBigEndian),
    RECORD_FIELD(LoopEntry, startEventOffset, kAsHeld),
    RECORD_FIELD(LoopEntry, endEventOffset, kAsHeld),
    RECORD_FIELD(LoopEntry, runTime, kBytes),
};
}  // namespace

const RecordLayout kLoopRecordHeaderLayout = LayoutOf(kLoopRecordHeaderFields, sizeof(LoopRecordHeader));
const RecordLayout kLoopEntryLayout = LayoutOf(kLoopEntryFields, sizeof(LoopEntry));

void SwapLoopRecord(void* record, int32_t size) {
  auto* p = static_cast<uint8_t*>(record);
  if (size < kLoopRecordHeaderSize) return;
  SwapRecordFields(p, kLoopRecordHeaderLayout);
  // The block's size bounds the walk, not the header's count, whose byte order depends on the
  // direction. Bytes after the last whole entry stay as they are.
  for (int32_t at = kLoopRecordHeaderSize; at + kLoopEntrySize <= size; at += kLoopEntrySize) {
    SwapRecordFields(p + at, kLoopEntryLayout);
  }
}

OSErr WidenLoopRecord(Handle record) {
  const int32_t size = TbHandleSize(record);
  const auto* old = static_cast<const uint8_t*>(TbHandleDeref(record));
  if (old == nullptr || size < kOldLoopHeaderSize) return kErrRecordBadSize;
  // Division drops a partial last entry. A block of 80 bytes has 68 after its header, so 2 entries
  // are kept and 4 bytes are lost; the result is 16 + 2 * 48 = 112 bytes.
  const int32_t entries = (size - kOldLoopHeaderSize) / kOldLoopEntrySize;
  // The new layout is built apart from the block, since the wider entries would overwrite old ones
  // not yet copied and the resize may move the block. The last 4 bytes of the header and the last
  // 16 of each entry stay zero.
  std::vector<uint8_t> widened(size_t(kLoopRecordHeaderSize + entries * kLoopEntrySize), 0);
  std::memcpy(widened.data(), old, kOldLoopHeaderSize);
  for (int32_t i = 0; i < entries; ++i) {
    std::memcpy(widened.data() + kLoopRecordHeaderSize + i * kLoopEntrySize,
                old + kOldLoopHeaderSize + i * kOldLoopEntrySize, kOldLoopEntrySize);
  }
  TbHandleResize(record, int32_t(widened.size()));
  if (TbMemoryLastError() != noErr) return TbMemoryLastError();
  std::memcpy(TbHandleDeref(record), widened.data(), widened.size());
  return noErr;
}

void SwapDrumSetFields(void* drumSet, int32_t size, uint16_t version, bool toFile) {
  auto* p = static_cast<uint8_t*>(drumSet);
  if (size >= 34) SwapField16(p, 32);
  if (size < 48) return;
  const bool nativeWord = !toFile && version >= 1 && version <= kLastNativeDrumWord;
  // The word is tested as memory reads it, before any swap. In a file of version 1 to 1603, a
  // stored 3 is kept, while 768 (0x0300) is over the limit and becomes 3. Writing swaps without
  // this test, and so does reading any other version, 0 included.
  if (!nativeWord || LoadField<uint16_t>(p, 46) > kNativeDrumWordLimit) SwapField16(p, 46);
}

// Up to version 1846 there is no row table, so an empty one is inserted at 564. Version 1847 has
// 8-byte rows, which are given more room and then spread out. Later versions pass through with no
// size check.
OSErr WidenDrumSet(Handle drumSet, uint16_t version) {
  if (version <= kLastOldDrumSet) {
    if (TbHandleSize(drumSet) < kDrumRowsOffset) return kErrRecordBadSize;
    return InsertZeroedBytes(drumSet, kDrumRowsOffset, kOldDrumInsert);
  }
  if (version != kDrumSet1847) return noErr;
  if (TbHandleSize(drumSet) < kDrumInsertAt1847) return kErrRecordBadSize;
  const OSErr err = InsertZeroedBytes(drumSet, kDrumInsertAt1847, kDrumInsert1847);
  if (err != noErr) return err;
  // Fetched after the insertion, which may have moved the block.
  auto* p = static_cast<uint8_t*>(TbHandleDeref(drumSet));
  // Spread from the last row down so no row is overwritten before it moves.
  for (int32_t row = kDrumRowCount - 1; row >= 0; --row) {
    uint8_t* to = p + kDrumRowsOffset + row * kDrumRowSize;
    // Row 127 goes from 1580 to 2596 and row 1 from 572 to 580. Row 0 lands on itself, which
    // memmove allows and memcpy does not.
    std::memmove(to, p + kDrumRowsOffset + row * kOldDrumRowSize, kOldDrumRowSize);
    // The second half of a wide row may still hold old row bytes: that of row 0, at 572, held row
    // 1. It must be cleared after the move.
    std::memset(to + kOldDrumRowSize, 0, kDrumRowSize - kOldDrumRowSize);
  }
  return noErr;
}
