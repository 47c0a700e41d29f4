// Time code from an outside machine and machine control to it: MIDI time
// code at 25 frames per second fed to the sync input's handler (a full
// frame, then quarter frames while the engine keeps pace, then a jump that
// is believed only after the tolerance count), time codes that cannot exist,
// and the machine-control messages as the machine's port receives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/thread_roles.h"
#include "core/ui_activity.h"
#include "midi/clock/audio_clock.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/movie_clock_hooks.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/time_base.h"
#include "midi/clock/time_texts.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/playback_external.h"
#include "midi/playback/transport.h"
#include "midi/sync/machine_control.h"
#include "midi/sync/sync_input.h"
#include "midi/sync/time_code_input.h"
#include "model/document_header.h"
#include "model/tempo_tables.h"
#include "model/time_code.h"
#include "platform/time.h"
#include "tests/midi/playback_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kPerSecond25 = 2000;  // subframes
constexpr uint8_t kRate25 = 0x20;       // rate code 1 in the hours byte

void Send(const Bytes& bytes) {
  for (size_t at = 0; at < bytes.size(); at += kMidiPacketMaxBytes) {
    MidiPacket packet = {0, kMidiPacketHeaderSize, 0, {}};
    for (size_t i = at; i < bytes.size() && i < at + kMidiPacketMaxBytes; ++i) {
      packet.data[i - at] = bytes[i];
      ++packet.length;
    }
    gSyncInputHandler.load()(&packet);
  }
}

Bytes FullFrame(SmpteTime t) { return {0xF0, 0x7F, 0x7F, 0x01, 0x01, t.hours, t.minutes, t.seconds, t.frames, 0xF7}; }

uint8_t PieceValue(const SmpteTime& t, int32_t piece) {
  switch (piece) {
    case 0: return t.frames & 0x0F;
    case 1: return t.frames >> 4;
    case 2: return t.seconds & 0x0F;
    case 3: return t.seconds >> 4;
    case 4: return t.minutes & 0x0F;
    case 5: return t.minutes >> 4;
    case 6: return t.hours & 0x0F;
    default: return uint8_t(((t.hours >> 4) & 1) | (((t.hours >> 5) & 3) << 1));
  }
}

void QuarterFrame(const SmpteTime& t, int32_t piece) {
  Send({0xF1, uint8_t(piece << 4 | PieceValue(t, piece))});
}

void SetElapsed(int32_t subframes) { gElapsedTime.store(uint64_t(subframes) << 32); }

class MtcInput : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSyncMode(2);
    gSmpteFormat = 1;
    gTimecodeOffset = 0;
    gSyncFlags.store(kSyncFlagTimeCode);
    ChooseSyncInputHandler();
    ResetTimeCodeInput();
    gTransportRequest.store(0);
    gEngineFlags2.store(0);
    gClockPrimed.store(0);
    gTicksBehind.store(0);
    SetElapsed(0);
    // 120.0 BPM at 384 per quarter: 2.6 subframes a tick, which the chase
    // counts as 3.
    gSubframesPerTick.store(170667);
  }
  void TearDown() override {
    SetSyncMode(0);
    gSyncFlags.store(0);
    gSyncInputHandler.store(AcceptSyncInput);
    gTransportRequest.store(0);
    gEngineFlags2.store(0);
    gClockRunning.store(0);
    gClockPrimed.store(0);
    gSmpteFormat = 3;
  }
};

