// Drum sets: the record a track holds, its rows, names and row classes.
// The invariant that matters: row numbers stay within 1..127, so
// row-to-pitch (128 entries, index 0 unused) is never written past.
#include "model/drum_sets.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/arithmetic.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/random.h"
#include "core/thread_roles.h"
#include "model/resolution.h"
#include "platform/memory.h"
#include "platform/resources.h"

namespace {

// A new set's strike thresholds (descending; the last three unused).
constexpr uint8_t kDefaultStrikeThresholds[kDrumStrikeThresholds] = {122, 100, 78, 56, 34, 0, 0, 0};
// One byte of the name field holds the Pascal length, so the text itself may take one byte less
// than the field.
constexpr int32_t kDrumSetMaxNameLength = kDrumSetNameSize - 1;

// Row record defaults and the class settings.
constexpr uint8_t kDefaultRowLengthIndex = 6, kDefaultRowVelocity = 100, kDefaultRowAccent = 32,
                  kDefaultRowCounter = 17, kDefaultDensityClass = 4;

// Custom entries trail the fixed record in the same handle, so their total size is known only from
// the size of the handle. A handle shorter than the record gives 0 rather than a negative size.
int32_t CustomEntriesBytes(Handle set) {
  return std::max<int32_t>(0, TbHandleSize(set) - int32_t(sizeof(DrumSet)));
}

// The bytes of the first `count` custom entries that lie wholly within
// `bytes`; *complete gets how many there are.
int32_t CompleteCustomEntries(const uint8_t* entries, int32_t bytes, int32_t count, int32_t* complete) {
  // Entries vary in length, so an entry can be reached only by walking from the first. When all
  // `count` entries are whole, the returned offset is also where entry number `count` starts,
  // which the lookup and the deletion use to find entry k.
  int32_t at = 0, found = 0;
  // The length byte has to lie inside the data before it is read to work out the entry's size.
  while (found < count && at + kCustomDrumNameLead < bytes) {
    const int32_t size = CustomDrumNameEntrySize(entries[at + kCustomDrumNameLead]);
    if (at + size > bytes) break;
    at += size;
    ++found;
  }
  *complete = found;
  return at;
}

// An index below kCustomDrumNameBase is a position in the master list; one from there on is a
// position in the set's own custom entries. `out` is an empty string whenever no name is found.
bool NameOfIndex(uint8_t index, const uint8_t* entries, int32_t bytes, int32_t count, StringPtr out) {
  out[0] = 0;
  if (index == kNoDrumName) return false;
  if (index < kCustomDrumNameBase) return MasterDrumName(index, out);
  return CustomDrumNameAt(entries, bytes, count, index - kCustomDrumNameBase, out);
}

std::string UpperName(ConstStringPtr name) {
  std::string text = StringFromPascal(name);
  // The cast matters for accented letters: std::toupper is undefined for a negative char.
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool NameHasAny(const std::string& upper, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](const char* w) { return upper.find(w) != std::string::npos; });
}

}  // namespace

// The result holds the names but no rows: the handle starts zeroed, so the row count is 0 and each
// row record is in the state ClassifyUnsetDrumRows takes as unset. The new handle is returned to
// the caller; on failure it is 0 and *err tells why.
Handle NewDrumSetFromStored(const uint8_t* stored, int32_t size, int16_t id, ConstStringPtr name, OSErr* err) {
  *err = noErr;
  if (stored == nullptr || size < kStoredDrumSetHeadSize) {
    *err = kErrRecordTooShort;
    return 0;
  }
  uint16_t count = 0;
  std::memcpy(&count, stored, sizeof count);
  const uint8_t* entries = stored + kStoredDrumSetHeadSize;
  int32_t complete = 0;
  // The stored count is not relied on: if it says 5 and only 3 entries lie wholly in the data, 3
  // are copied, the set's count becomes 3 and the bytes after them are dropped.
  const int32_t entryBytes = CompleteCustomEntries(entries, size - kStoredDrumSetHeadSize,
                                                   std::min<int32_t>(count, kMaxCustomDrumNames), &complete);
  const Handle set = TbHandleNewZeroed(int32_t(sizeof(DrumSet)) + entryBytes);
  if (set == 0) {
    *err = kErrMemFull;
    return 0;
  }
  auto* d = static_cast<DrumSet*>(TbHandleDeref(set));
  std::memcpy(d->strikeThresholds, kDefaultStrikeThresholds, sizeof d->strikeThresholds);
  d->setId = uint16_t(id);
  d->customNameCount = uint16_t(complete);
  std::memcpy(d->nameIndex, stored + kStoredDrumSetNameIndexOffset, kDrumPitchCount);
  // An index naming a custom entry the data does not hold shows no name.
  for (uint8_t& index : d->nameIndex)
    if (index >= kCustomDrumNameBase && index - kCustomDrumNameBase >= complete) index = kNoDrumName;
  CopyPascalStringMax(name, d->name, kDrumSetMaxNameLength);
  std::memcpy(reinterpret_cast<uint8_t*>(d) + sizeof(DrumSet), entries, size_t(entryBytes));
  return set;
}

