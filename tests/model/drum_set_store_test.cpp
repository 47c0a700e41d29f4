// The drum sets of the preferences file: the factory sets copied in once,
// a set saved under a name and read back, a name conflict answered (with
// "apply to all" holding for later conflicts), a set deleted, and a track's
// set built from the pitches its notes use, up to the last row there is
// room for.
#include "model/drum_set_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "core/stored_records.h"
#include "model/drum_sets.h"
#include "model/section_flags.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "tests/model/stored_drum_sets.h"
#include "tests/support/test_env.h"

namespace {

// Builds the head of a stored set by hand, all zero but for the name index of each listed pitch.
// No custom names follow the head.
std::vector<uint8_t> StoredSet(const std::vector<std::pair<int, uint8_t>>& indexes) {
  std::vector<uint8_t> out(size_t(kStoredDrumSetHeadSize), 0);
  for (const auto& [pitch, index] : indexes) out[size_t(kStoredDrumSetNameIndexOffset + pitch)] = index;
  return out;
}

// Adds to the current resource file, so callers choose the file beforehand. The new handle becomes
// the resource's data and is not disposed here. A failed ASSERT leaves this helper only, not the
// test.
void AddNamed(ResType type, int16_t id, const std::string& name, const std::vector<uint8_t>& bytes) {
  Handle h = 0;
  ASSERT_EQ(TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size())), noErr);
  Str255 pname;
  PascalFromString(name, pname);
  TbResourceAdd(h, type, id, pname);
  ASSERT_EQ(TbResourceLastError(), noErr);
}

std::string P(ConstStringPtr p) { return StringFromPascal(p); }


class DrumSetStore : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = MakeTestFolder("drum_set_store");
    // The program's resources below, the preferences file above them.
    program_ = CreateResourceFile(folder + "/program.rsrc");
    ASSERT_GE(program_, 0);
    // Both sets are added before the preferences file is created, so they land in the program's
    // file.
    AddNamed(kFactoryDrumSetType, 128, "Default Drums", StoredSet({{36, 1}, {38, 3}}));
    AddNamed(kFactoryDrumSetType, 132, "GMIDI Kit", StoredSet({{35, 2}, {36, 1}}));
    gPrefsResFile = CreateResourceFile(folder + "/prefs.rsrc");
    ASSERT_GE(gPrefsResFile, 0);
  }
  void TearDown() override {
    // The track belongs to the fixture, so its handles are released here; tests that never fill
    // them leave zeros. The file reference is global and is reset to -1 so that nothing later uses
    // the closed file.
    if (track_.eventList != 0) TbHandleDispose(track_.eventList);
    if (track_.drumSet != 0) TbHandleDispose(track_.drumSet);
    TbResourceFileClose(gPrefsResFile);
    gPrefsResFile = -1;
    TbResourceFileClose(program_);
  }

  static std::vector<std::string> StoredNames() {
    std::vector<std::string> names;
    // Sets are numbered from 1, up to and including the count. The numbers are places in the file,
    // not resource ids.
    for (int32_t i = 1; i <= CountDrumSets(); ++i) {
      int16_t id = 0;
      Str255 name;
      EXPECT_TRUE(DrumSetInfoByIndex(i, &id, name));
      names.push_back(P(name));
    }
    return names;
  }

  int16_t program_ = -1;
  Track track_{};
};

TEST_F(DrumSetStore, FactorySetsAreCopiedOnceIntoAnEmptyPreferencesFile) {
  ASSERT_EQ(InstallFactoryDrumSets(), noErr);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Default Drums", "GMIDI Kit"}));
  OSErr err = noErr;
  // The copy kept the factory id, 132. The returned handle is the caller's to dispose, and the
  // pointer taken from it is good only until then.
  const Handle set = LoadStoredDrumSet(132, &err);
  ASSERT_NE(set, 0) << err;
  const auto* d = static_cast<const DrumSet*>(TbHandleDeref(set));
  EXPECT_EQ(P(d->name), "GMIDI Kit");
  EXPECT_EQ(d->setId, 132);
  EXPECT_EQ(d->nameIndex[35], 2);
  TbHandleDispose(set);

  // A file that holds sets keeps them as they are.
  ASSERT_EQ(DeleteDrumSet(128), noErr);
  // One set is left, so the file is not empty and the deleted 128 does not come back.
  ASSERT_EQ(InstallFactoryDrumSets(), noErr);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"GMIDI Kit"}));
}

