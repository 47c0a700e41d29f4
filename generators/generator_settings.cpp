/*
 * Holds the working generator settings and brings stored records into the form the program uses.
 * SwapGeneratorSettings turns multi-byte fields between big-endian and machine order, picking the
 * fields by the record's version. UpgradeGeneratorSettings then rewrites the working record in
 * place, by byte offset, through steps that mostly rise by version. The swap has to come first,
 * since the upgrade reads whole words in machine order.
 */
#include "generators/generator_settings.h"

#include <algorithm>
#include <cstring>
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

// A field not wholly inside `size` is skipped, which lets one list of offsets serve short records:
// in a 20-byte record the word at 18 is swapped and the one at 30 is left alone.
void Swap16At(uint8_t* record, int32_t size, int32_t offset) {
  if (offset + 2 <= size) StoreField<uint16_t>(record, offset, Swap16(LoadField<uint16_t>(record, offset)));
}
void Swap32At(uint8_t* record, int32_t size, int32_t offset) {
  if (offset + 4 <= size) StoreField<uint32_t>(record, offset, Swap32(LoadField<uint32_t>(record, offset)));
}

// The record's initialised flags (+41).
constexpr uint8_t kLeadWeightsPresent = 0x02;
constexpr uint8_t kRecordInitialised = 0x10;
constexpr uint8_t kPreferChordRoot = 0x20;
// The velocity spread of each spread level.
constexpr int32_t kVelocitySpreads[3] = {15, 35, 50};
constexpr int32_t kWidestSpreadLevel = 2;
constexpr int32_t kHighestRecordVelocity = 127;
constexpr int32_t kRecordPercent = 100;

uint16_t Word(const uint8_t* b, int32_t at) { return LoadField<uint16_t>(b, size_t(at)); }
void SetWord(uint8_t* b, int32_t at, int32_t v) { StoreField<uint16_t>(b, size_t(at), uint16_t(v)); }
// Both ends are included: 45 to 50 fills six bytes.
void FillBytes(uint8_t* b, int32_t from, int32_t to, int32_t v) { std::fill(b + from, b + to + 1, uint8_t(v)); }
void DefaultWhenZero(uint8_t* b, int32_t at, int32_t v) {
  if (b[at] == 0) b[at] = uint8_t(v);
}

// A record that never was initialised: its first defaults, or, when it
// carries the older lead weights, those spread over the new table.
void InitialiseRecord(uint8_t* b) {
  const bool oldWeights = (b[41] & kLeadWeightsPresent) != 0;
  b[41] |= kRecordInitialised | kPreferChordRoot;
  if (b[39] == 0 && b[40] == 0) b[40] = 101;
  if (oldWeights) {
    // Read out first, because the fill of 45 to 50 overwrites both 45 and 47.
    const uint8_t w45 = b[45], w47 = b[47], w42 = b[42];
    FillBytes(b, 45, 50, w45);
    b[51] = w47;
    FillBytes(b, 52, 56, kRecordPercent);
    FillBytes(b, 57, 61, w42);
  } else {
    FillBytes(b, 45, 50, 10);
    b[51] = 50;
    FillBytes(b, 57, 61, 21);
  }
  b[43] = 35;
  b[44] = 40;
  DefaultWhenZero(b, 28, 10);
  DefaultWhenZero(b, 97, 50);
  b[113] = kHighestRecordVelocity;
  b[105] = 0;
}

}  // namespace

void SwapGeneratorSettings(uint8_t* record, int32_t size, bool toBigEndian) {
  if (record == nullptr || size < 2) return;
  // Taken before any swap, as the version word at 0 is itself swapped below. It is in machine
  // order on the way out and big-endian on the way in.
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
    // The table runs from 230 to 293. A 278-byte record ends inside it, so its first 12 entries
    // are swapped and the other 4 skipped.
    for (int32_t i = 0; i < kLeadTableWords; ++i) Swap32At(record, size, kLeadTableOffset + 4 * i);
  }
  if (version >= kSwapsModelBits) Swap16At(record, size, 208);
}

