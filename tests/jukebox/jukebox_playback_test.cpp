// The jukebox plays its list through the engine: the engine song's outputs
// on the stepped capture device, the jukebox on main output 2 (unity,
// centred, no sends) and the master at half scale. Every captured frame is
// compared with the file's own samples through that gain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "audio/engine_start.h"
#include "core/standin_app.h"
#include "jukebox/jukebox_engine.h"
#include "jukebox/jukebox_folders.h"
#include "jukebox/jukebox_list.h"
#include "jukebox/jukebox_movie_audio.h"
#include "jukebox/jukebox_playback.h"
#include "jukebox/jukebox_time_display.h"
#include "jukebox/jukebox_times.h"
#include "jukebox/wiring.h"
#include "midi/playback/play_procedures.h"
#include "midi/playback/play_views_hooks.h"
#include "model/audiofiles_hooks.h"
#include "model/menu_switches.h"
#include "model/track_outputs.h"
#include "platform/shell.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "tests/audio/engine_song.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/journal_texts.h"
#include "ui/preference_settings.h"
#include "ui/window_records.h"

namespace {

constexpr int32_t kJukeboxPair = 2;
constexpr int32_t kBlockFrames = 512;
// The master scales every gain: the reference of the engine tests.
const double kMasterGain = double(ReferenceMasterScale(kUnityGain, kMasterScale)) / kUnityGain;

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each file's samples: a stereo ramp of its own slope, the right channel
// the left's negative, so that a swapped, shifted or mixed frame shows.
int16_t ItemLeft(int32_t item, int64_t frame) {
  return int16_t((frame * (item + 3)) % 30000 - 15000);
}

class JukeboxPlayback : public EngineSong {
 protected:
  void SetUp() override {
    EngineSong::SetUp();
    if (HasFatalFailure()) return;
    InstallCapture(kBlockFrames, 32, false, 6.0);
    ClearJukeboxList();
    gJukebox = JukeboxRecord{};
    gJukebox.outputDeviceType = kDeviceTypeWinAudio;
    gJukebox.outputPort = kJukeboxPair;
    gJukebox.players[0].entry = gJukebox.players[1].entry = -1;
    savedFlags_ = gJukeboxFlags[0];
    savedSecondFlags_ = gJukeboxFlags[1];
    savedSleepSeconds_ = gSleepTimerSeconds;
    savedDeviceType_ = gAudioDeviceType;
    // No test ever suspends this computer: the sleep timer starts off and
    // a suspend only counts.
    gJukeboxFlags[1] |= kJukeboxSleepOff;
    suspends_ = 0;
    SetComputerSuspender([] {
      ++suspends_;
      return noErr;
    });
    gJukeboxFlags[0] &= uint8_t(~(kJukeboxOverallLoop | kJukeboxReshuffleOnWrap));
    gJukeboxShuffle = false;
  }

  void TearDown() override {
    SetJukeboxFastForward(false);
    StopJukeboxPlayers(kJukeboxAllPlayers);
    ClearJukeboxList();
    gJukeboxFlags[0] = savedFlags_;
    gJukeboxFlags[1] = savedSecondFlags_;
    gSleepTimerSeconds = savedSleepSeconds_;
    gJukeboxTimeMode = kJukeboxTimeElapsed;
    gJukeboxTrackbarDragging = false;
    gJukeboxWindow = savedWindow_;
    if (display_ != 0) DestroyWindow(display_);
    SetStandInFrameWindow(0);
    SetComputerSuspender(nullptr);
    gAudioDeviceType = savedDeviceType_;
    EngineSong::TearDown();
  }

  // Writes the list's files (16-bit stereo WAVE at the device's rate, of
  // these lengths in frames) and drops them on the jukebox in that order.
  void MakeList(const std::vector<int64_t>& frames) {
    std::vector<std::string> paths;
    for (size_t item = 0; item < frames.size(); ++item) {
      std::vector<uint8_t> bytes(size_t(frames[item]) * 4);
      for (int64_t i = 0; i < frames[item]; ++i) {
        const int16_t left = ItemLeft(int32_t(item), i);
        const int16_t right = int16_t(-left);
        std::memcpy(bytes.data() + i * 4, &left, 2);
        std::memcpy(bytes.data() + i * 4 + 2, &right, 2);
      }
      const std::string name = "item" + std::to_string(item) + ".wav";
      WriteAudioFile(name, kFileTypeWave, 2, kDeviceRate, 16, FourCC("sowt"), bytes);
      paths.push_back(folder_ + "/" + name);
      frames_.push_back(frames[item]);
    }
    JukeboxWalk walk{};
    ASSERT_EQ(DropOnJukebox(paths, 0, &walk), noErr);
    ASSERT_EQ(gJukeboxVisibleCount, int32_t(frames.size()));
  }

  // An item the media services read (the list's WAVE files too) that is
  // longer than one step of loading loads on the service passes first.
  static void RunLoader() {
    while (TopPlayProcedure() == LoadJukeboxMovieAudio) RunPlayProcedure(false);
  }

  // Drops, at a position, a movie of the first item's samples (16-bit PCM in
  // a QuickTime file, so that its decoded sound is the item's frame for
  // frame); its path, empty when ffmpeg could not write it.
  std::string DropMovieOfFirstItem(const std::string& name, int32_t position) {
    const std::string movie = folder_ + "/" + name;
    const std::string plain = SpecPath(&gJukeboxEntries[0].file);
    // The movie of an item whose bytes were converted before is that
    // movie's bytes again: a start of ffmpeg loads some 200 libraries.
    static std::map<std::string, std::string> movies;  // by the item's bytes
    const std::string item = ReadFileBytes(plain);
    const auto made = movies.find(item);
    if (made != movies.end()) {
      WriteFileBytes(movie, made->second);
    } else {
      if (RunTool("ffmpeg -v error -y -i '" + plain + "' -c:a pcm_s16le '" + movie + "'").status != 0) return "";
      if (!item.empty()) movies[item] = ReadFileBytes(movie);
    }
    JukeboxWalk walk{};
    return DropOnJukebox({movie}, position, &walk) == noErr ? movie : "";
  }

  // Steps the device until the playing item ended (or `limit` blocks).
  static int64_t StepUntilEnded(int64_t limit) {
    int64_t blocks = 0;
    while (blocks < limit && !JukeboxItemEnded()) {
      StepCaptureBlocks(1);
      ++blocks;
    }
    return blocks;
  }

