// A drum set follows the soft synth it was saved for: the instrument table
// of the preferences file names the synth by its plug-in, so that after
// the preferences file is written, closed and opened again and the synths
// are loaded afresh (new instances, other ports: what a new run of the
// program gives), the synth's tracks get its set again and another synth's
// tracks do not. Beside it, sets made from a synth's key names. The test
// plug-in tp_synth.so plays both synths, one of them under another unique
// id.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "core/stored_records.h"
#include "model/audio_hooks.h"
#include "model/device_types.h"
#include "model/drum_set_store.h"
#include "model/drum_sets.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/section_flags.h"
#include "model/track_event.h"
#include "model/undo_store.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_key_names.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_manager.h"
#include "plugins/synth_ports.h"
#include "plugins/wiring.h"
#include "tests/plugins/plugin_song_fixture.h"
#include "tests/model/stored_drum_sets.h"
#include "tests/support/test_env.h"
#include "tests/test_plugins/tp_interface.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr int32_t kOtherSynthId = 0x4F746852;  // "OthR"

std::string P(ConstStringPtr p) { return StringFromPascal(p); }


class DrumSetInstruments : public PluginSong {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakePluginSong(4, 1, 2, kRate));
    folder_ = MakeTestFolder("drum_set_instruments");
    // Two synths the program tells apart only by their plug-ins' ids.
    synth_ = ListPlugin(TestBinaryDir() + "/tp_synth.so", "tp_synth.so");
    const std::string other = folder_ + "/tp_other_synth.so";
    WriteFileBytes(other, ReadFileBytes(TestBinaryDir() + "/tp_synth.so"));
    other_ = ListPlugin(other, "tp_other_synth.so");
    prefsPath_ = folder_ + "/prefs.rsrc";
    gPrefsResFile = CreateResourceFile(prefsPath_);
    ASSERT_GE(gPrefsResFile, 0);
    std::vector<uint8_t> factory(size_t(kStoredDrumSetHeadSize), 0);
    factory[size_t(kStoredDrumSetNameIndexOffset + 36)] = 1;
    Handle h = 0;
    ASSERT_EQ(TbHandleFromBytes(factory.data(), &h, int32_t(factory.size())), noErr);
    ASSERT_EQ(SaveResourceRecord(h, kStoredDrumSetType, kFirstFactoryDrumSetId, CStringToPascal("Default Drums"), true),
              noErr);
    TbHandleDispose(h);
  }

  void TearDown() override {
    for (int32_t t = 0; t < 4; ++t)
      if (Track* track = GetTrackByIndex(t); track->drumSet != 0) {
        TbHandleDispose(track->drumSet);
        track->drumSet = 0;
      }
    if (gPrefsResFile >= 0) TbResourceFileClose(gPrefsResFile);
    gPrefsResFile = -1;
    unsetenv(kTpSynthUniqueIdEnv);
    unsetenv(kTpSynthKeyNamesEnv);
    PluginSong::TearDown();
  }

  // The synth of the list entry on the next unused aux bus, played by the
  // track; its port.
  int32_t Play(int32_t track, int32_t listIndex) {
    if (listIndex == other_) setenv(kTpSynthUniqueIdEnv, std::to_string(kOtherSynthId).c_str(), 1);
    SelectTrackNumber(track);
    EXPECT_EQ(PluginManagerCommand(kManagerToUnusedAux, listIndex), noErr);
    unsetenv(kTpSynthUniqueIdEnv);
    int32_t port = 0, type = 0, channel = 0;
    GetTrackOutput(0, &port, &type, &channel, GetTrackByIndex(track));
    EXPECT_EQ(type, kDeviceTypeSoftSynth);
    return port;
  }

  // Every synth unloaded and the ports forgotten, as at the program's end.
  static void ReleaseSynths() {
    ReleaseRacks();
    ReadSynthPorts(0, kSynthPortRecordVersion);
  }

  // The preferences file written, closed and opened again from its file.
  void ReopenPreferences() {
    TbResourceFileUpdate(gPrefsResFile);
    TbResourceFileClose(gPrefsResFile);
    const FileSpec spec = SpecOfPath(prefsPath_);
    gPrefsResFile = TbResourceFileOpen(&spec, kResPermReadWrite);
    ASSERT_GE(gPrefsResFile, 0);
  }

  // A copy of the factory set saved under the name (for the current
  // track's instrument, when it plays one): its id.
  static void SaveFactoryCopy(const char* name, int16_t* id) {
    OSErr err = noErr;
    const Handle kit = LoadStoredDrumSet(kFirstFactoryDrumSetId, &err);
    ASSERT_NE(kit, 0u);
    DrumSetConflict conflict = DrumSetConflict::kReplaceAll;
    err = SaveDrumSet(kit, CStringToPascal(name), id, &conflict, nullptr);
    TbHandleDispose(kit);
    ASSERT_EQ(err, noErr);
  }

  // The set id the track ends with once its instrument's names are applied.
  static int16_t AppliedSetId(int32_t track) {
    SelectTrackNumber(track);
    EXPECT_EQ(ApplyDrumNamesForOutput(GetTrackByIndex(track), nullptr), noErr);
    const auto* set = static_cast<const DrumSet*>(TbHandleDeref(GetTrackByIndex(track)->drumSet));
    return set != nullptr ? int16_t(set->setId) : 0;
  }

  std::string folder_, prefsPath_;
  int32_t synth_ = -1, other_ = -1;
};

