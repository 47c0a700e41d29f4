// Carrying other subsystems' blocks through a document. Walks read the
// file-order bytes of a block just read and stop at its end: a word that
// would lie past a block reads as 0, and a record that would is damage.
#include "docs/opaque_blocks.h"

#include <cstring>
#include <vector>

#include "core/memory_helpers.h"
#include "docs/document_read_bounds.h"
#include "docs/file_stream.h"
#include "docs/rack_image.h"
#include "docs/window_layout.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {

// A block read for a walk: its file-order bytes.
struct ReadBlock {
  std::vector<uint8_t> bytes;
  // Stays false when the read fails or yields no handle, so a block read with no bytes differs
  // from none at all.
  bool ok = false;
};

// The big-endian word at `offset`, or 0 when the block does not hold all of it.
uint32_t WordAt(const std::vector<uint8_t>& b, int64_t offset) {
  // The whole word must fit. At offset 320 of a 322-byte block, 324 exceeds 322 and gives 0, while
  // PaddedWordAt returns the two bytes present as the word's high half.
  if (offset < 0 || offset + 4 > int64_t(b.size())) return 0;
  return ReadBE32(b.data() + offset);
}
// The same for a record read as if zero-padded: the bytes it holds count.
uint32_t PaddedWordAt(const std::vector<uint8_t>& b, int64_t offset) {
  uint8_t word[4] = {};
  for (int64_t i = 0; i < 4; ++i) {
    if (offset + i < int64_t(b.size())) word[i] = b[size_t(offset + i)];
  }
  return ReadBE32(word);
}

ReadBlock ReadOneBlock() {
  ReadBlock block;
  // The presence word 1 asks for a block unconditionally; after the read the same field holds the
  // new handle.
  DocumentBlockSlot slot = {1, 0};
  if (ReadHandleBlock(&slot, false) != noErr || slot.presence == 0) return block;
  const auto* p = static_cast<const uint8_t*>(TbHandleDeref(slot.presence));
  block.bytes.assign(p, p + TbHandleSize(slot.presence));
  TbHandleDispose(slot.presence);
  block.ok = true;
  return block;
}

// The first append makes the handle and later ones grow it. A failure raises gMemoryErrorPending
// and gWalkAbort, which is how Status() sees it even where a caller drops the result.
OSErr AppendToCarried(Handle* carried, const void* bytes, int32_t count) {
  OSErr err = noErr;
  if (*carried == 0) {
    err = TbHandleFromBytes(bytes, carried, count);
  } else if (count > 0) {
    const int32_t size = TbHandleSize(*carried);
    err = SetHandleSizeChecked(*carried, size + count);
    // Dereferenced only after the resize, since growing a handle may move its bytes.
    if (err == noErr) std::memcpy(static_cast<uint8_t*>(TbHandleDeref(*carried)) + size, bytes, size_t(count));
  }
  if (err != noErr) {
    gMemoryErrorPending = err;
    gWalkAbort = 1;
  }
  return err;
}

// Appends a block's bytes with their count.
OSErr AppendFramed(Handle* carried, const std::vector<uint8_t>& bytes) {
  uint8_t count[4];
  // Big-endian like the file's own count, so WriteCarriedBytes needs no conversion.
  WriteBE32(count, uint32_t(bytes.size()));
  OSErr err = AppendToCarried(carried, count, 4);
  if (err == noErr && !bytes.empty()) err = AppendToCarried(carried, bytes.data(), int32_t(bytes.size()));
  return err;
}

// Reads a block, appends it and hands its bytes to the walk.
bool CarryAndKeep(Handle* carried, ReadBlock* block) {
  *block = ReadOneBlock();
  // The block is appended before its caller walks it, so nested blocks land behind it in file
  // order.
  return block->ok && AppendFramed(carried, block->bytes) == noErr;
}

OSErr CarryIf(Handle* carried, uint32_t presence) {
  return presence != 0 ? CarryBlock(carried) : noErr;
}

// A file error takes precedence over a pending memory error.
OSErr Status() { return gFileError != noErr ? gFileError : (gMemoryErrorPending ? gMemoryErrorPending : noErr); }

// Generator settings.
constexpr int32_t kGeneratorFirstNested = 86;
constexpr int32_t kGeneratorSecondNested = 320;
constexpr int32_t kGeneratorFirstNestedFrom = 222;

// Window layout records.
constexpr int32_t kOldLayoutSize = 600;

// Arpeggiators.
constexpr int32_t kArpeggiatorMaskOffset = 18;
constexpr int32_t kArpeggiatorRemoteLength = 20;
constexpr int32_t kNewestArpeggiatorSize = 34900;
constexpr uint16_t kArpeggiatorRemoteFrom = 9;

}  // namespace

