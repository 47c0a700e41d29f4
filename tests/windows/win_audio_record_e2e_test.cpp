// Recording end to end through the Windows audio driver on a private JACK
// server (48 kHz, 256 frames, 2 in and 2 out): a track armed to record, the
// recording started through the transport request as the Transport
// window's record button starts it, the take finished and read back from
// its file. What the take hears comes from JACK itself: Kestel:out_0
// connected to Kestel:in_0 (the song's click track played back into the
// input), or a client of the test playing known samples into
// Kestel:in_0/1.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/devices/audio_device_prefs.h"
#include "audio/devices/win_audio_driver.h"
#include "audiofiles/record_files.h"
#include "audiofiles/sample_formats.h"
#include "core/message_journal.h"
#include "docs/document_save_state.h"
#include "midi/ports/midi_settings.h"
#include "model/region_table.h"
#include "platform/status.h"
#include "tests/audio/engine_song.h"
#include "tests/audio/win_audio_jack_fixture.h"
#include "tests/support/jack_recorder.h"
#include "tests/support/wait_until.h"
#include "tests/ui/dialog_fixture.h"
#include "windows/audio_setup_dialogs.h"

namespace {

// The click track: the played track (C, centred, on the device's only
// pair) holds a click every 12000 frames, each a short figure of 16
// distinct values, so that a take lines up with its source in one way only.
// Multiples of 1/32, so that every gain of the song and every record depth
// keeps them exactly.
constexpr EngineTrack kClickTrack = kTrackC;
constexpr int64_t kClickEvery = 12000;
constexpr int64_t kFirstClick = 3000;
constexpr int32_t kClickFrames = 16;
// The armed track holds no audio; its own output is off, so that what it
// monitors never reaches the device's output (and the loopback).
constexpr EngineTrack kArmedTrack = kTrackE;
// About two seconds of take: enough for several clicks.
constexpr int64_t kTakeFrames = 96000;

float ClickSource(int64_t frame) {
  if (frame < kFirstClick) return 0.0f;
  const int64_t k = (frame - kFirstClick) % kClickEvery;
  if (k >= kClickFrames) return 0.0f;
  return float(k % 2 == 0 ? k + 1 : -(k + 1)) / 32.0f;
}

// The click as the device plays it: the track's gain after the master
// scale and the centre pan.
float ClickPlayed(int64_t frame) {
  const auto [left, right] = ReferencePanGains(ReferenceMasterScale(kUnityGain, kMasterScale), 64);
  (void)right;
  return float(double(ClickSource(frame)) * left / 32768.0);
}

// The record formats' rules: times full scale and truncated, +1.0 and
// above the largest value, -1.0 and below the smallest; integers high byte
// first; 32 bits as the float itself, high byte first.
std::vector<uint8_t> RecordBytes(float value, int32_t bits) {
  if (bits == 32) {
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    return {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
  }
  const double full = bits == 16 ? 32768.0 : 8388608.0;
  const int64_t sample = value >= 1.0f ? int64_t(full) - 1 : value <= -1.0f ? -int64_t(full) : int64_t(value * full);
  const auto word = uint32_t(sample);
  if (bits == 16) return {uint8_t(word >> 8), uint8_t(word)};
  return {uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
}

int16_t Sample16(const uint8_t* at) { return int16_t(uint16_t(at[0] << 8 | at[1])); }

// The values a client of the test plays into the inputs, over and over.
const std::vector<float> kInputPattern = {0.5f,  -0.5f, 1.0f,   -1.0f, 0.25f, 0.0f,  0.75f,  -0.125f,
                                          1.5f, -2.0f, 0.375f, -0.75f, 0.999f, -0.999f, 0.0625f, 0.125f};

// A finished take: the record file's format as the program reads it, its
// samples, and where the track's region puts them.
struct Take {
  std::string path;
  SoundDescription format{};
  float rate = 0;
  std::vector<uint8_t> data;  // the file's sample bytes
  int64_t regionStart = -1;   // the song frame of the region's first frame
  int64_t regionOffset = 0;   // the data byte the region starts at
  int64_t regionFrames = 0;
};

class WinAudioRecordE2E : public EngineSong {
 protected:
  // What the inputs hear: the device's own first output, the client's
  // pattern, or nothing.
  enum class Feed { kLoopback, kPattern, kNothing };

  static void SetUpTestSuite() { UsePrivatePreferencesLocks(); }
  void SetUp() override {
    if (!PrivateJackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    ASSERT_TRUE(server_.Start("kestel-rec-"));
    StartFromEmptyPreferences();
    EngineSong::SetUp();
    if (HasFatalFailure()) return;
    for (int32_t i = 0; i < kMainOutputs + 2; ++i) {
      if (i == kClickTrack) {
        SetCaptureOutput(GetOutputRecord(i), 0);
      } else {
        GetOutputRecord(i)->flags &= uint8_t(~kOutputMadeByInit);
      }
    }
    TakeOutputsPointer();
    RecountOutputs();
    // The played track's file holds the clicks in place of its sine: the
    // same format and length, so the song's file table stays as it is.
    std::vector<uint8_t> clicks(size_t(kSongFrames) * 4);
    for (int64_t i = 0; i < kSongFrames; ++i) {
      const float v = ClickSource(i);
      std::memcpy(clicks.data() + i * 4, &v, 4);
    }
    NativeFile file = kNoNativeFile;
    ASSERT_EQ(NativeFileOpen((folder_ + "/c.wav").c_str(), FileAccess::ReadWrite, FileShare::ReadWrite,
                             FileDisposition::OpenExisting, &file),
              noErr);
    int32_t written = 0;
    const OSErr wrote = NativeFileWriteAt(file, files_[kClickTrack].dataOffset, clicks.data(), int32_t(clicks.size()),
                                          &written);
    NativeFileClose(file);
    ASSERT_EQ(wrote, noErr);
    // Takes go to the song's media folder.
    gSaveSpec = SpecOfPath(folder_ + "/Song.bysq");
    gMediaFolderSpec = SpecOfPath(folder_);
    Track* armed = GetTrackByIndex(kArmedTrack);
    std::memset(armed->name, ' ', kTrackNameLength);
    std::memcpy(armed->name, "Take", 4);
    gCurrentSection->recordTrack = int8_t(armed->number);
    gDefaultDeviceType = kDeviceTypeWinAudio;
    gAudioDevicePrefs = {};
  }
  void TearDown() override {
    recorder_.Close();
    if (gCurrentSection != nullptr) {
      GetTrackByIndex(kArmedTrack)->stateFlags &= uint8_t(~(kTrackStateArmed | kTrackStateRecordsMix));
      BuildRecordInputs();  // closes and removes a take left open
    }
    CloseWinAudio(false);
    for (Handle& data : setAside_) ReleaseAudioData(&data);
    gSaveSpec = FileSpec{};
    gMediaFolderSpec = FileSpec{};
    gAudioDevicePrefs = {};
    EngineSong::TearDown();
    server_.Stop();
    ClosePreferencesResources();
  }

  // Each take starts from a fresh server, song and device: a take after
  // another in one song runs into the program's own state between takes,
  // which is not what these tests look at.
  void StartAfresh(Feed feed) {
    TearDown();
    SetUp();
    ASSERT_EQ(OpenDevice(feed), "");
  }

  // The armed track as the record setup leaves it for a take: no audio of
  // its own, armed, recording the input channel (or the output mix).
  OSErr ArmTrack(int32_t bits, bool outputMix, int32_t pair) {
    Track* armed = GetTrackByIndex(kArmedTrack);
    // The track's earlier audio (the fixture's, which shares its file with
    // track D, or an earlier take) is set aside whole, files open, until
    // the test ends.
    if (armed->audioData != 0) setAside_.push_back(armed->audioData);
    armed->audioData = 0;
    armed->stateFlags = uint8_t(armed->stateFlags | kTrackStateArmed);
    if (outputMix) armed->stateFlags = uint8_t(armed->stateFlags | kTrackStateRecordsMix);
    else armed->stateFlags = uint8_t(armed->stateFlags & ~kTrackStateRecordsMix);
    if (const OSErr built = BuildRecordInputs(); built != noErr) return built;
    // The record setup's part: the take in the device's rate and the
    // chosen depth.
    gAudioInputs.bits = int16_t(bits);
    gAudioInputs.sampleRate = gWinAudioDriver.sampleRate;
    const OSErr checked = gWinAudioDriver.CheckInputChannel(&gAudioInputs, pair, false);
    SetRecordFormat(&gAudioInputs);
    return checked;
  }

  // Opens the stored "system" device with its inputs for the armed track,
  // and the client of the test, which records Kestel:out_0/1 and feeds the
  // inputs.
  std::string OpenDevice(Feed feed) {
    StoreJackSettings("system", "system");
    gAudioSampleRate = 44100.0f;
    gWinAudioDriver.sampleRate = 0.0f;
    gRecordBitDepth = 16;
    if (InitWinAudioDriver(P("system").data()) != noErr) return "the device did not open";
    if (!installed_) InstallTestAudioDriver(&gWinAudioDriver);
    installed_ = true;
    if (gWinAudio.inputChannels != 2) return "inputs: " + std::to_string(gWinAudio.inputChannels);
    // The stream opens with its inputs once an armed track records from
    // them.
    if (ArmTrack(16, false, 0) != noErr) return "the track was not armed";
    if (gWinAudioDriver.PrepareNodeList(nullptr) != noErr) return "no node list";
    gWinAudioDriver.StartDevice();
    if (!WaitUntil([] { return JackPortExists("Kestel:out_0") && JackPortExists("Kestel:in_0"); }))
      return "no ports";
    gWinAudioDriver.StopDevice(0);
    const std::vector<float> none;
    if (!recorder_.Open("kestel-rec-client", kSongFrames + 4 * 48000, feed == Feed::kPattern ? kInputPattern : none))
      return "the client did not open";
    if (!recorder_.Connect("Kestel:out_0", "Kestel:out_1")) return "the client did not connect";
    if (feed == Feed::kLoopback && !recorder_.ConnectPorts("Kestel:out_0", "Kestel:in_0")) return "no loopback";
    if (feed == Feed::kPattern && !recorder_.ConnectPattern("Kestel:in_0", "Kestel:in_1"))
      return "the pattern did not connect";
    return "";
  }

  // Records from the song's start through the transport until the take
  // holds `frames` frames, stops, and finishes the take as the end of a
  // recording does (through record arming, a layer above this test's, so
  // its step is taken here). "" or what went wrong.
  std::string RecordTake(int64_t frames) {
    gEngineError.store(0);
    LocateSongPosition(1);
    Request(kTransportRecordStart);
    if (gEngineError.load() != 0) return "engine error " + std::to_string(gEngineError.load()) + " at the start";
    // The device's periods as the client sees them pass, counted from the
    // run's first audible block (a loaded machine may take long to get
    // there, and a server that falls behind real time carries fewer frames
    // a second): the take's frames and a quarter of a second more.
    const bool running = WaitUntil(
        [] { return gWinAudioState.load() >= kWinAudioRunning || gEngineError.load() != 0; }, std::chrono::seconds(60));
    const int64_t before = recorder_.recorded();
    const bool filled = running && WaitUntil([&] {
      return recorder_.recorded() >= before + frames + 12000 || gEngineError.load() != 0;
    }, std::chrono::seconds(60));
    const int16_t error = gEngineError.load();
    StopPlaying();
    if (error != 0) return "engine error " + std::to_string(error) + " while recording";
    if (!filled) return "the take never filled";
    if (gAudioInputs.recordFile == kNoNativeFile) {
      std::string journal;
      for (const JournalEntry& entry : MessageJournalEntries()) journal += " / " + entry.text;
      return "no take was written" + journal;
    }
    // As the program completes takes: monitoring, which goes on on the
    // device's stream after the stop, goes off first.
    gAudioInputs.inputActive = 0;
    SetWinAudioMonitoring(&gAudioInputs);
    FinishAudioRecording();
    return "";
  }

  // The take of the armed track: its record file read back and the region
  // the take became.
  static std::string ReadTake(Take* take) {
    take->path = SpecPath(&gAudioInputs.fileSpec);
    NativeFile file = kNoNativeFile;
    if (NativeFileOpen(take->path.c_str(), FileAccess::Read, FileShare::ReadWrite, FileDisposition::OpenExisting,
                       &file) != noErr)
      return "no take file at " + take->path;
    int64_t frames = 0, dataOffset = 0;
    OSErr status = OpenAudioForRead(file, &take->format, &frames, &dataOffset, &take->rate);
    const int32_t frameBytes = take->format.channels * ((take->format.bits + 7) / 8);
    take->data.assign(size_t(frames * frameBytes), 0);
    int32_t got = 0;
    if (status == noErr && !take->data.empty())
      status = NativeFileReadAt(file, dataOffset, take->data.data(), int32_t(take->data.size()), &got);
    NativeFileClose(file);
    if (status != noErr) return "the take did not read: " + std::to_string(status);
    const Track* armed = GetTrackByIndex(kArmedTrack);
    if (armed->audioData == 0) return "the take was not placed";
    const Handle table = static_cast<const AudioChannelData*>(TbHandleDeref(armed->audioData))->regions;
    const auto* regions = static_cast<const AudioRegion*>(TbHandleDeref(table));
    int64_t at = 0;
    for (int32_t i = 0; i < RegionCount(table); ++i) {
      if ((regions[i].flags & kRegionOwnFile) != 0) {
        take->regionStart = at;
        take->regionOffset = int64_t(regions[i].byteOffset) - dataOffset;
        take->regionFrames = int64_t(regions[i].length);
        return "";
      }
      at += int64_t(regions[i].length);
    }
    return "the track holds no region of the take";
  }

  // The song frame at which the placed take first holds the first click.
  static int64_t FirstPlacedClick(const Take& take) {
    for (int64_t k = 0; k < take.regionFrames; ++k) {
      const int64_t byte = take.regionOffset + k * 2;
      if (byte + 2 > int64_t(take.data.size())) break;
      if (Sample16(&take.data[size_t(byte)]) != 0) return take.regionStart + k;
    }
    return -1;
  }

  // Runs dialog 152 as a user does: the track-to-track alignment typed in
  // samples, OK.
  static void StoreTrackAlignment(int32_t samples) {
    WireUi();
    OpenDialogFrame();
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      EXPECT_EQ(templateId, 152);
      SetDlgItemText(dialog, 3, std::to_string(samples).c_str());
      SetDlgItemText(dialog, 13, "0");
      return IDOK;
    });
    RunAdvancedAudioDialog();
    CloseDialogFrame();
  }

  PrivateJackServer server_;
  JackRecorder recorder_;
  std::vector<Handle> setAside_;
};

// Three takes of the looped-back click track: each lands the same number
// of frames after its source. With that offset stored as the
// track-to-track alignment, the take lands on the source sample for sample.
TEST_F(WinAudioRecordE2E, TheLoopbackOffsetIsStableAndTheAlignmentPutsTheTakeOnItsSource) {
  ASSERT_EQ(OpenDevice(Feed::kLoopback), "");
  int64_t offsets[3] = {};
  for (int64_t& offset : offsets) {
    SCOPED_TRACE("take " + std::to_string(&offset - offsets + 1));
    if (&offset != offsets) ASSERT_NO_FATAL_FAILURE(StartAfresh(Feed::kLoopback));
    ASSERT_EQ(ArmTrack(16, false, 0), noErr);
    ASSERT_EQ(RecordTake(kTakeFrames), "");
    Take take;
    ASSERT_EQ(ReadTake(&take), "");
    const int64_t heard = FirstPlacedClick(take);
    ASSERT_GE(heard, 0) << "the take holds no click";
    offset = heard - kFirstClick;
  }
  EXPECT_EQ(offsets[1], offsets[0]);
  EXPECT_EQ(offsets[2], offsets[0]);
  RecordProperty("loopback_offset_frames", std::to_string(offsets[0]));

  ASSERT_NO_FATAL_FAILURE(StartAfresh(Feed::kLoopback));
  StoreTrackAlignment(int32_t(offsets[0]));
  ASSERT_EQ(gAudioDevicePrefs.trackAlignmentSamples, offsets[0]);
  ASSERT_EQ(ArmTrack(16, false, 0), noErr);
  ASSERT_EQ(RecordTake(kTakeFrames), "");
  Take take;
  ASSERT_EQ(ReadTake(&take), "");
  ASSERT_EQ(take.format.bits, 16);
  int64_t compared = 0;
  for (int64_t k = 0; k < take.regionFrames && compared < kTakeFrames; ++k) {
    const int64_t frame = take.regionStart + k;
    const int64_t byte = take.regionOffset + k * 2;
    if (byte + 2 > int64_t(take.data.size())) break;
    const std::vector<uint8_t> want = RecordBytes(ClickPlayed(frame), 16);
    ASSERT_EQ(Sample16(&take.data[size_t(byte)]), Sample16(want.data())) << "song frame " << frame;
    ++compared;
  }
  EXPECT_GE(compared, kTakeFrames - kClickEvery);
}

// Known samples played into the inputs come out of the take in the record
// depth's big-endian format, full scale clamped to the largest value.
TEST_F(WinAudioRecordE2E, TakesHoldTheInputInTheRecordDepthsBigEndianFormat) {
  // The rules' own figures first: the reference is what the Part states.
  EXPECT_EQ(RecordBytes(0.5f, 16), (std::vector<uint8_t>{0x40, 0x00}));
  EXPECT_EQ(RecordBytes(1.0f, 16), (std::vector<uint8_t>{0x7F, 0xFF}));
  EXPECT_EQ(RecordBytes(0.5f, 24), (std::vector<uint8_t>{0x40, 0x00, 0x00}));
  EXPECT_EQ(RecordBytes(0.5f, 32), (std::vector<uint8_t>{0x3F, 0x00, 0x00, 0x00}));
  ASSERT_EQ(OpenDevice(Feed::kPattern), "");
  struct Case {
    int32_t bits;
  };
  for (const Case& c : {Case{16}, Case{24}, Case{32}}) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits");
    if (c.bits != 16) ASSERT_NO_FATAL_FAILURE(StartAfresh(Feed::kPattern));
    ASSERT_EQ(ArmTrack(c.bits, false, 0), noErr);
    ASSERT_EQ(RecordTake(kTakeFrames), "");
    Take take;
    ASSERT_EQ(ReadTake(&take), "");
    EXPECT_EQ(take.format.bits, c.bits);
    if (c.bits == 32) EXPECT_EQ(take.format.code, kSampleFl32);
    EXPECT_EQ(take.format.channels, 1);
    EXPECT_EQ(take.rate, 48000.0f);
    const int32_t width = c.bits / 8;
    const int64_t frames = int64_t(take.data.size()) / width;
    ASSERT_GE(frames, kTakeFrames / 2);
    // The pattern's phase from the take's first sample that only one value
    // of the pattern gives, then every sample in order.
    int32_t phase = -1;
    for (int32_t p = 0; p < int32_t(kInputPattern.size()) && phase < 0; ++p) {
      bool all = true;
      for (int32_t k = 0; k < int32_t(kInputPattern.size()) && all; ++k) {
        const std::vector<uint8_t> want = RecordBytes(kInputPattern[size_t((p + k) % kInputPattern.size())], c.bits);
        all = std::memcmp(&take.data[size_t(k * width)], want.data(), size_t(width)) == 0;
      }
      if (all) phase = p;
    }
    ASSERT_GE(phase, 0) << "the take does not hold the pattern";
    for (int64_t k = 0; k < frames; ++k) {
      const float value = kInputPattern[size_t((phase + k) % int64_t(kInputPattern.size()))];
      const std::vector<uint8_t> want = RecordBytes(value, c.bits);
      ASSERT_EQ(std::memcmp(&take.data[size_t(k * width)], want.data(), size_t(width)), 0)
          << "frame " << k << " of " << value;
    }
    // An independent reader agrees on the format.
    const std::string command = "soxi -b '" + take.path + "' 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char line[32] = {};
      const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
      pclose(pipe);
      if (read) EXPECT_EQ(std::atoi(line), c.bits) << take.path;
    }
  }
}