TEST_F(MtcInput, AFullFrameAndQuarterFramesLockTheEngineAndAJumpWaitsForTheTolerance) {
  const SmpteTime tenSeconds = {kRate25, 0, 10, 0};
  Send(FullFrame(tenSeconds));
  EXPECT_EQ(gMtcPosition.load(), 10 * kPerSecond25);
  EXPECT_EQ(gReceivedTimecode.load(), 10 * kPerSecond25) << "stopped: the song is sent there";
  EXPECT_NE(gEngineFlags2.load() & kEngineFlag2Relocate, 0);

  // The first quarter frames: following begins once a whole time was read.
  for (int32_t piece = 0; piece < 8; ++piece) QuarterFrame(tenSeconds, piece);
  const int32_t read = 10 * kPerSecond25 + 140;  // the time read, seven quarter frames on
  EXPECT_EQ(gMtcPosition.load(), read);
  EXPECT_NE(gMtcFlags.load() & kMtcFullTime, 0);
  const SmpteTime next = {kRate25, 0, 10, 2};
  QuarterFrame(next, 0);
  EXPECT_TRUE(TransportRequestHas(kTransportPlay));
  EXPECT_EQ(gClockRunning.load(), 1);
  EXPECT_EQ(gTicksBehind.load(), -1000) << "waiting until the transport primes the clock";
  EXPECT_EQ(gReceivedTimecode.load(), read + 20);

  // The transport primes the clock there; the engine keeps pace: locked.
  int32_t position = read + 20;
  SetElapsed(position);
  gClockPrimed.store(1);
  for (int32_t piece = 1; piece < 8; ++piece) {
    position += 20;
    SetElapsed(position);
    QuarterFrame(next, piece);
    EXPECT_EQ(gTicksBehind.load(), 0) << piece;
    EXPECT_EQ(gMtcJumpCount.load(), 0) << piece;
  }

  // The engine falls 40 subframes behind: a jump, taken at the 4th step.
  const SmpteTime after = {kRate25, 0, 10, 4};
  for (int32_t piece = 0; piece < 4; ++piece) {
    position += 20;
    SetElapsed(position - 40);
    QuarterFrame(after, piece);
    if (piece < 3) EXPECT_EQ(gTicksBehind.load(), 0) << "ignored at step " << piece + 1;
  }
  EXPECT_EQ(gTicksBehind.load(), 40 / 3);
  EXPECT_EQ(gMtcJumpCount.load(), 0);
}

// Messages that carry a time no machine can send leave the position alone.
TEST_F(MtcInput, TimeCodeThatCannotExistIsRefused) {
  const SmpteTime good = {kRate25, 0, 10, 0};
  Send(FullFrame(good));
  const int32_t before = gMtcPosition.load();
  const SmpteTime bad[] = {
      {kRate25, 75, 0, 0},       // minute 75
      {kRate25, 0, 60, 0},       // second 60
      {kRate25, 0, 1, 25},       // frame 25 at 25 frames
      {kRate25 | 24, 0, 0, 0},   // hour 24
  };
  for (const SmpteTime& t : bad) {
    Send(FullFrame(t));
    EXPECT_EQ(gMtcPosition.load(), before);
  }
  Send({0xF0, 0x7F, 0x7F, 0x01, 0x01, kRate25, 0, 20, 0x90, 0xF7});  // cut by a status byte
  EXPECT_EQ(gMtcPosition.load(), before);

  // Quarter frames that add up to frame 27: the lock is lost, the position
  // kept, once the time is to be read anew.
  ResetTimeCodeInput();
  const SmpteTime frame27 = {kRate25, 0, 3, 27};
  for (int32_t piece = 0; piece < 8; ++piece) QuarterFrame(frame27, piece);
  EXPECT_EQ(gMtcPosition.load(), 0);
  EXPECT_NE(gMtcFlags.load() & kMtcLockLost, 0);
}

// A movie the song follows: its time is followed once past the start, never
// while the tempo is fixed, and a user-interface thread that stopped
// stamping the mouse time stops the song with error 47.
TEST_F(MtcInput, AMovieIsFollowedWhileTheUserInterfaceRuns) {
  static int64_t movieMs = 0;
  const MovieClockHooks saved = gMovieClock;
  gMovieClock.SyncMovieOpen = [] { return true; };
  gMovieClock.SyncMovieTime = [] { return movieMs << 16; };
  gClockPrimed.store(1);
  SetElapsed(4000);
  gCountInLength.store(0);
  gTimecodeStartMs.store(int64_t(1000) << 32);
  gMouseTime.store(TbTicks());

  movieMs = 500;  // before the start
  MovieSyncHandler();
  EXPECT_EQ(gMtcLastPosition.load(), 0);
  movieMs = 2000;  // 4000 subframes at 25 frames: where the engine is
  MovieSyncHandler();
  EXPECT_EQ(gMtcLastPosition.load(), 4000);
  EXPECT_EQ(gTicksBehind.load(), 0);

  SetTransportRequestBits(kTransportFixedTempo);
  movieMs = 3000;
  MovieSyncHandler();
  EXPECT_EQ(gMtcLastPosition.load(), 4000) << "a fixed tempo follows nothing";
  gTransportRequest.store(0);

  gMouseTime.store(TbTicks() - 600);
  MovieSyncHandler();
  EXPECT_EQ(TakeEngineError(), kMsgTooSlowForPlayback);
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  gMovieClock = saved;
}

