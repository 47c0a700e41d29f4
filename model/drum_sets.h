// Drum sets: a drum track's rows (one per drum instead of one per pitch),
// the names of its drums and the per-row generation settings. A track holds
// its set as one block (the DrumSet record, then its custom names); stored
// sets are 'DSET' resources of the preferences file, the program ships
// eight factory sets ('DSEt'), the master list of drum names ('DRUM') and
// the drums' similarity weights ('DWGT'). Every read of a stored set or of
// a custom name is bounded by the bytes that hold it: a damaged preferences
// file shows fewer names, never memory past its data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/status.h"
#include "platform/types.h"

constexpr int32_t kDrumPitchCount = 128;
// Row numbers run from 1; row-to-pitch has 128 entries, so 127 rows at most.
constexpr int32_t kMaxDrumRows = 127;
constexpr int32_t kDrumRowRecordSize = 16;
constexpr int32_t kDrumSetNameSize = 32;  // a length-prefixed name of up to 31 characters
constexpr int32_t kDrumStrikeThresholds = 8;
constexpr int32_t kMaxCustomDrumNames = 128;
// A name index: 0 no name, 1..127 the master list's entry, 128 + k custom name k.
constexpr uint8_t kNoDrumName = 0;
constexpr uint8_t kCustomDrumNameBase = 128;

// DrumSet flags.
constexpr uint8_t kDrumSetChanged = 0x01;
constexpr uint8_t kDrumSetRowSelectionMode = 0x02;
// Per-pitch flags.
constexpr uint8_t kDrumPitchSolo = 0x01;
constexpr uint8_t kDrumPitchMuted = 0x02;
constexpr uint8_t kDrumPitchAudible = 0x04;
constexpr uint8_t kDrumPitchRowSelected = 0x08;
constexpr uint8_t kDrumPitchTallRow = 0x10;

// The resources.
constexpr ResType kStoredDrumSetType = FourCC("DSET");   // preferences file
constexpr ResType kFactoryDrumSetType = FourCC("DSEt");  // the program's
constexpr ResType kMasterDrumNamesType = FourCC("DRUM");
constexpr ResType kDrumWeightsType = FourCC("DWGT");
constexpr ResType kDrumInstrumentTableType = FourCC("DIDS");         // preferences file
constexpr ResType kFactoryDrumInstrumentTableType = FourCC("DIDs");  // the program's
constexpr int16_t kMasterDrumNamesId = 128, kDrumWeightsId = 128, kDrumInstrumentTableId = 128;
constexpr int16_t kFirstFactoryDrumSetId = 128, kFactoryDrumSetCount = 8;

// An entry of the instrument table: the set id (u16), the instrument's
// 8-byte key (its output kind byte, then the identity of its port or
// plug-in: a 16-bit and a 32-bit field, in memory order once loaded), then
// 6 zero bytes. The key is compared as two 32-bit words.
enum DrumInstrumentEntryOffset : int32_t {
  kDrumInstrumentSetIdAt = 0,
  kDrumInstrumentKeyAt = 2,
  kDrumInstrumentKindAt = kDrumInstrumentKeyAt,
  kDrumInstrumentPortWordAt = 4,  // swapped as 16 bits
  kDrumInstrumentSecondWordAt = 6,  // swapped as 32 bits
  kDrumInstrumentKeyBytes = 8,
  kDrumInstrumentEntrySize = 16,
};
// The output kind of a soft-synth instrument, whose entries match by the
// key's second word.
constexpr uint8_t kDrumInstrumentSoftSynthKind = 20;

// A stored set: u16 custom-name count, 4 bytes, the name index per pitch,
// then the custom-name entries.
constexpr int32_t kStoredDrumSetNameIndexOffset = 6;
constexpr int32_t kStoredDrumSetHeadSize = kStoredDrumSetNameIndexOffset + kDrumPitchCount;
// A custom-name entry: 8 zero bytes, the length-prefixed name, padded to
// an even length.
constexpr int32_t kCustomDrumNameLead = 8;

// Row record bytes, as far as the drum sets set them; their meaning beyond
// the defaults belongs to the views that read them.
enum DrumRowByte : int32_t {
  kDrumRowStepNumerator = 0,
  kDrumRowStepDenominator = 1,
  kDrumRowLengthIndex = 2,  // 1-based index of the note-length table
  kDrumRowVelocity = 3,
  kDrumRowAccent = 4,
  kDrumRowDensityClass = 5,
  kDrumRowDurationLow = 6,
  kDrumRowFirstCounter = 7,
  kDrumRowSubdivision = 8,
  kDrumRowNameClass = 9,
  kDrumRowSecondCounter = 10,
  kDrumRowExtraCount = 11,
  kDrumRowOffset = 14,
  kDrumRowDurationHigh = 15,
};