// Counterpart of NewDrumSetFromStored: only the custom name count, the name indexes and the custom
// entries are written. Rows, flags, strike thresholds and the set's own name are not part of these
// bytes. A set that cannot be dereferenced gives an empty vector.
std::vector<uint8_t> StoredDrumSetBytes(Handle set) {
  const auto* d = static_cast<const DrumSet*>(TbHandleDeref(set));
  if (d == nullptr) return {};
  std::vector<uint8_t> out(kStoredDrumSetHeadSize, 0);
  std::memcpy(out.data(), &d->customNameCount, sizeof d->customNameCount);
  std::memcpy(out.data() + kStoredDrumSetNameIndexOffset, d->nameIndex, kDrumPitchCount);
  const auto* entries = reinterpret_cast<const uint8_t*>(d) + sizeof(DrumSet);
  out.insert(out.end(), entries, entries + CustomEntriesBytes(set));
  return out;
}

// A pitch that already has a row counts as success and changes nothing, so callers may add the
// same pitch repeatedly. False means the pitch is out of range or the rows are full.
bool AddPitchToDrumSet(DrumSet* set, uint8_t pitch) {
  if (pitch >= kDrumPitchCount) return false;
  if (set->pitchToRow[pitch] != 0) return true;
  // Tested before the count is raised; this is what keeps row numbers within the tables.
  if (set->rowCount >= kMaxDrumRows) return false;
  set->rowCount = uint8_t(set->rowCount + 1);
  set->pitchToRow[pitch] = set->rowCount;
  set->rowToPitch[set->rowCount] = pitch;
  set->flags |= kDrumSetChanged;
  return true;
}

// Pitches are tried from low to high, so the highest ones are refused when room runs out. With no
// rows yet and all 128 pitches named, pitches 0 to 126 take rows 1 to 127 and pitch 127 is the one
// refused.
int32_t AddAllNamedDrumRows(DrumSet* set) {
  int32_t refused = 0;
  for (int32_t pitch = 0; pitch < kDrumPitchCount; ++pitch)
    if (set->nameIndex[pitch] != kNoDrumName && !AddPitchToDrumSet(set, uint8_t(pitch))) ++refused;
  return refused;
}

// pitchToRow is derived from rowToPitch and must be rebuilt after rows are moved, sorted or
// removed. Clearing it first gives pitches that lost their row a 0, which means no row. Should a
// pitch stand in two rows, the higher row number wins.
void RebuildPitchToRow(DrumSet* set) {
  std::memset(set->pitchToRow, 0, sizeof set->pitchToRow);
  const int32_t rows = std::min<int32_t>(set->rowCount, kMaxDrumRows);
  for (int32_t row = 1; row <= rows; ++row) set->pitchToRow[set->rowToPitch[row] & 0x7F] = uint8_t(row);
}

void SortDrumRowsByPitch(DrumSet* set) {
  const int32_t rows = std::min<int32_t>(set->rowCount, kMaxDrumRows);
  // Each row's record goes with its pitch.
  uint8_t records[kDrumPitchCount][kDrumRowRecordSize];
  // The records are rewritten in place below, so the sort needs an untouched copy to read from.
  std::memcpy(records, set->rowRecords, sizeof records);
  std::vector<int32_t> order(static_cast<size_t>(rows));
  for (int32_t i = 0; i < rows; ++i) order[size_t(i)] = i + 1;
  // `order` holds old row numbers, which start at 1, while records are indexed from 0. Rows with
  // pitches 42, 36, 38 give the order 2, 3, 1, so the pitches become 36, 38, 42 and the records
  // are taken from 1, 2 and 0.
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return set->rowToPitch[a] < set->rowToPitch[b]; });
  uint8_t pitches[kDrumPitchCount] = {};
  for (int32_t i = 0; i < rows; ++i) {
    pitches[i + 1] = set->rowToPitch[order[size_t(i)]];
    std::memcpy(set->rowRecords[i], records[order[size_t(i)] - 1], kDrumRowRecordSize);
  }
  // The whole table is replaced, so entries past the last row become 0.
  std::memcpy(set->rowToPitch, pitches, sizeof pitches);
  RebuildPitchToRow(set);
}

