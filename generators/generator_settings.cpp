#include "generators/generator_settings.h"

#include <initializer_list>

#include "platform/bytes.h"

GeneratorSettings gGeneratorSettings = {};

namespace {

// The version from which each group of fields is stored swapped.
constexpr uint16_t kSwapsDurations = 257;
constexpr uint16_t kSwapsLeadWords = 258;
constexpr uint16_t kSwapsLeadPair = 265;
constexpr uint16_t kSwapsLeadTable = 279;
constexpr uint16_t kSwapsModelBits = 281;
constexpr int32_t kLeadTableOffset = 230, kLeadTableWords = 16;

void Swap16At(uint8_t* record, int32_t size, int32_t offset) {
  if (offset + 2 <= size) StoreField<uint16_t>(record, offset, Swap16(LoadField<uint16_t>(record, offset)));
}
void Swap32At(uint8_t* record, int32_t size, int32_t offset) {
  if (offset + 4 <= size) StoreField<uint32_t>(record, offset, Swap32(LoadField<uint32_t>(record, offset)));
}

}  // namespace

void SwapGeneratorSettings(uint8_t* record, int32_t size, bool toBigEndian) {
  if (record == nullptr || size < 2) return;
  const uint16_t version = toBigEndian ? LoadField<uint16_t>(record, 0) : ReadBE16(record);
  for (int32_t offset : {0, 2, 4, 14, 16, 18, 30, 32, 34, 36}) Swap16At(record, size, offset);
  Swap32At(record, size, 10);
  if (version >= kSwapsDurations) {
    Swap16At(record, size, 20);
    Swap32At(record, size, 22);
  }
  if (version >= kSwapsLeadWords) {
    for (int32_t offset : {150, 152, 154, 156, 68}) Swap16At(record, size, offset);
    Swap32At(record, size, 70);
  }
  if (version >= kSwapsLeadPair) {
    for (int32_t offset : {82, 84, 146}) Swap16At(record, size, offset);
  }
  if (version >= kSwapsLeadTable) {
    for (int32_t offset : {222, 210, 214}) Swap32At(record, size, offset);
    Swap16At(record, size, 226);
    Swap16At(record, size, 228);
    for (int32_t i = 0; i < kLeadTableWords; ++i) Swap32At(record, size, kLeadTableOffset + 4 * i);
  }
  if (version >= kSwapsModelBits) Swap16At(record, size, 208);
}
