// Drum sets: a stored set read into a track's set and written back, names
// by index (master and custom, bounded by the stored bytes), rows added up
// to the last one there is room for, row classes by drum name, the
// defaults of a classified row, per-row mute and solo, and the remap of
// notes from one set to another.
#include "model/drum_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "model/resolution.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "tests/support/test_env.h"

namespace {

// A small master list: entry 0 is never shown.
const std::vector<std::string> kMaster = {"  Unknown", "Bass Drum-1", "Bass Drum-2", "Snare Drum-1",
                                          "Closed Hi-Hat", "Ride Cymbal-1"};

// Loaded lists are in native order (the program's swap routine turns the
// stored count around); the test file holds them that way already.
std::vector<uint8_t> NativeStringList(const std::vector<std::string>& entries) {
  // The count takes the first two bytes in the host's own order, which is why it is copied with
  // memcpy and not written byte by byte. Each entry follows without padding as a length byte and
  // its characters, so a name must stay within 255 characters or the length would wrap.
  std::vector<uint8_t> out(2);
  const auto count = uint16_t(entries.size());
  std::memcpy(out.data(), &count, sizeof count);
  for (const std::string& e : entries) {
    out.push_back(uint8_t(e.size()));
    out.insert(out.end(), e.begin(), e.end());
  }
  return out;
}

// A stored set in native order: name indexes by pitch and custom names.
std::vector<uint8_t> StoredSet(const std::vector<std::pair<int, uint8_t>>& indexes,
                               const std::vector<std::string>& customs) {
  // Pitches missing from the list keep the head's zero fill, and name index 0 means the pitch has
  // no drum name. The count of custom names sits at the very start of the head.
  std::vector<uint8_t> out(size_t(kStoredDrumSetHeadSize), 0);
  const auto count = uint16_t(customs.size());
  std::memcpy(out.data(), &count, sizeof count);
  // Indexes below 128 refer to the master list and those from 128 up to the custom names, so 129
  // is the second custom name.
  for (const auto& [pitch, index] : indexes) out[size_t(kStoredDrumSetNameIndexOffset + pitch)] = index;
  for (const std::string& name : customs) {
    // The entry is zeroed first, so its lead bytes and whatever follows the characters have known
    // values. Tests compare whole stored sets byte for byte, and stray values there would make
    // equal sets differ.
    std::vector<uint8_t> entry(size_t(CustomDrumNameEntrySize(int32_t(name.size()))), 0);
    entry[size_t(kCustomDrumNameLead)] = uint8_t(name.size());
    std::memcpy(entry.data() + kCustomDrumNameLead + 1, name.data(), name.size());
    out.insert(out.end(), entry.begin(), entry.end());
  }
  return out;
}

std::string Text(ConstStringPtr p) { return StringFromPascal(p); }

class DrumSets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Master names are looked up through this resource, so it is created once, before the first
    // test, and its file stays open until the suite ends.
    file_ = CreateResourceFile(MakeTestFolder("drum_sets") + "/names.rsrc");
    ASSERT_GE(file_, 0);
    AddResource(kMasterDrumNamesType, kMasterDrumNamesId, NativeStringList(kMaster));
  }
  static void TearDownTestSuite() { TbResourceFileClose(file_); }

  void TearDown() override {
    // Sets made by Read are released here even when a test stops early at a failed ASSERT. A test
    // must not dispose of such a set itself, or it would be released twice.
    for (Handle h : sets_) TbHandleDispose(h);
  }

  Handle Read(const std::vector<uint8_t>& stored, const char* name = "Kit") {
    Str255 pname;
    PascalFromString(name, pname);
    OSErr err = noErr;
    // The stored bytes carry neither the set's id nor its name, so both are passed beside them. A
    // failure is only recorded here and the 0 handle is returned, which is why some callers assert
    // on it before they dereference.
    const Handle set = NewDrumSetFromStored(stored.data(), int32_t(stored.size()), 200, pname, &err);
    EXPECT_EQ(err, noErr);
    if (set != 0) sets_.push_back(set);
    return set;
  }
  // The pointer leads into the handle's block, and a call that resizes the block may move it.
  // Fetch it again after such a call.
  static DrumSet* Of(Handle set) { return static_cast<DrumSet*>(TbHandleDeref(set)); }

  static int16_t file_;
  std::vector<Handle> sets_;
};
int16_t DrumSets::file_ = -1;