  // The first captured frame (from `from`, `count` frames) that is not the
  // item's frame `itemStart + i` through the master's gain; "" when all are.
  static std::string CompareWithItem(int32_t item, int64_t itemStart, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
      const double left = ItemLeft(item, itemStart + i) / 32768.0 * kMasterGain;
      const double gotLeft = CapturedSample(kJukeboxPair, i, 0);
      const double gotRight = CapturedSample(kJukeboxPair, i, 1);
      if (std::fabs(gotLeft - left) > 1e-6 || std::fabs(gotRight + left) > 1e-6)
        return "frame " + std::to_string(i) + ": " + std::to_string(gotLeft) + ", " + std::to_string(gotRight) +
               " for item " + std::to_string(item) + "'s frame " + std::to_string(itemStart + i) + " (" +
               std::to_string(left) + ")";
    }
    return "";
  }

  // The Jukebox window's time display and trackbar, in a window of their
  // own that stands for it.
  void MakeTimeDisplay() {
    savedWindow_ = gJukeboxWindow;
    display_ = CreateWindowEx(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 100, 0, 0, 0, nullptr);
    ASSERT_NE(display_, 0u);
    ASSERT_NE(CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, display_,
                             uint32_t(kJukeboxTimeDisplayItem), 0, nullptr), 0u);
    ASSERT_NE(CreateWindowEx(0, TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 30, 200, 20, display_,
                             uint32_t(kJukeboxTrackbarItem), 0, nullptr), 0u);
    displayRecord_.window = display_;
    gJukeboxWindow = &displayRecord_;
  }
  std::string ShownTime() const {
    char text[64] = {};
    GetDlgItemText(display_, kJukeboxTimeDisplayItem, text, int32_t(sizeof text));
    return text;
  }
  int32_t TrackbarPosition() const { return int32_t(SendDlgItemMessage(display_, kJukeboxTrackbarItem, TBM_GETPOS, 0, 0)); }

  uint8_t savedFlags_ = 0;
  uint8_t savedSecondFlags_ = 0;
  int32_t savedSleepSeconds_ = 0;
  int32_t savedDeviceType_ = 0;
  WindowRecord* savedWindow_ = nullptr;
  WindowRecord displayRecord_{};
  HWND display_ = 0;
  static inline int32_t suspends_ = 0;
  std::vector<int64_t> frames_;
};

TEST_F(JukeboxPlayback, EntriesPlayOneAfterAnotherEveryFrameThroughTheMaster) {
  MakeList({12000, 20000});
  PlayJukebox();
  ASSERT_EQ(gJukeboxPlayState, kJukeboxPlaying);
  ASSERT_NE(gJukeboxNode, nullptr);
  EXPECT_EQ(TopPlayProcedure(), JukeboxServiceTick);
  // Nothing moves on while the item plays.
  JukeboxServiceTick();
  EXPECT_EQ(gJukeboxPosition, 0);

  for (int32_t item = 0; item < 2; ++item) {
    SCOPED_TRACE("item " + std::to_string(item));
    const int64_t blocks = StepUntilEnded(200);
    ASSERT_LT(blocks, 200) << "the item never ended";
    EXPECT_EQ(CompareWithItem(item, 0, frames_[size_t(item)]), "");
    // After its last frame the item is silent.
    const int64_t captured = gCaptureDevice.capturedFrames.load();
    for (int64_t i = frames_[size_t(item)]; i < captured; ++i)
      ASSERT_EQ(CapturedSample(kJukeboxPair, i, 0), 0.0f) << "frame " << i;
    JukeboxServiceTick();
  }
  // The list ended: stopped, past the last entry, the tick gone.
  EXPECT_EQ(gJukeboxPlayState, kJukeboxStopped);
  EXPECT_EQ(gJukeboxPosition, 2);
  EXPECT_EQ(gJukeboxNode, nullptr);
  EXPECT_EQ(PlayProcedureCount(), 0);
  EXPECT_EQ(gEngineRunning.load(), 0);
  // The lengths were known from the files.
  EXPECT_EQ(JukeboxEntrySeconds(gJukeboxEntries[1]), 1);
}

TEST_F(JukeboxPlayback, StopThenPlayResumesAtTheSameFrame) {
  MakeList({40000});
  PlayJukebox();
  constexpr int32_t kPlayedBlocks = 30;
  StepCaptureBlocks(kPlayedBlocks);
  // What reached the device is what played: the first blocks prime the
  // engine.
  const int64_t paused = gCaptureDevice.capturedFrames.load();
  ASSERT_GT(paused, 0);
  StopJukebox();
  EXPECT_EQ(gJukeboxPlayState, kJukeboxPositioned);
  EXPECT_EQ(gEngineRunning.load(), 0);
  EXPECT_EQ(PlayProcedureCount(), 0);
  EXPECT_EQ(JukeboxElapsedFrames(), paused);

  PlayJukebox();
  ASSERT_EQ(gJukeboxPlayState, kJukeboxPlaying);
  ASSERT_LT(StepUntilEnded(200), 200);
  EXPECT_EQ(CompareWithItem(0, paused, 40000 - paused), "");
}

TEST_F(JukeboxPlayback, ASeekPlaysOnFromItsFrameWhetherPlayingOrStopped) {
  constexpr int64_t kFrames = 40000;
  MakeList({kFrames});
  struct Case {
    bool playing;
    int32_t percent;
  };
  for (const Case& c : {Case{false, 25}, Case{true, 60}, Case{true, 100}}) {
    SCOPED_TRACE(std::to_string(c.percent) + (c.playing ? "% while playing" : "% while stopped"));
    StopJukeboxPlayers(kJukeboxAllPlayers);
    gJukeboxPosition = 0;
    if (c.playing) {
      PlayJukebox();
      StepCaptureBlocks(5);
    }
    SeekJukebox(c.percent);
    // The frame nearest the percent, never past the last one.
    const int64_t frame = std::min<int64_t>(std::llround(c.percent * double(kFrames) / 100), kFrames - 1);
    EXPECT_EQ(JukeboxElapsedFrames(), frame);
    if (!c.playing) {
      EXPECT_EQ(gJukeboxPlayState, kJukeboxPositioned);
      PlayJukebox();
    }
    ASSERT_EQ(gJukeboxPlayState, kJukeboxPlaying);
    ASSERT_LT(StepUntilEnded(200), 200);
    EXPECT_EQ(CompareWithItem(0, frame, kFrames - frame), "");
  }
}

