// The soft synths' own state through the program's undo: a step taken with
// the instruments' state gives a parameter change back on undo and makes it
// again on redo, for a plug-in that keeps its state as a chunk (tp_gain) and
// for a packaged instrument that keeps it in its parameters (Kars); tracks
// left out of the selection keep theirs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/audio_records.h"
#include "model/device_types.h"
#include "model/outputs_table_records.h"
#include "model/selection.h"
#include "model/undo_exchange.h"
#include "model/undo_menu.h"
#include "model/undo_snapshot.h"
#include "model/undo_store.h"
#include "model/undo_wrappers.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_parameters.h"
#include "plugins/synth_ports.h"
#include "tests/plugins/plugin_song_fixture.h"
#include "tests/support/test_env.h"

namespace {

constexpr const char* kPackagedPlugin = "/usr/lib/vst/Kars-vst.so";

class UndoPluginState : public PluginSong {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(MakePluginSong(4, 1, 0, 48000.0f)); }

  // The listed plug-in as the instrument of the track's own rack; the
  // instance. tp_gain, which keeps its gain as a chunk, stands in for an
  // instrument.
  PluginInstance* OnTrack(int32_t track, int32_t listIndex) {
    SelectTrackNumber(track);
    int32_t index = 0, assignment = 0;
    const Handle data = GetTargetChainForInsert(kInsertTargetTrack, -1, false, &index, &assignment);
    EXPECT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, data, listIndex, -1, kNotUndoable), noErr);
    static_cast<AudioChannelData*>(TbHandleDeref(TrackAt(track)->audioData))->flags |= kAudioDataHoldsInstrument;
    RebuildSynthPorts();
    return ChannelRackHead(TrackAt(track)->audioData);
  }

  // The track plays the soft-synth port of the instance.
  void PlayOn(int32_t track, const PluginInstance* instance) {
    int32_t number = -1;
    for (int32_t i = 0; i < gSynthPortCount; ++i) {
      if (SynthPortAt(i)->instance == instance) number = int32_t(SynthPortAt(i)->number);
    }
    ASSERT_GT(number, 0);
    Track* t = TrackAt(track);
    t->deviceType = kDeviceTypeSoftSynth;
    t->outputPort = uint8_t(number);
    RebuildSynthPorts();
    int32_t port = 0, type = 0, channel = 0;
    GetTrackOutput(0, &port, &type, &channel, t);
    ASSERT_EQ(type, kDeviceTypeSoftSynth);
    ASSERT_EQ(port, number);
    ASSERT_EQ(FindSynthPortByInstance(instance), FindSynthPortById(port, kSynthPortHidden)) << "a port in play";
  }

  // What the one undoable step changes: parameter 0 of each instrument.
  struct Change {
    PluginInstance* instance;
    float value;
  };
  static inline Change changes_[3] = {};
  static void ChangeParameters() {
    SetCurrentUndoKind(kUndoKindPluginEffect);
    for (const Change& c : changes_) {
      if (c.instance != nullptr) ASSERT_EQ(SetPluginParameter(c.instance, 0, c.value, ParameterSource::kWindow), noErr);
    }
  }
};

TEST_F(UndoPluginState, AnInstrumentsParameterChangeIsUndoneAndRedoneForTheSelectedTracksOnly) {
  const int32_t gain = ListPlugin(TestBinaryDir() + "/tp_gain.so", "tp_gain.so");
  const bool packaged = std::filesystem::exists(kPackagedPlugin);
  const int32_t karsEntry = packaged ? ListPlugin(kPackagedPlugin, "Kars") : -1;

  PluginInstance* kept = OnTrack(0, gain);
  PluginInstance* other = OnTrack(1, gain);
  PluginInstance* kars = packaged ? OnTrack(3, karsEntry) : nullptr;
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NO_FATAL_FAILURE(PlayOn(0, kept));
  ASSERT_NO_FATAL_FAILURE(PlayOn(1, other));
  ASSERT_NO_FATAL_FAILURE(PlayOn(2, kept));  // one instrument on two selected tracks
  if (kars != nullptr) ASSERT_NO_FATAL_FAILURE(PlayOn(3, kars));

  const float keptBefore = GetParameterValue(kept, 0);
  const float otherBefore = GetParameterValue(other, 0);
  const float karsBefore = kars != nullptr ? GetParameterValue(kars, 0) : 0.0f;
  // Values each plug-in holds exactly and none holds already.
  const float keptAfter = keptBefore == 0.25f ? 0.5f : 0.25f;
  const float otherAfter = otherBefore == 0.75f ? 0.5f : 0.75f;
  const float karsAfter = karsBefore == 1.0f ? 0.0f : 1.0f;
  changes_[0] = {kept, keptAfter};
  changes_[1] = {other, otherAfter};
  changes_[2] = {kars, karsAfter};

  SelectTrackRange(0, 0);
  SetTrackSelectedBit(2);
  SetTrackSelectedBit(3);
  RecomputeSelectionBounds(&gTrackSelection, true);
  ASSERT_TRUE(IsTrackSelected(TrackAt(0)));
  ASSERT_FALSE(IsTrackSelected(TrackAt(1)));
  ClearUndoHistory();
  UndoCopyContext context{};
  ASSERT_EQ(RunUndoableOperation(&context, ChangeParameters, true), 1);
  ASSERT_TRUE(CanUndo());
  const auto expect = [&](float keptValue, float otherValue, float karsValue, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_FLOAT_EQ(GetParameterValue(kept, 0), keptValue);
    EXPECT_FLOAT_EQ(GetParameterValue(other, 0), otherValue) << "its track is not in the step";
    if (kars != nullptr) EXPECT_NEAR(GetParameterValue(kars, 0), karsValue, 1e-6);
  };
  expect(keptAfter, otherAfter, karsAfter, "after the step");
  UndoLastStep();
  expect(keptBefore, otherAfter, karsBefore, "undone");
  RedoNextStep();
  expect(keptAfter, otherAfter, karsAfter, "redone");
  UndoLastStep();
  expect(keptBefore, otherAfter, karsBefore, "undone again");
  if (!packaged) GTEST_SKIP() << kPackagedPlugin << " is not installed";
}

// A step taken without the instruments' state, as every edit of the
// song's records is, leaves them as they are.
TEST_F(UndoPluginState, AStepWithoutTheInstrumentsStateLeavesThemAlone) {
  const int32_t gain = ListPlugin(TestBinaryDir() + "/tp_gain.so", "tp_gain.so");
  PluginInstance* kept = OnTrack(0, gain);
  ASSERT_NE(kept, nullptr);
  ASSERT_NO_FATAL_FAILURE(PlayOn(0, kept));
  const float before = GetParameterValue(kept, 0);
  const float after = before == 0.25f ? 0.5f : 0.25f;
  changes_[0] = {kept, after};
  changes_[1] = changes_[2] = {nullptr, 0.0f};
  SelectTrackRange(0, 0);
  ClearUndoHistory();
  UndoCopyContext context{};
  ASSERT_EQ(RunUndoableOperation(&context, ChangeParameters, false), 1);
  UndoLastStep();
  EXPECT_FLOAT_EQ(GetParameterValue(kept, 0), after);
}

}  // namespace