TEST_F(DrumSets, AStoredSetReadsIntoATrackSetAndWritesBackTheSame) {
  // Three pitches use master names and two use custom ones: 128 is "Big Tom" and 129 is "Cajon".
  const auto stored = StoredSet({{36, 1}, {38, 3}, {42, 4}, {50, 128}, {51, 129}}, {"Big Tom", "Cajon"});
  const Handle set = Read(stored, "A name of more than thirty-one characters");
  ASSERT_NE(set, 0);
  const DrumSet* d = Of(set);
  // The set's name field holds at most 31 characters, so a longer name is cut and not refused.
  EXPECT_EQ(Text(d->name), std::string("A name of more than thirty-one characters").substr(0, 31));
  EXPECT_EQ(d->setId, 200);
  EXPECT_EQ(d->rowCount, 0);
  // These thresholds are not in the stored bytes built above; a newly read set gets them as
  // defaults, falling from 122 to 34 with the last three left at 0.
  const uint8_t thresholds[] = {122, 100, 78, 56, 34, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(d->strikeThresholds, thresholds, sizeof thresholds));
  EXPECT_EQ(StoredDrumSetBytes(set), stored);

  struct Case {
    uint8_t pitch;
    const char* name;  // "" for none
  };
  const Case cases[] = {{36, "Bass Drum-1"}, {38, "Snare Drum-1"}, {42, "Closed Hi-Hat"},
                        {50, "Big Tom"},     {51, "Cajon"},        {60, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.pitch));
    Str255 name;
    // Each name is looked up twice, once through the track's set and once straight from the stored
    // bytes, and both ways must agree. Pitch 60 has index 0, so both return false and leave an
    // empty string in the output.
    EXPECT_EQ(DrumNameOfPitch(set, c.pitch, name), c.name[0] != 0);
    EXPECT_EQ(Text(name), c.name);
    EXPECT_EQ(GetDrumNameOfPitch(stored.data(), int32_t(stored.size()), c.pitch, name), c.name[0] != 0);
    EXPECT_EQ(Text(name), c.name);
  }
  // A row without a drum name shows the pitch's note name.
  Str255 row, note;
  GetDrumRowName(set, 60, row);
  FormatNoteName(note, 60, 0);
  EXPECT_EQ(Text(row), Text(note));
}

