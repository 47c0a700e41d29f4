// Following an outside MIDI clock: the song played through the transport
// while the test plays the part of the leading device, feeding song
// position, Continue and clocks to the sync input's handler at a steady
// rate between the clock's periods; the position arithmetic of Stop and
// Continue; and input that no device should send (cut-short positions,
// floods of clocks), which must leave every value the timer reads within
// its range and the user-interface thread free to work.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/engine_lock.h"
#include "midi/input/input_queues.h"
#include "midi/input/midi_devices_input.h"
#include "midi/playback/playback_external.h"
#include "midi/sync/sync_input.h"
#include "midi/sync/time_code_input.h"
#include "tests/midi/playback_transport_fixture.h"
#include "tests/support/wait_until.h"

namespace {

constexpr int32_t kTicksPerClock = 16;      // 384 per quarter
constexpr int32_t kTicksPerSixteenth = 96;  // six clocks

void Feed(std::initializer_list<uint8_t> bytes) {
  MidiPacket packet = {0, uint8_t(kMidiPacketHeaderSize + bytes.size()), 0, {}};
  std::copy(bytes.begin(), bytes.end(), packet.data);
  gSyncInputHandler.load()(&packet);
}

// Puts the sync input's state where a freshly chosen clock sync leaves it.
void ResetSyncInput() {
  gSyncFlags.store(0);
  SetSyncMode(1);
  gMidiClockCountdown.store(0);
  gMidiClockStartCountdown.store(12);
  gSppValue.store(0);
  gReceivedSongPosition.store(0);
  gExpectedTick.store(1);
  gTickCount.store(1);
  gTicksBehind.store(0);
  gClockRunning.store(0);
  gEngineFlags.store(0);
  gEngineFlags2.store(0);
  gTransportRequest.store(0);
  gBehindLimit.store(kBehindLimit);
}

}  // namespace

class ClockSyncSong : public TransportSong {
 protected:
  void SetUp() override {
    TransportSong::SetUp();
    if (HasFatalFailure()) return;
    ResetSyncInput();
    gTicksPerMidiClock = kTicksPerClock;
  }
  void TearDown() override {
    TransportSong::TearDown();
    SetSyncMode(0);
    gSyncInputHandler.store(AcceptSyncInput);
  }

  // The leading device: a clock every `micros` for `count` clocks, the
  // clock's periods (1 ms) run between them and a service pass every 10.
  void SendClocks(int32_t count, int64_t micros) {
    for (int32_t i = 0; i < count; ++i) {
      Feed({0xF8});
      nextClock_ += micros;
      while (int64_t(period_) * 1000 < nextClock_) {
        MmTimerStep(1);
        if (++period_ % 10 == 0) ServicePass();
      }
    }
  }
  int64_t nextClock_ = 0;
  int32_t period_ = 0;
};

TEST_F(ClockSyncSong, ContinueAtASongPositionStartsThereAndFollowsTheClockRate) {
  ASSERT_EQ(gSyncSend.load(), SendNothing) << "the device leads: no clock goes out";
  Feed({0xF2, 8, 0});
  EXPECT_EQ(gTickCount.load(), 8 * kTicksPerSixteenth + 1);
  Feed({0xFB});
  EXPECT_TRUE(TransportRequestHas(kTransportPlay));
  EXPECT_EQ(gReceivedSongPosition.load(), 8);

  // The transport starts playback waiting for the device; the first clock
  // is the song position.
  ServicePass();
  ASSERT_TRUE(IsMidiClockPlaying());
  ServicePass();
  EXPECT_EQ(gSongPosition.tick, 8 * kTicksPerSixteenth + 1);
  ASSERT_EQ(gClockPrimed.load(), 1);

  // 120.0 BPM: 24 clocks a quarter, 20,833 us apart.
  SendClocks(48, 20833);
  const int32_t expected = 8 * kTicksPerSixteenth + 1 + 47 * kTicksPerClock;
  EXPECT_EQ(gExpectedTick.load(), expected);
  EXPECT_NEAR(gTickCount.load(), expected, kTicksPerClock);
  EXPECT_NEAR(gTempoWord.load(), 1200, 12);

  // Twice as fast: once the first eighth note at the new rate has ended
  // (12 clocks after the one that closed the last slow eighth) the engine
  // plays at the doubled tempo. The measure counts whole timer steps, 96 to
  // the eighth now, so it is good to a step or two.
  constexpr int32_t kTwoSteps = 2400 / 48;
  SendClocks(13, 10417);
  EXPECT_NEAR(gFollowTempo.load(), 2400, kTwoSteps);
  EXPECT_NEAR(gTempoWord.load(), 2400, kTwoSteps);
  SendClocks(23, 10417);
  EXPECT_NEAR(gTickCount.load(), gExpectedTick.load(), kTicksPerClock);
  EXPECT_NEAR(gFollowTempo.load(), 2400, kTwoSteps);

  Feed({0xFC});
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  SettleTransport();
}

class SyncInputFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gClocksPerQuarter = 384;
    gTicksPerMidiClock = kTicksPerClock;
    ResetSyncInput();
  }
  void TearDown() override {
    SetSyncMode(0);
    gSyncInputHandler.store(AcceptSyncInput);
    gTransportRequest.store(0);
    gEngineFlags2.store(0);
  }
};

// The sync setup decides which handler reads the sync input, and whether
// the program sends MIDI clock of its own.
TEST_F(SyncInputFilterTest, TheSetupChoosesTheSyncInputHandler) {
  struct Case {
    uint8_t flags;
    uint8_t enable;
    uint8_t external;
    SyncInputHandler handler;
    bool clockOut;
  };
  const Case cases[] = {
      {0, 0, 1, MidiClockSyncInput, false},
      {0, 0, 0, AcceptSyncInput, true},
      {kSyncFlagTimeCode, 0, 0, MtcInputFilter, true},
      {kSyncFlagInputOff, 0, 1, AcceptSyncInput, true},              // the sync input is off
      {kSyncFlagInputOff, 1, 1, MidiClockSyncInput, false},          // unless sync is enabled
      {kSyncFlagInputOff | kSyncFlagTimeCode, 0, 0, AcceptSyncInput, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flags " << int(c.flags) << ", enable " << int(c.enable));
    gSyncFlags.store(c.flags);
    gSyncEnableOption = c.enable;
    gExternalSync.store(c.external);
    ChooseSyncInputHandler();
    EXPECT_EQ(gSyncInputHandler.load(), c.handler);
    EXPECT_EQ(gSyncSend.load() == SendShortToAllPorts, c.clockOut);
  }
  gSyncEnableOption = 0;
  gSyncFlags.store(0);

  // Choosing a sync mode installs the handler it needs at once: the clock
  // sync's handler must be reading the input before the device's Start.
  struct ModeCase {
    int32_t mode;
    uint8_t flags;
    SyncInputHandler handler;
  };
  const ModeCase modes[] = {
      {1, 0, MidiClockSyncInput},
      {0, 0, AcceptSyncInput},
      {2, kSyncFlagTimeCode, MtcInputFilter},
      {1, kSyncFlagInputOff, AcceptSyncInput},
      {6, 0, AcceptSyncInput},
  };
  for (const ModeCase& c : modes) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
    gSyncInputHandler.store(nullptr);
    gSyncFlags.store(c.flags);
    SetSyncMode(c.mode);
    EXPECT_EQ(gSyncInputHandler.load(), c.handler);
  }
  gSyncFlags.store(0);
  gSyncSend.store(SendNothing);
}

// A stop between two clocks: Continue resumes on the clock that would have
// come next, wherever in the eighth note the device stopped.
TEST_F(SyncInputFilterTest, ContinueAfterStopResumesOnTheNextClock) {
  for (int32_t clocks : {1, 5, 6, 7, 12, 13}) {
    SCOPED_TRACE(clocks);
    ResetSyncInput();
    Feed({0xF2, 8, 0});
    Feed({0xFB});
    for (int32_t i = 0; i < clocks; ++i) Feed({0xF8});
    Feed({0xFC});
    EXPECT_TRUE(TransportRequestHas(kTransportStop));
    EXPECT_EQ(gClockRunning.load(), 0);
    const int32_t passed = 8 * 6 + clocks;  // clocks from the song's top to the stop
    EXPECT_EQ(SppToTicks(gSppValue.load()), 1 + passed * kTicksPerClock);
    if (clocks == 7) EXPECT_EQ(gSppValue.load(), 9) << "the 7th clock ends the sixteenth";
  }
}