// A file whose sets were copied by this program keeps the user's edit of
// its "GMIDI Kit" at the next start; a file from before (sets but no mark)
// gets the program's "GMIDI Kit" once, its other sets kept.
TEST_F(DrumSetStore, AnOlderFilesGeneralMidiKitIsReplacedOnceAndAnEditLater) {
  const auto nameIndexOf = [](int16_t id, int pitch) {
    OSErr err = noErr;
    const Handle set = LoadStoredDrumSet(id, &err);
    EXPECT_NE(set, 0) << err;
    // -1 matches none of the expected indexes, so a set that fails to load also fails the
    // comparison in the caller.
    if (set == 0) return -1;
    const int index = static_cast<const DrumSet*>(TbHandleDeref(set))->nameIndex[pitch];
    TbHandleDispose(set);
    return index;
  };
  // Changes the loaded copy and writes it back over the stored set. The factory sets give pitch 50
  // no name, so its index tells an edited set (7) from a fresh one (0).
  const auto edit = [](int16_t id) {
    OSErr err = noErr;
    const Handle set = LoadStoredDrumSet(id, &err);
    ASSERT_NE(set, 0);
    static_cast<DrumSet*>(TbHandleDeref(set))->nameIndex[50] = 7;
    ASSERT_EQ(RewriteStoredDrumSet(set), noErr);
    TbHandleDispose(set);
  };
  ASSERT_EQ(InstallFactoryDrumSets(), noErr);
  // A fatal failure inside the lambda only leaves the lambda; this macro makes it end the test
  // too.
  ASSERT_NO_FATAL_FAILURE(edit(132));
  ASSERT_NO_FATAL_FAILURE(edit(128));
  ASSERT_EQ(InstallFactoryDrumSets(), noErr);
  EXPECT_EQ(nameIndexOf(132, 50), 7) << "the next start keeps the edit";

  // The file as an older program left it: no mark.
  const ResFileRef before = TbResourceFileCurrent();
  // The removal works on the current file, so the preferences file is made current for it and the
  // former one is put back.
  TbResourceFileUse(gPrefsResFile);
  const Handle mark = RemoveResourceIfPresent(FourCC('K', 'U', 'P', 0xA9), 17491, nullptr, true);
  TbResourceFileUse(before);
  ASSERT_NE(mark, 0) << "the first copy left its mark";
  // The removed resource is handed over as a plain handle, which now has to be disposed here.
  TbHandleDispose(mark);
  // The sets are there but the mark is not: this is the case that replaces \"GMIDI Kit\" and sets
  // the mark again. The edit of 128 must survive it.
  ASSERT_EQ(InstallFactoryDrumSets(), noErr);
  EXPECT_EQ(nameIndexOf(132, 50), 0) << "the program's GMIDI Kit";
  EXPECT_EQ(nameIndexOf(132, 35), 2);
  EXPECT_EQ(nameIndexOf(128, 50), 7) << "the other sets stay";
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Default Drums", "GMIDI Kit"}));
  ASSERT_NO_FATAL_FAILURE(edit(132));
  ASSERT_EQ(InstallFactoryDrumSets(), noErr);
  EXPECT_EQ(nameIndexOf(132, 50), 7) << "once only";
}

