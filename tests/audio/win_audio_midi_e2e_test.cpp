// MIDI and audio of one song starting together through the audio device:
// the engine's fixture song with a note at its first tick on "Kestel
// Loopback 1", played through the transport request on a private JACK
// server (48 kHz, 256 frames). The audio is recorded from Kestel:out_0/1 by
// a JACK client of the test, and every message the loopback port sends is
// stamped with the frames that client had recorded when it went out. The
// MIDI clock runs on its own thread, as in the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/devices/win_audio_driver.h"
#include "midi/clock/midi_clock.h"
#include "platform/midi.h"
#include "platform/mm_timer.h"
#include "tests/audio/engine_song.h"
#include "tests/audio/win_audio_jack_fixture.h"
#include "tests/support/jack_recorder.h"
#include "tests/support/wait_until.h"

namespace {

constexpr int64_t kJackPeriod = 256;
// Track C (a sine from the song's first frame) is the one track that
// sounds, on the device's only pair.
constexpr EngineTrack kPlayed = kTrackC;

class WinAudioMidiE2E : public EngineSong {
 protected:
  static void SetUpTestSuite() { UsePrivatePreferencesLocks(); }
  void SetUp() override {
    if (!PrivateJackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    StartFromEmptyPreferences();
    // The MIDI ports are listed before the server runs: only the loopback
    // ports play, and no JACK client of the MIDI layer outlives the server.
    EngineSong::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server_.Start("kestel-midi-e2e-"));
    SoundOnlyTrack(kPlayed);
    // The one MIDI track: a note at the song's first tick, on loopback 1.
    OwnTrack(kSubsectionTrack, 0, 0);
    DisposeHandleAndClear(&gCurrentTrack->eventList);
    AttachList({NoteRecord(1, 0x90, 60, 100, 96)});
  }
  void TearDown() override {
    // The clock's thread stamps through the recorder: it stops first.
    StopMidiTimer();
    MidiLoopbackSetTickSource(nullptr);
    gStampingRecorder = nullptr;
    EngineSong::TearDown();
    recorder_.Close();
    CloseWinAudio(false);
    server_.Stop();
    ClosePreferencesResources();
  }

  // Opens the stored "system" device and lets its stream run once, so that
  // its ports exist for the recorder to connect to.
  std::string OpenDevice() {
    StoreJackSettings("system", "system", 16, 1);
    gAudioSampleRate = 44100.0f;
    gWinAudioDriver.sampleRate = 0.0f;
    gEngineError.store(0);
    if (InitWinAudioDriver(P("system").data()) != noErr) return "the device did not open";
    InstallTestAudioDriver(&gWinAudioDriver);
    installed_ = true;
    if (const std::string failed = RunStreamUntilOutputPorts(); !failed.empty()) return failed;
    if (!recorder_.Open("kestel-midi-e2e-recorder", kSongFrames + 4 * 48000)) return "the recorder did not open";
    if (!recorder_.Connect("Kestel:out_0", "Kestel:out_1")) return "the recorder did not connect";
    return "";
  }

  // The recording's first sounding frame, -1 while there is none yet.
  int64_t FirstSoundingFrame() {
    const int64_t n = recorder_.recorded();
    for (; scanned_ < n; ++scanned_)
      if (recorder_.channel(0)[scanned_] != 0.0f || recorder_.channel(1)[scanned_] != 0.0f) return scanned_;
    return -1;
  }

  static inline JackRecorder* gStampingRecorder = nullptr;
  PrivateJackServer server_;
  JackRecorder recorder_;
  int64_t scanned_ = 0;
};

// The note at the first tick goes out in the engine step whose block
// carries the song's first frame: after the driver handed that block over
// and before it handed over the next, so the recorder's count when the note
// went out is that block's start (the recorder had not taken it yet) or its
// end.
TEST_F(WinAudioMidiE2E, MidiOnTheLoopbackPortStartsInTheSameEngineStep) {
  ASSERT_EQ(OpenDevice(), "");
  gStampingRecorder = &recorder_;
  MidiLoopbackSetTickSource([] { return int32_t(gStampingRecorder->recorded()); });
  // The clock on a thread of its own, as the program runs it.
  StopMidiTimer();
  MmTimerSetManual(false);
  RestartClockIfIdle();
  ClearSent();

  PlayFromStart();
  ASSERT_EQ(gEngineError.load(), 0);
  int64_t first = -1;
  const bool played = WaitUntil([&] {
    ServicePass();
    if (first < 0) first = FirstSoundingFrame();
    return first >= 0 && MidiLoopbackSentCount(0) > 0;
  });
  const std::vector<SentMessage> midi = OfStatus(ChannelMessages(Sent(0)), 0x90);
  StopPlaying();
  ASSERT_TRUE(played) << "sounded at " << first << ", MIDI messages " << midi.size() << ", engine error "
                      << gEngineError.load();
  ASSERT_EQ(gEngineError.load(), 0);
  ASSERT_FALSE(midi.empty());

  // The recorder's frame of the song's frame 0: the first sounding frame
  // less the sine's silent start.
  int64_t songFirst = 0;
  while (TrackCSample(songFirst) == 0.0f) ++songFirst;
  const int64_t songStart = first - songFirst;
  const int64_t step = songStart / kJackPeriod;
  const int64_t stamp = midi.front().tick;
  EXPECT_GE(stamp, step * kJackPeriod) << "the song's first frame at " << songStart;
  EXPECT_LE(stamp, (step + 1) * kJackPeriod) << "the song's first frame at " << songStart;
}

}  // namespace
