// The program's drum resources as the program loads them (its swap
// routines registered): the master list of drum names, the eight factory
// sets and the similarity weights; and a set saved into a preferences file
// that is closed and opened again reads back the same.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/resource_swappers.h"
#include "core/pascal_strings.h"
#include "core/stored_records.h"
#include "model/drum_set_store.h"
#include "model/device_types.h"
#include "model/drum_sets.h"
#include "model/program_name_lists.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "tests/support/test_env.h"

namespace {

std::string P(ConstStringPtr p) { return StringFromPascal(p); }

// Every test here reads the program's own resource file through one reference, opened once for the
// suite and closed after its last test. The swap routines are registered first, so they are in
// place when the tests fetch drum sets and names.
class DrumResources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(RegisterResourceSwappers(), noErr);
    OpenProgramResources(&resources_, "drum-resources");
  }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }

  static int16_t resources_;
};
int16_t DrumResources::resources_ = -1;

TEST_F(DrumResources, TheMasterListNamesNinetyEightDrumsFromUnknownOn) {
  EXPECT_EQ(MasterDrumNameCount(), 98);
  // Names are compared exactly, so the two blanks that begin the first entry are part of it.
  const char* first[] = {"  Unknown", "Bass Drum-1", "Bass Drum-2", "Snare Drum-1"};
  Str255 name;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(MasterDrumName(i, name));
    EXPECT_EQ(P(name), first[i]);
  }
  // With 98 names the indexes run from 0 to 97: the last one answers and the next is refused.
  EXPECT_TRUE(MasterDrumName(97, name));
  EXPECT_FALSE(MasterDrumName(98, name));
}

TEST_F(DrumResources, EveryFactorySetReadsWithItsNamesAndGeneralMidiDrumsWhereTheyBelong) {
  const char* names[kFactoryDrumSetCount] = {"Default Drums", "D110 Drums", "TG55 Drums", "Korg M1 Drums",
                                             "GMIDI Kit",     "XG Kit",     "GS Kit",     "TrickyKit"};
  // The factory sets have consecutive ids, and the names above stand in id order, so one counter
  // serves both.
  for (int16_t i = 0; i < kFactoryDrumSetCount; ++i) {
    const int16_t id = int16_t(kFirstFactoryDrumSetId + i);
    SCOPED_TRACE(id);
    const Handle stored = TbResourceGet(kFactoryDrumSetType, id);
    ASSERT_NE(stored, 0);
    int16_t gotId = 0;
    ResType type = 0;
    Str255 name;
    TbResourceInfoGet(stored, &gotId, &type, name);
    EXPECT_EQ(P(name), names[i]);
    int32_t size = 0;
    const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(stored, &size));
    OSErr err = noErr;
    // The stored bytes are handed over with the id and name just read from the resource's info.
    // The new set has a handle of its own, which this test disposes.
    const Handle set = NewDrumSetFromStored(bytes, size, id, name, &err);
    ASSERT_NE(set, 0) << err;
    const auto* d = static_cast<const DrumSet*>(TbHandleDeref(set));
    // Every custom name the set's indexes use is there.
    for (int p = 0; p < kDrumPitchCount; ++p)
      if (d->nameIndex[p] != kNoDrumName) EXPECT_TRUE(DrumNameOfPitch(set, uint8_t(p), name)) << p;
    TbHandleDispose(set);
  }
  // The General MIDI kits name the common drums on their usual keys.
  struct Case {
    int16_t id;
    uint8_t pitch;
    const char* name;
  };
  const Case cases[] = {{132, 36, "Bass Drum-1"}, {132, 38, "Snare Drum-1"}, {132, 42, "Closed Hi-Hat"},
                        {132, 51, "Ride Cymbal-1"}, {134, 82, "Shaker"},     {133, 20, "Click Noise"}};
  for (const Case& c : cases) {
    const Handle stored = TbResourceGet(kFactoryDrumSetType, c.id);
    ASSERT_NE(stored, 0);
    int32_t size = 0;
    const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(stored, &size));
    Str255 name;
    // Here the name is looked up straight in the stored bytes, without building a set first as the
    // loop above does, so both ways of reading are covered.
    EXPECT_TRUE(GetDrumNameOfPitch(bytes, size, c.pitch, name)) << c.id << " " << int(c.pitch);
    EXPECT_EQ(P(name), c.name);
  }
}