TEST_F(JukeboxPlayback, OverallLoopGoesOnAtTheFirstEntryAndWithoutItTheListStops) {
  for (const bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "Overall Loop" : "no loop");
    StopJukeboxPlayers(kJukeboxAllPlayers);
    ClearJukeboxList();
    frames_.clear();
    MakeList({4000, 5000});
    if (loop) gJukeboxFlags[0] |= kJukeboxOverallLoop;
    else gJukeboxFlags[0] &= uint8_t(~kJukeboxOverallLoop);
    PlayJukeboxPosition(1, false, false);
    ASSERT_LT(StepUntilEnded(200), 200);
    JukeboxServiceTick();
    if (loop) {
      EXPECT_EQ(gJukeboxPlayState, kJukeboxPlaying);
      EXPECT_EQ(gJukeboxPosition, 0);
      ASSERT_LT(StepUntilEnded(200), 200);
      EXPECT_EQ(CompareWithItem(0, 0, frames_[0]), "");
    } else {
      EXPECT_EQ(gJukeboxPlayState, kJukeboxStopped);
      EXPECT_EQ(gJukeboxPosition, 2);
    }
  }
}

// Playback moving on to the next item scrolls the list to it, unless
// Editing Mode (the Playback Scrolling menu) keeps the list where it is.
TEST_F(JukeboxPlayback, TheListFollowsTheNextItemUnlessEditingModeIsOn) {
  static std::vector<int32_t> scrolled;
  // Given back however the test ends, a failed assertion inside the loop
  // too: the next tests must not scroll into this one's list.
  struct KeptGlobals {
    decltype(gJukeboxView.ScrollToPosition) scroll = gJukeboxView.ScrollToPosition;
    uint8_t scrollSwitch = gPlaybackScrollSwitch;
    ~KeptGlobals() {
      gPlaybackScrollSwitch = scrollSwitch;
      gJukeboxView.ScrollToPosition = scroll;
    }
  } const kept;
  gJukeboxView.ScrollToPosition = [](int32_t position) { scrolled.push_back(position); };
  MakeList({4000, 5000});
  for (const bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "Editing Mode" : "no Editing Mode");
    StopJukeboxPlayers(kJukeboxAllPlayers);
    gPlaybackScrollSwitch = editing ? 1 : 0;
    PlayJukeboxPosition(0, false, false);
    scrolled.clear();
    ASSERT_LT(StepUntilEnded(200), 200);
    JukeboxServiceTick();
    EXPECT_EQ(gJukeboxPlayState, kJukeboxPlaying);
    EXPECT_EQ(gJukeboxPosition, 1);
    EXPECT_EQ(scrolled, editing ? std::vector<int32_t>{} : std::vector<int32_t>{1});
  }
}

TEST_F(JukeboxPlayback, AMissingFileIsPassedOverToTheNextEntry) {
  MakeList({4000, 4000, 6000});
  const std::string missing = SpecPath(&gJukeboxEntries[size_t(JukeboxOrderToEntry(1))].file);
  ASSERT_EQ(NativeFileDelete(missing.c_str()), noErr);
  PlayJukebox();
  ASSERT_LT(StepUntilEnded(200), 200);
  JukeboxServiceTick();
  // Entry 1 is passed over; the next tick plays entry 2.
  EXPECT_EQ(gJukeboxNode, nullptr);
  EXPECT_EQ(gJukeboxPlayState, kJukeboxPlaying);
  JukeboxServiceTick();
  EXPECT_EQ(gJukeboxPosition, 2);
  ASSERT_LT(StepUntilEnded(200), 200);
  EXPECT_EQ(CompareWithItem(2, 0, frames_[2]), "");
}

TEST_F(JukeboxPlayback, AnotherRunTakingTheEngineStopsTheJukeboxWhereItWas) {
  MakeList({20000, 20000});
  PlayJukebox();
  StepCaptureBlocks(4);
  // The song's start stops whatever runs before it builds its own graph.
  StopAudioEngine(kStopRelease, false);
  JukeboxServiceTick();
  EXPECT_EQ(gJukeboxPlayState, kJukeboxStopped);
  EXPECT_EQ(gJukeboxPosition, 0) << "the jukebox moved on";
  EXPECT_EQ(gEngineRunning.load(), 0) << "the jukebox started the engine again";
  EXPECT_EQ(gJukeboxNode, nullptr);
  EXPECT_EQ(PlayProcedureCount(), 0);
}

TEST_F(JukeboxPlayback, FastForwardDoublesTheSubBlocksUntilStop) {
  MakeList({20000, 20000});
  SetJukeboxFastForward(true);
  PlayJukebox();
  EXPECT_EQ(gCaptureDevice.subBlocks, 2);
  // Held on into the next item.
  PlayJukeboxPosition(1, false, false);
  EXPECT_EQ(gCaptureDevice.subBlocks, 2);
  StopJukebox();
  EXPECT_FALSE(gJukeboxFastForward);
  PlayJukebox();
  EXPECT_EQ(gCaptureDevice.subBlocks, 1);
}

TEST_F(JukeboxPlayback, TheNextItemLoadsWhileOnePlaysAndStartsFromWhatWasLoaded) {
  MakeList({8000, 9000});
  PlayJukebox();
  JukeboxServiceTick();
  ASSERT_EQ(gJukebox.preloadState, 2);
  // The next file plays where it lies: what was loaded is its format and
  // length, its decoder opened when it starts.
  ASSERT_TRUE(JukeboxPlayerStreams(gJukebox.players[1].state));
  EXPECT_EQ(gJukebox.players[1].dataBytes, frames_[1] * 4);
  EXPECT_EQ(gJukebox.players[1].stream.decoder, nullptr);
  ASSERT_LT(StepUntilEnded(200), 200);
  JukeboxServiceTick();
  EXPECT_EQ(gJukeboxPosition, 1);
  ASSERT_EQ(gJukeboxPlayState, kJukeboxPlaying);
  EXPECT_EQ(gJukebox.players[1].state, kJukeboxPlayerIdle);
  EXPECT_EQ(gJukebox.preloadState, 0);
  ASSERT_LT(StepUntilEnded(200), 200);
  EXPECT_EQ(CompareWithItem(1, 0, frames_[1]), "");
}

