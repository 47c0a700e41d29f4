// The arpeggiators' document block. The writer swaps copies, never the live
// records, and zeroes every run-time field; the reader checks every record
// and the list against the block's length before it changes any slot.
#include "midi/arpeggiator/arpeggiator_block.h"

#include <cstring>
#include <vector>

#include "core/memory_helpers.h"
#include "docs/opaque_blocks.h"
#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/input/remote_control_entry.h"
#include "midi/input/remote_control_list_file.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {

// Stored versions below this one were never loaded: the reader steps over
// them by the size of the record before.
constexpr uint16_t kArpFirstLoadedVersion = 2;
constexpr uint8_t kAllArpeggiatorSlots = 0xFF;

// One record of the block: where it starts, how long it is, and whether it
// is loaded into its slot.
struct StoredArpRecord {
  int32_t slot;
  int32_t at;
  int32_t size;
  bool loaded;
};

// A record's run-time fields mean nothing outside this run.
void ClearRunTimeFields(uint8_t* record) {
  std::memset(record + kArpRunStateAt, 0, kArpRunStateBytes);
  for (int32_t p = 0; p < kArpPageCount; ++p) {
    uint8_t* page = record + kArpHeaderSize + p * kArpPageSize;
    for (int32_t s = 0; s < kArpStepCount; ++s)
      std::memset(page + kArpPageStepsAt + s * kArpStepSize + kStepNoteListAt, 0, kStepNoteListBytes);
  }
}

uint8_t BlockModeBits() {
  uint8_t modes = 0;
  if (gRealTimeArpOn.load(std::memory_order_relaxed) != 0) modes |= kArpModeRealTimeOn;
  if (gAccompanimentMode != 0) modes |= kArpModeAccompaniment;
  return modes;
}

}  // namespace

OSErr BuildArpeggiatorBlock(Handle* out) {
  if (NewArpeggiator(0) == nullptr) return kErrMemFull;
  return BuildArpeggiatorRecords(out, kAllArpeggiatorSlots);
}

OSErr BuildArpeggiatorRecords(Handle* out, uint8_t slots) {
  // The list in file order.
  std::vector<uint8_t> list;
  if (const OSErr copied = AppendArpRemoteList(&list); copied != noErr) return copied;
  const int32_t listBytes = int32_t(list.size());
  const uint8_t mask = GetArpeggiatorPresenceMask() & slots;
  if (mask == 0) return kErrParam;
  std::vector<uint8_t> copy(kArpeggiatorRecordSize);
  Handle block = 0;
  bool first = true;
  for (int32_t slot = 0; slot < kArpeggiatorCount; ++slot) {
    const Arpeggiator* record = gArpeggiatorSlots[slot].load(std::memory_order_acquire);
    if (record == nullptr || (mask & (1u << slot)) == 0) continue;
    std::memcpy(copy.data(), record->bytes, kArpeggiatorRecordSize);
    ClearRunTimeFields(copy.data());
    if (first) {
      copy[kArpModesAt] = BlockModeBits();
      copy[kArpPresenceMaskAt] = mask;
      copy[kArpCurrentIndexAt] = uint8_t(gCurrentArpeggiatorIndex);
      StoreField<uint32_t>(copy.data(), kArpRemoteListLengthAt, uint32_t(listBytes));
    }
    SwapArpeggiatorRecord(copy.data(), kArpeggiatorRecordSize, true);
    const OSErr added = block == 0 ? TbHandleFromBytes(copy.data(), &block, kArpeggiatorRecordSize)
                                   : TbHandleAppendBytes(copy.data(), block, kArpeggiatorRecordSize);
    if (added != noErr) {
      if (block != 0) TbHandleDispose(block);
      return added;
    }
    first = false;
  }
  if (listBytes > 0) {
    if (const OSErr appended = TbHandleAppendBytes(list.data(), block, listBytes); appended != noErr) {
      TbHandleDispose(block);
      return appended;
    }
  }
  DisposeHandleAndClear(out);
  *out = block;
  return noErr;
}

void DisposeAllArpeggiators() {
  // A busy list only keeps the entries it has; the records are reset.
  ReadArpRemoteList(nullptr, 0);
  ResetArpeggiators();
}

OSErr ReadArpeggiatorBlock(Handle block) {
  if (block == 0) {
    DisposeAllArpeggiators();
    return noErr;
  }
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(block, &size));
  if (bytes == nullptr || size <= int32_t(kArpPresenceMaskAt)) return kErrRecordBadSize;
  // Every record and the list are placed before any slot changes.
  const uint8_t mask = bytes[kArpPresenceMaskAt] != 0 ? bytes[kArpPresenceMaskAt] : 1;
  std::vector<StoredArpRecord> records;
  int32_t at = 0;
  int32_t previous = kArpeggiatorRecordSize;
  for (int32_t slot = 0; slot < kArpeggiatorCount; ++slot) {
    if ((mask & (1u << slot)) == 0) continue;
    if (size - at < 2) return kErrRecordBadSize;
    const uint16_t version = ReadBE16(bytes + at);
    const int32_t recordSize = version < kArpFirstLoadedVersion ? previous : ArpeggiatorRecordSize(version);
    if (recordSize > size - at) return kErrRecordBadSize;
    records.push_back({slot, at, recordSize, version >= kArpFirstLoadedVersion});
    previous = recordSize;
    at += recordSize;
  }
  const uint16_t firstVersion = ReadBE16(bytes);
  int32_t listBytes = 0;
  if (firstVersion >= kArpRemoteListVersion) {
    if (size < int32_t(kArpRemoteListLengthAt + 4)) return kErrRecordBadSize;
    const uint32_t stored = ReadBE32(bytes + kArpRemoteListLengthAt);
    if (stored > uint32_t(size - at)) return kErrRecordBadSize;
    listBytes = int32_t(stored) / kRemoteEntrySize * kRemoteEntrySize;
  }
  const uint8_t modes = bytes[kArpModesAt];
  // Older headers end before the current arpeggiator's byte.
  const uint8_t current = firstVersion >= kArpRemoteListVersion ? bytes[kArpCurrentIndexAt] : 0;

  // The list changes only while no matcher reads it; a busy list (the wait
  // ran out) leaves the song unread rather than half read.
  if (const OSErr read = ReadArpRemoteList(bytes + at, listBytes); read != noErr) return read;
  ResetArpeggiators();
  std::vector<uint8_t> record;
  for (const StoredArpRecord& stored : records) {
    if (!stored.loaded) continue;
    record.assign(bytes + stored.at, bytes + stored.at + stored.size);
    SwapArpeggiatorRecord(record.data(), stored.size, false);
    LoadArpeggiatorRecord(record.data(), stored.size, stored.slot);
  }
  gAccompanimentMode = (modes & kArpModeAccompaniment) != 0 ? 1 : 0;
  SetRealTimeArpeggiatorOn((modes & kArpModeRealTimeOn) != 0 ? 1 : 0);
  if (current < kArpeggiatorCount && gArpeggiatorSlots[current].load(std::memory_order_acquire) != nullptr)
    gCurrentArpeggiatorIndex = current;
  return noErr;
}