// The audio device's clock followed from the start on: its frames at its
// rate, plus the time-code start, are the leading position in ms; the
// count-in runs through before the song's start. Each row follows the one
// before it, as the clock's steps would.
struct AudioClockStep {
  const char* what;
  float rate;
  uint8_t countInWait;
  int64_t frames;
  int32_t elapsed;  // the engine's subframes
  int16_t ticksBehindBefore;
  int32_t wantLastPosition;  // subframes
  int16_t wantTicksBehind;
};

TEST_F(MtcInput, TheAudioClockIsFollowedFromTheStartOnAfterTheCountIn) {
  const ThreadRoleScope clockThread(ThreadRole::kClock);
  constexpr int64_t kStartMs = 1000;
  constexpr int32_t kCountInSubframes = 1000;  // half a second at 25 frames
  constexpr double kCountInMs = 500.0;
  constexpr float kRate = 48000.0f;
  gClockPrimed.store(1);
  gTimecodeStartMs.store(kStartMs << 32);
  gCountInLength.store(kCountInSubframes);
  // The position of the last of the frames handed to the device, less the
  // count-in, in subframes (2 a ms).
  const auto followed = [&](int64_t frames) {
    return int32_t((double(frames - 1) * 1000.0 / kRate + double(kStartMs) - kCountInMs) * 2.0);
  };
  // The frames that end exactly where the count-in does (500 ms).
  const int64_t countInFrames = int64_t(kCountInMs * kRate / 1000.0);
  // 2.6 subframes a tick count as 3.
  const auto ticks = [](int32_t subframes) { return int16_t(subframes / 3); };
  const AudioClockStep steps[] = {
      {"no device position yet", 0.0f, 0, 96000, 5000, 7, 0, kWaitForSource},
      {"the latency lead ends where the run starts: the song waits for the block after it", kRate, 0, 0, 5000, 0, 0,
       kWaitForSource},
      {"the count-in waits for its note", kRate, 1, 96000, 5000, 7, 0, kWaitForSource},
      {"still inside the count-in", kRate, 0, 23952, 5000, 7, 0, 7},
      {"the blocks handed end where the song starts: it waits for the block that carries it", kRate, 0,
       countInFrames, 5000, 7, 0, 7},
      {"where the engine is", kRate, 0, 96000, followed(96000), 7, followed(96000), 0},
      {"10 ms ahead of the engine: ticks owed", kRate, 0, 96480, followed(96000), 0, followed(96480), ticks(20)},
      {"moved back: only remembered", kRate, 0, 96000, followed(96000), 5, followed(96480), 5},
      {"the engine 15 ms ahead: ticks skipped", kRate, 0, 96960, followed(96960) + 30, 0, followed(96960),
       int16_t(-ticks(30))},
  };
  for (const AudioClockStep& step : steps) {
    SCOPED_TRACE(step.what);
    gAudioClock.sampleRate.store(step.rate);
    gAudioClock.samplePosition.store(step.frames);
    gCountInWait.store(step.countInWait);
    SetElapsed(step.elapsed);
    gTicksBehind.store(step.ticksBehindBefore);
    AudioClockSyncHandler();
    EXPECT_EQ(gMtcLastPosition.load(), step.wantLastPosition);
    EXPECT_EQ(gTicksBehind.load(), step.wantTicksBehind);
  }
  gCountInWait.store(0);
  gCountInLength.store(0);
  gAudioClock.sampleRate.store(0.0f);
}

// The first step of audio sync: the engine waits and the sync handler
// takes over.
TEST_F(MtcInput, TheAudioClockStartHoldsTheEngineAndHandsOverToTheSyncHandler) {
  const ThreadRoleScope clockThread(ThreadRole::kClock);
  gMidiTimer.syncTickHandler.store(AudioClockStartHandler);
  AudioClockStartHandler();
  EXPECT_EQ(gTicksBehind.load(), kWaitForSource);
  EXPECT_EQ(gMidiTimer.syncTickHandler.load(), AudioClockSyncHandler);
  gMidiTimer.syncTickHandler.store(nullptr);
}

// Machine control as the machine's port receives it.
class MachineControl : public PlaybackSong {
 protected:
  void SetUp() override {
    PlaybackSong::SetUp();
    gSmpteFormat = 1;
    LoadTempoTables();
    gMmcPort = 0;
    gMmcDeviceId = kMmcAllDevices;
    gMmcPreRollFrames = 0;
    gMmcPunchOption = false;
  }
  void TearDown() override {
    SetSyncMode(0);
    gSmpteFormat = 3;
    LoadTempoTables();
    gTimecodeOffset = 0;
    PlaybackSong::TearDown();
  }
  static std::vector<Bytes> Received(int32_t count) {
    EXPECT_TRUE(MidiLoopbackWaitSent(0, count, 5000));
    std::vector<Bytes> out;
    for (const SentMessage& m : Sent(0)) out.push_back(m.bytes);
    return out;
  }
};