TEST_F(DrumSets, NamesBeyondTheListsOrTheDataShowNone) {
  struct Case {
    const char* name;
    std::vector<uint8_t> stored;
    uint8_t pitch;
    int32_t customsKept;
  };
  // Index 130 asks for the third custom name (130 - 128 = 2, counted from 0), but the set holds
  // only two.
  auto twoCustoms = StoredSet({{40, 130}, {41, 129}}, {"One", "Two"});
  // The count claims five entries; the data holds two and part of a third.
  auto overclaimed = StoredSet({{40, 129}, {41, 131}}, {"One", "Two", "Three"});
  // Dropping three bytes cuts into the last entry, and raising the low byte of the count from 3 to
  // 5 makes the set promise more than it holds. The reader has to go by the bytes it has.
  overclaimed.resize(overclaimed.size() - 3);
  overclaimed[0] = 5;
  // The master list has six entries, numbered 0 to 5, so index 6 is the first one past its end.
  auto pastMaster = StoredSet({{40, uint8_t(kMaster.size())}}, {});
  const Case cases[] = {
      {"index 130 with two custom names", twoCustoms, 40, 2},
      {"the third entry cut short", overclaimed, 41, 2},
      {"an index past the master list", pastMaster, 40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Handle set = Read(c.stored);
    ASSERT_NE(set, 0);
    // The kept count is the number of entries that fit whole in the data, not the number claimed
    // by the head, so later lookups can rely on it as their bound.
    EXPECT_EQ(Of(set)->customNameCount, c.customsKept);
    Str255 name;
    EXPECT_FALSE(DrumNameOfPitch(set, c.pitch, name));
    EXPECT_FALSE(GetDrumNameOfPitch(c.stored.data(), int32_t(c.stored.size()), c.pitch, name));
  }
  // Damage at the end costs only the entries it touches: index 129 still finds the second name.
  const Handle kept = Read(overclaimed);
  Str255 name;
  EXPECT_TRUE(DrumNameOfPitch(kept, 40, name));
  EXPECT_EQ(Text(name), "Two");

  OSErr err = noErr;
  // One byte less than the head is the longest input that must be refused. The result is then a 0
  // handle together with an error, not a set that is partly filled.
  const std::vector<uint8_t> shortSet(size_t(kStoredDrumSetHeadSize - 1), 0);
  Str255 name2;
  PascalFromString("x", name2);
  EXPECT_EQ(NewDrumSetFromStored(shortSet.data(), int32_t(shortSet.size()), 1, name2, &err), 0);
  EXPECT_EQ(err, kErrRecordTooShort);
}

TEST_F(DrumSets, RowsAreAddedOncePerPitchUpToTheLastRowThereIsRoomFor) {
  const Handle set = Read(StoredSet({}, {}));
  DrumSet* d = Of(set);
  // Adding a pitch that already has a row also returns true, since the result tells whether the
  // pitch has a row afterwards, not whether one was made. Rows count from 1, which leaves 0 in
  // pitchToRow to mean no row.
  EXPECT_TRUE(AddPitchToDrumSet(d, 38));
  EXPECT_TRUE(AddPitchToDrumSet(d, 38));
  EXPECT_EQ(d->rowCount, 1);
  EXPECT_EQ(d->pitchToRow[38], 1);
  EXPECT_EQ(d->rowToPitch[1], 38);
  EXPECT_NE(d->flags & kDrumSetChanged, 0);

  // Pitches from the top down: 127 of them fill rows 1 to 127.
  for (int pitch = 127; pitch >= 0; --pitch) {
    // Pitch 38 already holds row 1, so pitches 127 down to 1 without it are 126 pitches and take
    // rows 2 to 127. Pitch 0 comes last and is the one refused.
    if (pitch == 38) continue;
    const bool added = AddPitchToDrumSet(d, uint8_t(pitch));
    EXPECT_EQ(added, pitch != 0) << pitch;
  }
  EXPECT_EQ(d->rowCount, kMaxDrumRows);
  EXPECT_EQ(d->pitchToRow[0], 0);
  // The row after the last would have been the first pitch flag.
  EXPECT_EQ(d->pitchFlags[0], 0);
  // Pitch 1 was the last to find room, so it sits on row 127.
  EXPECT_EQ(d->rowToPitch[kMaxDrumRows], 1);

  // The rows now hold exactly pitches 1 to 127, so once sorted each row number equals its pitch.
  // Both directions of the mapping are checked, since a sort that updated only one would leave
  // them in disagreement.
  SortDrumRowsByPitch(d);
  for (int row = 1; row <= kMaxDrumRows; ++row) {
    ASSERT_EQ(d->rowToPitch[row], row) << row;
    ASSERT_EQ(d->pitchToRow[row], row) << row;
  }
}

TEST_F(DrumSets, RowsSortedByPitchKeepTheirRecords) {
  const Handle set = Read(StoredSet({}, {}));
  DrumSet* d = Of(set);
  const uint8_t pitches[] = {46, 36, 42};
  for (const uint8_t p : pitches) {
    AddPitchToDrumSet(d, p);
    // Rows count from 1 but their records from 0, so the newest row's record is at rowCount - 1.
    // Writing the pitch into the velocity byte marks the record, which shows after the sort
    // whether it travelled with its row.
    d->rowRecords[d->rowCount - 1][kDrumRowVelocity] = p;
  }
  SortDrumRowsByPitch(d);
  const uint8_t sorted[] = {36, 42, 46};
  for (int row = 1; row <= 3; ++row) {
    EXPECT_EQ(d->rowToPitch[row], sorted[row - 1]);
    EXPECT_EQ(d->pitchToRow[sorted[row - 1]], row);
    EXPECT_EQ(d->rowRecords[row - 1][kDrumRowVelocity], sorted[row - 1]);
  }
}

TEST_F(DrumSets, ARowsClassComesFromItsDrumsName) {
  struct Case {
    const char* name;
    DrumRowClass expected;
  };
  // Names that match two classes pin the order of the tests: "HH over ride" is a ride, so ride is
  // decided before hi-hat, and "kick and snare" is a bass drum, so bass drum is decided before
  // snare.
  const Case cases[] = {
      {"Ride Cymbal-1", kDrumClassRide},  {"Ride Cup", kDrumClassRide},      {"Open Hi-Hat", kDrumClassHiHat},
      {"H.Hat closed", kDrumClassHiHat},  {"HH pedal", kDrumClassHiHat},     {"HH over ride", kDrumClassRide},
      {"Bass Drum-2", kDrumClassBassDrum}, {"kick and snare", kDrumClassBassDrum},
      {"Snare Drum-1", kDrumClassSnare},  {"SD gated", kDrumClassSnare},     {"Cowbell", kDrumClassOther},
      {"", kDrumClassOther},
  };
  for (const Case& c : cases) {
    Str255 name;
    PascalFromString(c.name, name);
    EXPECT_EQ(DrumClassOfName(name), c.expected) << c.name;
  }
}

TEST_F(DrumSets, AClassifiedRowGetsTheDefaultsOfItsClass) {
  constexpr int32_t kClocksPerWhole = 4 * 480;
  // Row durations are taken from the table of note lengths, so it must be filled before a row is
  // classified. With 480 clocks to a quarter a whole note is 1920, and the half triplet comes to
  // 640.
  FillNoteLengths(kClocksPerWhole);
  // The sixth note length is the half triplet: two thirds of a half.
  const int32_t halfTriplet = kClocksPerWhole / 3;
  const Handle set = Read(StoredSet({{36, 1}, {38, 3}, {60, 0}}, {}));
  DrumSet* d = Of(set);
  // The pitches get rows 1, 2 and 3 in this order, which the cases below refer to. Pitch 60 has no
  // drum name, so row 3 shows the defaults of the class for other drums.
  for (const uint8_t p : {36, 38, 60}) AddPitchToDrumSet(d, p);

  struct Expect {
    int32_t row;
    bool alternative;
    std::vector<std::pair<int32_t, int32_t>> bytes;  // byte, value
    int32_t duration;
  };
  // Only the listed bytes are checked. An alternative case runs on a row that was classified just
  // before, so it also shows that the new defaults replace the earlier ones. For row 2 the
  // duration goes from 640 to 3 * 640 = 1920, a whole note.
  const Expect cases[] = {
      {1, false, {{0, 1}, {1, 1}, {2, 9}, {3, 100}, {4, 0}, {5, 4}, {7, 33}, {8, 4}, {10, 17}}, 0},
      {1, true, {{2, 11}, {4, 0}, {5, 6}, {7, 17}, {8, 2}, {11, 4}}, 0},
      {2, false, {{2, 6}, {4, 0}, {5, 2}}, halfTriplet},
      {2, true, {{2, 11}, {4, 0}, {5, 6}, {8, 2}, {11, 4}}, 3 * halfTriplet},
      {3, false, {{0, 1}, {1, 1}, {2, 6}, {3, 100}, {4, 32}, {5, 4}, {7, 17}, {10, 17}, {14, 0}}, 0},
  };
  for (const Expect& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << (c.alternative ? " alternative" : ""));
    ClassifyDrumRow(set, c.row, c.alternative);
    // Classifying works through the handle, so the pointer is taken again before the record is
    // read.
    d = Of(set);
    for (const auto& [byte, value] : c.bytes) EXPECT_EQ(d->rowRecords[c.row - 1][byte], value) << "byte " << byte;
    EXPECT_EQ(DrumRowDuration(*d, c.row), c.duration);
  }
}