TEST_F(DrumSetStore, ASetSavedUnderANameReadsBackTheSame) {
  ASSERT_EQ(InstallFactoryDrumSets(), noErr);
  OSErr err = noErr;
  const Handle set = LoadStoredDrumSet(128, &err);
  ASSERT_NE(set, 0);
  static_cast<DrumSet*>(TbHandleDeref(set))->nameIndex[42] = 4;
  Str255 custom;
  PascalFromString("Cajon", custom);
  const uint8_t index = AddCustomDrumName(set, custom);
  // The handle is dereferenced again after the name was added, because a block that grows may
  // move. Adding the name only returns its index; the pitch uses it once the index is stored here.
  static_cast<DrumSet*>(TbHandleDeref(set))->nameIndex[60] = index;

  Str255 name;
  PascalFromString("My Kit", name);
  int16_t id = 0;
  DrumSetConflict conflict = DrumSetConflict::kAsk;
  // No prompt is passed. None is needed, since no stored set has this name yet.
  ASSERT_EQ(SaveDrumSet(set, name, &id, &conflict, nullptr), noErr);
  EXPECT_EQ(StoredNames().back(), "My Kit");

  const Handle back = LoadStoredDrumSet(id, &err);
  ASSERT_NE(back, 0);
  // Compares the stored form byte for byte, which covers the edited index and the custom name
  // together.
  EXPECT_EQ(StoredDrumSetBytes(back), StoredDrumSetBytes(set));
  EXPECT_EQ(P(static_cast<const DrumSet*>(TbHandleDeref(back))->name), "My Kit");
  Str255 drum;
  EXPECT_TRUE(DrumNameOfPitch(back, 60, drum));
  EXPECT_EQ(P(drum), "Cajon");
  TbHandleDispose(back);
  TbHandleDispose(set);
}

// The answers the replace prompt gives, in order, and how often it asked.
std::vector<DrumSetReplaceAnswer> gAnswers;
int gAsked = 0;
// The count doubles as the index of the next answer. A prompt more than the case lists would read
// past the vector, so each case gives as many answers as it expects prompts.
DrumSetReplaceAnswer Answer(ConstStringPtr) { return gAnswers[size_t(gAsked++)]; }