// The index of a master name (-1 when missing).
int MasterIndex(const std::string& wanted) {
  Str255 name;
  for (int i = 0; i < MasterDrumNameCount(); ++i)
    if (MasterDrumName(i, name) && P(name) == wanted) return i;
  return -1;
}

// Weights are indexed by a drum's place in the master list, and two drums are as alike as their
// weights are close. Only the order of distances is tested, not their values, but a tie fails.
TEST_F(DrumResources, SimilarDrumsWeighNearer) {
  const std::vector<uint16_t> weights = DrumSimilarityWeights();
  ASSERT_EQ(weights.size(), size_t(kDrumPitchCount));
  auto distance = [&](const char* a, const char* b) {
    const int ia = MasterIndex(a), ib = MasterIndex(b);
    EXPECT_GE(ia, 0) << a;
    EXPECT_GE(ib, 0) << b;
    return std::abs(int(weights[size_t(ia)]) - int(weights[size_t(ib)]));
  };
  EXPECT_LT(distance("Kick Drum", "Bass Drum-1"), distance("Kick Drum", "Snare Drum-1"));
  EXPECT_LT(distance("Gated Snare", "Snare Drum-2"), distance("Gated Snare", "Low Tom"));
  EXPECT_LT(distance("Half-Open Hi-Hat", "Open Hi-Hat"), distance("Half-Open Hi-Hat", "Ride Cup"));
}

TEST_F(DrumResources, AStoredSetSurvivesThePreferencesFileClosedAndOpenedAgain) {
  const std::string path = MakeTestFolder("drum-prefs") + "/prefs";
  const FileSpec spec = SpecOfPath(path);
  TbResourceFileCreate(&spec, FourCC("KSle"), FourCC("pref"));
  // The drum store calls below are given no file, so the global must name the open preferences
  // file before the first of them.
  gPrefsResFile = TbResourceFileOpen(&spec, kResPermReadWrite);
  ASSERT_GE(gPrefsResFile, 0);
  ASSERT_EQ(InstallFactoryDrumSets(), noErr);
  EXPECT_EQ(CountDrumSets(), kFactoryDrumSetCount);
  OSErr err = noErr;
  const Handle set = LoadStoredDrumSet(133, &err);
  ASSERT_NE(set, 0);
  Str255 custom, name;
  PascalFromString("Udu", custom);
  // In C++17 the right side of an assignment is evaluated first, so the name is added before the
  // handle is dereferenced. A pointer taken earlier would be stale if adding the name moved the
  // set's block.
  static_cast<DrumSet*>(TbHandleDeref(set))->nameIndex[100] = AddCustomDrumName(set, custom);
  PascalFromString("Studio XG", name);
  int16_t id = 0;
  DrumSetConflict conflict = DrumSetConflict::kAsk;
  // The set began as factory set 133 but is saved under a name no factory set has. It must
  // therefore become a ninth set, and the id returned here is what finds it after reopening.
  ASSERT_EQ(SaveDrumSet(set, name, &id, &conflict, nullptr), noErr);
  // The bytes are taken after the save, so they include whatever saving changed in the set.
  const std::vector<uint8_t> saved = StoredDrumSetBytes(set);
  TbHandleDispose(set);
  TbResourceFileClose(gPrefsResFile);

  gPrefsResFile = TbResourceFileOpen(&spec, kResPermReadWrite);
  ASSERT_GE(gPrefsResFile, 0);
  EXPECT_EQ(CountDrumSets(), kFactoryDrumSetCount + 1);
  const Handle back = LoadStoredDrumSet(id, &err);
  ASSERT_NE(back, 0) << err;
  EXPECT_EQ(StoredDrumSetBytes(back), saved);
  EXPECT_EQ(P(static_cast<const DrumSet*>(TbHandleDeref(back))->name), "Studio XG");
  Str255 drum;
  EXPECT_TRUE(DrumNameOfPitch(back, 100, drum));
  EXPECT_EQ(P(drum), "Udu");
  // Pitch 20 was not edited: it still has the name factory set 133 gives it, so the added name
  // disturbed no other key checked here.
  EXPECT_TRUE(DrumNameOfPitch(back, 20, drum));
  EXPECT_EQ(P(drum), "Click Noise");
  TbHandleDispose(back);
  TbResourceFileClose(gPrefsResFile);
  // The reference is closed, so the global goes back to -1 and no later test uses a stale one.
  gPrefsResFile = -1;
}