TEST_F(JukeboxPlayback, ADamagedFileIsNamedAndNothingPlays) {
  MakeList({8000});
  const std::string path = SpecPath(&gJukeboxEntries[0].file);
  const std::string before = ReadWholeFile(path);
  // Damaged after it was listed: the header no longer describes samples.
  std::string damaged = before.substr(0, 12) + std::string(40, '\xff');
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged; }
  MessageJournalClear();
  PlayJukebox();
  EXPECT_EQ(gJukeboxPlayState, kJukeboxStopped);
  EXPECT_EQ(gEngineRunning.load(), 0);
  EXPECT_EQ(PlayProcedureCount(), 0);
  const std::vector<std::string> texts = JournalTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("item0.wav"), std::string::npos) << texts[0];
  // The file is only read, never written.
  EXPECT_EQ(ReadWholeFile(path), damaged);
}

TEST_F(JukeboxPlayback, AnotherOutputTakesThePlayingItemOnFromItsFrame) {
  constexpr int32_t kOtherPair = 3;  // main output 3 plays on pair 3
  MakeList({30000});
  PlayJukebox();
  StepCaptureBlocks(20);
  const int64_t reached = gCaptureDevice.capturedFrames.load();
  ASSERT_GT(reached, 0);
  ASSERT_EQ(ChooseJukeboxOutput(kOtherPair), noErr);
  EXPECT_EQ(gJukebox.outputIndex, kOtherPair);
  EXPECT_EQ(gJukebox.outputPort, kOtherPair);
  ASSERT_EQ(gJukeboxPlayState, kJukeboxPlaying);
  ASSERT_LT(StepUntilEnded(200), 200);
  const int64_t rest = 30000 - reached;
  for (int64_t i = 0; i < rest; ++i) {
    const double left = ItemLeft(0, reached + i) / 32768.0 * kMasterGain;
    ASSERT_NEAR(CapturedSample(kOtherPair, i, 0), left, 1e-6) << "frame " << i;
    ASSERT_EQ(CapturedSample(kJukeboxPair, i, 0), 0.0f) << "frame " << i << " still on the old pair";
  }
  // Not an output of the table, or no main output: refused, nothing moves.
  EXPECT_EQ(ChooseJukeboxOutput(-1), kErrParam);
  EXPECT_EQ(ChooseJukeboxOutput(gMainOutputCount), kErrParam);
  EXPECT_EQ(gJukebox.outputIndex, kOtherPair);
}

TEST_F(JukeboxPlayback, ReadingTheOutputsAgainGivesTheJukeboxTheOutputAtItsPlace) {
  constexpr int32_t kOtherPair = 3;
  WireJukebox();
  MakeList({8000});
  ASSERT_EQ(ChooseJukeboxOutput(kJukeboxPair), noErr);
  OutputChannel* output = GetOutputRecord(kJukeboxPair);
  const OutputChannel saved = *output;
  // The table read again holds a MIDI port at the jukebox's place: that
  // has no audio driver, so the jukebox keeps what it had.
  output->slotType[0] = kDeviceTypeMidiPort;
  output->slotPort[0] = kOtherPair;
  gAudioFilesHooks.SelectJukeboxOutputByIndex();
  EXPECT_EQ(gJukebox.outputDeviceType, kDeviceTypeWinAudio);
  EXPECT_EQ(gJukebox.outputPort, kJukeboxPair);
  // Now the audio device's pair 3 with channel 1 stands there.
  output->slotType[0] = kDeviceTypeWinAudio;
  output->slotChannel[0] = 1;
  gAudioFilesHooks.SelectJukeboxOutputByIndex();
  EXPECT_EQ(gJukebox.outputDeviceType, kDeviceTypeWinAudio);
  EXPECT_EQ(gJukebox.outputPort, kOtherPair);
  EXPECT_EQ(gJukebox.outputChannel, 1);
  EXPECT_EQ(gJukebox.outputIndex, kJukeboxPair);
  // A place outside the main outputs changes nothing.
  gJukebox.outputIndex = gMainOutputCount;
  gAudioFilesHooks.SelectJukeboxOutputByIndex();
  EXPECT_EQ(gJukebox.outputPort, kOtherPair);
  *output = saved;
}

TEST_F(JukeboxPlayback, WithoutAChosenOutputTheDefaultDevicesFirstPortPlays) {
  MakeList({8000});
  gJukebox.outputDeviceType = 0;
  gAudioDeviceType = kDeviceTypeWinAudio;
  PlayJukebox();
  ASSERT_EQ(gJukeboxPlayState, kJukeboxPlaying);
  EXPECT_EQ(gJukebox.outputDeviceType, kDeviceTypeWinAudio);
  EXPECT_EQ(gJukebox.outputIndex, 0);
  ASSERT_LT(StepUntilEnded(200), 200);
  // Output 0 pans right of centre: its left channel is quieter, its right
  // carries the item's right channel at unity.
  const double right = -ItemLeft(0, 100) / 32768.0 * kMasterGain;
  EXPECT_NEAR(CapturedSample(0, 100, 1), right, 1e-6);
}

int gSongAudioPrepared = 0;
OSErr CountSongAudioPrepared(int32_t, int32_t) {
  ++gSongAudioPrepared;
  return noErr;
}

TEST_F(JukeboxPlayback, StopAndTheListsEndGiveTheSongItsAudioBackMovingOnDoesNot) {
  const auto saved = gPlayViews.PrepareAudioRecording;
  gPlayViews.PrepareAudioRecording = CountSongAudioPrepared;
  gSongAudioPrepared = 0;
  MakeList({4000, 6000});
  PlayJukebox();
  ASSERT_LT(StepUntilEnded(200), 200);
  JukeboxServiceTick();
  EXPECT_EQ(gJukeboxPosition, 1);
  EXPECT_EQ(gSongAudioPrepared, 0) << "moving on to the next item";
  StepCaptureBlocks(3);
  StopJukebox();
  EXPECT_EQ(gSongAudioPrepared, 1) << "Stop";
  PlayJukebox();
  ASSERT_LT(StepUntilEnded(200), 200);
  JukeboxServiceTick();
  EXPECT_EQ(gJukeboxPlayState, kJukeboxStopped);
  EXPECT_EQ(gSongAudioPrepared, 2) << "the list's end";
  gPlayViews.PrepareAudioRecording = saved;
}

