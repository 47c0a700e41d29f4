// What the graphic editor's pane popups offer: the track selector's tracks
// in number order with the current one checked, and by its flags a new
// track, the tempo, the aux busses and the master; the lane kinds a pane's
// heading lists for a MIDI track, an audio track, a track that carries
// both and the output panes, the sends disabled without aux busses.
#include "editors/editor_popups.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "docs/window_layout.h"
#include "editors/editor_panes.h"
#include "editors/lane_kinds.h"
#include "generators/generator_block.h"
#include "model/audio_hooks.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/track_generator_block.h"
#include "model/track_names.h"
#include "model/track_numbers.h"
#include "platform/memory.h"
#include "tests/model/track_song_fixture.h"
#include "ui/editor_slot_state.h"

namespace {

class EditorPopupsTest : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(3);
    // Record order differs from number order.
    TrackAt(0)->number = 2;
    TrackAt(2)->number = 0;
    RebuildTrackNumberMap();
    const char* names[] = {"Keys", "Bass", "Drums"};
    for (int32_t i = 0; i < 3; ++i) {
      Str255 name;
      name[0] = uint8_t(std::strlen(names[i]));
      std::memcpy(name + 1, names[i], name[0]);
      SetTrackName(TrackAt(i), name);
    }
    EditorTrackSlot* slot = EditorSlotAt(0);
    ASSERT_NE(slot, nullptr);
    *slot = EditorTrackSlot{};
    gEditorTrackSlotCount = 1;
    gCurrentEditorTrackSlot = 0;
  }
  void TearDown() override {
    if (gEditorTrackSlots != 0) TbHandleDispose(gEditorTrackSlots);
    gEditorTrackSlots = 0;
    gEditorTrackSlotCount = 0;
    TrackSong::TearDown();
  }

  static std::vector<int16_t> Results(const std::vector<PopupChoice>& items) {
    std::vector<int16_t> results;
    for (const PopupChoice& item : items) results.push_back(item.result);
    return results;
  }
};

TEST_F(EditorPopupsTest, TheSelectorListsTheTracksByNumberThenWhatItsFlagsAdd) {
  const std::vector<PopupChoice> plain = TrackSelectorItems(1, 0);
  ASSERT_EQ(plain.size(), 3u);
  const char* texts[] = {"1 Drums", "2 Bass", "3 Keys"};
  for (int16_t n = 0; n < 3; ++n) {
    EXPECT_EQ(plain[size_t(n)].text, texts[n]);
    EXPECT_EQ(plain[size_t(n)].track, n);
    EXPECT_EQ(plain[size_t(n)].result, kSelectorTrackAssigned);
    EXPECT_EQ(plain[size_t(n)].checked, n == 1);
  }

  MakeOutputs(2, 2);
  const std::vector<PopupChoice> all =
      TrackSelectorItems(-1, kSelectorNewTrack | kSelectorTempo | kSelectorAuxBusses | kSelectorMaster);
  // Three tracks, New Track, a separator and the tempo, a separator, two
  // busses and the master.
  const std::vector<int16_t> want = {kSelectorTrackAssigned, kSelectorTrackAssigned, kSelectorTrackAssigned, -2, 0,
                                     kSelectorTempoChosen, 0, kSelectorFirstAux + 1, kSelectorFirstAux + 2,
                                     kSelectorFirstAux + 3};
  EXPECT_EQ(Results(all), want);
  EXPECT_EQ(all[4].text, "-");
  EXPECT_FALSE(all[4].enabled);
  EXPECT_EQ(all[5].text, "Tempo");

  // Generator marks check the tracks linked to the generator: a track
  // with settings of its own whose link is set.
  TrackAt(0)->generatorKind = 1;
  ASSERT_EQ(GiveTrackGeneratorSettings(TrackAt(0)), noErr);
  ASSERT_EQ(GiveTrackGeneratorSettings(TrackAt(1)), noErr);
  ASSERT_TRUE(StoreTrackGeneratorByte(TrackAt(1)->generatorSettings, kGeneratorLinkFlagAt, 1));
  const std::vector<PopupChoice> marked = TrackSelectorItems(-1, kSelectorGeneratorMarks);
  EXPECT_FALSE(marked[0].checked);
  EXPECT_TRUE(marked[1].checked);
  for (int32_t i : {0, 1}) {
    TbHandleDispose(TrackAt(i)->generatorSettings);
    TrackAt(i)->generatorSettings = 0;
  }
}

