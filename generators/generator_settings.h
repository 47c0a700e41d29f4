// The generator's settings record: one working copy the generator window
// edits, and one per track (the track's generatorSettings handle). Memory
// order; documents and presets hold it big-endian. The lead generator's
// fields are kept as they stand: nothing in the program plays a lead.
#pragma once
#include <cstddef>
#include <cstdint>

#include "model/track_generator_block.h"
#include "platform/types.h"

constexpr int32_t kGeneratorSettingsSize = 328;
constexpr uint16_t kGeneratorSettingsVersion = 290;
// The generator's note lengths: the first entries of the song's note-length
// table, from the whole note down to the thirty-second triplet.
constexpr int32_t kGeneratorLengthCount = 17;
constexpr int32_t kControllerPages = 8;
constexpr int32_t kVelocityZones = 8;

#pragma pack(push, 1)
struct GeneratorSettings {
  uint16_t version;             // 0
  uint16_t densityFrom;         // 2: percent, 1..150
  uint16_t densityTo;           // 4: percent, densityFrom..150
  uint8_t durationVariability;  // 6: 0 never, 1 some, 2 always
  uint8_t velocitySpread;       // 7: 0, 1, 2
  uint8_t chordProbability;     // 8: percent
  uint8_t slotsPerPart;         // 9: 1..6
  uint32_t enabledAlgorithms;   // 10: bit i enables algorithm i; 0 is Pat 8ths alone
  uint16_t exoticWeight;        // 14
  uint16_t userPatternLength;   // 16: note-length table index
  uint16_t layerRatio;          // 18: percent of parts built from several slots
  uint16_t articulation;        // 20: percent, 100 legato
  uint32_t allowedLengths;      // 22: bit i allows note length i; 0 is all
  uint8_t insertLow;            // 26
  uint8_t insertHigh;           // 27
  uint8_t lead28;               // 28
  uint8_t flags29;              // 29: bit 0 advance parts while playing
  uint8_t lead30[8];            // 30: four u16
  uint8_t lead38;               // 38
  uint8_t lead39;               // 39
  uint8_t lead40;               // 40: shown one less; 101 when +39 and +40 are 0
  uint8_t flags41;              // 41
  uint8_t lead42[3];            // 42
  uint8_t lengthWeights[kGeneratorLengthCount];  // 45
  uint8_t lead62;               // 62
  uint8_t lead63;               // 63
  uint8_t lead64;               // 64
  uint8_t useScaleKey;          // 65: the lead's key byte + 1; 0 none
  uint8_t lead66;               // 66: percent
  uint8_t lead67;               // 67
  uint16_t lead68;              // 68
  uint32_t lead70;              // 70
  uint8_t lead74[4];            // 74
  uint16_t lead78;              // 78: not swapped for files
  uint16_t lead80;              // 80: not swapped for files
  uint8_t lead82[14];           // 82: the lead data handle at 86, flags at 94
  uint8_t lead96;               // 96
  uint8_t controllerPercent[kControllerPages];  // 97
  uint8_t controllerLow[kControllerPages];      // 105
  uint8_t controllerHigh[kControllerPages];     // 113
  uint8_t controllerKind[kControllerPages];     // 121
  uint8_t reserved129;          // 129
  uint8_t velocityLow;          // 130
  uint8_t velocityHigh;         // 131
  uint8_t reduceAbovePitch;     // 132: 0 off
  uint8_t lead133[8];           // 133: lead chances, percent
  uint8_t lead141;              // 141: percent
  uint8_t lead142[34];          // 142
  uint8_t chordInsertLow;       // 176
  uint8_t chordInsertHigh;      // 177
  uint8_t lead178[6];           // 178
  uint8_t lead184;              // 184: shown one less; 13 when 0
  uint8_t exemptZones;          // 185: bit z: zone z keeps its velocities
  uint8_t zoneLowPlus1[kVelocityZones];   // 186
  uint8_t zoneHighPlus1[kVelocityZones];  // 194
  uint8_t strumUp;              // 202
  uint8_t strumDown;            // 203
  uint8_t reserved204[2];       // 204
  uint8_t linkFlag;             // 206
  uint8_t lead207;              // 207
  uint16_t modelBits;           // 208
  int32_t rangeStart;           // 210
  int32_t rangeEnd;             // 214
  uint8_t lead218[102];         // 218
  Handle musicCode;             // 320
  uint8_t reserved324[4];       // 324
};
#pragma pack(pop)
static_assert(sizeof(GeneratorSettings) == kGeneratorSettingsSize);
static_assert(offsetof(GeneratorSettings, enabledAlgorithms) == 10);
static_assert(offsetof(GeneratorSettings, allowedLengths) == 22);
static_assert(offsetof(GeneratorSettings, flags41) == 41);
static_assert(offsetof(GeneratorSettings, lengthWeights) == 45);
static_assert(offsetof(GeneratorSettings, useScaleKey) == 65);
static_assert(offsetof(GeneratorSettings, lead70) == 70);
static_assert(offsetof(GeneratorSettings, lead96) == 96);
static_assert(offsetof(GeneratorSettings, controllerPercent) == 97);
static_assert(offsetof(GeneratorSettings, velocityLow) == 130);
static_assert(offsetof(GeneratorSettings, lead141) == 141);
static_assert(offsetof(GeneratorSettings, chordInsertLow) == 176);
static_assert(offsetof(GeneratorSettings, lead184) == 184);
static_assert(offsetof(GeneratorSettings, exemptZones) == 185);
static_assert(offsetof(GeneratorSettings, linkFlag) == kGeneratorLinkFlagAt);
static_assert(offsetof(GeneratorSettings, rangeStart) == kGeneratorRangeStartAt);
static_assert(offsetof(GeneratorSettings, rangeEnd) == kGeneratorRangeEndAt);
static_assert(offsetof(GeneratorSettings, musicCode) == kGeneratorMusicCodeAt);

// The working copy the generator runs with.
extern GeneratorSettings gGeneratorSettings;

// Swaps the record's multi-byte fields between memory order and the
// big-endian order of documents and presets, by the fields the record's
// version has (read before swapping: from memory order with toBigEndian,
// else from the stored order). A record shorter than the full size (as
// read from a file) has only the fields inside its bytes swapped.
void SwapGeneratorSettings(uint8_t* record, int32_t size, bool toBigEndian);

// The keyboard window's velocity when it opens: the middle of the velocity
// range an old record is given.
constexpr int32_t kStartingKeyboardVelocity = 100;

// Brings the working record, read as of `version`, to the current version:
// a record never initialised gets its first defaults, then each version's
// new fields are filled and moved fields carried over; the fields every
// record must hold are set when they are 0. keyboardVelocity centres the
// velocity range of records older than it or with an empty range.
void UpgradeGeneratorSettings(uint16_t version, int32_t keyboardVelocity = kStartingKeyboardVelocity);