TEST_F(JukeboxPlayback, TheSongsPlayStopsTheJukeboxFirst) {
  const AudioFilesHooks saved = gAudioFilesHooks;
  WireJukebox();
  MakeList({20000, 20000});
  PlayJukebox();
  StepCaptureBlocks(4);
  ASSERT_EQ(gJukeboxPlayState, kJukeboxPlaying);
  PlayFromStart();
  EXPECT_EQ(gJukeboxPlayState, kJukeboxStopped);
  EXPECT_EQ(gJukeboxNode, nullptr);
  EXPECT_EQ(gJukebox.players[0].state, kJukeboxPlayerIdle);
  EXPECT_NE(gPlaying, 0) << "the song did not start";
  StopPlaying();
  EXPECT_EQ(gJukeboxPlayState, kJukeboxStopped);
  EXPECT_EQ(gJukeboxPosition, 0) << "the jukebox moved on";
  gAudioFilesHooks = saved;
}

TEST_F(JukeboxPlayback, ACompressedFilePlaysItsDecodedSamples) {
  // FLAC is lossless: the decoded item is the plain file's frame for frame.
  MakeList({15000});
  const std::string plain = SpecPath(&gJukeboxEntries[0].file);
  const std::string flac = folder_ + "/item0.flac";
  ASSERT_EQ(RunTool("sox '" + plain + "' '" + flac + "'").status, 0) << "sox could not write " << flac;
  JukeboxWalk walk{};
  ASSERT_EQ(DropOnJukebox({flac}, 1, &walk), noErr);
  ASSERT_EQ(gJukeboxVisibleCount, 2);
  ASSERT_EQ(gJukeboxEntries[size_t(JukeboxOrderToEntry(1))].playerKind, kJukeboxPlayerFlac);
  PlayJukeboxPosition(1, false, false);
  ASSERT_EQ(gJukeboxPlayState, kJukeboxPlaying);
  // Decoded while it plays, not whole beforehand.
  EXPECT_EQ(gJukebox.players[0].state, kJukeboxPlayerFlacStream);
  EXPECT_EQ(gJukebox.players[0].memoryData, Handle(0));
  ASSERT_LT(StepUntilEnded(200), 200);
  EXPECT_EQ(CompareWithItem(0, 0, 15000), "");
}

// More than one step's slices of sound: loading takes a second step.
constexpr int64_t kMovieFrames = 150000;
static_assert(kMovieFrames * 4 > 524288 && kMovieFrames * 4 <= 2 * 524288);

TEST_F(JukeboxPlayback, AMovieItemLoadsOnTheServicePassesThenPlaysItsSound) {
  // Loaded whole before it plays, as the settings can ask.
  gJukeboxFlags[1] |= kJukeboxMovieSoundLoaded;
  MakeList({kMovieFrames});
  const std::string movie = DropMovieOfFirstItem("item0.mov", 1);
  ASSERT_FALSE(movie.empty()) << "the movie was not written or not listed";
  ASSERT_EQ(gJukeboxVisibleCount, 2);
  JukeboxEntry& entry = gJukeboxEntries[size_t(JukeboxOrderToEntry(1))];
  ASSERT_EQ(entry.playerKind, kJukeboxPlayerMovie);
  // Opening the movie gives an entry without a length the stated one.
  entry.minutes = entry.seconds = 0;

  ASSERT_EQ(PlayJukeboxPosition(1, false, false), noErr);
  // Opened and its first step loaded, not yet the rest: the loader runs on
  // the service passes and the engine waits for it.
  EXPECT_EQ(gJukeboxPlayState, kJukeboxPlaying);
  EXPECT_EQ(TopPlayProcedure(), LoadJukeboxMovieAudio);
  EXPECT_EQ(gEngineRunning.load(), 0);
  EXPECT_LT(gJukebox.players[0].dataBytes, kMovieFrames * 4);
  EXPECT_EQ(JukeboxEntrySeconds(entry), int32_t(kMovieFrames / int64_t(kDeviceRate)));
  RunPlayProcedure(false);
  ASSERT_EQ(TopPlayProcedure(), JukeboxServiceTick);
  ASSERT_NE(gJukeboxNode, nullptr);
  EXPECT_EQ(gJukebox.players[0].dataBytes, kMovieFrames * 4);
  EXPECT_FALSE(JukeboxMovieLoading(gJukebox.players[0]));
  ASSERT_LT(StepUntilEnded(400), 400);
  EXPECT_EQ(CompareWithItem(0, 0, kMovieFrames), "");
}

// A movie that states its sound's length is decoded while it plays: the
// engine starts at once, with nothing loaded, and plays the sound frame for
// frame; stopped and played again it goes on from the frame it stopped at.
TEST_F(JukeboxPlayback, AMovieSoundIsDecodedWhileItPlaysAndResumesWhereItStopped) {
  MakeList({kMovieFrames});
  const std::string movie = DropMovieOfFirstItem("item0.mov", 1);
  ASSERT_FALSE(movie.empty()) << "the movie was not written or not listed";
  ASSERT_EQ(PlayJukeboxPosition(1, false, false), noErr);
  ASSERT_EQ(gJukeboxPlayState, kJukeboxPlaying);
  EXPECT_EQ(gJukebox.players[0].state, kJukeboxPlayerMovieStream);
  EXPECT_EQ(gJukebox.players[0].memoryData, Handle(0));
  EXPECT_EQ(TopPlayProcedure(), JukeboxServiceTick);
  ASSERT_NE(gJukeboxNode, nullptr);
  EXPECT_EQ(gEngineRunning.load(), 1);

  constexpr int32_t kPlayedBlocks = 120;
  StepCaptureBlocks(kPlayedBlocks);
  const int64_t paused = gCaptureDevice.capturedFrames.load();
  ASSERT_GT(paused, 0);
  ASSERT_LT(paused, kMovieFrames);
  StopJukebox();
  ASSERT_EQ(gJukeboxPlayState, kJukeboxPositioned);
  EXPECT_EQ(gEngineRunning.load(), 0);
  PlayJukebox();
  ASSERT_EQ(gJukeboxPlayState, kJukeboxPlaying);
  ASSERT_LT(StepUntilEnded(400), 400);
  EXPECT_EQ(CompareWithItem(0, paused, kMovieFrames - paused), "");
}