// Whatever a device sends, the timer is handed an owed count within its
// limit and a tick within the song's range, and a song position whose bytes
// were cut short by another message is not taken.
TEST_F(SyncInputFilterTest, HostileInputIsBoundedAndValidated) {
  Feed({0xF2, 0x10});
  Feed({0x90, 60, 100});
  Feed({0x20});
  EXPECT_EQ(gSppValue.load(), 0) << "a position cut short";

  Feed({0xF2, 0x7F, 0x7F});
  EXPECT_EQ(gSppValue.load(), 0x3FFF);
  EXPECT_EQ(gTickCount.load(), 0x3FFF * kTicksPerSixteenth + 1);

  ResetSyncInput();
  Feed({0xFA});
  for (int32_t i = 0; i < 5000; ++i) Feed({0xF8});  // 80,000 ticks owed: more than 16 bits hold
  EXPECT_EQ(gTicksBehind.load(), kBehindLimit) << "owed, and no more than the timer may owe";

  gExpectedTick.store(0x7FFFFFF0);
  Feed({0xF8});
  EXPECT_EQ(gExpectedTick.load(), 0x7FFFFFFE);
  EXPECT_GT(gTicksBehind.load(), 0);
}

// A device that floods the sync input with clocks while the song plays
// synced: the input thread consumes them, the timer owes a bounded count,
// and the user-interface thread still takes the engine lock within its
// bound and receives the messages meant for it.
TEST_F(SyncInputFilterTest, AFloodOfClocksLeavesTheUserInterfaceFree) {
  const int32_t device = InputNumber("Kestel Loopback 1");
  ASSERT_GE(device, 0);
  MidiDeviceRecord record = {};
  record.hash = 77;
  record.mode = kMidiModeRecord | kMidiModeSync;
  InputRingSlot slots[64] = {};
  MidiInputQueue queue = {};
  ASSERT_EQ(InputRingInit(&queue.ring, slots, 64), noErr);
  gMidiInputList = &queue;
  HMIDIIN handle = 0;
  ASSERT_EQ(midiInOpen(&handle, uint32_t(device), MidiInCallback, reinterpret_cast<uintptr_t>(&record),
                       CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  ASSERT_EQ(midiInStart(handle), MMSYSERR_NOERROR);

  Feed({0xFA});
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    const uint8_t clock = 0xF8;
    for (int32_t i = 0; i < 20000; ++i) MidiLoopbackInject(0, &clock, 1);
    flooding.store(false);
  });
  int32_t taken = 0;
  bool lockRefused = false;
  bool behindOutOfRange = false;
  while (flooding.load()) {
    if (AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, 1000) != 0) lockRefused = true;
    ReleaseSpinLock(&gEngineLock);
    ++taken;
    const int16_t behind = gTicksBehind.load();
    if (behind > kBehindLimit || behind == INT16_MIN) behindOutOfRange = true;
  }
  flood.join();
  EXPECT_FALSE(lockRefused);
  EXPECT_FALSE(behindOutOfRange);
  EXPECT_GT(taken, 0);
  const uint8_t note[] = {0x90, 60, 100};
  ASSERT_EQ(MidiLoopbackInject(0, note, 3), MMSYSERR_NOERROR);
  const InputEvent* event = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (event = ReadInputQueue(&queue)) != nullptr; }));
  EXPECT_EQ(event->status, 0x90);
  EXPECT_EQ(event->data1, 60);

  midiInStop(handle);
  midiInReset(handle);
  EXPECT_EQ(midiInClose(handle), MMSYSERR_NOERROR);
  gMidiInputList = nullptr;
}