struct DrumSet {
  uint8_t name[kDrumSetNameSize];
  uint16_t setId;
  uint8_t rowCount;
  uint8_t flags;
  uint8_t strikeThresholds[kDrumStrikeThresholds];  // the first five, descending
  uint16_t selectedRow;
  uint16_t customNameCount;
  uint8_t reserved[4];
  uint8_t nameIndex[kDrumPitchCount];
  uint8_t pitchToRow[kDrumPitchCount];  // 1-based row, 0 none
  uint8_t rowToPitch[kDrumPitchCount];  // by row 1..rowCount; entry 0 unused
  uint8_t pitchFlags[kDrumPitchCount];
  uint8_t rowRecords[kDrumPitchCount][kDrumRowRecordSize];  // record r - 1 for row r
  // The custom-name entries follow, in the stored format.
};
static_assert(offsetof(DrumSet, setId) == 32);
static_assert(offsetof(DrumSet, strikeThresholds) == 36);
static_assert(offsetof(DrumSet, selectedRow) == 44);
static_assert(offsetof(DrumSet, nameIndex) == 52);
static_assert(offsetof(DrumSet, rowRecords) == 564);
static_assert(sizeof(DrumSet) == 2612);

// The bytes a custom-name entry of a name of `length` characters takes.
constexpr int32_t CustomDrumNameEntrySize(int32_t length) { return length - (length & 1) + 10; }

// A track's set from a stored set's bytes (already in native order), with
// no rows yet: its name (up to 31 characters), id, name indexes, custom
// names and the default strike thresholds. Custom entries beyond the data
// are dropped; 0 with *err set when the data is shorter than a stored set's
// head or memory runs out.
Handle NewDrumSetFromStored(const uint8_t* stored, int32_t size, int16_t id, ConstStringPtr name, OSErr* err);
// The stored form of a track's set (its name indexes and custom names).
std::vector<uint8_t> StoredDrumSetBytes(Handle set);

// Gives the pitch a row when it has none (the next row after the last);
// true when it has one afterwards. With 127 rows a further pitch gets none.
bool AddPitchToDrumSet(DrumSet* set, uint8_t pitch);
// Gives every pitch with a drum name a row, in pitch order after the rows
// there are; the count of named pitches left without one (no room).
int32_t AddAllNamedDrumRows(DrumSet* set);
// Refills pitch-to-row from row-to-pitch.
void RebuildPitchToRow(DrumSet* set);
// Rows 1..count ordered by pitch, pitch-to-row refilled.
void SortDrumRowsByPitch(DrumSet* set);

// The master list's entry `index` (from 0); false when there is none.
bool MasterDrumName(int32_t index, StringPtr out);
int32_t MasterDrumNameCount();
// Custom name k of the entries in `entries` (`bytes` long, `count` of them).
bool CustomDrumNameAt(const uint8_t* entries, int32_t bytes, int32_t count, int32_t k, StringPtr out);
// The drum name of a pitch in a track's set: master or custom by its name
// index; false (out empty) when it has none.
bool DrumNameOfPitch(Handle set, uint8_t pitch, StringPtr out);
// The same in a stored set's bytes.
bool GetDrumNameOfPitch(const uint8_t* stored, int32_t size, uint8_t pitch, StringPtr out);
// The name a drum row shows: its drum name, else the note name of the pitch.
void GetDrumRowName(Handle set, uint8_t pitch, StringPtr out);
// Appends a custom name to a track's set (its handle grows); the new name
// index (128 + number), or 0 when 128 exist or memory runs out.
uint8_t AddCustomDrumName(Handle set, ConstStringPtr name);

// A row's class by its drum's name: 4 ride, 3 hi-hat, 1 bass drum, 2 snare,
// 0 other (ride before hi-hat before bass drum before snare).
enum DrumRowClass : uint8_t {
  kDrumClassOther = 0,
  kDrumClassBassDrum = 1,
  kDrumClassSnare = 2,
  kDrumClassHiHat = 3,
  kDrumClassRide = 4,
};
DrumRowClass DrumClassOfName(ConstStringPtr name);
// Sets the row's record to the defaults of its class; `alternative`
// chooses the alternative settings. Draws random values for hi-hats and
// rides.
void ClassifyDrumRow(Handle set, int32_t row, bool alternative);
void ClassifyAllDrumRows(Handle set, bool alternative);
// Classifies the rows whose record was never set (a step denominator of 0)
// with the normal settings.
void ClassifyUnsetDrumRows(Handle set);
// The row's duration: with `scale` and a denominator, value × numerator ×
// note length of the row's length index / denominator.
void SetDrumRowDuration(DrumSet* set, int32_t row, int32_t value, bool scale);
int32_t DrumRowDuration(const DrumSet& set, int32_t row);