// A missing list, or one too short to hold its count, gives 0, which makes MasterDrumName refuse
// every index.
int32_t MasterDrumNameCount() {
  const Handle list = TbResourceGet(kMasterDrumNamesType, kMasterDrumNamesId);
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(list == 0 ? nullptr : TbHandleDerefSized(list, &size));
  if (bytes == nullptr || size < int32_t(sizeof(uint16_t))) return 0;
  uint16_t count = 0;  // native order once loaded
  std::memcpy(&count, bytes, sizeof count);
  return count;
}

// False also covers an entry that exists but is empty. `out` needs room for a full Pascal string
// of 256 bytes, as the length byte is copied as it stands.
bool MasterDrumName(int32_t index, StringPtr out) {
  out[0] = 0;
  const Handle list = TbResourceGet(kMasterDrumNamesType, kMasterDrumNamesId);
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(list == 0 ? nullptr : TbHandleDerefSized(list, &size));
  if (bytes == nullptr || index < 0 || index >= MasterDrumNameCount()) return false;
  int32_t at = int32_t(sizeof(uint16_t));
  // Names are packed one after another behind the two-byte count, so each earlier name has to be
  // stepped over. With first names of 4 and 7 characters, index 2 is reached by going from offset
  // 2 to 7 and then to 15.
  for (int32_t i = 0; i < index && at < size; ++i) at += 1 + bytes[at];
  // Both the length byte and the text it announces must lie inside the list before anything is
  // copied.
  if (at >= size || at + 1 + bytes[at] > size) return false;
  std::memcpy(out, bytes + at, size_t(1 + bytes[at]));
  return out[0] != 0;
}

bool CustomDrumNameAt(const uint8_t* entries, int32_t bytes, int32_t count, int32_t k, StringPtr out) {
  out[0] = 0;
  if (entries == nullptr || k < 0 || k >= count) return false;
  int32_t complete = 0;
  // Asking for the first k entries yields the offset just past them, which is where entry k
  // begins.
  const int32_t at = CompleteCustomEntries(entries, bytes, k, &complete);
  if (complete < k || at + kCustomDrumNameLead >= bytes) return false;
  const uint8_t length = entries[at + kCustomDrumNameLead];
  if (at + kCustomDrumNameLead + 1 + length > bytes) return false;
  std::memcpy(out, entries + at + kCustomDrumNameLead, size_t(1 + length));
  return length != 0;
}

bool DrumNameOfPitch(Handle set, uint8_t pitch, StringPtr out) {
  out[0] = 0;
  const auto* d = static_cast<const DrumSet*>(TbHandleDeref(set));
  if (d == nullptr || pitch >= kDrumPitchCount) return false;
  return NameOfIndex(d->nameIndex[pitch], reinterpret_cast<const uint8_t*>(d) + sizeof(DrumSet),
                     CustomEntriesBytes(set), d->customNameCount, out);
}

// Same lookup as DrumNameOfPitch, but on the stored layout, so a name can be read without building
// a set first.
bool GetDrumNameOfPitch(const uint8_t* stored, int32_t size, uint8_t pitch, StringPtr out) {
  out[0] = 0;
  if (stored == nullptr || size < kStoredDrumSetHeadSize || pitch >= kDrumPitchCount) return false;
  uint16_t count = 0;
  std::memcpy(&count, stored, sizeof count);
  return NameOfIndex(stored[kStoredDrumSetNameIndexOffset + pitch], stored + kStoredDrumSetHeadSize,
                     size - kStoredDrumSetHeadSize, count, out);
}

// A pitch without a drum name shows its note name instead, so a caller has some text to draw for
// an unnamed row.
void GetDrumRowName(Handle set, uint8_t pitch, StringPtr out) {
  if (!DrumNameOfPitch(set, pitch, out)) FormatNoteName(out, int16_t(pitch & 0x7F), 0);
}