TEST_F(DrumSets, HiHatsAndRidesDrawTheirLengthAndDensity) {
  const Handle set = Read(StoredSet({{42, 4}, {51, 5}}, {}));
  AddPitchToDrumSet(Of(set), 42);
  AddPitchToDrumSet(Of(set), 51);
  // Length and density are drawn from a small range, so a single round could pass by luck. Sixteen
  // rounds give eight draws for each of the two kinds of defaults, and the checks ask for
  // membership in the range, not for one value.
  for (int round = 0; round < 16; ++round) {
    ClassifyAllDrumRows(set, round % 2 == 1);
    const DrumSet* d = Of(set);
    for (int row = 1; row <= 2; ++row) {
      const uint8_t* r = d->rowRecords[row - 1];
      const bool alternative = round % 2 == 1;
      // The two permitted length indexes depend on the kind of defaults: 9 or 12 normally, 11 or
      // 14 for the alternative.
      const std::vector<int> lengths = alternative ? std::vector<int>{11, 14} : std::vector<int>{9, 12};
      EXPECT_TRUE(r[kDrumRowLengthIndex] == lengths[0] || r[kDrumRowLengthIndex] == lengths[1]);
      EXPECT_EQ(r[kDrumRowAccent], 64);
      EXPECT_EQ(r[kDrumRowNameClass], row == 1 ? kDrumClassHiHat : kDrumClassRide);
      EXPECT_GE(r[kDrumRowDensityClass], 2);
      EXPECT_LE(r[kDrumRowDensityClass], 4);
    }
  }
}