TEST_F(DrumSetInstruments, ASetSavedForASynthIsItsAgainAfterTheProgramStartsAfreshAndNoOtherSynths) {
  const int32_t firstPort = Play(0, synth_);
  Play(1, other_);
  const DrumInstrumentKey key = (SelectTrackNumber(0), GetCurrentInstrumentKey());
  EXPECT_EQ(key.bytes[0], kDeviceTypeSoftSynth);
  uint32_t identity = 0;
  std::memcpy(&identity, key.bytes + kDrumInstrumentSecondWordAt - kDrumInstrumentKeyAt, sizeof identity);
  EXPECT_EQ(identity, uint32_t(kTpSynthId)) << "the synth is known by its plug-in's unique id";

  // The track's set saved under a name while the track plays the synth.
  SelectTrackNumber(0);
  ASSERT_EQ(ApplyDrumNamesForOutput(gCurrentTrack, nullptr), noErr);
  int16_t saved = 0;
  DrumSetConflict conflict = DrumSetConflict::kAsk;
  ASSERT_EQ(SaveDrumSet(gCurrentTrack->drumSet, CStringToPascal("Synth Kit"), &saved, &conflict, nullptr), noErr);
  ASSERT_NE(saved, kFirstFactoryDrumSetId);
  EXPECT_EQ(SelectDrumSetForInstrument(key), saved);

  // A new run: the synths unloaded, the preferences read back from their
  // file, the other synth loaded first so that this one gets another port
  // and another instance.
  const uint32_t firstInstance = gPluginHost.GetSynthPortInstance(uint8_t(firstPort));
  ReleaseSynths();
  for (int32_t t = 0; t < 2; ++t) {
    TbHandleDispose(GetTrackByIndex(t)->drumSet);
    GetTrackByIndex(t)->drumSet = 0;
  }
  ASSERT_NO_FATAL_FAILURE(ReopenPreferences());
  Play(3, other_);
  const int32_t secondPort = Play(2, synth_);
  ASSERT_NE(secondPort, firstPort);
  EXPECT_NE(gPluginHost.GetSynthPortInstance(uint8_t(secondPort)), firstInstance);

  EXPECT_EQ(AppliedSetId(2), saved) << "the synth's set is chosen for it again";
  EXPECT_EQ(AppliedSetId(3), int16_t(kFirstFactoryDrumSetId)) << "another synth gets no set saved for this one";
  SelectTrackNumber(2);
  EXPECT_EQ(SelectDrumSetForInstrument(GetCurrentInstrumentKey()), saved);
  SelectTrackNumber(3);
  EXPECT_EQ(SelectDrumSetForInstrument(GetCurrentInstrumentKey()), 0);

  // The entry now names the synth's new port.
  SelectTrackNumber(2);
  DrumInstrumentEntry entry{};
  ASSERT_GE(FindDrumSetForOutput(saved, DrumInstrumentKey{}, 0, &entry), 0);
  uint16_t port = 0;
  std::memcpy(&port, entry.key.bytes + kDrumInstrumentPortWordAt - kDrumInstrumentKeyAt, sizeof port);
  EXPECT_EQ(port, secondPort);
}

// A track that plays a synth with a set of its own leaves the set it had
// for the synth's, its rows' settings kept with their drums.
TEST_F(DrumSetInstruments, ATrackWithAnotherSetTakesItsSynthsSetAndKeepsItsRowSettings) {
  Play(0, synth_);
  Track* track = GetTrackByIndex(0);
  // The synth's set, saved from a set built for no track.
  SelectTrackNumber(0);
  int16_t saved = 0;
  ASSERT_NO_FATAL_FAILURE(SaveFactoryCopy("Other Kit", &saved));
  // The track holds the factory set with a setting on its snare's row.
  if (track->eventList != 0) TbHandleDispose(track->eventList);
  track->eventList = DrumNoteList({38, 36});
  ASSERT_EQ(BuildTrackDrumSet(track, kFirstFactoryDrumSetId, nullptr), noErr);
  auto* before = static_cast<DrumSet*>(TbHandleDeref(track->drumSet));
  ASSERT_EQ(before->setId, uint16_t(kFirstFactoryDrumSetId));
  const uint8_t snareRow = before->pitchToRow[38];
  ASSERT_NE(snareRow, 0);
  before->rowRecords[snareRow - 1][3] = 77;

  EXPECT_EQ(AppliedSetId(0), saved);
  const auto* after = static_cast<const DrumSet*>(TbHandleDeref(track->drumSet));
  ASSERT_NE(after->pitchToRow[38], 0);
  EXPECT_EQ(after->rowRecords[after->pitchToRow[38] - 1][3], 77) << "the snare's row keeps its setting";
  EXPECT_EQ(after->rowToPitch[1], 36) << "a new set's rows in pitch order";
  TbHandleDispose(track->eventList);
  track->eventList = 0;
}