// The one audio driver the tests have serves this device type.
constexpr uint8_t kDriverDeviceType = 24, kMidiDeviceType = 1;
uint8_t gDriverType = kDriverDeviceType;
AudioDriverOps* OneDriver(int32_t slot) { return slot == 0 ? reinterpret_cast<AudioDriverOps*>(&gDriverType) : nullptr; }
uint8_t DriverDeviceType(const AudioDriverOps* driver) { return *reinterpret_cast<const uint8_t*>(driver); }

TEST_F(EditorPopupsTest, TheSelectorListsTheOutputsThatHaveADriverBeforeTheTempo) {
  MakeOutputs(4, 1);
  const uint8_t types[] = {kDriverDeviceType, kMidiDeviceType, kDriverDeviceType, 0};
  for (int32_t i = 0; i < 4; ++i) GetOutputRecord(i)->slotType[0] = types[i];
  const AudioEngineHooks saved = gAudioEngine;
  gAudioEngine.GetTrackOutputDriver = OneDriver;
  gAudioEngine.AudioDriverDeviceType = DriverDeviceType;
  const std::vector<PopupChoice> items = TrackSelectorItems(-1, kSelectorOutputs | kSelectorTempo);
  // Three tracks, a separator, outputs 0 and 2, a separator and the tempo.
  const std::vector<int16_t> want = {kSelectorTrackAssigned, kSelectorTrackAssigned, kSelectorTrackAssigned, 0,
                                     kSelectorFirstOutput + 0, kSelectorFirstOutput + 2, 0, kSelectorTempoChosen};
  EXPECT_EQ(Results(items), want);
  EXPECT_EQ(items[3].text, "-");
  // Without a driver only the separator is left.
  gAudioEngine = saved;
  EXPECT_EQ(Results(TrackSelectorItems(-1, kSelectorOutputs)),
            (std::vector<int16_t>{kSelectorTrackAssigned, kSelectorTrackAssigned, kSelectorTrackAssigned, 0}));
}

TEST_F(EditorPopupsTest, TheHeadingListsTheKindsTheTrackCanCarry) {
  const std::vector<int16_t> midi = {kLaneNotes,     kLaneDrumStrikes,     kLaneDrumBars,   kLaneDrumPolyrhythms,
                                     kLanePitchBend, kLaneController,      kLaneAverageVelocity, kLaneAfterTouch,
                                     kLaneProgramChange, kLanePolyAfterTouch};
  const std::vector<int16_t> audio = {kLaneAudio, kLaneAudioVolume, kLaneAudioPan, kLaneSendVolume, kLaneSendPan};
  std::vector<int16_t> both = midi;
  both.insert(both.end(), audio.begin(), audio.end());
  const struct {
    const char* what;
    uint8_t slotKind, trackKind;
    std::vector<int16_t> kinds;
  } cases[] = {
      {"a MIDI track", kSlotTrack, 0, midi},
      {"an audio track", kSlotTrack, kTrackKindAudio, audio},
      {"a soft-synth track", kSlotTrack, kTrackKindRoutedAudio, both},
      {"the tempo pane", kSlotTempo, 0, {}},
      {"the master pane", kSlotMaster, 0, {kLaneMasterVolume}},
      {"an aux pane", uint8_t(kSlotFirstOutput + 1), 0, {kLaneAudioVolume, kLaneAudioPan, kLaneEffect}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorSlotAt(0)->slotKind = c.slotKind;
    EditorSlotAt(0)->laneKind = kLaneController;
    gCurrentTrack->kind = c.trackKind;
    const std::vector<PopupChoice> items = LaneKindItems();
    EXPECT_EQ(Results(items), c.kinds);
    for (const PopupChoice& item : items) {
      EXPECT_EQ(item.checked, item.result == kLaneController) << item.result;
      // No aux busses: the sends cannot be chosen.
      EXPECT_EQ(item.enabled, item.result != kLaneSendVolume && item.result != kLaneSendPan) << item.result;
    }
  }
  // With a bus the sends can be chosen.
  MakeOutputs(1, 1);
  gCurrentTrack->kind = kTrackKindAudio;
  EditorSlotAt(0)->slotKind = kSlotTrack;
  for (const PopupChoice& item : LaneKindItems()) EXPECT_TRUE(item.enabled) << item.result;
}

}  // namespace