TEST_F(DrumSets, SoloAndMuteDecideWhichRowsSound) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, uint8_t>> flags;
    std::vector<int> audible;
    bool anySilent;
  };
  // One solo anywhere silences every pitch that is not soloed, even without a mute. Mute is the
  // stronger of the two: a pitch that is both soloed and muted stays silent, and its solo still
  // silences the others, so only 42 sounds in the last case.
  const Case cases[] = {
      {"nothing set", {}, {36, 38, 42}, false},
      {"one muted", {{38, kDrumPitchMuted}}, {36, 42}, true},
      {"one soloed, another muted", {{36, kDrumPitchSolo}, {38, kDrumPitchMuted}}, {36}, true},
      {"soloed and muted", {{36, kDrumPitchSolo | kDrumPitchMuted}, {42, kDrumPitchSolo}}, {42}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrumSet d{};
    for (const auto& [pitch, flag] : c.flags) d.pitchFlags[pitch] = flag;
    // Playback decides from the mute and solo bits alone, before the
    // audible bits are computed as after.
    Handle h = 0;
    // The handle gets its own copy of the set, so these checks cannot touch d, whose audible bits
    // are still clear when they are computed further down.
    ASSERT_EQ(TbHandleFromBytes(&d, &h, int32_t(sizeof d)), noErr);
    for (const int pitch : {36, 38, 42}) {
      const bool audible = std::find(c.audible.begin(), c.audible.end(), pitch) != c.audible.end();
      EXPECT_EQ(IsDrumPitchAudible(h, uint8_t(pitch)), audible) << pitch;
    }
    TbHandleDispose(h);
    // Recomputing returns whether anything was silenced and stores the outcome as a bit for each
    // pitch. That bit must agree with what IsDrumPitchAudible found from mute and solo.
    EXPECT_EQ(RecomputeDrumRowAudibility(&d), c.anySilent);
    for (const int pitch : {36, 38, 42}) {
      const bool audible = std::find(c.audible.begin(), c.audible.end(), pitch) != c.audible.end();
      EXPECT_EQ((d.pitchFlags[pitch] & kDrumPitchAudible) != 0, audible) << pitch;
    }
  }
}

TEST_F(DrumSets, NotesMoveToTheSameDrumOrTheNearestByWeight) {
  DrumSet from{}, to{};
  from.nameIndex[36] = 1;  // Bass Drum-1
  from.nameIndex[38] = 3;  // Snare Drum-1
  from.nameIndex[42] = 4;  // Closed Hi-Hat
  // The set is filled with zeros and holds no custom names, so index 130 stands only for a name
  // outside the master list.
  from.nameIndex[50] = 130;
  to.nameIndex[35] = 1;
  to.nameIndex[40] = 2;  // weight 190
  to.nameIndex[41] = 5;  // weight 420
  to.nameIndex[44] = 5;  // the same weight, later: wins the tie
  // Weights are looked up by name index, not by pitch, so weights[3] belongs to the snare drum at
  // pitch 38.
  std::vector<uint16_t> weights(kDrumPitchCount, 0);
  weights[1] = 100, weights[2] = 190, weights[3] = 200, weights[4] = 400, weights[5] = 420;
  uint8_t map[kDrumPitchCount];
  // A pitch in the target with the same name index is taken first, which sends 36 to 35. The
  // closed hi-hat has no such match, so its weight of 400 is compared: 420 is 20 away and 190 is
  // 210 away. Pitches 41 and 44 both carry the 420, and 44 is the later one.
  DrumRemapTable(from, to, weights, map);
  // The snare's nearest: |190 - 200| = 10 against 100 for the bass drum,
  // 220 for the ride and 200 for the unnamed pitches (weight 0).
  const int nearestToSnare = 40;
  EXPECT_EQ(map[36], 35);
  EXPECT_EQ(map[38], nearestToSnare);
  EXPECT_EQ(map[42], 44);
  EXPECT_EQ(map[50], 50);  // a custom name has no weight
  EXPECT_EQ(map[60], 60);  // no name: kept

  // With no weights there is no nearest drum to find. Equal names still match, so 36 moves to 35,
  // while the snare keeps its own pitch.
  DrumRemapTable(from, to, {}, map);
  EXPECT_EQ(map[36], 35);
  EXPECT_EQ(map[38], 38);
}