// From its start, to its end: every frame of the sound, and the item ends.
TEST_F(JukeboxPlayback, ADecodedMovieSoundPlaysWholeAndEnds) {
  MakeList({kMovieFrames});
  const std::string movie = DropMovieOfFirstItem("item0.mov", 1);
  ASSERT_FALSE(movie.empty()) << "the movie was not written or not listed";
  ASSERT_EQ(PlayJukeboxPosition(1, false, false), noErr);
  ASSERT_EQ(gJukebox.players[0].state, kJukeboxPlayerMovieStream);
  ASSERT_LT(StepUntilEnded(400), 400);
  EXPECT_EQ(CompareWithItem(0, 0, kMovieFrames), "");
}

// Compressed files whose length FFmpeg can only estimate from the bit rate
// (an MP3 of variable rate without its frame table, an AAC stream without
// a container) play to their true end: every frame equal to ffmpeg's own
// decode of the file, the item ending with the last one, and a stop and
// play going on at the frame it stopped at. The sound begins
// with noise (a high rate) and ends with a tone (a low one), so the MP3's
// estimate from its first frame falls short of the sound.
TEST_F(JukeboxPlayback, ACompressedSoundOfEstimatedLengthIsDecodedToItsTrueEnd) {
  if (RunTool("lame --version").status != 0) GTEST_SKIP() << "lame missing";
  const std::string noise = folder_ + "/noise.wav", tone = folder_ + "/tone.wav", both = folder_ + "/both.wav";
  ASSERT_EQ(RunTool("sox -n -r 48000 -c 2 -b 16 '" + noise + "' synth 2 whitenoise vol 0.5").status, 0);
  ASSERT_EQ(RunTool("sox -n -r 48000 -c 2 -b 16 '" + tone + "' synth 1 sine 440 vol 0.5").status, 0);
  ASSERT_EQ(RunTool("sox '" + noise + "' '" + tone + "' '" + both + "'").status, 0);
  struct Made {
    const char* name;
    const char* encode;  // the WAVE's path, then the file's follow
  };
  const Made made[] = {{"variable.mp3", "lame --quiet -V 2 -t"},
                       {"stream.aac", "ffmpeg -v error -y -f wav -i"}};
  for (const Made& m : made) {
    SCOPED_TRACE(m.name);
    ClearJukeboxList();
    const std::string path = folder_ + "/" + m.name;
    const bool aac = std::string(m.name) == "stream.aac";
    const std::string command = std::string(m.encode) + " '" + both + "' " + (aac ? "-c:a aac -b:a 96k -f adts " : "") +
                                "'" + path + "'";
    ASSERT_EQ(RunTool(command).status, 0) << command;
    const std::string decoded = RunTool("ffmpeg -v error -i '" + path + "' -f s16le -").text;
    const int64_t frames = int64_t(decoded.size() / 4);
    const std::string stated = Trimmed(RunTool("ffprobe -v error -show_entries stream=duration "
                                               "-of default=noprint_wrappers=1:nokey=1 '" + path + "'").text);
    // The file's estimate is not its length (else this would prove
    // nothing); the MP3's falls short of it by more than a tenth of a second.
    const double estimate = std::stod(stated) * kDeviceRate;
    ASSERT_NE(std::llround(estimate), frames) << stated;
    if (!aac) ASSERT_LT(estimate, double(frames) - kDeviceRate / 10) << stated;
    JukeboxWalk walk{};
    ASSERT_EQ(DropOnJukebox({path}, 0, &walk), noErr);
    ASSERT_EQ(gJukeboxVisibleCount, 1);
    ASSERT_EQ(PlayJukeboxPosition(0, false, false), noErr);
    ASSERT_EQ(gJukeboxPlayState, kJukeboxPlaying);
    EXPECT_EQ(gJukebox.players[0].state, kJukeboxPlayerMovieDecode);
    EXPECT_EQ(gJukebox.players[0].memoryData, Handle(0));
    EXPECT_EQ(JukeboxEntrySeconds(gJukeboxEntries[0]), int32_t(frames / int64_t(kDeviceRate)));
    // The captured frames from the first on are the decode's from `from`.
    const auto compare = [&](int64_t from, int64_t count) -> std::string {
      for (int64_t i = 0; i < count; ++i) {
        for (int channel = 0; channel < 2; ++channel) {
          int16_t sample = 0;
          std::memcpy(&sample, decoded.data() + ((from + i) * 2 + channel) * 2, 2);
          const double expected = sample / 32768.0 * kMasterGain;
          const double got = CapturedSample(kJukeboxPair, i, channel);
          if (std::fabs(got - expected) > 1e-6)
            return "frame " + std::to_string(from + i) + " channel " + std::to_string(channel) + ": " +
                   std::to_string(got) + " for " + std::to_string(expected);
        }
      }
      return "";
    };
    // Stopped part-way and played again, it goes on from the frame it
    // stopped at.
    StepCaptureBlocks(60);
    const int64_t paused = gCaptureDevice.capturedFrames.load();
    ASSERT_GT(paused, 0);
    ASSERT_LT(paused, frames);
    EXPECT_EQ(compare(0, paused), "");
    StopJukebox();
    PlayJukebox();
    ASSERT_EQ(gJukeboxPlayState, kJukeboxPlaying);
    ASSERT_LT(StepUntilEnded(400), 400);
    ASSERT_GE(gCaptureDevice.capturedFrames.load(), frames - paused);
    EXPECT_EQ(compare(paused, frames - paused), "");
    StopJukebox();
  }
}

// A movie whose sound is damaged after it was listed (its header still
// stating the whole length): it plays up to the damage and ends, never
// hangs, and is named.
TEST_F(JukeboxPlayback, ADecodedMovieDamagedMidStreamEndsAndIsNamed) {
  MakeList({kMovieFrames});
  const std::string plain = SpecPath(&gJukeboxEntries[0].file);
  for (const char* cut : {"truncated", "overwritten"}) {
    SCOPED_TRACE(cut);
    const std::string movie = folder_ + "/" + cut + ".mov";
    ASSERT_EQ(RunTool("ffmpeg -v error -y -i '" + plain + "' -c:a aac -movflags +faststart '" + movie + "'").status, 0);
    std::string bytes = ReadWholeFile(movie);
    if (std::string(cut) == "truncated") {
      bytes.resize(bytes.size() / 2);
    } else {
      for (size_t at = bytes.size() / 2; at < bytes.size() / 2 + 4000; ++at) bytes[at] = char(at * 7 + 3);
    }
    JukeboxWalk walk{};
    ASSERT_EQ(DropOnJukebox({movie}, 1, &walk), noErr);
    { std::ofstream(movie, std::ios::binary | std::ios::trunc) << bytes; }
    MessageJournalClear();
    PlayJukeboxPosition(1, false, false);
    ASSERT_EQ(gJukeboxPlayState, kJukeboxPlaying);
    EXPECT_EQ(gJukebox.players[0].state, kJukeboxPlayerMovieStream);
    EXPECT_LT(StepUntilEnded(400), 400);
    StopJukebox();
    const std::vector<std::string> texts = JournalTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(std::string(cut) + ".mov"), std::string::npos) << texts[0];
  }
}