TEST_F(DrumSetStore, ANameConflictAsksUnlessAnAnswerWasGivenForAll) {
  // An answer holds two flags: replace or not, and whether it applies to all later conflicts. In
  // the \"all\" cases three saves meet one prompt.
  struct Case {
    const char* name;
    std::vector<DrumSetReplaceAnswer> answers;
    int saves;
    int asked;
    std::vector<OSErr> results;
    int setsOfTheName;  // after the saves
  };
  const Case cases[] = {
      {"cancel", {{false, false}}, 1, 1, {kErrUserCanceled}, 1},
      {"replace", {{true, false}}, 1, 1, {noErr}, 1},
      {"replace, apply to all", {{true, true}}, 3, 1, {noErr, noErr, noErr}, 1},
      {"cancel, apply to all", {{false, true}}, 3, 1, {kErrUserCanceled, kErrUserCanceled, kErrUserCanceled}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round starts from an empty file, because the end of the loop deletes the sets, and gets
    // the factory sets again.
    ASSERT_EQ(InstallFactoryDrumSets(), noErr);
    OSErr err = noErr;
    // Set 132 is saved under the name of set 128, which makes the conflict. Its pitch 50 is
    // changed so that the two can be told apart later.
    const Handle set = LoadStoredDrumSet(132, &err);
    ASSERT_NE(set, 0);
    static_cast<DrumSet*>(TbHandleDeref(set))->nameIndex[50] = 7;
    Str255 name;
    PascalFromString("Default Drums", name);
    gAnswers = c.answers;
    gAsked = 0;
    // Declared outside the save loop on purpose: SaveDrumSet records an \"all\" answer in it, and
    // the next save finds it there. A fresh value for each save would ask again.
    DrumSetConflict conflict = DrumSetConflict::kAsk;
    for (int i = 0; i < c.saves; ++i) {
      int16_t id = 0;
      EXPECT_EQ(SaveDrumSet(set, name, &id, &conflict, Answer), c.results[size_t(i)]) << i;
    }
    EXPECT_EQ(gAsked, c.asked);
    const std::vector<std::string> names = StoredNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Default Drums"), c.setsOfTheName);
    // The set under the name is the new one after a replace, the old one
    // after a cancel.
    int16_t id = 0;
    // The loop stops with id at the set of that name. It is searched for by name because a
    // replacing set may be stored under a new id.
    Str255 found;
    for (int32_t i = 1; DrumSetInfoByIndex(i, &id, found); ++i)
      if (P(found) == "Default Drums") break;
    const Handle stored = LoadStoredDrumSet(id, &err);
    ASSERT_NE(stored, 0);
    const bool replaced = c.results.front() == noErr;
    EXPECT_EQ(static_cast<const DrumSet*>(TbHandleDeref(stored))->nameIndex[50], replaced ? 7 : 0);
    TbHandleDispose(stored);
    TbHandleDispose(set);
    // Removing a set moves the following ones up, so the first is deleted as often as there are
    // sets.
    for (int32_t n = CountDrumSets(); n > 0; --n) {
      ASSERT_TRUE(DrumSetInfoByIndex(1, &id, found));
      ASSERT_EQ(DeleteDrumSet(id), noErr);
    }
  }
}

TEST_F(DrumSetStore, ATracksRowsAreThePitchesItsNotesUseInPitchOrder) {
  ASSERT_EQ(InstallFactoryDrumSets(), noErr);
  track_.eventList = DrumNoteList({42, 36, 38, 36, 42});
  // Starts at -1 so that the 0 below proves the call wrote it.
  int32_t refused = -1;
  ASSERT_EQ(BuildTrackDrumSet(&track_, 128, &refused), noErr);
  EXPECT_EQ(refused, 0);
  // Copies: the track record is packed.
  const Handle built = track_.drumSet;
  const uint8_t state = track_.stateFlags;
  ASSERT_NE(built, 0u);
  EXPECT_NE(state & kTrackStateHasDrumSet, 0);
  const auto* d = static_cast<const DrumSet*>(TbHandleDeref(track_.drumSet));
  EXPECT_EQ(d->rowCount, 3);
  const int rows[] = {36, 38, 42};
  // Rows count from 1, because 0 in pitchToRow means that the pitch has no row. The two tables
  // must be inverses of each other.
  for (int row = 1; row <= 3; ++row) {
    EXPECT_EQ(d->rowToPitch[row], rows[row - 1]);
    EXPECT_EQ(d->pitchToRow[rows[row - 1]], row);
  }
  // A set the track has already keeps its rows; new pitches come after.
  TbHandleDispose(track_.eventList);
  track_.eventList = DrumNoteList({40, 36});
  ASSERT_EQ(BuildTrackDrumSet(&track_, 128, nullptr), noErr);
  // Dereferenced again, since the second build may have moved the set.
  d = static_cast<const DrumSet*>(TbHandleDeref(track_.drumSet));
  // 36 has its row already, so only 40 is new. It becomes row 4 and is not sorted in between 38
  // and 42, so the rows known so far keep their numbers.
  EXPECT_EQ(d->rowCount, 4);
  EXPECT_EQ(d->rowToPitch[4], 40);
}

TEST_F(DrumSetStore, ATrackUsingEveryPitchGets127RowsAndTheRestIsCounted) {
  ASSERT_EQ(InstallFactoryDrumSets(), noErr);
  std::vector<int> all;
  // Pitches 0 to 127 are 128 pitches for 127 rows, so exactly one is refused.
  for (int p = 0; p < kDrumPitchCount; ++p) all.push_back(p);
  all.push_back(127);  // met again: still one pitch without a row
  track_.eventList = DrumNoteList(all);
  int32_t refused = 0;
  // Running out of rows is not an error; the caller learns of it only through the count. The
  // refused pitch is the highest one, and its row stays 0.
  EXPECT_EQ(BuildTrackDrumSet(&track_, 128, &refused), noErr);
  EXPECT_EQ(refused, 1);
  const auto* d = static_cast<const DrumSet*>(TbHandleDeref(track_.drumSet));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->rowCount, kMaxDrumRows);
  EXPECT_EQ(d->pitchToRow[127], 0);
  for (const uint8_t flags : d->pitchFlags) ASSERT_EQ(flags, 0);
}