// Recording the output mix (the track's monitor flag) takes what the
// device plays: the take equals the capture of Kestel:out_0.
TEST_F(WinAudioRecordE2E, RecordingTheOutputMixTakesWhatTheDevicePlays) {
  ASSERT_EQ(OpenDevice(Feed::kNothing), "");
  ASSERT_EQ(ArmTrack(16, true, 0), noErr);
  ASSERT_EQ(RecordTake(kTakeFrames), "");
  Take take;
  ASSERT_EQ(ReadTake(&take), "");
  const int64_t frames = int64_t(take.data.size()) / 2;
  ASSERT_GE(frames, kTakeFrames / 2);
  // The capture's first sounding frame and the take's.
  int64_t first = -1;
  for (int64_t f = 0; f < recorder_.recorded() && first < 0; ++f)
    if (recorder_.channel(0)[f] != 0.0f) first = f;
  int64_t taken = -1;
  for (int64_t k = 0; k < frames && taken < 0; ++k)
    if (Sample16(&take.data[size_t(k * 2)]) != 0) taken = k;
  ASSERT_GE(first, 0);
  ASSERT_GE(taken, 0);
  const int64_t span = std::min(frames - taken, recorder_.recorded() - first);
  ASSERT_GE(span, kTakeFrames / 2);
  for (int64_t k = 0; k < span; ++k) {
    const std::vector<uint8_t> want = RecordBytes(recorder_.channel(0)[first + k], 16);
    ASSERT_EQ(Sample16(&take.data[size_t((taken + k) * 2)]), Sample16(want.data())) << "frame " << k;
  }
}

// An input channel past the device's inputs is refused when the input is
// checked, and a recording started with it stops with the same error.
TEST_F(WinAudioRecordE2E, AnInputChannelOutOfRangeStopsTheRecordingWith110) {
  ASSERT_EQ(OpenDevice(Feed::kPattern), "");
  EXPECT_EQ(ArmTrack(16, false, 1), kMsgInputOutOfRange);
  MessageJournalClear();
  EXPECT_EQ(RecordTake(kTakeFrames), "engine error 110 while recording");
  bool shown = false;
  for (const JournalEntry& entry : MessageJournalEntries())
    shown = shown || entry.text.find("out of range") != std::string::npos;
  EXPECT_TRUE(shown) << "the error is shown once the transport stops";
}

}  // namespace
