// Record arming's audio side against a driver of the test's: which armed
// tracks count as audio inputs, the input list and the record track that
// preparing a recording leaves, the drivers' input monitoring switched with
// the record files opened first, and nothing switched while the song plays.
// The hook tables the audio engine's and the editors' wiring fill go back
// to what they held, so that the tests after these find them as before.
#include "editors/audio_record_arming.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "audio/devices/audio_drivers.h"
#include "audio/devices/audio_device_prefs.h"
#include "audio/devices/driver_record.h"
#include "audio/devices/win_audio_driver.h"
#include "audio/wiring.h"
#include "audiofiles/disk_worker.h"
#include "audiofiles/record_files.h"
#include "audiofiles/track_audio.h"
#include "core/note_names.h"
#include "docs/document_save_state.h"
#include "editors/wiring.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/play_views_hooks.h"
#include "midi/ports/midi_settings.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/plugins_hooks.h"
#include "model/region_table.h"
#include "model/section_flags.h"
#include "tests/editors/editor_wiring_kept.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/test_env.h"

namespace {

// One call to the driver's input monitoring, with the input's state copied as it stood during the
// call. The input's fields change afterwards, so a check made later on the input itself could not
// show whether the record file was already open when monitoring was switched.
struct MonitoringCall {
  AudioInputRecord* input;
  uint8_t inputActive;
  bool fileOpen;
};
// The driver slot takes a plain function that is given only the input, so the calls are gathered
// in a global. SetUp empties it, and a test that checks several steps clears it between them or
// counts on.
std::vector<MonitoringCall> gMonitoringCalls;

void RecordMonitoring(AudioInputRecord* input) {
  gMonitoringCalls.push_back({input, input->inputActive, input->recordFile != kNoNativeFile});
}
int32_t BlockFrames() { return 256; }

// The tables WireAudioEngine and WireEditors fill, as they were.
struct WiredTables {
  // The copies are taken by these initialisers when the fixture is constructed, which comes before
  // SetUp, so they hold the tables as they were before WireAudioEngine fills them.
  AudioEngineHooks audioEngine = gAudioEngine;
  AudioNodeHooks audioNodes = gAudioNodeHooks;
  DiskWorkerHooks diskWorker = gDiskWorkerHooks;
  PluginHostHooks pluginHost = gPluginHost;
  EditorWiringKept editorWiring;

  void Restore() const {
    gAudioEngine = audioEngine;
    gAudioNodeHooks = audioNodes;
    gDiskWorkerHooks = diskWorker;
    gPluginHost = pluginHost;
    editorWiring.Restore();
  }
};

class AudioRecordArming : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(4);
    // The song file and the media folder both lie in this test's own folder, so record files are
    // made there.
    folder_ = MakeTestFolder("audio-record-arming");
    gSaveSpec = SpecOfPath(folder_ + "/Song.bysq");
    gMediaFolderSpec = SpecOfPath(folder_);
    gNoteNameOptions = kNoteNameAiffDefault;
    gMonitoringCalls.clear();
    WireAudioEngine();
    driver_.flags = kDriverHasOutputs | kDriverHasInputs;
    driver_.deviceType = kDeviceTypeWinAudio;
    driver_.sampleRate = 48000.0f;
    driver_.sampleBits = 16;
    driver_.GetBlockFrames = BlockFrames;
    driver_.SetInputMonitoring = RecordMonitoring;
    // The driver table is a member of the fixture, so TearDown has to remove it again before the
    // fixture is destroyed.
    InstallTestAudioDriver(&driver_);
    gDefaultDeviceType = kDeviceTypeWinAudio;
    for (int32_t i = 0; i < 4; ++i) {
      Track* track = GetTrackByIndex(i);
      // The name is a field of fixed length padded with blanks, with no terminating zero: "Take 1"
      // fills the first six bytes and spaces the rest.
      std::memset(track->name, ' ', kTrackNameLength);
      const std::string name = "Take " + std::to_string(i);
      std::memcpy(track->name, name.data(), name.size());
      track->deviceType = kDeviceTypeWinAudio;
    }
  }

  void TearDown() override {
    gPlaying = 0;
    // Disarming comes before the rebuild below, so that BuildRecordInputs finds no armed track to
    // make an input for. Only the armed bit is cleared; the track's other state flags stay.
    for (int32_t i = 0; i < 4; ++i) GetTrackByIndex(i)->stateFlags &= uint8_t(~kTrackStateArmed);
    BuildRecordInputs();  // closes and removes the record files
    RemoveTestAudioDriver();
    gDefaultDeviceType = savedDefaultType_;
    gNoteNameOptions = savedOptions_;
    gSaveSpec = FileSpec{};
    gMediaFolderSpec = FileSpec{};
    // The hook tables go back last of the wiring, after the inputs are rebuilt and the driver is
    // removed, so both of those steps still run with the tables SetUp filled.
    wired_.Restore();
    TrackSong::TearDown();
  }

  // Only marks the track; the input list does not change until PrepareAudioRecording or
  // BuildRecordInputs runs.
  static void Arm(int32_t index, uint8_t kind) {
    Track* track = GetTrackByIndex(index);
    track->kind = kind;
    track->stateFlags |= kTrackStateArmed;
  }
  // The list's head is the global record itself, so the result holds at least one entry even when
  // no track is armed. The pointers lead to the list's own records, so the list is read again
  // after each preparation.
  static std::vector<AudioInputRecord*> Inputs() {
    std::vector<AudioInputRecord*> list;
    for (AudioInputRecord* input = &gAudioInputs; input != nullptr; input = input->next) list.push_back(input);
    return list;
  }

  std::string folder_;
  AudioDriverOps driver_{};
  // Read at construction, before SetUp stores the test's own device type.
  uint8_t savedDefaultType_ = gDefaultDeviceType;
  WiredTables wired_;
  uint8_t savedOptions_ = gNoteNameOptions;
};

