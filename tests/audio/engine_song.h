// The song the engine tests play: the transport fixture's song cut to four
// bars of 4/4 at 384 per quarter, 120 BPM, 90 BPM from bar 3, with five of
// its tracks turned into audio tracks over files the test writes with the
// program's own header writers. The device is the capture device at 48 kHz;
// every audio track plays on an output pair of its own, so that each
// track's capture can be compared with its own reference.
//
//   A  16-bit big-endian mono AIFF at 44.1 kHz ('twos'), pan 96, a
//      post-fader send to aux bus 1: bursts at bars 1, 2 and 3, then a gap
//      region, then a counted loop of 3 over the bar-3 burst and its tail
//   B  24-bit stereo AIFF ('in24') at 48 kHz holding a ramp; a level event
//      at bar 2 and a pan event in the middle of a block
//   C  32-bit float little-endian WAVE ('23lf'), mono, 48 kHz: a sine
//   D  8-bit unsigned WAVE ('raw '), mono, 48 kHz: a square wave
//   E  D's file on an output that is switched off
//
// The master volume scale is 2048: every gain is halved.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio/devices/audio_drivers.h"
#include "audio/graph/channel_node.h"
#include "audio/wiring.h"
#include "audiofiles/wiring.h"
#include "audiofiles/audio_file_entries.h"
#include "audiofiles/audio_file_readers.h"
#include "audiofiles/audio_headers.h"
#include "docs/automation_list.h"
#include "midi/playback/edit_while_playing.h"
#include "model/fader_law.h"
#include "model/menu_switches.h"
#include "model/section_flags.h"
#include "platform/bytes.h"
#include "tests/audio/audio_track_setup.h"
#include "tests/audio/capture_driver.h"
#include "tests/audio/engine_references.h"
#include "tests/midi/playback_transport_fixture.h"

constexpr double kDeviceRate = 48000.0;
constexpr double kTrackARate = 44100.0;
constexpr int32_t kFourBarsEnd = 6145;
constexpr int64_t kSongFrames = 448000;  // four bars at the fixture's tempi, 48 kHz

// The tracks, their outputs (main outputs 0 to 4, then aux bus 1, then the
// master) and their output pairs.
enum EngineTrack : int32_t { kTrackA, kTrackB, kTrackC, kTrackD, kTrackE, kEngineTrackCount };
constexpr int32_t kAuxPair = 5;
constexpr int32_t kMainOutputs = kEngineTrackCount;
constexpr int32_t kAuxOutput = kMainOutputs;
constexpr int32_t kTrackPan[kEngineTrackCount] = {96, 64, 64, 64, 64};

// Track A's file: three bursts (bars 1, 2, 3 at 44.1 kHz), each 4410 frames
// of a cosine whose first sample is its amplitude.
constexpr int64_t kBurstFrames = 4410;
constexpr int64_t kBurstAt[3] = {0, 88200, 176400};
constexpr double kBurstAmplitude[3] = {10000.0, 8000.0, 6000.0};
constexpr int64_t kTrackAFileFrames = 198450;
// Track A's regions, in file frames at 44.1 kHz: the first two bars, the
// bar-3 burst with a short tail, a gap, then the loop region (the bar-3
// burst and as much silence) played 3 times.
constexpr int64_t kRegion1Frames = 11025;
constexpr int64_t kGapFrames = 44100;
constexpr int64_t kLoopFrames = 8820;
constexpr int32_t kLoopRepeats = 3;
constexpr int64_t kGapStart = kBurstAt[2] + kRegion1Frames;     // source frame 187425
constexpr int64_t kLoopStart = kGapStart + kGapFrames;          // source frame 231525
constexpr int64_t kLoopEnd = kLoopStart + kLoopFrames * kLoopRepeats;

// Track B's automation: the level halves at bar 2, the pan goes hard left
// in the middle of a block of every block length the tests use.
constexpr uint32_t kLevelEventFrame = 96000;
constexpr uint16_t kLevelEventGain = 0x4000;
constexpr uint32_t kPanEventFrame = 150037;
constexpr uint16_t kPanEventPan = 0;
constexpr int32_t kMasterScale = 2048;