TEST_F(JukeboxPlayback, AMovieNextInTheListPreloadsOnTheTicksAndStartsAtOnce) {
  // Loaded whole before it plays, as the settings can ask.
  gJukeboxFlags[1] |= kJukeboxMovieSoundLoaded;
  MakeList({kMovieFrames, 8000});
  const std::string movie = DropMovieOfFirstItem("item0.mov", 2);
  ASSERT_FALSE(movie.empty()) << "the movie was not written or not listed";
  PlayJukeboxPosition(1, false, false);
  ASSERT_EQ(gJukeboxPlayState, kJukeboxPlaying);
  JukeboxServiceTick();
  EXPECT_EQ(gJukebox.preloadState, kJukeboxPreloadLoading);
  JukeboxServiceTick();
  ASSERT_EQ(gJukebox.preloadState, kJukeboxPreloadReady);
  ASSERT_LT(StepUntilEnded(200), 200);
  JukeboxServiceTick();
  // Moved on to the movie, which plays from what was loaded.
  EXPECT_EQ(gJukeboxPosition, 2);
  ASSERT_NE(gJukeboxNode, nullptr);
  EXPECT_EQ(TopPlayProcedure(), JukeboxServiceTick);
  EXPECT_EQ(gJukebox.preloadState, kJukeboxPreloadNone);
  ASSERT_LT(StepUntilEnded(400), 400);
  EXPECT_EQ(CompareWithItem(0, 0, kMovieFrames), "");
}

TEST_F(JukeboxPlayback, ADamagedMovieIsNamedAndNothingPlays) {
  MakeList({8000});
  const std::string movie = DropMovieOfFirstItem("item1.mov", 1);
  ASSERT_FALSE(movie.empty()) << "the movie was not written or not listed";
  ASSERT_EQ(gJukeboxEntries[size_t(JukeboxOrderToEntry(1))].playerKind, kJukeboxPlayerMovie);
  // Damaged after it was listed: nothing of a movie is left in it.
  const std::string damaged(4096, '\x5a');
  { std::ofstream(movie, std::ios::binary | std::ios::trunc) << damaged; }
  MessageJournalClear();
  PlayJukeboxPosition(1, false, false);
  RunPlayProcedures();
  EXPECT_EQ(gJukeboxPlayState, kJukeboxStopped);
  EXPECT_EQ(gEngineRunning.load(), 0);
  EXPECT_EQ(PlayProcedureCount(), 0);
  EXPECT_EQ(gJukebox.players[0].state, kJukeboxPlayerIdle);
  const std::vector<std::string> texts = JournalTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("item1.mov"), std::string::npos) << texts[0];
  EXPECT_EQ(ReadWholeFile(movie), damaged);
}

TEST_F(JukeboxPlayback, StopWhileAMovieLoadsEndsTheLoadingAndPlaysNothing) {
  // Loaded whole before it plays, as the settings can ask.
  gJukeboxFlags[1] |= kJukeboxMovieSoundLoaded;
  MakeList({kMovieFrames});
  const std::string movie = DropMovieOfFirstItem("item0.mov", 0);
  ASSERT_FALSE(movie.empty()) << "the movie was not written or not listed";
  PlayJukeboxPosition(0, false, false);
  ASSERT_EQ(TopPlayProcedure(), LoadJukeboxMovieAudio);
  StopJukebox();
  EXPECT_EQ(gJukeboxPlayState, kJukeboxStopped);
  EXPECT_EQ(PlayProcedureCount(), 0);
  EXPECT_EQ(gEngineRunning.load(), 0);
  // Play again loads the item from its start and plays it whole.
  PlayJukebox();
  RunPlayProcedure(false);
  ASSERT_EQ(TopPlayProcedure(), JukeboxServiceTick);
  ASSERT_LT(StepUntilEnded(400), 400);
  EXPECT_EQ(CompareWithItem(0, 0, kMovieFrames), "");
}

TEST_F(JukeboxPlayback, AFlacFileDamagedMidStreamPlaysOnInSilenceAndIsNamed) {
  MakeList({40000});
  const std::string plain = SpecPath(&gJukeboxEntries[0].file);
  const std::string flac = folder_ + "/item0.flac";
  ASSERT_EQ(RunTool("sox '" + plain + "' '" + flac + "'").status, 0) << "sox could not write " << flac;
  std::string bytes = ReadWholeFile(flac);
  for (size_t at = bytes.size() / 2; at < bytes.size() / 2 + 2000; ++at) bytes[at] = char(at * 7 + 3);
  { std::ofstream(flac, std::ios::binary | std::ios::trunc) << bytes; }
  JukeboxWalk walk{};
  ASSERT_EQ(DropOnJukebox({flac}, 1, &walk), noErr);
  MessageJournalClear();
  PlayJukeboxPosition(1, false, false);
  ASSERT_EQ(gJukeboxPlayState, kJukeboxPlaying);
  // It ends, never hangs: the frames before the damage are the file's.
  ASSERT_LT(StepUntilEnded(400), 400);
  EXPECT_EQ(CompareWithItem(0, 0, 10000), "");
  StopJukebox();
  const std::vector<std::string> texts = JournalTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("item0.flac"), std::string::npos) << texts[0];
}

