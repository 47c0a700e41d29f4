// Recording as the user records: a record request through the transport,
// the manual MIDI clock counting in and playing, a keyboard on the loopback
// input, and the service pass's procedures taking what it plays into the
// armed track until the transport stops.
#include <gtest/gtest.h>

#include <vector>

#include "midi/input_queues.h"
#include "midi/midi_devices.h"
#include "midi/midi_devices_input.h"
#include "midi/midi_settings.h"
#include "midi/recording.h"
#include "midi/thru.h"
#include "model/track_names.h"
#include "tests/midi/event_rows.h"
#include "tests/midi/playback_transport_fixture.h"
#include "tests/support/wait_until.h"

namespace {

constexpr int32_t kBar = 1536;
constexpr int32_t kBar2 = kBar + 1;
constexpr int32_t kBar4 = 3 * kBar + 1;
constexpr int32_t kArmedTrack = kNotesTrack;

class RecordTransport : public TransportSong {
 protected:
  void SetUp() override {
    TransportSong::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(InputRingInit(&queue_.ring, slots_, 256), noErr);
    queue_.thru.forcedChannel = kThruChannelKept;
    gMidiInputList = &queue_;
    const int32_t device = InputNumber("Kestel Loopback 1");
    ASSERT_GE(device, 0);
    MidiDeviceRecord& keyboard = gMidiSetup.inputs[0];
    keyboard = {};
    keyboard.hash = 0x4B42;
    keyboard.mode = kMidiModeRecord;
    keyboard.deviceNumber = uint32_t(device + 1);
    HMIDIIN handle = 0;
    ASSERT_EQ(midiInOpen(&handle, uint32_t(device), MidiInCallback, reinterpret_cast<uintptr_t>(&keyboard),
                         CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    keyboard.handle = handle;
    ASSERT_EQ(midiInStart(handle), MMSYSERR_NOERROR);

    Track* armed = TrackAt(kArmedTrack);
    armed->stateFlags |= kTrackStateArmed;
    armed->inputIndex = 0;
    gCurrentSection->recordTrack = int8_t(armed->number);
    gRecordCriteria = kRecordEverything | kRecordSysex;
    gSysexInputBufferSize = 16;  // device buffers of 8 bytes
  }

  void TearDown() override {
    const HMIDIIN handle = gMidiSetup.inputs[0].handle;
    if (handle != 0) {
      midiInStop(handle);
      midiInReset(handle);
      EXPECT_EQ(midiInClose(handle), MMSYSERR_NOERROR);
    }
    gMidiSetup.inputs[0] = {};
    TransportSong::TearDown();
    gMidiInputList = nullptr;
    gRecordCriteria = 0;
    gSysexInputBufferSize = 0;
    gTransportSettings = 0;
    gRecordOptions = 0;
    gCountOffMode = 0;
    gCountOffBarsBeforePlay = 0;
    gEngineEvents.store(0);
    gMaxTakeTracks = 4;
  }

  // What the keyboard plays, at the engine's present time; returns once the
  // destination has queued it.
  void Key(std::vector<uint8_t> bytes) {
    const uint32_t before = queue_.ring.enqueuePosition.load();
    ASSERT_EQ(MidiLoopbackInject(0, bytes.data(), int32_t(bytes.size())), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitUntil([&] { return queue_.ring.enqueuePosition.load() != before; }));
  }
  void KeyAt(int32_t tick, std::vector<uint8_t> bytes) {
    RunClockToTick(tick);
    ASSERT_EQ(gTickCount.load(), tick);
    Key(std::move(bytes));
    ServicePass();
  }
  // Steps the count-in to a beat and clock of its bar.
  static void CountInTo(int32_t beat, int32_t clock) {
    for (int32_t guard = 0; guard < 10000; ++guard) {
      if (gBeatInBar.load() == beat && gClockInBeat.load() >= clock) return;
      MmTimerStep(1);
    }
    FAIL() << "the count-in never reached beat " << beat;
  }

  InputRingSlot slots_[256] = {};
  MidiInputQueue queue_ = {};
};

TEST_F(RecordTransport, PunchedPassAfterACountInRecordsWhatThePunchWindowHolds) {
  const std::vector<Row> before = Rows(TrackAt(kArmedTrack)->eventList, 0, 0x7FFFFFFF);
  SetPunchTimes(kBar2, kBar4, true);
  gCountOffMode = 1;
  gCountOffBarsBeforePlay = 1;
  LocateSongPosition(kBar2);
  Request(kTransportRecordStart);
  ASSERT_EQ(gCountInBars.load(), 1);

  CountInTo(2, 10);
  Key({0x90, 62, 50});  // too early in the count-in: dropped
  Key({0x80, 62, 0});
  ServicePass();
  CountInTo(3, 300);
  Key({0x90, 60, 90});  // in its last sixteenth: recorded at the punch-in
  ServicePass();

  KeyAt(kBar2 + 63, {0x80, 60, 33});
  for (uint8_t pitch : {48, 52, 55}) KeyAt(1900, {0x91, pitch, 70});
  for (uint8_t pitch : {48, 52, 55}) KeyAt(2092, {0x81, pitch, 0});
  for (uint8_t value : {1, 2, 3}) KeyAt(2300, {0xB0, 11, value});
  // Twenty bytes: three of the device's eight-byte buffers, one event.
  RunClockToTick(2500);
  std::vector<uint8_t> sysex = {0xF0, 0x43, 0x10, 0x4C};
  while (sysex.size() < 19) sysex.push_back(uint8_t(sysex.size()));
  sysex.push_back(0xF7);
  Key(sysex);
  ServicePass();
  KeyAt(2700, {0xC0, 9});
  KeyAt(kBar4, {0x90, 72, 100});  // at the punch-out: dropped
  KeyAt(kBar4 + 100, {0xB0, 1, 64});
  Request(kTransportStop);
  SettleTransport();
  ASSERT_TRUE(TransportAtRest());

  const std::vector<Row> recorded = {
      {kBar2, 0x90, 60, 90, 63},     {1900, 0x91, 48, 70, 192}, {1900, 0x91, 52, 70, 192},
      {1900, 0x91, 55, 70, 192},     {2300, 0xB0, 11, 1, 0},    {2300, 0xB0, 11, 2, 0},
      {2300, 0xB0, 11, 3, 0},        {2500, 0x40, 0xF0, 0xF7, 20}, {2700, 0xC0, 9, 0, 0},
  };
  const Handle list = TrackAt(kArmedTrack)->eventList;
  EXPECT_EQ(Rows(list, kBar2, kBar4), recorded);
  EXPECT_EQ(RowsOutside(Rows(list, 0, 0x7FFFFFFF), kBar2, kBar4), RowsOutside(before, kBar2, kBar4));
}

}  // namespace