inline int16_t TrackASample(int64_t frame) {
  for (int32_t b = 0; b < 3; ++b) {
    const int64_t i = frame - kBurstAt[b];
    if (i >= 0 && i < kBurstFrames) return int16_t(std::lround(kBurstAmplitude[b] * std::cos(2.0 * M_PI * i / 100.0)));
  }
  return 0;
}
inline int32_t TrackBLeft(int64_t frame) { return int32_t(frame % 4096) * 4096 - 8388608; }
inline int32_t TrackBRight(int64_t frame) { return -TrackBLeft(frame) - 1; }
inline float TrackCSample(int64_t frame) { return float(0.5 * std::sin(2.0 * M_PI * double(frame) * 440.0 / 48000.0)); }
inline uint8_t TrackDSample(int64_t frame) { return (frame / 50) % 2 != 0 ? 188 : 68; }

// Track A's source stream as the region table lays it out, at 44.1 kHz.
inline std::vector<double> TrackASourceStream() {
  std::vector<double> s(size_t(kLoopEnd), 0.0);
  for (int64_t i = 0; i < kGapStart; ++i) s[size_t(i)] = TrackASample(i);
  for (int32_t r = 0; r < kLoopRepeats; ++r) {
    for (int64_t i = 0; i < kLoopFrames; ++i) s[size_t(kLoopStart + r * kLoopFrames + i)] = TrackASample(kBurstAt[2] + i);
  }
  return s;
}

class EngineSong : public TransportSong {
 protected:
  void SetUp() override {
    TransportSong::SetUp();
    if (HasFatalFailure()) return;
    // As the program wires them: track edits reach the playing nodes.
    WireAudioEngine();
    WireAudioFiles();
    gCurrentSection->sectionLength = kFourBarsEnd;
    gCurrentSection->lastBarLow = 4;
    folder_ = MakeTestFolder("engine_song");
    MakeEngineOutputs();
    BuildAudioTracks();
    gMasterVolumeScale = kMasterScale;
    // Automation plays, as the Mix menu's switch has it.
    savedAutomationSwitch_ = gSettingsBlock[kSettingAutomation];
    gSettingsBlock[kSettingAutomation] = uint8_t(savedAutomationSwitch_ | kAutomationPlaybackOn);
  }

  void TearDown() override {
    if (gCaptureDevice.thread.joinable()) CaptureStopDevice(0);
    TransportSong::TearDown();
    if (installed_) RemoveTestAudioDriver();
    installed_ = false;
    for (int32_t i = 0; i < gAudioFileCount; ++i) {
      if (AudioFileEntry* entry = AudioFileEntryAt(i); entry && entry->file != kNoNativeFile) {
        NativeFileClose(entry->file);
        entry->file = kNoNativeFile;
      }
    }
    if (gAudioFiles != 0) TbHandleDispose(gAudioFiles);
    gAudioFiles = 0;
    gAudioFileCount = 0;
    gMasterVolumeScale = 4096;
    gSettingsBlock[kSettingAutomation] = savedAutomationSwitch_;
  }

  // The capture device in place of the Windows-audio record.
  void InstallCapture(int32_t blockFrames, int32_t sampleBits, bool threaded, double seconds = 10.0) {
    if (installed_) RemoveTestAudioDriver();
    InstallTestAudioDriver(MakeCaptureDevice(blockFrames, float(kDeviceRate), sampleBits, threaded, seconds));
    installed_ = true;
  }

  // Steps the stepped device by blocks and the MIDI clock by the same time,
  // as a device and the clock run side by side; a service pass every 10
  // periods of the clock.
  void StepSongAndClock(int32_t blocks) {
    for (int32_t b = 0; b < blocks; ++b) {
      StepCaptureBlocks(1);
      clockDebt_ += gCaptureDevice.blockFrames * 1000.0 / kDeviceRate;
      while (clockDebt_ >= 1.0) {
        MmTimerStep(1);
        clockDebt_ -= 1.0;
        if (++periods_ % 10 == 0) ServicePass();
      }
    }
  }