// The new entry goes at the end of the handle, which works because custom entries are the last
// thing in it. No pitch shows the name until the returned index is put into nameIndex; kNoDrumName
// means the name was not added.
uint8_t AddCustomDrumName(Handle set, ConstStringPtr name) {
  auto* d = static_cast<DrumSet*>(TbHandleDeref(set));
  if (d == nullptr || d->customNameCount >= kMaxCustomDrumNames) return kNoDrumName;
  const uint8_t length = name[0];
  std::vector<uint8_t> entry(size_t(CustomDrumNameEntrySize(length)), 0);
  std::memcpy(entry.data() + kCustomDrumNameLead, name, size_t(1 + length));
  if (TbHandleAppendBytes(entry.data(), set, int32_t(entry.size())) != noErr) return kNoDrumName;
  // Growing the handle may move its block, so the earlier pointer must not be used past the
  // append.
  d = static_cast<DrumSet*>(TbHandleDeref(set));
  // Taken before the count is raised: the first custom name gets kCustomDrumNameBase itself.
  const auto index = uint8_t(kCustomDrumNameBase + d->customNameCount);
  d->customNameCount = uint16_t(d->customNameCount + 1);
  d->flags |= kDrumSetChanged;
  return index;
}

// Words are matched anywhere in the name, ignoring case, and the first group that matches wins, so
// the order of the tests is part of the result. "Kick + Snare" is a bass drum because KICK is
// tried before SNARE. An empty name falls through to kDrumClassOther.
DrumRowClass DrumClassOfName(ConstStringPtr name) {
  const std::string upper = UpperName(name);
  if (NameHasAny(upper, {"RIDE", "CUP"})) return kDrumClassRide;
  if (NameHasAny(upper, {"HAT", "H.HAT", "HH"})) return kDrumClassHiHat;
  if (NameHasAny(upper, {"BASS DRUM", "KICK"})) return kDrumClassBassDrum;
  if (NameHasAny(upper, {"SNARE", "SD"})) return kDrumClassSnare;
  return kDrumClassOther;
}

void SetDrumRowDuration(DrumSet* set, int32_t row, int32_t value, bool scale) {
  if (row < 1 || row > kMaxDrumRows) return;
  uint8_t* r = set->rowRecords[row - 1];
  // With `scale`, the value counts steps and is turned into a length by the row's step fraction
  // and note length. A zero denominator, as in an unset record, leaves the value as given and
  // avoids a division by zero.
  if (scale && r[kDrumRowStepDenominator] != 0) {
    const int32_t lengthIndex = std::clamp<int32_t>(r[kDrumRowLengthIndex], 1, kNoteLengthCount);
    // The product is formed in 64 bits so that it cannot overflow before the division brings it
    // down.
    value = int32_t(int64_t{value} * r[kDrumRowStepNumerator] * gNoteLengths[lengthIndex - 1] /
                    r[kDrumRowStepDenominator]);
  }
  // Only the low 16 bits are kept, low byte first: 300 is stored as 44 and 1, and DrumRowDuration
  // reads 44 + 1 * 256 back.
  r[kDrumRowDurationLow] = uint8_t(value & 0xFF);
  r[kDrumRowDurationHigh] = uint8_t((value >> 8) & 0xFF);
}

int32_t DrumRowDuration(const DrumSet& set, int32_t row) {
  if (row < 1 || row > kMaxDrumRows) return 0;
  const uint8_t* r = set.rowRecords[row - 1];
  return r[kDrumRowDurationLow] | (r[kDrumRowDurationHigh] << 8);
}