TEST_F(AudioRecordArming, OnlyArmedAudioTracksThatAreNotMultichannelInputsCount) {
  struct Case {
    uint8_t kind;
    bool armed;
    int32_t counted;
  };
  const Case cases[] = {
      {kTrackKindAudio, true, 1}, {kTrackKindAudio, false, 0},
      {0, true, 0},  // a MIDI track
      {11, true, 0},  // a multichannel input
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << (c.armed ? " armed" : ""));
    Track* track = GetTrackByIndex(2);
    track->kind = c.kind;
    // The flags are assigned whole, so the armed bit of the case before does not carry over to the
    // same track.
    track->stateFlags = c.armed ? kTrackStateArmed : 0;
    EXPECT_EQ(CountArmedAudioTracks(), c.counted);
  }
}

TEST_F(AudioRecordArming, PreparingARecordingBuildsTheInputsAndSwitchesTheirMonitoringOn) {
  Arm(1, kTrackKindAudio);
  Arm(3, kTrackKindAudio);
  // The current track differs from the record track asked for, 3, so the checks below can tell a
  // stored record track from a changed current track.
  SetCurrentTrackIndex(0);
  ASSERT_EQ(PrepareAudioRecording(3, 1), noErr);
  const std::vector<AudioInputRecord*> inputs = Inputs();
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_EQ(inputs[0]->trackKey, 1);
  EXPECT_EQ(inputs[1]->trackKey, 3);
  ASSERT_EQ(gMonitoringCalls.size(), 2u);
  // The calls come in list order, one for each input: call 0 for track 1, call 1 for track 3.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(gMonitoringCalls[i].input, inputs[i]);
    EXPECT_EQ(gMonitoringCalls[i].inputActive, 1);
    EXPECT_TRUE(gMonitoringCalls[i].fileOpen) << "the record file is open before the driver monitors";
  }
  EXPECT_EQ(gCurrentSection->recordTrack, 3);
  EXPECT_EQ(GetCurrentTrackIndex(), 0) << "the current track is kept";

  // Off again: every input marked, the driver told, no file opened.
  gMonitoringCalls.clear();
  EXPECT_EQ(SetAudioInputsActive(0, nullptr), noErr);
  ASSERT_EQ(gMonitoringCalls.size(), 2u);
  for (const MonitoringCall& call : gMonitoringCalls) EXPECT_EQ(call.inputActive, 0);

  // A driver given: only the head input is applied to it.
  gMonitoringCalls.clear();
  EXPECT_EQ(SetAudioInputsActive(1, &driver_), noErr);
  ASSERT_EQ(gMonitoringCalls.size(), 1u);
  EXPECT_EQ(gMonitoringCalls[0].input, &gAudioInputs);
  // The step before left this input at 0, so the 1 comes from this call, although the driver was
  // told only of the head.
  EXPECT_EQ(inputs[1]->inputActive, 1) << "every input is marked";
}

TEST_F(AudioRecordArming, AnInputWhoseRecordFileCannotBeMadeIsNotSwitchedOn) {
  Arm(1, kTrackKindAudio);
  // Both the media folder and the song's own folder point to a place that was not made, so neither
  // offers room for the record file.
  gMediaFolderSpec = SpecOfPath(folder_ + "/missing/folder");
  gSaveSpec = SpecOfPath(folder_ + "/missing/folder/Song.bysq");
  const OSErr status = PrepareAudioRecording(1, 0);
  EXPECT_NE(status, noErr);
  EXPECT_TRUE(gMonitoringCalls.empty());
  EXPECT_EQ(gCurrentSection->recordTrack, 1) << "the record track is stored all the same";
  // Takes back the engine error and the transport request a failed preparation can leave, so that
  // the next test starts without them.
  TakeEngineError();
  gTransportRequest.store(0);
}