  // The node that plays a track in this run, or null.
  static AudioChannelNode* NodeOfTrack(int32_t track) {
    for (int32_t i = 0; i < gTrackNodeCount; ++i) {
      AudioChannelNode* node = gTrackNodes[i];
      if (node != nullptr && node->trackIndex == track && node->section != 0) return node;
    }
    return nullptr;
  }

  // Starts the song from its first tick through the transport, as the
  // Transport window's play button does.
  void PlayFromStart() {
    LocateSongPosition(1);
    Request(kTransportPlay);
  }
  void StopPlaying() {
    Request(kTransportStop);
    SettleTransport();
  }

  // --- The outputs table -----------------------------------------------------
  // Only the track's output stays on, on pair 0: a device of one pair
  // plays that track alone.
  static void SoundOnlyTrack(EngineTrack played) {
    for (int32_t i = 0; i < kMainOutputs + 2; ++i) {
      if (i == played) {
        SetCaptureOutput(GetOutputRecord(i), 0);
      } else {
        GetOutputRecord(i)->flags &= uint8_t(~kOutputMadeByInit);
      }
    }
    TakeOutputsPointer();
    RecountOutputs();
  }

  void MakeEngineOutputs() {
    DisposeHandleAndClear(&gOutputsHandle);
    MakeOutputs(kMainOutputs, 1);
    for (int32_t i = 0; i < kMainOutputs + 2; ++i) {
      SetCaptureOutput(GetOutputRecord(i), uint8_t(i < kMainOutputs ? i : kAuxPair));
    }
    for (int32_t t = 0; t < kEngineTrackCount; ++t) GetOutputRecord(t)->pan = uint8_t(kTrackPan[t]);
    // A's post-fader send to aux bus 1 at unity, centred.
    SendSlot& send = GetOutputRecord(kTrackA)->sends[0];
    send.value = 127;
    send.pan = 64;
    send.flags = 0x50;  // audible, post-fader (the record's bits 4 and 6)
    // E's output is switched off.
    GetOutputRecord(kTrackE)->flags &= uint8_t(~kOutputMadeByInit);
    TakeOutputsPointer();
    RecountOutputs();
  }

  // --- Files -----------------------------------------------------------------
  FixtureFile WriteAudioFile(const std::string& name, OSType fileType, int16_t channels, double rate, int16_t bits,
                             OSType code, const std::vector<uint8_t>& samples) {
    const std::string path = folder_ + "/" + name;
    FixtureFile file{};
    EXPECT_EQ(WriteTrackAudioFile(path, fileType, channels, rate, bits, code, samples, &file), noErr) << name;
    EXPECT_EQ(file.dataOffset, file.headerEnd) << name;
    EXPECT_EQ(file.rate, float(rate)) << name;
    paths_.push_back(path);
    return file;
  }

  // Gives the track audio data over the table, in the file's format, on its
  // own output (through the outputs table) and its own output pair.
  Handle GiveTrackAudio(int32_t track, const FixtureFile& file, Handle table, Handle automation = 0) {
    SetCurrentTrackIndex(track);
    DisposeHandleAndClear(&gCurrentTrack->eventList);
    AttachList({});
    return GiveTrackAudioData(gCurrentTrack, track, uint8_t(track), kFourBarsEnd, file, table, automation);
  }

  // An edit of a track as the undo layer brackets it, made current first.
  static void EditTrack(int32_t track, const std::function<void()>& change) {
    SetCurrentTrackIndex(track);
    BeginTrackEdit();
    change();
    uint8_t phase = 2;
    EndTrackEditWithAudio(&phase);
  }

  // An automation list of the events, ended by its terminator.
  static Handle MakeAutomation(const std::vector<AutomationEvent>& events) {
    Handle list = 0;
    for (const AutomationEvent& e : events) {
      AutomationEvent* slot = nullptr;
      int32_t offset = -1;
      EXPECT_EQ(NewAutomationSlot(&list, &slot, &offset), noErr);
      *slot = e;
    }
    return list;
  }