// This discards whatever the row's record held, including settings made by the user. Hi-hat and
// ride rows draw random values, so classifying the same row twice can give different settings.
void ClassifyDrumRow(Handle set, int32_t row, bool alternative) {
  auto* d = static_cast<DrumSet*>(TbHandleDeref(set));
  if (d == nullptr || row < 1 || row > std::min<int32_t>(d->rowCount, kMaxDrumRows)) return;
  Str255 name;
  // The result can be ignored: without a drum name `name` is left empty, which classifies as
  // kDrumClassOther.
  DrumNameOfPitch(set, d->rowToPitch[row], name);
  const DrumRowClass drumClass = DrumClassOfName(name);
  uint8_t* r = d->rowRecords[row - 1];
  std::memset(r, 0, kDrumRowRecordSize);
  r[kDrumRowStepNumerator] = 1;
  // A nonzero denominator also marks the row as set, so ClassifyUnsetDrumRows will leave it alone
  // from here on.
  r[kDrumRowStepDenominator] = 1;
  r[kDrumRowLengthIndex] = kDefaultRowLengthIndex;
  r[kDrumRowVelocity] = kDefaultRowVelocity;
  r[kDrumRowAccent] = kDefaultRowAccent;
  r[kDrumRowFirstCounter] = kDefaultRowCounter;
  r[kDrumRowSecondCounter] = kDefaultRowCounter;
  r[kDrumRowDensityClass] = kDefaultDensityClass;
  switch (drumClass) {
    case kDrumClassOther: break;
    case kDrumClassBassDrum:
      r[kDrumRowAccent] = 0;
      if (alternative) {
        r[kDrumRowLengthIndex] = 11, r[kDrumRowSubdivision] = 2, r[kDrumRowExtraCount] = 4;
        r[kDrumRowDensityClass] = 6;
      } else {
        r[kDrumRowLengthIndex] = 9, r[kDrumRowFirstCounter] = 33, r[kDrumRowSubdivision] = 4;
      }
      break;
    case kDrumClassSnare:
      r[kDrumRowAccent] = 0;
      // The duration is scaled while the record still holds step 1/1 and
      // the default length.
      if (alternative) {
        SetDrumRowDuration(d, row, 3, true);
        r[kDrumRowLengthIndex] = 11, r[kDrumRowSubdivision] = 2, r[kDrumRowExtraCount] = 4;
        r[kDrumRowDensityClass] = 6;
      } else {
        SetDrumRowDuration(d, row, 1, true);
        r[kDrumRowDensityClass] = 2;
      }
      break;
    case kDrumClassHiHat:
    case kDrumClassRide: {
      const bool shorter = NextRandomBit() == 1;
      r[kDrumRowLengthIndex] = alternative ? (shorter ? 11 : 14) : (shorter ? 9 : 12);
      r[kDrumRowAccent] = 64;
      r[kDrumRowNameClass] = drumClass;
      r[kDrumRowDensityClass] = uint8_t(RandomBetween(2, 4));
      break;
    }
  }
}

void ClassifyAllDrumRows(Handle set, bool alternative) {
  const auto* d = static_cast<const DrumSet*>(TbHandleDeref(set));
  if (d == nullptr) return;
  const int32_t rows = std::min<int32_t>(d->rowCount, kMaxDrumRows);
  for (int32_t row = 1; row <= rows; ++row) ClassifyDrumRow(set, row, alternative);
}

void MoveDrumRow(DrumSet* set, int32_t from, int32_t to) {
  const int32_t rows = std::min<int32_t>(set->rowCount, kMaxDrumRows);
  to = std::clamp<int32_t>(to, 1, rows);
  if (from < 1 || from > rows || from == to) return;
  // The loop overwrites the starting row first, so its pitch and record are set aside.
  const uint8_t pitch = set->rowToPitch[from];
  uint8_t record[kDrumRowRecordSize];
  std::memcpy(record, set->rowRecords[from - 1], kDrumRowRecordSize);
  const int32_t step = to > from ? 1 : -1;
  // Each row between the two places shifts one step towards `from`. Moving row 2 to 4 in 36, 38,
  // 42, 46 gives 36, 42, 46, 38.
  for (int32_t row = from; row != to; row += step) {
    set->rowToPitch[row] = set->rowToPitch[row + step];
    std::memcpy(set->rowRecords[row - 1], set->rowRecords[row + step - 1], kDrumRowRecordSize);
  }
  set->rowToPitch[to] = pitch;
  std::memcpy(set->rowRecords[to - 1], record, kDrumRowRecordSize);
  RebuildPitchToRow(set);
  set->flags |= kDrumSetChanged;
}