// Versions 10 and 11 share a size, and every version above 11 takes the newest one.
int32_t ArpeggiatorRecordSize(uint16_t version) {
  if (version <= 6) return 1278;
  if (version == 7) return 8446;
  if (version == 8) return 8478;
  if (version == 9) return 8738;
  if (version <= 11) return 8756;
  return kNewestArpeggiatorSize;
}

OSErr CarryBlock(Handle* carried) {
  ReadBlock block;
  CarryAndKeep(carried, &block);
  return Status();
}

OSErr CarryGeneratorBlock(Handle* carried, bool trackForm) {
  ReadBlock record;
  if (!CarryAndKeep(carried, &record)) return Status();
  const int64_t size = int64_t(record.bytes.size());
  uint32_t first = 0;
  uint32_t second = 0;
  if (trackForm) {
    // A 100-byte track record gives its whole word at 86 and 0 at 320.
    first = PaddedWordAt(record.bytes, kGeneratorFirstNested);
    second = PaddedWordAt(record.bytes, kGeneratorSecondNested);
  } else {
    if (size >= kGeneratorFirstNestedFrom) first = WordAt(record.bytes, kGeneratorFirstNested);
    if (size > kGeneratorSecondNested) second = PaddedWordAt(record.bytes, kGeneratorSecondNested);
  }
  // The block announced at 86 precedes the one announced at 320 in the file, so a failure here
  // must end the walk before the second is read.
  if (CarryIf(carried, first) != noErr) return Status();
  CarryIf(carried, second);
  return Status();
}

OSErr CarryWindowLayout(Handle* carried) {
  ReadBlock record;
  if (!CarryAndKeep(carried, &record)) return Status();
  // Only the exact old size selects the old position of the slots word; any other size uses the
  // current one.
  const int32_t at = int32_t(record.bytes.size()) == kOldLayoutSize ? kLayoutOldSlotsWord : kLayoutSlotsWord;
  CarryIf(carried, WordAt(record.bytes, at));
  return Status();
}

OSErr CarrySavedRack(Handle* carried) {
  ReadBlock image;
  if (!CarryAndKeep(carried, &image)) return Status();
  StoredRackImage walk;
  if (WalkStoredRackImage(image.bytes.data(), int32_t(image.bytes.size()), &walk) != noErr)
    return NoteDocumentDamage(kErrRecordBadSize);
  // The nested blocks are read in the order of the walk's presence words, ending at the first file
  // error.
  for (size_t i = 0; i < walk.presence.size() && IsFileIoOk(); ++i) CarryIf(carried, walk.presence[i]);
  return Status();
}

OSErr CheckArpeggiatorBlock(Handle block) {
  const int64_t size = TbHandleSize(block);
  const auto* p = static_cast<const uint8_t*>(TbHandleDeref(block));
  if (p == nullptr || size <= kArpeggiatorMaskOffset) return NoteDocumentDamage(kErrRecordBadSize);
  // A zero mask counts as bit 0 alone, so at least one record is checked.
  const uint8_t mask = p[kArpeggiatorMaskOffset] != 0 ? p[kArpeggiatorMaskOffset] : 1;
  const uint16_t firstVersion = ReadBE16(p);
  int64_t at = 0;
  int64_t previous = kNewestArpeggiatorSize;
  for (int32_t bit = 0; bit < 8; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    if (at + 2 > size) return NoteDocumentDamage(kErrRecordBadSize);
    const uint16_t version = ReadBE16(p + at);
    // A record of version 0 or 1 takes the size of the record before it, or the newest size when
    // it is first. With mask 5 and versions 9 and 1, the records start at 0 and 8738 and end at
    // 17476.
    const int64_t recordSize = version <= 1 ? previous : ArpeggiatorRecordSize(version);
    if (recordSize > size - at) return NoteDocumentDamage(kErrRecordBadSize);
    previous = recordSize;
    at += recordSize;
  }
  // The first record's version alone decides whether a remote-control list follows. Its length, at
  // byte 20 of the block, must fit in what the records leave: 24 bytes for a 17500-byte block
  // whose records end at 17476.
  if (firstVersion >= kArpeggiatorRemoteFrom) {
    if (size < kArpeggiatorRemoteLength + 4) return NoteDocumentDamage(kErrRecordBadSize);
    if (int64_t(ReadBE32(p + kArpeggiatorRemoteLength)) > size - at) return NoteDocumentDamage(kErrRecordBadSize);
  }
  return noErr;
}

OSErr WriteCarriedBytes(Handle carried) {
  // With nothing to write, an error left by earlier writes is still reported.
  if (carried == 0) return gFileError != noErr ? gFileError : gFileFullError;
  const int32_t size = TbHandleSize(carried);
  if (size > 0) {
    WriteCurrentFile(TbHandleLock(carried), size);
    TbHandleUnlock(carried);
  }
  return gFileError != noErr ? gFileError : gFileFullError;
}