// A drum track put on a synth takes the synth's set at once: the
// instrument table names the synth before this run loaded it.
TEST_F(DrumSetInstruments, ADrumTrackPutOnASynthShowsTheSynthsSet) {
  int16_t saved = 0;
  ASSERT_NO_FATAL_FAILURE(SaveFactoryCopy("Synth Kit", &saved));
  // The synth's entry as an earlier run left it: kind 20, some port, the
  // plug-in's unique id.
  DrumInstrumentKey key{};
  key.bytes[0] = kDeviceTypeSoftSynth;
  const uint16_t oldPort = 9;
  const uint32_t identity = uint32_t(kTpSynthId);
  std::memcpy(key.bytes + kDrumInstrumentPortWordAt - kDrumInstrumentKeyAt, &oldPort, sizeof oldPort);
  std::memcpy(key.bytes + kDrumInstrumentSecondWordAt - kDrumInstrumentKeyAt, &identity, sizeof identity);
  ASSERT_EQ(AddDrumSetForOutput(saved, key), noErr);

  Track* drums = GetTrackByIndex(0);
  Track* other = GetTrackByIndex(1);
  for (Track* t : {drums, other}) ASSERT_EQ(BuildTrackDrumSet(t, kFirstFactoryDrumSetId, nullptr), noErr);
  Play(0, synth_);
  Play(1, other_);
  EXPECT_EQ(static_cast<const DrumSet*>(TbHandleDeref(drums->drumSet))->setId, uint16_t(saved));
  EXPECT_EQ(static_cast<const DrumSet*>(TbHandleDeref(other->drumSet))->setId, uint16_t(kFirstFactoryDrumSetId));
  EXPECT_EQ(GetTrackByIndex(2)->drumSet, 0u) << "a track with no drum set is given none";
}

// Key names read from the synth make a set stored under its name, which
// the synth then uses; names that are empty or begin with '-' are left
// out, and a synth with no name left makes none.
TEST_F(DrumSetInstruments, ASynthsKeyNamesMakeASetItUses) {
  setenv(kTpSynthKeyNamesEnv, "36=Big Kick;38=Snare Hit;40=-Rim;42=;127=Top", 1);
  Play(0, synth_);
  unsetenv(kTpSynthKeyNamesEnv);
  SelectTrackNumber(0);
  int16_t id = 0;
  ASSERT_EQ(MakeDrumSetFromPlugin(&id), noErr);
  ASSERT_NE(id, 0);
  const Handle set = [&] {
    OSErr err = noErr;
    return LoadStoredDrumSet(id, &err);
  }();
  ASSERT_NE(set, 0u);
  EXPECT_EQ(P(static_cast<const DrumSet*>(TbHandleDeref(set))->name), P(PluginListEntryName(PluginEntryAt(synth_))))
      << "named as the plug-in list names the synth, which does not name itself";
  const struct {
    uint8_t pitch;
    const char* name;
  } expected[] = {{36, "Big Kick"}, {38, "Snare Hit"}, {40, ""}, {42, ""}, {127, "Top"}, {35, ""}};
  for (const auto& e : expected) {
    Str255 name;
    const bool named = DrumNameOfPitch(set, e.pitch, name);
    EXPECT_EQ(named ? P(name) : std::string(), e.name) << "pitch " << int(e.pitch);
  }
  TbHandleDispose(set);
  EXPECT_EQ(AppliedSetId(0), id) << "the synth uses the set made from its names";

  const int32_t before = CountDrumSets();
  setenv(kTpSynthKeyNamesEnv, "36=-;38=", 1);
  Play(1, synth_);
  unsetenv(kTpSynthKeyNamesEnv);
  SelectTrackNumber(1);
  EXPECT_EQ(MakeDrumSetFromPlugin(&id), noErr);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(CountDrumSets(), before);

  // A track that plays no synth makes nothing.
  SelectTrackNumber(3);
  EXPECT_EQ(MakeDrumSetFromPlugin(&id), kErrParam);
}

}  // namespace
