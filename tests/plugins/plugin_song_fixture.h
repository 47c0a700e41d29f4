// A song of tracks, main outputs and aux busses whose racks take the test
// plug-ins of the build folder (tp_gain.so, tp_synth.so...): the undo store
// made, the audio device's rate fixed, the host's hooks wired; every rack
// released and the soft-synth ports forgotten at the end.
#pragma once
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "core/pascal_strings.h"
#include "model/audio_hooks.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/track_outputs_audio.h"
#include "model/undo_store.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_list.h"
#include "plugins/synth_ports.h"
#include "plugins/wiring.h"
#include "tests/model/track_song_fixture.h"

class PluginSong : public TrackSong {
 protected:
  void MakePluginSong(int32_t tracks, int32_t mainOutputs, int32_t auxBusses, float deviceRate) {
    MakeSong(tracks);
    MakeOutputs(mainOutputs, auxBusses);
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    savedRate_ = gAudioEngine.AudioDeviceSampleRate;
    deviceRate_ = deviceRate;
    gAudioEngine.AudioDeviceSampleRate = [] { return deviceRate_; };
    WireSynthPorts();
    WirePluginHost();
  }

  void TearDown() override {
    DropUndoRecords(1, false);
    ReleaseRacks();
    if (savedRate_ != nullptr) gAudioEngine.AudioDeviceSampleRate = savedRate_;
    TrackSong::TearDown();
    ReadSynthPorts(0, kSynthPortRecordVersion);
  }

  // Every output's rack unloaded and its channel data freed.
  static void ReleaseRacks() {
    for (int32_t row = 0; row < OutputRecordCount(); ++row) {
      Handle data = GetOutputRecord(row)->audioData;
      ReleaseAudioData(&data);
      GetOutputRecord(row)->audioData = 0;
    }
  }

  // The plug-in file at the path listed under the name; its list index.
  static int32_t ListPlugin(const std::string& path, const std::string& name) {
    const int32_t before = gPluginCount;
    EXPECT_EQ(AddPluginFile(nullptr, 0, -1, kPluginKindVst, 0, CStringToPascal(name.c_str()), path.c_str(), 0, 0.0),
              noErr);
    EXPECT_EQ(gPluginCount, before + 1);
    return gPluginCount - 1;
  }

  float (*savedRate_)() = nullptr;
  static inline float deviceRate_ = 0.0f;
};
