/*
 * Reads and patches single fields of a big-endian settings record that sits in a handle behind its
 * own length word. The accessors share one locator that checks the stored count against the handle
 * size, and each then checks its offset against that count, so a short record gives 0 or false.
 * Stores change the handle in place, while the bytes for a song file are built in a copy.
 */
#include "model/track_generator_block.h"

#include <vector>

#include "platform/bytes.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kRecordCountBytes = 4;

// The record's bytes inside the handle and how many of them there are (0
// when the count runs past the handle).
uint8_t* TrackGeneratorRecord(Handle carried, int32_t* size) {
  *size = 0;
  if (carried == 0) return nullptr;
  const int32_t handleSize = TbHandleSize(carried);
  if (handleSize < kRecordCountBytes) return nullptr;
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(carried));
  const uint32_t count = ReadBE32(bytes);
  // The compare is unsigned, so a count with its top bit set is refused instead of turning
  // negative. A 100-byte handle admits counts up to 96.
  if (count > uint32_t(handleSize - kTrackGeneratorRecordAt)) return nullptr;
  *size = int32_t(count);
  return bytes + kTrackGeneratorRecordAt;
}

}  // namespace

uint8_t TrackGeneratorByte(Handle carried, int32_t offset) {
  int32_t size = 0;
  const uint8_t* record = TrackGeneratorRecord(carried, &size);
  return record != nullptr && offset >= 0 && offset < size ? record[offset] : 0;
}

bool TrackGeneratorLong(Handle carried, int32_t offset, int32_t* value) {
  int32_t size = 0;
  const uint8_t* record = TrackGeneratorRecord(carried, &size);
  // The last offset that fits is size - 4: in a 100-byte record 96 passes and 97 fails. Below 4
  // bytes the limit is negative and no offset passes.
  if (record == nullptr || offset < 0 || offset > size - int32_t(sizeof(int32_t))) return false;
  *value = int32_t(ReadBE32(record + offset));
  return true;
}

bool StoreTrackGeneratorByte(Handle carried, int32_t offset, uint8_t value) {
  int32_t size = 0;
  uint8_t* record = TrackGeneratorRecord(carried, &size);
  if (record == nullptr || offset < 0 || offset >= size) return false;
  record[offset] = value;
  return true;
}

bool StoreTrackGeneratorLong(Handle carried, int32_t offset, int32_t value) {
  int32_t size = 0;
  uint8_t* record = TrackGeneratorRecord(carried, &size);
  if (record == nullptr || offset < 0 || offset > size - int32_t(sizeof(int32_t))) return false;
  WriteBE32(record + offset, uint32_t(value));
  return true;
}

std::vector<uint8_t> TrackGeneratorBytesToWrite(Handle carried, int32_t partIndex) {
  if (carried == 0) return {};
  const auto* p = static_cast<const uint8_t*>(TbHandleDeref(carried));
  std::vector<uint8_t> out(p, p + TbHandleSize(carried));
  int32_t size = 0;
  uint8_t* record = TrackGeneratorRecord(carried, &size);
  if (partIndex == 0 || record == nullptr || kGeneratorMusicCodeAt > size - int32_t(sizeof(int32_t))) return out;
  const int32_t wordAt = kTrackGeneratorRecordAt + kGeneratorMusicCodeAt;
  // Must be read before the word is overwritten. An old word of 0 with partIndex 3 becomes 3, and
  // four zero bytes are appended as the empty block's count.
  const bool blockFollows = ReadBE32(out.data() + wordAt) != 0;
  WriteBE32(out.data() + wordAt, uint32_t(partIndex));
  // The music-code block is the last one: an empty one closes the bytes.
  if (!blockFollows) out.insert(out.end(), kRecordCountBytes, 0);
  return out;
}