// `version` stays the record's original one throughout, so an old record passes through each later
// step too. Steps read what earlier ones wrote, so their order matters.
void UpgradeGeneratorSettings(uint16_t version, int32_t keyboardVelocity) {
  auto* b = reinterpret_cast<uint8_t*>(&gGeneratorSettings);
  if ((b[41] & kRecordInitialised) == 0) InitialiseRecord(b);
  if (version < 259) {
    // The oldest records end at +90; the music-code handle the reader set
    // is kept.
    const uint8_t old78 = b[78], old79 = b[79];
    const Handle musicCode = gGeneratorSettings.musicCode;
    std::memset(b + 90, 0, kGeneratorSettingsSize - 90);
    gGeneratorSettings.musicCode = musicCode;
    // Two bytes widen into two words. The word at 78 also covers byte 79, which is why both were
    // saved beforehand.
    SetWord(b, 80, old79);
    SetWord(b, 78, old78);
    // These copies must follow the clearing from +90 and precede the steps below that zero 74 to
    // 77 and 30 to 37.
    std::memcpy(b + 150, b + 30, 8);
    std::memcpy(b + 166, b + 74, 4);
  }
  if (version < 261) b[96] = b[43];
  if (version < 262) {
    // One controller page's fields become page 0 and page 1 of the arrays.
    constexpr int32_t kFrom[8] = {29, 62, 63, 95, 74, 75, 76, 77};
    constexpr int32_t kTo[8] = {97, 105, 113, 121, 98, 106, 114, 122};
    for (int32_t i = 0; i < 8; ++i) {
      b[kTo[i]] = b[kFrom[i]];
      b[kFrom[i]] = 0;
    }
  }
  // Any version with an empty velocity range gets a new one. Level 1 at velocity 80 has half = 17
  // and gives 63 to 97; level 2 gives 55 to 127.
  if (version < 263 || b[130] >= b[131]) {
    const int32_t level = std::min<int32_t>(b[7], kWidestSpreadLevel);
    const int32_t half = kVelocitySpreads[level] / 2;
    b[130] = uint8_t(std::clamp(keyboardVelocity - half, 0, kHighestRecordVelocity));
    b[131] = uint8_t(level == kWidestSpreadLevel ? kHighestRecordVelocity : std::clamp(keyboardVelocity + half, 0, kHighestRecordVelocity));
  }
  if (version < 264) {
    // With b[43] at 35 the rest is 65, shared out as 48 and 11; the divisions round down, so the
    // shares need not add up to 100.
    const int32_t rest = std::max(0, kRecordPercent - b[43]);
    b[135] = b[43];
    b[134] = uint8_t(rest * 3 / 4);
    b[133] = uint8_t(rest * 17 / kRecordPercent);
    if (b[8] != 0) b[136] = 0;
    // Takes off about a thirty-second: 127 becomes 124.
    b[141] = uint8_t(b[67] - (b[67] >> 5));
  }
  if (version < 265) {
    SetWord(b, 82, 322);
    SetWord(b, 84, 258);
  }
  if (version < 272) b[144] = 14;
  // Has to run before the next step clears 138.
  if (version < 273) b[137] = b[138];
  if (version < 274) {
    b[74] = 51;
    b[138] = 0;
  }
  if (version < 275) {
    std::memset(b + 30, 0, 8);
    SetWord(b, 34, b[144]);
    SetWord(b, 32, b[75]);
    b[62] = 4;
  }
  if (version < 276) b[63] = 25;
  if (version < 277) b[174] = 60;
  if (version <= 277) {
    // Splits one weight in two by the percentage in 74: a total of 60 at 51 percent becomes 30 and
    // 30. The second part is the remainder, so nothing is lost to rounding.
    const int32_t total = b[137];
    b[137] = uint8_t(total * std::min<int32_t>(b[74], kRecordPercent) / kRecordPercent);
    b[139] = uint8_t(total - b[137]);
    SetWord(b, 36, Word(b, 34));
    b[142] = 50;
    int32_t sum = 0;
    // Summed after the split and kept as a word, since seven bytes can add up to more than 255.
    for (int32_t i = 133; i <= 139; ++i) sum += b[i];
    SetWord(b, 148, sum);
  }
  if (version < 280) SetWord(b, 14, 6);
  // Must stay below the split, which still needs the older percentage.
  if (version < 281) b[74] = 50;
  if (version <= 281) {
    // A model number past the word's bits selects none.
    if (Word(b, 208) == 0 && b[207] < 16) SetWord(b, 208, 1 << b[207]);
    b[174] = 48;
  }
  // From here the tests look at the values themselves, so records of the current version are
  // filled in as well.
  if (b[177] == 0) {
    b[176] = b[26];
    b[177] = b[27];
  }
  DefaultWhenZero(b, 181, 51);
  DefaultWhenZero(b, 184, 13);
  DefaultWhenZero(b, 183, 13);
  if (version < kGeneratorSettingsVersion) b[175] = 0;
  gGeneratorSettings.version = kGeneratorSettingsVersion;
}