  // The samples of the four files as they lie in each file. They never
  // change, so a process makes them once: every test of the fixture writes
  // the same bytes into its own files.
  struct FixtureFileSamples {
    std::vector<uint8_t> a, b, c, d;
  };
  static const FixtureFileSamples& FileSamples() {
    static const FixtureFileSamples samples = [] {
      FixtureFileSamples made;
      made.a.resize(size_t(kTrackAFileFrames) * 2);
      for (int64_t i = 0; i < kTrackAFileFrames; ++i) WriteBE16(made.a.data() + i * 2, uint16_t(TrackASample(i)));
      made.b.resize(size_t(kSongFrames) * 6);
      for (int64_t i = 0; i < kSongFrames; ++i) {
        for (int32_t c = 0; c < 2; ++c) {
          const uint32_t v = uint32_t(c == 0 ? TrackBLeft(i) : TrackBRight(i));
          uint8_t* at = made.b.data() + i * 6 + c * 3;
          at[0] = uint8_t(v >> 16);
          at[1] = uint8_t(v >> 8);
          at[2] = uint8_t(v);
        }
      }
      made.c.resize(size_t(kSongFrames) * 4);
      for (int64_t i = 0; i < kSongFrames; ++i) {
        const float v = TrackCSample(i);
        std::memcpy(made.c.data() + i * 4, &v, 4);
      }
      made.d.resize(static_cast<size_t>(kSongFrames));
      for (int64_t i = 0; i < kSongFrames; ++i) made.d[size_t(i)] = TrackDSample(i);
      return made;
    }();
    return samples;
  }

  void BuildAudioTracks() {
    const FixtureFileSamples& samples = FileSamples();
    // A
    files_[kTrackA] = WriteAudioFile("a.aif", kFileTypeAiff, 1, kTrackARate, 16, FourCC("twos"), samples.a);
    const int32_t fa = files_[kTrackA].index;
    GiveTrackAudio(kTrackA, files_[kTrackA],
                   MakeRegionTable(files_[kTrackA], {{fa, 0, kBurstAt[2]},
                                                     {fa, kBurstAt[2], kRegion1Frames},
                                                     {-1, 0, kGapFrames},
                                                     {fa, kBurstAt[2], kLoopFrames, kRegionLoop, kLoopRepeats}}));
    // B
    files_[kTrackB] = WriteAudioFile("b.aif", kFileTypeAiff, 2, kDeviceRate, 24, FourCC("in24"), samples.b);
    AutomationEvent level{};
    level.time = kLevelEventFrame;
    level.volume = kLevelEventGain;
    level.kind = kAutomationVolume;
    AutomationEvent pan{};
    pan.time = kPanEventFrame;
    pan.pan = kPanEventPan;
    pan.kind = kAutomationPan;
    GiveTrackAudio(kTrackB, files_[kTrackB],
                   MakeRegionTable(files_[kTrackB], {{files_[kTrackB].index, 0, kSongFrames}}),
                   MakeAutomation({level, pan}));
    // C
    files_[kTrackC] = WriteAudioFile("c.wav", kFileTypeWave, 1, kDeviceRate, 32, FourCC("23lf"), samples.c);
    GiveTrackAudio(kTrackC, files_[kTrackC],
                   MakeRegionTable(files_[kTrackC], {{files_[kTrackC].index, 0, kSongFrames}}));
    // D and E
    files_[kTrackD] = WriteAudioFile("d.wav", kFileTypeWave, 1, kDeviceRate, 8, FourCC("raw "), samples.d);
    files_[kTrackE] = files_[kTrackD];
    for (int32_t t : {kTrackD, kTrackE}) {
      GiveTrackAudio(t, files_[t], MakeRegionTable(files_[t], {{files_[t].index, 0, kSongFrames}}));
    }
  }

  bool installed_ = false;
  uint8_t savedAutomationSwitch_ = 0;
  double clockDebt_ = 0.0;
  int64_t periods_ = 0;
  std::string folder_;
  std::vector<std::string> paths_;
  FixtureFile files_[kEngineTrackCount]{};
};