// Row operations of the drum lanes. Moving row `from` to position `to`
// (limited to the row count) carries its pitch and record; the rows between
// shift by one. Deleting rows first..last shifts the later rows up; a
// removed row's pitch loses its row and its row-selected flag.
void MoveDrumRow(DrumSet* set, int32_t from, int32_t to);
void DeleteDrumRows(DrumSet* set, int32_t first, int32_t last);
// Removes custom name k of a track's set: pitches that named it get no
// name, pitches that named a later custom name keep their name.
void DeleteCustomDrumName(Handle set, int32_t k);

// The polyrhythm row settings kept in a row's record (accent periods in
// the bytes the classification calls density class, subdivision, extra
// count and byte 14; the shift in the duration's bytes).
enum DrumPolyByte : int32_t {
  kPolyTupletNumerator = 0,
  kPolyTupletDenominator = 1,
  kPolyPulseLength = 2,
  kPolyAccentVelocity = 3,
  kPolyPlainVelocity = 4,
  kPolyFirstAccentEvery = 5,
  kPolySecondAccentEvery = 8,
  kPolyExclusionGroup = 9,
  kPolyThirdAccentEvery = 11,
  kPolyFourthAccentEvery = 14,
  // Accent offsets: 1st and 2nd in the low and high nibble of one byte, 3rd
  // and 4th of another.
  kPolyFirstOffsets = 7,
  kPolySecondOffsets = 10,
  kPolyAlternateVelocity = 12,
  // The gradual mode of each accent level, two bits a level from the 1st.
  kPolyGradualModes = 13,
};
// Accent velocity bit 7: a random velocity up to the value's.
constexpr uint8_t kPolyRandomVelocity = 0x80;
// Non-accent velocity: 128 "Lead In", above it "Crescendo".
constexpr uint8_t kPolyLeadIn = 128;
// Alternate velocity bit 7: the row is locked (generation leaves it).
constexpr uint8_t kPolyLockedRow = 0x80;
constexpr int32_t kPolyCellMaximum = 99;
constexpr uint8_t kPolyAllGroups = 255;
// The row's pulse in clocks: note length × numerator / denominator (0
// with a denominator of 0).
int32_t DrumRowPulseClocks(const DrumSet& set, int32_t row);
// The shift in clocks, signed.
int32_t DrumRowShiftClocks(const DrumSet& set, int32_t row);
// Stores a cell's value when it lies between `minimum` and the cells'
// maximum; false (the byte unchanged) otherwise.
bool SetPolyCellValue(DrumSet* set, int32_t row, int32_t byte, int32_t value, int32_t minimum);

// Whether the pitch's row is selected: in the set's row-selection mode by
// the row's selected bit, otherwise by lying within rows first..last.
bool IsPitchInSelectedDrumRows(const DrumSet& set, uint8_t pitch, int32_t first, int32_t last);

// Per-row mute and solo: a row without solo is silent while any row is
// soloed, a row muted by the user is silent; true when some row is silent.
bool RecomputeDrumRowAudibility(DrumSet* set);
bool AnyDrumRowSoloed(const DrumSet& set);
// Whether the set holds nothing of the user's own, so that building it
// again from its stored set gives it back: a row for pitches the track's
// notes use (`used`) only, in pitch order, no row's settings set, no row
// muted, soloed, selected or tall, not in row-selection mode.
bool DrumSetHoldsOnlyBuiltRows(const DrumSet& set, const bool used[kDrumPitchCount]);
// Whether the pitch's notes are silent by that rule (user-interface
// thread: what the mute cells show).
bool IsDrumPitchSilent(const DrumSet& set, uint8_t pitch);
// Clears a flag bit (kDrumPitch...) from every pitch of the set.
void ClearRowFlagBit(DrumSet* set, uint8_t bit);
// A press on a Drum Bars row's tall-row toggle: with the set in
// row-selection mode every row becomes tall, or every row normal when the
// row was tall; otherwise the row alone is tall (the others normal), or
// normal when it was.
void ToggleTallDrumRow(DrumSet* set, int32_t row);
// Whether the set lets the pitch's notes sound, by the same rule, read from
// the mute and solo bits themselves (a set whose audible bits were never
// computed still plays). Clock thread: reads the flags without a lock.
bool IsDrumPitchAudible(Handle set, uint8_t pitch);
// Toggles a row's mute or solo bit (kDrumPitchMuted or kDrumPitchSolo)
// for the user-interface thread; the audible bits follow.
void ToggleDrumRowFlag(Handle set, int32_t row, uint8_t flag);

// The remap from one set to another by drum name: a pitch whose name index
// the new set has moves to its first pitch of that index; otherwise to the
// pitch whose drum is nearest by similarity weight (a later pitch winning
// ties); pitches without a name, or with no weights given, stay.
void DrumRemapTable(const DrumSet& from, const DrumSet& to, const std::vector<uint16_t>& weights,
                    uint8_t map[kDrumPitchCount]);
// The similarity weights of the program ('DWGT' 128: low byte first), empty
// when missing or short.
std::vector<uint16_t> DrumSimilarityWeights();