TEST_F(JukeboxPlayback, PreviousRestartsAfterFourSecondsElseGoesBackWrapping) {
  const int64_t kLong = int64_t(5 * kDeviceRate);
  MakeList({kLong, 4000});
  PlayJukebox();
  RunLoader();
  // Within the first 3.99 seconds: the previous entry, wrapping to the last.
  StepCaptureBlocks(10);
  StepJukebox(-1, 0);
  EXPECT_EQ(gJukeboxPosition, 1);
  EXPECT_EQ(gJukeboxPlayState, kJukeboxPlaying);
  // Back to the long one, past 3.99 seconds: it starts again.
  StepJukebox(+1, 0);
  RunLoader();
  ASSERT_EQ(gJukeboxPosition, 0);
  const int32_t pastThreshold = int32_t(std::ceil(4.1 * kDeviceRate / kBlockFrames));
  StepCaptureBlocks(pastThreshold);
  StepJukebox(-1, 0);
  EXPECT_EQ(gJukeboxPosition, 0);
  EXPECT_EQ(gJukeboxPlayState, kJukeboxPlaying);
  StepCaptureBlocks(8);
  ASSERT_GT(gCaptureDevice.capturedFrames.load(), 0);
  EXPECT_EQ(CompareWithItem(0, 0, gCaptureDevice.capturedFrames.load()), "");
}

TEST_F(JukeboxPlayback, TheTickMovesTheTimeDisplayAndTrackbarAsTheItemPlays) {
  constexpr int32_t kSeconds = 4;
  MakeList({int64_t(kSeconds * kDeviceRate)});
  MakeTimeDisplay();
  ASSERT_EQ(JukeboxEntrySeconds(gJukeboxEntries[0]), kSeconds);
  PlayJukebox();
  RunLoader();
  ASSERT_EQ(gJukeboxPlayState, kJukeboxPlaying);
  // What the display shows at a frame: whole seconds as "m:ss"; the
  // trackbar the elapsed percent of the item's length, to the nearest.
  const auto expectShown = [&](const char* when) {
    SCOPED_TRACE(when);
    const double seconds = double(gCaptureDevice.capturedFrames.load()) / kDeviceRate;
    const int32_t whole = int32_t(seconds);
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    EXPECT_EQ(ShownTime(), text);
    EXPECT_EQ(TrackbarPosition(), int32_t(std::lround(100 * seconds / kSeconds)));
  };
  for (const double at : {0.6, 1.3, 2.55, 3.2}) {
    while (double(gCaptureDevice.capturedFrames.load()) / kDeviceRate < at) StepCaptureBlocks(1);
    JukeboxServiceTick();
    expectShown(std::to_string(at).c_str());
  }
  // A dragged thumb holds the display at its own time; playback moves
  // neither until it is let go.
  gJukeboxTrackbarDragging = true;
  ShowJukeboxThumbTime(25);
  const int32_t held = TrackbarPosition();
  StepCaptureBlocks(40);
  JukeboxServiceTick();
  EXPECT_EQ(ShownTime(), "0:01");
  EXPECT_EQ(TrackbarPosition(), held);
  gJukeboxTrackbarDragging = false;
  StepCaptureBlocks(1);
  JukeboxServiceTick();
  expectShown("let go");
}

// The countdown takes each ended item's length off; once it runs out, or
// the list ends with the timer on, the computer is suspended, the frame
// told before and after, and the timer goes off.
TEST_F(JukeboxPlayback, TheSleepTimerSuspendsWhenItsCountdownRunsOutOrTheListEnds) {
  static std::vector<WPARAM> told;
  WNDCLASS frameClass{};
  frameClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_POWERBROADCAST) told.push_back(wParam);
    return DefWindowProc(window, message, wParam, lParam);
  };
  frameClass.lpszClassName = "JukeboxSleepFrame";
  RegisterClass(&frameClass);
  const HWND frame = CreateWindowEx(0, "JukeboxSleepFrame", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, nullptr);
  ASSERT_NE(frame, 0u);
  SetStandInFrameWindow(frame);
  // The items are short; their lengths as the list knows them are these
  // minutes: 15, 10 and 10.
  const int32_t lengths[] = {15 * 60, 10 * 60, 10 * 60};
  struct Case {
    bool timer;
    int32_t countdown;
    int32_t itemsPlayed;  // before the list ends
    bool suspends;
  };
  const Case cases[] = {{true, 20 * 60, 2, true}, {true, 0, 3, true}, {false, 20 * 60, 3, false}};
  MakeList({6000, 6000, 6000});
  for (int32_t i = 0; i < 3; ++i) SetJukeboxEntryLength(&gJukeboxEntries[size_t(i)], lengths[i]);
  for (const Case& c : cases) {
    SCOPED_TRACE("timer " + std::to_string(c.timer) + ", countdown " + std::to_string(c.countdown));
    told.clear();
    suspends_ = 0;
    gJukeboxFlags[0] |= kJukeboxOverallLoop;
    gSleepTimerSeconds = c.countdown;
    SetJukeboxSleepTimer(c.timer);
    // Turning the timer on turns Overall Loop off and shows the time until
    // the computer sleeps: the entries that start before the countdown
    // runs out, half a second each between them.
    EXPECT_EQ((gJukeboxFlags[0] & kJukeboxOverallLoop) == 0, c.timer);
    if (c.timer) {
      FindJukeboxOutputChannel(&gJukebox);
      EXPECT_EQ(gJukeboxTimeMode, kJukeboxTimeRemaining);
      gJukeboxPosition = 0;
      int32_t sum = 0, summed = 0;
      for (const int32_t length : lengths) {
        if (c.countdown > 0 && sum >= c.countdown) break;
        sum += length;
        ++summed;
      }
      EXPECT_DOUBLE_EQ(JukeboxTimeSeconds(kJukeboxTimeRemaining), sum + summed / 2);
      EXPECT_EQ(GetJukeboxTimeText(kJukeboxTimeRemaining).substr(0, 3), "SL ");
    }
    gJukeboxFlags[0] &= uint8_t(~kJukeboxOverallLoop);
    PlayJukeboxPosition(0, false, false);
    int32_t played = 0;
    while (gJukeboxPlayState == kJukeboxPlaying && played < 5) {
      ASSERT_LT(StepUntilEnded(200), 200);
      ++played;
      JukeboxServiceTick();
    }
    EXPECT_EQ(played, c.itemsPlayed);
    EXPECT_EQ(gJukeboxPlayState, kJukeboxStopped);
    EXPECT_EQ(gJukeboxPosition, c.itemsPlayed);
    EXPECT_EQ(suspends_, c.suspends ? 1 : 0);
    const std::vector<WPARAM> sleptAndWoke = {PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC};
    EXPECT_EQ(told, c.suspends ? sleptAndWoke : std::vector<WPARAM>());
    EXPECT_FALSE(JukeboxSleepTimerOn());
    if (c.timer) EXPECT_EQ(gSleepTimerSeconds, 0);
  }
  DestroyWindow(frame);
}

}  // namespace