void DeleteDrumRows(DrumSet* set, int32_t first, int32_t last) {
  const int32_t rows = std::min<int32_t>(set->rowCount, kMaxDrumRows);
  first = std::max<int32_t>(first, 1);
  last = std::min(last, rows);
  if (first > last) return;
  // The selection flag belongs to the pitch and would outlast the row; in row selection mode
  // IsPitchInSelectedDrumRows would then still report the pitch as selected.
  for (int32_t row = first; row <= last; ++row)
    set->pitchFlags[set->rowToPitch[row] & 0x7F] &= uint8_t(~kDrumPitchRowSelected);
  const int32_t removed = last - first + 1;
  // Removing rows 2 to 3 of 5 makes `removed` 2: rows 4 and 5 move to 2 and 3, and rows 4 and 5
  // are cleared below.
  for (int32_t row = last + 1; row <= rows; ++row) {
    set->rowToPitch[row - removed] = set->rowToPitch[row];
    std::memcpy(set->rowRecords[row - removed - 1], set->rowRecords[row - 1], kDrumRowRecordSize);
  }
  // AddPitchToDrumSet does not touch the record of the row it hands out, so a freed row must be
  // zeroed here or a later pitch would inherit old settings.
  for (int32_t row = rows - removed + 1; row <= rows; ++row) {
    set->rowToPitch[row] = 0;
    std::memset(set->rowRecords[row - 1], 0, kDrumRowRecordSize);
  }
  set->rowCount = uint8_t(rows - removed);
  RebuildPitchToRow(set);
  set->flags |= kDrumSetChanged;
}

// Custom names are addressed by position, so removing entry k renumbers those behind it. With k =
// 2, pitches using entry 2 lose their name and a pitch using entry 5 is changed to entry 4, the
// same name in its new place.
void DeleteCustomDrumName(Handle set, int32_t k) {
  auto* d = static_cast<DrumSet*>(TbHandleDeref(set));
  if (d == nullptr || k < 0 || k >= d->customNameCount) return;
  auto* entries = reinterpret_cast<uint8_t*>(d) + sizeof(DrumSet);
  const int32_t bytes = CustomEntriesBytes(set);
  int32_t complete = 0;
  const int32_t at = CompleteCustomEntries(entries, bytes, k, &complete);
  if (complete < k || at + kCustomDrumNameLead >= bytes) return;
  const int32_t size = std::min(CustomDrumNameEntrySize(entries[at + kCustomDrumNameLead]), bytes - at);
  std::memmove(entries + at, entries + at + size, size_t(bytes - at - size));
  d->customNameCount = uint16_t(d->customNameCount - 1);
  d->flags |= kDrumSetChanged;
  const auto removed = uint8_t(kCustomDrumNameBase + k);
  for (uint8_t& index : d->nameIndex) {
    if (index == removed)
      index = kNoDrumName;
    else if (index > removed)
      index = uint8_t(index - 1);
  }
  // The handle is shrunk last, since `d` and `entries` point into its block until this point.
  TbHandleResize(set, TbHandleSize(set) - size);
}

int32_t DrumRowPulseClocks(const DrumSet& set, int32_t row) {
  if (row < 1 || row > kMaxDrumRows) return 0;
  const uint8_t* r = set.rowRecords[row - 1];
  if (r[kPolyTupletDenominator] == 0) return 0;
  const int32_t lengthIndex = std::clamp<int32_t>(r[kPolyPulseLength], 1, kNoteLengthCount);
  // Multiplying before dividing loses the least to rounding: a note length of 480 with a tuplet of
  // 2 over 3 gives 320.
  return gNoteLengths[lengthIndex - 1] * r[kPolyTupletNumerator] / r[kPolyTupletDenominator];
}

// The shift shares the two duration bytes but is signed: a stored 65534 reads as -2.
int32_t DrumRowShiftClocks(const DrumSet& set, int32_t row) { return int16_t(DrumRowDuration(set, row)); }

// `minimum` lets the caller refuse values a particular cell cannot take. A refused value leaves
// both the record and the changed flag as they were.
bool SetPolyCellValue(DrumSet* set, int32_t row, int32_t byte, int32_t value, int32_t minimum) {
  if (row < 1 || row > kMaxDrumRows || byte < 0 || byte >= kDrumRowRecordSize) return false;
  if (value < minimum || value > kPolyCellMaximum) return false;
  set->rowRecords[row - 1][byte] = uint8_t(value);
  set->flags |= kDrumSetChanged;
  return true;
}

void ClassifyUnsetDrumRows(Handle set) {
  const auto* d = static_cast<const DrumSet*>(TbHandleDeref(set));
  if (d == nullptr) return;
  const int32_t rows = std::min<int32_t>(d->rowCount, kMaxDrumRows);
  for (int32_t row = 1; row <= rows; ++row) {
    d = static_cast<const DrumSet*>(TbHandleDeref(set));
    // A zero step denominator is the sign of a record never classified; rows that already have
    // settings keep them.
    if (d->rowRecords[row - 1][kDrumRowStepDenominator] == 0) ClassifyDrumRow(set, row, false);
  }
}