TEST_F(MachineControl, ResetLocatePlayAndStopSendExactlyTheirBytes) {
  MmcLocate(1);
  EXPECT_EQ(MidiLoopbackSentCount(0), 0) << "nothing without machine control";

  SetSyncMode(4);  // machine control: the machine is reset and addressed
  const SmpteTime start = {1, 2, 3, 4};
  gTimecodeOffset = SmpteToSubframes(&start, 0);  // tick 1 is 1:02:03:04
  MmcLocate(1);
  MmcPlay(769);  // one second on at 120.0 BPM
  MmcStop();
  const std::vector<Bytes> expected = {
      {0xF0, 0x7F, 0x7F, 0x06, 0x0D, 0xF7},
      {0xF0, 0x7F, 0x7F, 0x06, 0x49, 0x01, 0x7F, 0xF7},
      {0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x21, 2, 3, 4, 0, 0xF7},
      {0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x21, 2, 4, 4, 0, 0xF7},
      {0xF0, 0x7F, 0x7F, 0x06, 0x03, 0xF7},
      {0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7},
  };
  EXPECT_EQ(Received(int32_t(expected.size())), expected);
}

TEST(SmpteFormat, AFormatOutOfRangeIsThirtyFrames) {
  struct Case {
    int32_t format;
    uint16_t stored;
    uint8_t framesPerSecond;
  };
  const Case cases[] = {{0, 0, 24}, {1, 1, 25}, {2, 2, 30}, {3, 3, 30}, {4, 3, 30}, {-1, 3, 30}, {0x8001, 3, 30}};
  for (const Case& c : cases) {
    SetSmpteFormat(c.format);
    EXPECT_EQ(gSmpteFormat, c.stored) << c.format;
    EXPECT_EQ(gFramesPerSecond.load(), c.framesPerSecond) << c.format;
  }
  SetSmpteFormat(3);
}

// The counter texts of a song of 120.0 BPM in 4/4 at 384 per quarter.
class TimeTexts : public PlaybackSong {
 protected:
  void TearDown() override {
    gSmpteFormat = 3;
    LoadTempoTables();
    gTimecodeOffset = 0;
    gDocHeader.eventListDisplay = 0;
    PlaybackSong::TearDown();
  }
  static std::string Text(const uint8_t* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }
};

TEST_F(TimeTexts, TicksReadAsTimeCodeOrBarsBeatsAndClocks) {
  struct Case {
    uint16_t format;
    SmpteTime offset;
    int32_t tick;
    const char* smpte;
    const char* bars;
  };
  const Case cases[] = {
      {1, {1, 2, 3, 4}, 1, "01:02:03.04", "1:1:000"},
      {1, {1, 2, 3, 4}, 769, "01:02:04.04", "1:3:000"},
      {3, {0, 0, 0, 0}, 1 + 4 * 384 + 384 + 96, "00:00:02.18", "2:2:096"},
      {2, {0, 1, 0, 2}, 1, "00:01:00.02", "1:1:000"},  // frames 0 and 1 of minute 1 do not exist
      {2, {0, 9, 59, 29}, 769, "00:10:00.28", "1:3:000"},  // minute 10 keeps them
  };
  uint8_t text[256];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tick);
    gSmpteFormat = c.format;
    LoadTempoTables();  // the tempo map counts in the format's subframes
    gTimecodeOffset = SmpteToSubframes(&c.offset, 0);
    FormatSmpteText(text, c.tick);
    EXPECT_EQ(Text(text), c.smpte);
    FormatTimeText(c.tick, text, kTimeTextBars);
    EXPECT_EQ(Text(text), c.bars);
    gDocHeader.eventListDisplay = 1;
    FormatTimeText(c.tick, text, kTimeTextAsDisplayed);
    EXPECT_EQ(Text(text), c.smpte) << "the SMPTE display is on";
    gDocHeader.eventListDisplay = 0;
    FormatTimeText(c.tick, text, kTimeTextAsDisplayed);
    EXPECT_EQ(Text(text), c.bars);
  }
  gSmpteFormat = 1;
  EXPECT_EQ(MillisecondsFromSubframes(2000), int64_t(1000) << 32);
  EXPECT_EQ(MillisecondsFromSubframes(1), (int64_t(1) << 32) / 2);
}

}  // namespace