TEST_F(DrumSets, CustomNamesStopAt128) {
  const Handle set = Read(StoredSet({}, {}));
  Str255 name;
  // The 128 names take indexes 128 to 255, which uses up the range of the one-byte index. This is
  // why the next name is refused with kNoDrumName.
  for (int i = 0; i < kMaxCustomDrumNames; ++i) {
    PascalFromString("Drum " + std::to_string(i), name);
    ASSERT_EQ(AddCustomDrumName(set, name), kCustomDrumNameBase + i);
  }
  EXPECT_EQ(AddCustomDrumName(set, name), kNoDrumName);
  // The set has grown with each name added, so its pointer is fetched anew here. Index 255 is the
  // last name: 255 - 128 = 127.
  Of(set)->nameIndex[70] = 255;
  EXPECT_TRUE(DrumNameOfPitch(set, 70, name));
  EXPECT_EQ(Text(name), "Drum 127");
  // Written and read back, the names stay.
  const std::vector<uint8_t> stored = StoredDrumSetBytes(set);
  const Handle back = Read(stored);
  EXPECT_EQ(Of(back)->customNameCount, kMaxCustomDrumNames);
  EXPECT_TRUE(DrumNameOfPitch(back, 70, name));
  EXPECT_EQ(Text(name), "Drum 127");
}

// A set with rows on the pitches in order, each row's record marked with
// its pitch.
DrumSet RowsOn(const std::vector<uint8_t>& pitches) {
  DrumSet set{};
  for (const uint8_t p : pitches) {
    AddPitchToDrumSet(&set, p);
    // The mark ties each record to its pitch, and RowPitches relies on it to notice a record left
    // behind by a move or a deletion.
    set.rowRecords[set.rowCount - 1][kDrumRowVelocity] = p;
  }
  return set;
}

std::vector<uint8_t> RowPitches(const DrumSet& set) {
  std::vector<uint8_t> out;
  for (int row = 1; row <= set.rowCount; ++row) {
    // Besides listing the pitches, this checks for each row that the record, rowToPitch and
    // pitchToRow agree. It uses EXPECT because the ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    EXPECT_EQ(set.rowRecords[row - 1][kDrumRowVelocity], set.rowToPitch[row]) << "row " << row;
    EXPECT_EQ(set.pitchToRow[set.rowToPitch[row]], row);
    out.push_back(set.rowToPitch[row]);
  }
  return out;
}