TEST_F(DrumSetStore, WithoutStoredSetsNothingIsBuilt) {
  track_.eventList = DrumNoteList({36});
  // The factory sets exist in the program's file but were not installed, and the build does not
  // use them from there. The track is left without a set. The null pointer shows that the refused
  // count may be omitted.
  EXPECT_EQ(BuildTrackDrumSet(&track_, 128, nullptr), kErrResNotFound);
  const Handle none = track_.drumSet;
  EXPECT_EQ(none, 0u);
  EXPECT_EQ(DeleteDrumSet(128), kErrResNotFound);
}

// An instrument's key: its output kind, a spare byte, a 16-bit port and a
// 32-bit identity, in memory order.
DrumInstrumentKey KeyOf(uint8_t kind, uint16_t port, uint32_t identity) {
  // Byte 1 stays zero from the initialisation, which matters because keys are compared by whole
  // words. The fields are copied with memcpy, so the layout does not depend on alignment.
  DrumInstrumentKey key{};
  key.bytes[0] = kind;
  std::memcpy(key.bytes + 2, &port, sizeof port);
  std::memcpy(key.bytes + 4, &identity, sizeof identity);
  return key;
}

// Entries have 16 bytes: the set id at 0, the 8-byte key at 2, the rest zero. The tail stands for
// an entry cut short, filled with 0xEE so that it differs from a blank one.
std::vector<uint8_t> TableOf(const std::vector<std::pair<int16_t, DrumInstrumentKey>>& entries, size_t tail = 0) {
  std::vector<uint8_t> bytes;
  for (const auto& [id, key] : entries) {
    std::vector<uint8_t> entry(16, 0);
    std::memcpy(entry.data(), &id, sizeof id);
    std::memcpy(entry.data() + 2, key.bytes, 8);
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  bytes.resize(bytes.size() + tail, 0xEE);
  return bytes;
}

TEST_F(DrumSetStore, TheInstrumentTableFindsAnInstrumentsSetByIdOrByItsKey) {
  constexpr uint8_t kPortKind = 1;
  const DrumInstrumentKey port3 = KeyOf(kPortKind, 3, 77), synth = KeyOf(kDrumInstrumentSoftSynthKind, 0, 0x5150);
  // A torn entry after the three whole ones is never read.
  AddNamed(kDrumInstrumentTableType, kDrumInstrumentTableId, "",
           TableOf({{128, port3}, {132, synth}, {130, KeyOf(0, 0, 9)}}, 7));
  // A port is matched by the first word of its key, so 1234 in place of identity 77 still finds
  // it. A soft synth is matched by the second word, so its port 9 does not matter. In the last
  // case id 132 fits entry 1 and the key fits entry 0: the earlier entry wins.
  struct Case {
    const char* name;
    int16_t id;
    DrumInstrumentKey key;
    int32_t entry;
    int16_t setId;
  };
  const Case cases[] = {
      {"a port by its kind and port (the first word)", 0, KeyOf(kPortKind, 3, 1234), 0, 128},
      {"another port: none", 0, KeyOf(kPortKind, 4, 77), -1, 0},
      {"a soft synth by its identity (the second word)", 0, KeyOf(kDrumInstrumentSoftSynthKind, 9, 0x5150), 1, 132},
      {"a soft synth of another identity: none", 0, KeyOf(kDrumInstrumentSoftSynthKind, 0, 0x5151), -1, 0},
      {"a key of zero words matches no entry of zero words", 0, KeyOf(0, 0, 0), -1, 0},
      {"by the set id", 130, KeyOf(0, 0, 0), 2, 130},
      {"the id found first", 132, port3, 0, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrumInstrumentEntry found{};
    // The third argument is a set id to store in the entry found; 0 means look only.
    EXPECT_EQ(FindDrumSetForOutput(c.id, c.key, 0, &found), c.entry);
    if (c.entry >= 0) EXPECT_EQ(found.setId, c.setId);
  }

  // Storing: the soft synth's entry takes set 135, and the file keeps it.
  DrumInstrumentEntry found{};
  // The entry comes back as it is after the store: with the new id and its key unchanged.
  ASSERT_EQ(FindDrumSetForOutput(0, synth, 135, &found), 1);
  EXPECT_EQ(found.setId, 135);
  EXPECT_EQ(std::memcmp(found.key.bytes, synth.bytes, 8), 0);
  // A key of zeros matches nothing, so these two lookups go by set id alone. 132 is no longer
  // found because its only entry has been given to 135.
  EXPECT_EQ(FindDrumSetForOutput(135, KeyOf(0, 0, 0), 0, nullptr), 1);
  EXPECT_EQ(FindDrumSetForOutput(132, KeyOf(0, 0, 0), 0, nullptr), -1);

  // A new instrument is appended after the whole entries.
  const DrumInstrumentKey port5 = KeyOf(kPortKind, 5, 0);
  ASSERT_EQ(AddDrumSetForOutput(129, port5), noErr);
  ASSERT_EQ(FindDrumSetForOutput(0, port5, 0, &found), 3);
  EXPECT_EQ(found.setId, 129);
  // This handle belongs to the resource file, so unlike a loaded drum set it is not disposed here.
  const Handle table = TbResourceGetInCurrent(kDrumInstrumentTableType, kDrumInstrumentTableId);
  ASSERT_NE(table, 0);
  EXPECT_EQ(TbHandleSize(table), 4 * kDrumInstrumentEntrySize) << "the torn tail is dropped";
}

TEST_F(DrumSetStore, TheFactoryInstrumentTableIsCopiedWhenThePreferencesHaveNone) {
  const std::vector<uint8_t> factory = TableOf({{132, KeyOf(1, 2, 0)}});
  // The fixture leaves the preferences file current, so the program's file must be chosen for the
  // table to go there. It is still current during the install, which must find both files by
  // itself.
  TbResourceFileUse(program_);
  AddNamed(kFactoryDrumInstrumentTableType, kDrumInstrumentTableId, "", factory);
  ASSERT_EQ(InstallFactoryDrumSets(), noErr);
  DrumInstrumentEntry found{};
  EXPECT_EQ(FindDrumSetForOutput(0, KeyOf(1, 2, 0), 0, &found), 0);
  EXPECT_EQ(found.setId, 132);
  // A table of the user's own is kept.
  ASSERT_EQ(FindDrumSetForOutput(0, KeyOf(1, 2, 0), 129, nullptr), 0);
  // The program's table still says 132, so finding 129 after a second install shows that the
  // user's table was not copied over.
  ASSERT_EQ(InstallFactoryDrumSets(), noErr);
  EXPECT_EQ(FindDrumSetForOutput(0, KeyOf(1, 2, 0), 0, &found), 0);
  EXPECT_EQ(found.setId, 129);
}

TEST_F(DrumSetStore, AReplacedSetKeepsItsInstrumentsAndADeletedOneLeavesTheTable) {
  ASSERT_EQ(InstallFactoryDrumSets(), noErr);
  const DrumInstrumentKey port1 = KeyOf(1, 1, 0), port2 = KeyOf(1, 2, 0), synth = KeyOf(kDrumInstrumentSoftSynthKind, 0, 8);
  // These calls make entries 0, 1 and 2 in this order; the checks below count on it.
  ASSERT_EQ(AddDrumSetForOutput(132, port1), noErr);
  ASSERT_EQ(AddDrumSetForOutput(128, port2), noErr);
  ASSERT_EQ(AddDrumSetForOutput(132, synth), noErr);

  // "GMIDI Kit" saved again over itself: both of its instruments use the
  // new set; the other is left alone.
  OSErr err = noErr;
  const Handle set = LoadStoredDrumSet(132, &err);
  ASSERT_NE(set, 0);
  Str255 name;
  PascalFromString("GMIDI Kit", name);
  int16_t id = 0;
  // The answer is given in advance, so the name conflict is settled without a prompt and the
  // prompt can be null.
  DrumSetConflict conflict = DrumSetConflict::kReplaceAll;
  ASSERT_EQ(SaveDrumSet(set, name, &id, &conflict, nullptr), noErr);
  TbHandleDispose(set);
  // The replacing set gets a new id. Entries that still held 132 would point to a set that is
  // gone, so the save has to rewrite both of them.
  ASSERT_NE(id, 132);
  DrumInstrumentEntry found{};
  for (const DrumInstrumentKey& key : {port1, synth}) {
    ASSERT_GE(FindDrumSetForOutput(0, key, 0, &found), 0);
    EXPECT_EQ(found.setId, id);
  }
  ASSERT_EQ(FindDrumSetForOutput(0, port2, 0, &found), 1);
  EXPECT_EQ(found.setId, 128);

  // Deleted: no instrument points at it any more.
  ASSERT_EQ(DeleteDrumSet(id), noErr);
  EXPECT_EQ(FindDrumSetForOutput(0, port1, 0, nullptr), -1);
  EXPECT_EQ(FindDrumSetForOutput(0, synth, 0, nullptr), -1);
  // Deleting the set removed entries 0 and 2, so this instrument has moved from entry 1 to entry
  // 0.
  EXPECT_EQ(FindDrumSetForOutput(0, port2, 0, nullptr), 0);
}

std::vector<DrumKeyName> KeyNames(const std::vector<std::pair<int32_t, std::string>>& names) {
  std::vector<DrumKeyName> out;
  for (const auto& [key, name] : names) {
    DrumKeyName n{key, {}};
    PascalFromString(name, n.name);
    out.push_back(n);
  }
  return out;
}

TEST_F(DrumSetStore, APlugInsKeyNamesMakeASetNamedAfterIt) {
  ASSERT_EQ(InstallFactoryDrumSets(), noErr);
  Str255 plugin;
  PascalFromString("Drumlab", plugin);
  int16_t id = 0;
  // Only 36 and 46 get through. An empty name, \"-\" and \"--- unused\" count as no name, 200 and
  // -1 are not pitches, and of two names for key 36 the first is kept.
  ASSERT_EQ(MakeDrumSetFromKeyNames(plugin,
                                    KeyNames({{36, "Kick"},
                                              {38, ""},
                                              {40, "-"},
                                              {42, "--- unused"},
                                              {200, "Past the keys"},
                                              {-1, "Before them"},
                                              {36, "Kick again"},
                                              {46, "Open Hat"}}),
                                    &id),
            noErr);
  ASSERT_NE(id, 0);
  // Collects the named pitches of a stored set by trying each pitch. A set that cannot be loaded
  // gives an empty list, which then fails the comparison.
  const auto drumsOf = [](int16_t setId) {
    OSErr err = noErr;
    const Handle set = LoadStoredDrumSet(setId, &err);
    std::vector<std::pair<int, std::string>> named;
    if (set == 0) return named;
    for (int pitch = 0; pitch < kDrumPitchCount; ++pitch) {
      Str255 drum;
      if (DrumNameOfPitch(set, uint8_t(pitch), drum)) named.push_back({pitch, P(drum)});
    }
    EXPECT_EQ(P(static_cast<const DrumSet*>(TbHandleDeref(set))->name), "Drumlab");
    TbHandleDispose(set);
    return named;
  };
  EXPECT_EQ(drumsOf(id), (std::vector<std::pair<int, std::string>>{{36, "Kick"}, {46, "Open Hat"}}));

  // Made again: the set of that name is replaced.
  int16_t again = 0;
  // The new set takes the place of the old one and is not merged with it: the names of 36 and 46
  // are gone. It happens without a prompt.
  ASSERT_EQ(MakeDrumSetFromKeyNames(plugin, KeyNames({{35, "Low Kick"}}), &again), noErr);
  EXPECT_EQ(drumsOf(again), (std::vector<std::pair<int, std::string>>{{35, "Low Kick"}}));
  const std::vector<std::string> names = StoredNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "Drumlab"), 1);

  // A plug-in that names no key stores nothing.
  int16_t none = -1;
  // With no usable name the call still succeeds, and the id of 0 is the only sign that nothing was
  // stored. The set made earlier for the same name is left as it was.
  ASSERT_EQ(MakeDrumSetFromKeyNames(plugin, KeyNames({{36, ""}, {37, "-"}}), &none), noErr);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(StoredNames(), names);
}

}  // namespace