bool IsPitchInSelectedDrumRows(const DrumSet& set, uint8_t pitch, int32_t first, int32_t last) {
  pitch &= 0x7F;
  if ((set.flags & kDrumSetRowSelectionMode) != 0) return (set.pitchFlags[pitch] & kDrumPitchRowSelected) != 0;
  const int32_t row = set.pitchToRow[pitch];
  // A pitch without a row has row 0 and must be excluded explicitly, or a range starting at 0
  // would include it.
  return row != 0 && row >= first && row <= last;
}

// True when nothing shows the user's hand: no selection mode, no solo, mute, selection or tall
// flag, rows strictly ascending by pitch, every row's pitch in `used`, and all records still zero.
// A used pitch that has no row does not make it false.
bool DrumSetHoldsOnlyBuiltRows(const DrumSet& set, const bool used[kDrumPitchCount]) {
  if ((set.flags & kDrumSetRowSelectionMode) != 0) return false;
  constexpr uint8_t kUserFlags = kDrumPitchSolo | kDrumPitchMuted | kDrumPitchRowSelected | kDrumPitchTallRow;
  if (std::any_of(std::begin(set.pitchFlags), std::end(set.pitchFlags),
                  [](uint8_t f) { return (f & kUserFlags) != 0; }))
    return false;
  const int32_t rows = std::min<int32_t>(set.rowCount, kMaxDrumRows);
  for (int32_t row = 1; row <= rows; ++row) {
    const uint8_t pitch = set.rowToPitch[row] & 0x7F;
    if (!used[pitch] || (row > 1 && pitch <= (set.rowToPitch[row - 1] & 0x7F))) return false;
    const uint8_t* record = set.rowRecords[row - 1];
    if (std::any_of(record, record + kDrumRowRecordSize, [](uint8_t b) { return b != 0; })) return false;
  }
  return true;
}

bool AnyDrumRowSoloed(const DrumSet& set) {
  return std::any_of(std::begin(set.pitchFlags), std::end(set.pitchFlags),
                     [](uint8_t f) { return (f & kDrumPitchSolo) != 0; });
}

namespace {

// Mute outranks solo. A pitch both soloed and muted is silent, yet its solo still silences every
// pitch that is not soloed.
bool SilentByFlags(uint8_t flags, bool anySolo) {
  return (anySolo && (flags & kDrumPitchSolo) == 0) || (flags & kDrumPitchMuted) != 0;
}

}  // namespace

bool IsDrumPitchSilent(const DrumSet& set, uint8_t pitch) {
  return SilentByFlags(set.pitchFlags[pitch & 0x7F], AnyDrumRowSoloed(set));
}

bool RecomputeDrumRowAudibility(DrumSet* set) {
  // One solo changes the answer for all pitches, so it is looked up once before the loop, which
  // alters nothing but the audible bit.
  const bool anySolo = AnyDrumRowSoloed(*set);
  bool anySilent = false;
  for (uint8_t& f : set->pitchFlags) {
    const bool silent = SilentByFlags(f, anySolo);
    // The clock thread reads these bytes while they change.
    __atomic_store_n(&f, silent ? uint8_t(f & ~kDrumPitchAudible) : uint8_t(f | kDrumPitchAudible),
                     __ATOMIC_RELAXED);
    anySilent = anySilent || silent;
  }
  return anySilent;
}

// Works from the mute and solo bits themselves, not from the audible bit, so it does not depend on
// how far RecomputeDrumRowAudibility has got. The order of the tests gives the same rule as
// SilentByFlags. Without a set every pitch sounds.
bool IsDrumPitchAudible(Handle set, uint8_t pitch) {
  AssertOnClockThread("IsDrumPitchAudible");
  auto* d = static_cast<DrumSet*>(TbHandleDeref(set));
  if (d == nullptr) return true;
  auto flagsOf = [d](int32_t p) { return __atomic_load_n(&d->pitchFlags[p], __ATOMIC_RELAXED); };
  const uint8_t own = flagsOf(pitch & 0x7F);
  if ((own & kDrumPitchMuted) != 0) return false;
  if ((own & kDrumPitchSolo) != 0) return true;
  for (int32_t p = 0; p < kDrumPitchCount; ++p)
    if ((flagsOf(p) & kDrumPitchSolo) != 0) return false;
  return true;
}