TEST_F(DrumSets, RowsMoveAndAreDeletedWithTheirRecords) {
  struct Case {
    const char* name;
    int from, to;
    std::vector<uint8_t> expected;
  };
  // The row is taken out and put back so that it ends up at the target number: moving row 1 to 3
  // turns 36, 38, 42, 46 into 38, 42, 36, 46. A target past the last row counts as the last row,
  // so 9 acts as 4.
  const Case moves[] = {
      {"down", 1, 3, {38, 42, 36, 46}},
      {"up", 4, 2, {36, 46, 38, 42}},
      {"past the last", 2, 9, {36, 42, 46, 38}},
      {"onto itself", 2, 2, {36, 38, 42, 46}},
  };
  for (const Case& c : moves) {
    SCOPED_TRACE(c.name);
    DrumSet set = RowsOn({36, 38, 42, 46});
    MoveDrumRow(&set, c.from, c.to);
    EXPECT_EQ(RowPitches(set), c.expected);
  }
  // Here the two numbers are the first and last row to delete, both included. An end past the last
  // row is cut back to it.
  const Case deletions[] = {
      {"the middle two", 2, 3, {36, 46}},
      {"the last", 4, 4, {36, 38, 42}},
      {"past the end", 3, 9, {36, 38}},
  };
  for (const Case& c : deletions) {
    SCOPED_TRACE(c.name);
    DrumSet set = RowsOn({36, 38, 42, 46});
    // Each pitch starts with both bits set, to tell apart what belongs to the row and what belongs
    // to the pitch. Deleting a row clears the selection, while the solo bit outlives it.
    for (const uint8_t p : {36, 38, 42, 46}) set.pitchFlags[p] = kDrumPitchRowSelected | kDrumPitchSolo;
    DeleteDrumRows(&set, c.from, c.to);
    EXPECT_EQ(RowPitches(set), c.expected);
    for (const uint8_t p : {36, 38, 42, 46}) {
      const bool kept = std::find(c.expected.begin(), c.expected.end(), p) != c.expected.end();
      EXPECT_EQ(set.pitchToRow[p] != 0, kept) << int(p);
      EXPECT_EQ(set.pitchFlags[p], kept ? kDrumPitchRowSelected | kDrumPitchSolo : kDrumPitchSolo) << int(p);
    }
  }
}

TEST_F(DrumSets, ARemovedCustomNameLeavesTheOthersOnTheirPitches) {
  const Handle set = Read(StoredSet({{40, 128}, {41, 129}, {42, 130}, {36, 1}}, {"One", "Two", "Three"}));
  // The name is given by its position counted from 0, so 1 removes "Two". Names behind it move
  // down by one, and the pitches that use them must follow: pitch 42 goes from 130 to 129, pitch
  // 41 loses its name, and 128 and the master index stay.
  DeleteCustomDrumName(set, 1);
  const DrumSet* d = Of(set);
  EXPECT_EQ(d->customNameCount, 2);
  struct Case {
    uint8_t pitch;
    const char* name;
  };
  const Case cases[] = {{40, "One"}, {41, ""}, {42, "Three"}, {36, "Bass Drum-1"}};
  for (const Case& c : cases) {
    Str255 name;
    // The result is ignored since pitch 41 has no name any more; the text alone decides, and it is
    // empty for a pitch without a name.
    DrumNameOfPitch(set, c.pitch, name);
    EXPECT_EQ(Text(name), c.name) << int(c.pitch);
  }
  // Pitch 41 is left out of the expected set, which gives it index 0 there. The comparison would
  // also show a leftover entry or a stale count.
  EXPECT_EQ(StoredDrumSetBytes(set), StoredSet({{40, 128}, {42, 129}, {36, 1}}, {"One", "Three"}));
}

TEST_F(DrumSets, APolyrhythmRowsPulseAndCells) {
  constexpr int32_t kClocksPerWhole = 4 * 480;
  FillNoteLengths(kClocksPerWhole);
  DrumSet set = RowsOn({42});
  uint8_t* r = set.rowRecords[0];
  // Triplet eighths: an eighth (the tenth length) times two thirds.
  r[kPolyPulseLength] = 10;
  r[kPolyTupletNumerator] = 2;
  r[kPolyTupletDenominator] = 3;
  // An eighth is 1920 / 8 = 240 clocks, and two thirds of it are 160. Multiplying before dividing
  // keeps the whole-number result exact.
  EXPECT_EQ(DrumRowPulseClocks(set, 1), kClocksPerWhole / 8 * 2 / 3);
  r[kPolyTupletDenominator] = 0;
  // A denominator of 0 gives a pulse of 0 and must not lead to a division by zero. Callers have to
  // expect a pulse without length.
  EXPECT_EQ(DrumRowPulseClocks(set, 1), 0);

  SetDrumRowDuration(&set, 1, -160, false);
  // The shift is read back from what SetDrumRowDuration stored, so the sign has to survive the
  // storing.
  EXPECT_EQ(DrumRowShiftClocks(set, 1), -160);

  struct Case {
    int32_t value, minimum;
    bool stored;
  };
  // The upper limit is 99 whatever the minimum, and both ends are included. Zero is stored only
  // when the caller's minimum permits it.
  const Case cases[] = {{4, 1, true}, {0, 1, false}, {99, 1, true}, {100, 1, false}, {0, 0, true}};
  for (const Case& c : cases) {
    // The cell is reset to 7 before each case, so a refused value can be seen to leave the old one
    // in place.
    r[kPolyFirstAccentEvery] = 7;
    EXPECT_EQ(SetPolyCellValue(&set, 1, kPolyFirstAccentEvery, c.value, c.minimum), c.stored) << c.value;
    EXPECT_EQ(r[kPolyFirstAccentEvery], c.stored ? c.value : 7);
  }
}