TEST_F(DrumResources, AnInstrumentsNoteNamesBecomeASetOfMasterAndCustomNames) {
  const std::string path = MakeTestFolder("drum-instrument") + "/prefs";
  const FileSpec spec = SpecOfPath(path);
  TbResourceFileCreate(&spec, FourCC("KSle"), FourCC("pref"));
  gPrefsResFile = TbResourceFileOpen(&spec, kResPermReadWrite);
  ASSERT_GE(gPrefsResFile, 0);
  // The list as an instrument file's note names arrive: 128 items.
  std::vector<std::string> items(kDrumPitchCount);
  // Two of these names are in the master list word for word and two are not. "Kick" must stay a
  // custom name although the master list has "Kick Drum".
  items[35] = "Bass Drum-2";
  items[36] = "Kick";
  items[38] = "Snare Drum-1";
  items[39] = "Cajon";
  // The list is a two-byte count in the machine's own byte order, then each item as a length byte
  // and its characters. An empty item is a single zero byte, so the whole is 2 + 128 + 32 = 162
  // bytes.
  std::vector<uint8_t> bytes(2);
  const auto count = uint16_t(items.size());
  std::memcpy(bytes.data(), &count, sizeof count);
  for (const std::string& item : items) {
    bytes.push_back(uint8_t(item.size()));
    bytes.insert(bytes.end(), item.begin(), item.end());
  }
  // The list of MIDI port 3's instrument.
  ProgramNameEntry list{};
  ASSERT_EQ(TbHandleFromBytes(bytes.data(), &list.names, int32_t(bytes.size())), noErr);
  PascalFromString("Drums", list.name);
  list.deviceType = kDeviceTypeMidiPort;
  list.port = 3;
  // Twice: the second replaces the first.
  ASSERT_EQ(MakeDrumSetFromInstrument(list), noErr);
  ASSERT_EQ(MakeDrumSetFromInstrument(list), noErr);
  // The names handle belongs to this test and must outlive both calls above, since each is given
  // the same list.
  TbHandleDispose(list.names);
  // No factory sets were installed in this file, so a count of 1 means the second call added
  // nothing.
  ASSERT_EQ(CountDrumSets(), 1);
  int16_t id = 0;
  Str255 name;
  ASSERT_TRUE(DrumSetInfoByIndex(1, &id, name));
  EXPECT_EQ(P(name), "Drums");
  // The set is the one of the list's own instrument, and of no other port.
  DrumInstrumentEntry entry{};
  // A result of 0 or more means a set was found and a negative one that there is none; the same
  // question for port 4 must fail.
  ASSERT_GE(FindDrumSetForOutput(0, PortInstrumentKey(kDeviceTypeMidiPort, 3), 0, &entry), 0);
  EXPECT_EQ(entry.setId, id);
  EXPECT_LT(FindDrumSetForOutput(0, PortInstrumentKey(kDeviceTypeMidiPort, 4), 0, &entry), 0);
  OSErr err = noErr;
  const Handle set = LoadStoredDrumSet(id, &err);
  ASSERT_NE(set, 0);
  const auto* d = static_cast<const DrumSet*>(TbHandleDeref(set));
  EXPECT_EQ(d->nameIndex[35], MasterIndex("Bass Drum-2"));
  EXPECT_EQ(d->nameIndex[38], MasterIndex("Snare Drum-1"));
  // Custom names are numbered from the base in pitch order: "Kick" on 36 is the first and "Cajon"
  // on 39 the second, as the master names between them take no number. The empty item at 40 gets
  // no name at all.
  EXPECT_EQ(d->nameIndex[36], kCustomDrumNameBase);
  EXPECT_EQ(d->nameIndex[39], kCustomDrumNameBase + 1);
  EXPECT_EQ(d->nameIndex[40], kNoDrumName);
  for (const auto& [pitch, text] : {std::pair<uint8_t, const char*>{36, "Kick"}, {39, "Cajon"}}) {
    EXPECT_TRUE(DrumNameOfPitch(set, pitch, name));
    EXPECT_EQ(P(name), text);
  }
  TbHandleDispose(set);
  TbResourceFileClose(gPrefsResFile);
  gPrefsResFile = -1;
}

}  // namespace
