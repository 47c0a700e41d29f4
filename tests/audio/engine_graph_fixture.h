// A song of five tracks on a test driver in the Windows-audio slot (24-bit
// pairs at 48 kHz, blocks of 256), with helpers that give the song outputs
// on the driver and give the tracks region tables; what a test builds is
// released and freed at its end.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "audio/devices/audio_drivers.h"
#include "audio/graph/channel_node.h"
#include "audio/devices/driver_record.h"
#include "audio/engine_start.h"
#include "audio/wiring.h"
#include "core/memory_helpers.h"
#include "midi/clock/tick_scheduler.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/feedback_answers.h"

constexpr int32_t kGraphBlockFrames = 256;

// What the test driver was asked during a run.
struct GraphDriverCalls {
  int32_t prepared = 0;
  AudioChannelNode* preparedHead = nullptr;
  std::vector<int32_t> stopModes;
};
inline GraphDriverCalls gGraphDriverCalls;

class EngineGraph : public TrackSong {
 protected:
  void SetUp() override {
    TrackSong::SetUp();
    // The engine's reports are read in the message journal.
    RecordReports();
    MakeSong(songTracks_);
    driver_.deviceType = kDeviceTypeWinAudio;
    driver_.flags = kDriverHasOutputs;
    driver_.sampleBits = 24;
    driver_.sampleRate = 48000.0f;
    driver_.GetBlockFrames = [] { return kGraphBlockFrames; };
    driver_.ApplyDeviceSettings = [](AudioChannelNode*) { return noErr; };
    driver_.AcceptNode = [](AudioChannelNode*) { return noErr; };
    driver_.PrepareNodeList = [](AudioChannelNode* first) {
      ++gGraphDriverCalls.prepared;
      gGraphDriverCalls.preparedHead = first;
      return noErr;
    };
    driver_.StopDevice = [](int32_t mode) { gGraphDriverCalls.stopModes.push_back(mode); };
    gGraphDriverCalls = GraphDriverCalls{};
    WireAudioEngine();
    InstallTestAudioDriver(&driver_);
    gEngineRun = {{1, 0, 0.0f}, {3841, 0, 0.0f}, 0, kEngineModePlay, nullptr, nullptr, 0, 0, 0, 0};
    gTrackNodeCount = 0;
  }

  void TearDown() override {
    FreeChannelNodes();
    ReleaseBusNodes(kStopRelease, false);
    gTrackNodeLimit = kTrackNodeLimit;
    gMasterVolumeScale = 4096;
    gMemoryErrorPending = 0;
    RemoveTestAudioDriver();
    TrackSong::TearDown();
  }

  // `main` outputs and `aux` busses on the test driver, output i on pair i.
  void MakeDriverOutputs(int32_t main, int32_t aux) {
    MakeOutputs(main, aux);
    for (int32_t i = 0; i < OutputRecordCount(); ++i) {
      OutputChannel* output = GetOutputRecord(i);
      output->slotType[0] = kDeviceTypeWinAudio;
      output->slotPort[0] = uint8_t(i);
      output->flags |= kOutputMadeByInit;
      output->pan = 64;
    }
  }

  // Track i plays a region table through output i % main.
  void GiveTracksRegions(int32_t main) {
    for (int32_t i = 0; i < kTracks; ++i) GiveTrackRegions(i, i % main);
  }

  // Track i of the current section plays a region table through the output.
  void GiveTrackRegions(int32_t i, int32_t output) {
    GiveAudioData(i, 48000.0f);
    OnOutput(i, output);
    // One gap of ten seconds, the table's last region; the track's audio
    // data owns the table from here.
    const Handle regions = TbHandleNewZeroed(sizeof(AudioRegion));
    auto* gap = static_cast<AudioRegion*>(TbHandleDeref(regions));
    gap->flags = kRegionGap | kRegionLast;
    gap->step = 1;
    gap->channels = 1;
    gap->sampleRate = 48000.0f;
    gap->bits = 16;
    gap->bytesPerFrame = 2;
    gap->length = 480000;
    auto* data = static_cast<AudioChannelData*>(TbHandleDeref(TrackAt(i)->audioData));
    data->regions = regions;
  }

  std::vector<AudioChannelNode*> DriverList() const {
    std::vector<AudioChannelNode*> list;
    for (AudioChannelNode* n = driver_.nodeList; n != nullptr && list.size() < 64; n = n->next) list.push_back(n);
    return list;
  }

  static constexpr int32_t kTracks = 5;
  // A fixture of its own may ask for a song of more tracks.
  int32_t songTracks_ = kTracks;
  AudioDriverOps driver_{};
};