TEST_F(DrumSets, ARowsMuteAndSoloCellsToggleItsBits) {
  DrumSet rows = RowsOn({36, 38, 42});
  Handle h = 0;
  // The handle holds a copy, so the toggles show up there and not in the local rows; the checks
  // must read through the handle.
  ASSERT_EQ(TbHandleFromBytes(&rows, &h, int32_t(sizeof rows)), noErr);
  // Row 2 is pitch 38, so its solo silences 36 and 42. The toggle must also bring the stored
  // audible bits up to date, including those of rows it did not touch.
  ToggleDrumRowFlag(h, 2, kDrumPitchSolo);
  EXPECT_FALSE(IsDrumPitchAudible(h, 36));
  EXPECT_TRUE(IsDrumPitchAudible(h, 38));
  const DrumSet* d = Of(h);
  EXPECT_EQ(d->pitchFlags[38] & kDrumPitchAudible, kDrumPitchAudible);
  EXPECT_EQ(d->pitchFlags[36] & kDrumPitchAudible, 0);
  // A second toggle takes the solo off again, so from here only the mute on row 3, pitch 42,
  // decides.
  ToggleDrumRowFlag(h, 2, kDrumPitchSolo);
  ToggleDrumRowFlag(h, 3, kDrumPitchMuted);
  EXPECT_TRUE(IsDrumPitchAudible(h, 36));
  EXPECT_FALSE(IsDrumPitchAudible(h, 42));
  EXPECT_EQ(Of(h)->pitchFlags[36] & kDrumPitchAudible, kDrumPitchAudible);
  // A pitch without a row and the ends of the row range.
  ToggleDrumRowFlag(h, 0, kDrumPitchMuted);
  // The rows run from 1 to 3, so 0 and 4 lie just outside and the toggles must leave the set as it
  // is.
  ToggleDrumRowFlag(h, 4, kDrumPitchMuted);
  EXPECT_TRUE(IsDrumPitchAudible(h, 60));
  TbHandleDispose(h);
}

TEST_F(DrumSets, AddAllDrumsGivesTheOtherNamedPitchesRowsInPitchOrder) {
  std::vector<std::pair<int, uint8_t>> names;
  // The indexes run from 1 to 5, so each of the 47 pitches has a name that the master list really
  // holds.
  for (int p = 35; p <= 81; ++p) names.push_back({p, uint8_t(1 + p % 5)});
  const Handle set = Read(StoredSet(names, {}));
  DrumSet* d = Of(set);
  AddPitchToDrumSet(d, 38);
  AddPitchToDrumSet(d, 36);
  // The result is the number of named pitches that found no room, so 0 means that all of them have
  // rows.
  EXPECT_EQ(AddAllNamedDrumRows(d), 0);
  // Rows that exist already keep their places, so 38 and 36 stay in front in the order they were
  // added. The rest follow by rising pitch: 35, 37, 39 and on to 81.
  std::vector<uint8_t> expected = {38, 36, 35};
  for (int p = 37; p <= 81; ++p)
    if (p != 38) expected.push_back(uint8_t(p));
  ASSERT_EQ(d->rowCount, expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(d->rowToPitch[i + 1], expected[i]) << i;

  // Every pitch named: the last one finds no room.
  std::vector<std::pair<int, uint8_t>> all;
  // There are 128 pitches for 127 rows, so exactly one is left over.
  for (int p = 0; p < kDrumPitchCount; ++p) all.push_back({p, 1});
  const Handle full = Read(StoredSet(all, {}));
  EXPECT_EQ(AddAllNamedDrumRows(Of(full)), 1);
  EXPECT_EQ(Of(full)->rowCount, kMaxDrumRows);
}

}  // namespace