void ToggleDrumRowFlag(Handle set, int32_t row, uint8_t flag) {
  auto* d = static_cast<DrumSet*>(TbHandleDeref(set));
  if (d == nullptr || row < 1 || row > std::min<int32_t>(d->rowCount, kMaxDrumRows)) return;
  uint8_t& f = d->pitchFlags[d->rowToPitch[row] & 0x7F];
  __atomic_store_n(&f, uint8_t(f ^ flag), __ATOMIC_RELAXED);
  // The whole table is recomputed because switching one row's solo can change the audibility of
  // all the others.
  RecomputeDrumRowAudibility(d);
}

void ClearRowFlagBit(DrumSet* set, uint8_t bit) {
  for (uint8_t& f : set->pitchFlags) __atomic_store_n(&f, uint8_t(f & ~bit), __ATOMIC_RELAXED);
}

namespace {

// The clock thread reads the flags (mute and solo) while they change.
void SetPitchFlagBit(DrumSet* set, uint8_t pitch, uint8_t bit) {
  uint8_t& f = set->pitchFlags[pitch & 0x7F];
  __atomic_store_n(&f, uint8_t(f | bit), __ATOMIC_RELAXED);
}

}  // namespace

void ToggleTallDrumRow(DrumSet* set, int32_t row) {
  if (row < 1 || row > std::min<int32_t>(set->rowCount, kMaxDrumRows)) return;
  const uint8_t pitch = set->rowToPitch[row] & 0x7F;
  // Has to be read before the next call wipes the bit from every pitch.
  const bool wasTall = (set->pitchFlags[pitch] & kDrumPitchTallRow) != 0;
  ClearRowFlagBit(set, kDrumPitchTallRow);
  if (wasTall) return;
  if ((set->flags & kDrumSetRowSelectionMode) == 0) {
    SetPitchFlagBit(set, pitch, kDrumPitchTallRow);
    return;
  }
  // In row selection mode all rows become tall together; otherwise the clearing above leaves at
  // most one tall row.
  for (int32_t r = 1; r <= std::min<int32_t>(set->rowCount, kMaxDrumRows); ++r)
    SetPitchFlagBit(set, set->rowToPitch[r], kDrumPitchTallRow);
}

// Each pitch goes to the first pitch of `to` with the same name index, failing that to the master
// name of nearest weight. It maps to itself when it has no name or no match can be made.
void DrumRemapTable(const DrumSet& from, const DrumSet& to, const std::vector<uint16_t>& weights,
                    uint8_t map[kDrumPitchCount]) {
  for (int32_t p = 0; p < kDrumPitchCount; ++p) {
    map[p] = uint8_t(p);
    const uint8_t old = from.nameIndex[p];
    if (old == kNoDrumName) continue;
    const uint8_t* same = std::find(std::begin(to.nameIndex), std::end(to.nameIndex), old);
    if (same != std::end(to.nameIndex)) {
      map[p] = uint8_t(same - std::begin(to.nameIndex));
      continue;
    }
    // Weights belong to the master names: a custom name has none.
    if (weights.size() < size_t(kDrumPitchCount) || old >= kCustomDrumNameBase) continue;
    int32_t best = -1, bestDistance = 0;
    for (int32_t q = 0; q < kDrumPitchCount; ++q) {
      if (to.nameIndex[q] >= kCustomDrumNameBase) continue;
      const int32_t distance = std::abs(int32_t(weights[to.nameIndex[q]]) - int32_t(weights[old]));
      // On a tie the later pitch wins. With an old weight of 50, and weights 48 at pitch 36 and 52
      // at pitch 40, both are 2 away and 40 is kept.
      if (best < 0 || distance <= bestDistance) best = q, bestDistance = distance;
    }
    if (best >= 0) map[p] = uint8_t(best);
  }
}

// An empty result, for a missing or short resource, limits DrumRemapTable to exact matches.
std::vector<uint16_t> DrumSimilarityWeights() {
  const Handle r = TbResourceGet(kDrumWeightsType, kDrumWeightsId);
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(r == 0 ? nullptr : TbHandleDerefSized(r, &size));
  if (bytes == nullptr || size < kDrumPitchCount * 2) return {};
  std::vector<uint16_t> weights(kDrumPitchCount);
  // Each weight is put together low byte first, whatever the machine's own byte order.
  for (int32_t i = 0; i < kDrumPitchCount; ++i) weights[size_t(i)] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return weights;
}
