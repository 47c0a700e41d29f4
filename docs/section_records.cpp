// Byte order of section blocks, track records and the section's lists.
#include "docs/section_records.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "model/conductor_event.h"
#include "model/section.h"
#include "platform/bytes.h"
#include "platform/status.h"

namespace {
void Swap16At(void* base, std::initializer_list<int32_t> offsets) {
  for (int32_t offset : offsets) SwapField16(base, size_t(offset));
}
void Swap32At(void* base, std::initializer_list<int32_t> offsets) {
  for (int32_t offset : offsets) SwapField32(base, size_t(offset));
}
void Swap16Run(void* base, int32_t first, int32_t count) {
  for (int32_t i = 0; i < count; ++i) SwapField16(base, size_t(first + 2 * i));
}
void Swap32Run(void* base, int32_t first, int32_t count) {
  for (int32_t i = 0; i < count; ++i) SwapField32(base, size_t(first + 4 * i));
}
}  // namespace

void SwapSectionHeader(void* header) {
  auto* h = static_cast<uint8_t*>(header);
  Swap16At(h, {0, 2});
  h[4] = 0;
  h[5] = 0;
  Swap32At(h, {8});
  Swap16At(h, {12, 14});
  Swap32At(h, {26});
  Swap16At(h, {30});
  Swap32At(h, {34});
  Swap16At(h, {38, 44});
  Swap32At(h, {50});
  Swap16At(h, {60});
  Swap16Run(h, 100, 8);
  Swap32At(h, {132});
  Swap16At(h, {136, 138, 140});
  Swap32At(h, {142, 146});
  Swap16At(h, {152});
  Swap16Run(h, 154, 18);
  Swap32At(h, {190, 198});  // floats: their bytes reversed
  Swap32At(h, {202, 206});
  Swap32Run(h, 220, 24);
  Swap32At(h, {324});
  Swap16At(h, {330, 334});
}

OSErr SwapTrackSizeWords(uint8_t* block, int32_t blockSize, int32_t first, int32_t count, bool toFile) {
  constexpr int32_t kSmallestRecord = 4;  // the size word and the reference count
  for (int32_t pass = 0; pass < 2; ++pass) {
    int64_t at = first;
    for (int32_t i = 0; i < count; ++i) {
      if (at + kSmallestRecord > blockSize) return kErrRecordBadSize;
      uint16_t raw = LoadField<uint16_t>(block, size_t(at));
      const int32_t size = int16_t(toFile ? raw : Swap16(raw));
      if (size < kSmallestRecord || at + size > blockSize) return kErrRecordBadSize;
      if (pass == 1) SwapField16(block, size_t(at));
      at += size;
    }
  }
  return noErr;
}

void SwapTrackFields(void* track) {
  auto* t = static_cast<uint8_t*>(track);
  Swap16At(t, {14});
  Swap32At(t, {22, 60});
  Swap16At(t, {68});
  Swap16Run(t, 82, 9);
  Swap16At(t, {104, 108, 110, 122});
  Swap32At(t, {144});
  Swap16At(t, {148, 150});
}

void SwapConductorList(void* list, int32_t bytes) {
  auto* p = static_cast<uint8_t*>(list);
  for (int32_t at = 0; at + kConductorEventSize <= bytes; at += kConductorEventSize) {
    uint8_t* e = p + at;
    SwapField32(e, offsetof(ConductorEvent, time));
    SwapField16(e, offsetof(ConductorEvent, clocksPerBar));
    if (e[offsetof(ConductorEvent, type)] != kConductorKeySignature) SwapField16(e, offsetof(ConductorEvent, value));
  }
}

void SwapEditorTrackSlots(void* slots, int32_t size) {
  auto* p = static_cast<uint8_t*>(slots);
  for (int32_t i = 0; i < kEditorTrackSlotCount && (i + 1) * kEditorTrackSlotSize <= size; ++i) {
    uint8_t* slot = p + i * kEditorTrackSlotSize;
    Swap16At(slot, {0});
    Swap32At(slot, {8});
    Swap16At(slot, {16, 20, 22});
  }
}