TEST_F(AudioRecordArming, NothingIsSwitchedWhileTheSongPlays) {
  Arm(1, kTrackKindAudio);
  // The inputs are built while the song is stopped, so there is an input to switch and the playing
  // flag alone holds it back. The refusal still returns noErr.
  ASSERT_EQ(BuildRecordInputs(), noErr);
  gPlaying = 1;
  EXPECT_EQ(SetAudioInputsActive(1, nullptr), noErr);
  EXPECT_TRUE(gMonitoringCalls.empty());
  EXPECT_EQ(gAudioInputs.inputActive, 0);
}

// The record end prepares the recording again: the take the input holds is
// completed and placed on its track, not deleted with the old inputs.
TEST_F(AudioRecordArming, PreparingAgainAfterARecordingKeepsTheTakeOnItsTrack) {
  Arm(1, kTrackKindAudio);
  ASSERT_EQ(PrepareAudioRecording(1, 0), noErr);
  // The head record is a global, so this pointer stays good across the second preparation, though
  // what it holds may change.
  AudioInputRecord* input = &gAudioInputs;
  ASSERT_NE(input->recordFile, kNoNativeFile);
  ASSERT_GE(input->recordBufferSize, 512);
  // What the driver captured: 256 frames of 16-bit samples.
  for (int32_t i = 0; i < 512; ++i) input->writePointer[i] = uint8_t(i);
  // Moving the write pointer on is what makes the bytes count as captured: 256 mono frames of 2
  // bytes are 512 bytes.
  input->writePointer += 512;
  // The punch locators lie 1536 apart, yet the region is expected to be 256 long: its length
  // follows the captured frames, not the punch range.
  gPunchInLocator = PositionRecord{1, 0, 0};
  gPunchOutLocator = PositionRecord{1537, 0, 0};
  // The path is copied now because the second preparation uses the same head record again for its
  // new input.
  const std::string path = SpecPath(&input->fileSpec);

  ASSERT_EQ(PrepareAudioRecording(1, 0), noErr);
  EXPECT_TRUE(std::ifstream(path).good()) << path;
  const Track* track = GetTrackByIndex(1);
  ASSERT_NE(track->audioData, 0);
  const Handle table = static_cast<const AudioChannelData*>(TbHandleDeref(track->audioData))->regions;
  const auto* regions = static_cast<const AudioRegion*>(TbHandleDeref(table));
  bool placed = false;
  // Looks through the whole table, as the take need not be its first region. The take is known by
  // its own-file flag together with its length of 256 frames.
  for (int32_t i = 0; i < RegionCount(table); ++i)
    placed = placed || ((regions[i].flags & kRegionOwnFile) != 0 && regions[i].length == 256);
  EXPECT_TRUE(placed) << "the take is a region of 256 frames on its track";
}

// The inputs record from the channels the audio setup chose, not from the
// device's first channel whatever was chosen.
TEST_F(AudioRecordArming, InputsRecordFromTheChannelsTheAudioSetupChose) {
  AudioDriverOps windowsAudio{};
  FillWinAudioDriverSlots(&windowsAudio);
  // Only the channel check is borrowed from the Windows driver; monitoring and block size stay the
  // test's own.
  driver_.CheckInputChannel = windowsAudio.CheckInputChannel;
  const int32_t savedLeft = gRecordLeftChannel, savedRight = gRecordRightChannel;
  Arm(1, kTrackKindAudio);
  Arm(3, kTrackKindAudio);
  // The pairs include one in falling order, 5 and 4, which would show up a sorted pair, and end
  // with the first two channels after others were in use.
  for (const auto& [left, right] : std::vector<std::pair<int32_t, int32_t>>{{2, 3}, {5, 4}, {0, 1}}) {
    SCOPED_TRACE(testing::Message() << "channels " << left << " and " << right);
    gRecordLeftChannel = left;
    gRecordRightChannel = right;
    ASSERT_EQ(PrepareAudioRecording(1, 0), noErr);
    // Still two inputs in each round: preparing again replaces the list rather than adding to it.
    ASSERT_EQ(Inputs().size(), 2u);
    for (const AudioInputRecord* input : Inputs()) {
      EXPECT_EQ(input->leftChannel, left) << "track " << input->trackKey;
      EXPECT_EQ(input->rightChannel, right) << "track " << input->trackKey;
    }
  }
  gRecordLeftChannel = savedLeft;
  gRecordRightChannel = savedRight;
}

TEST_F(AudioRecordArming, TheTransportReachesRecordArmingThroughItsHooks) {
  WireEditors();
  Arm(2, kTrackKindAudio);
  ASSERT_EQ(gPlayViews.PrepareAudioRecording(2, 0), noErr);
  EXPECT_EQ(gMonitoringCalls.size(), 1u);
  gPlayViews.SetAudioInputsActive(0);
  // The calls are not cleared in between, so the count runs on from 1 to 2 and entry 1 is the
  // switching off.
  ASSERT_EQ(gMonitoringCalls.size(), 2u);
  EXPECT_EQ(gMonitoringCalls[1].inputActive, 0);
}

}  // namespace
