// Track outputs: the channel a track uses, tracks that play through the
// outputs table, send routines by device type and their 32-bit ids, and the
// table's counts.
#include <gtest/gtest.h>

#include "model/audio_hooks.h"
#include "model/midi_hooks.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/send_routines.h"
#include "model/track_outputs.h"
#include "tests/model/track_song_fixture.h"

namespace {

// A send routine of the test's own, so that its id is not the one of the
// routine that sends nothing.
void SendToNoPort(const MidiPacket*, uint8_t) {}

// MakeSong builds three tracks and no outputs table. A test that needs the table calls MakeOutputs
// itself, and TrackSong's TearDown disposes of the one still there at the end.
class TrackOutputs : public TrackSong {
 protected:
  void SetUp() override { MakeSong(3); }

  // Track 0 plays through the table, slot 0 on output `index`.
  Track* MultiOutputTrack(int32_t index, int32_t used = 1) {
    Track* t = TrackAt(0);
    t->playFlags |= kTrackMultiOutput;
    t->outputCount = uint8_t(used);
    // The output index sits in the high byte of the 16-bit slot value, so output 9 is stored as
    // 0x0900. The index is not checked here, which lets tests store one that is beyond the table.
    t->outputs[0] = uint16_t(index << 8);
    return t;
  }
};

TEST_F(TrackOutputs, ChannelIsTheLowNibbleUnlessTheTrackHasAudio) {
  Track* t = TrackAt(0);
  // 0x13 has the low nibble 3, which is the channel as long as the track has no audio data. Once
  // it has, the whole byte 0x13 comes back. A null track is answered with track 0's channel.
  t->channel = 0x13;
  EXPECT_EQ(GetTrackChannel(t), 3);
  EXPECT_EQ(GetTrackChannel(nullptr), 3);
  GiveAudioData(0, 44100.0f);
  EXPECT_EQ(GetTrackChannel(t), 0x13);
  // The second slot counts only when the track says it uses it.
  TrackAt(1)->channel = 0x25;
  // Track 1 only borrows track 0's handle. With the second slot filled but its flag clear, 0x25
  // still gives 5; the flag below makes it 0x25.
  TrackAt(1)->audioData2 = TrackAt(0)->audioData;
  EXPECT_EQ(GetTrackChannel(TrackAt(1)), 5);
  TrackAt(1)->audioFlags = kTrackAudioSecondSlot;
  EXPECT_EQ(GetTrackChannel(TrackAt(1)), 0x25);
  // The borrowed handle is taken out again because TearDown releases the audio data of each track,
  // and this block belongs to track 0.
  TrackAt(1)->audioData2 = 0;
}

TEST_F(TrackOutputs, OutputIndexBeyondTheTableTakesTheLastMainOutput) {
  // The table holds main outputs 0 to 2, an aux buss at 3 and the master at 4. Index 9 therefore
  // falls back to 2, not to the last record, and the track takes that output's start program,
  // which MakeOutputs set to 2. Slot 1 is in range and keeps its output.
  MakeOutputs(3, 1);
  Track* t = MultiOutputTrack(9, 2);
  t->outputs[1] = 1 << 8;
  AssignTrackOutputs();
  EXPECT_EQ(t->outputs[0], 2 << 8);
  EXPECT_EQ(t->outputs[1], 1 << 8);
  EXPECT_EQ(t->program, 2);
  EXPECT_EQ(gOutputs[2].shownProgram, 2);
}

TEST_F(TrackOutputs, OutputsOfAudibleTracksAreMarkedExceptForSomeTypes) {
  struct Case {
    uint8_t playFlags;
    uint8_t deviceType;
    bool marked;
  };
  // An output is marked when its track is audible and the device type is neither 17 nor Rewire.
  // Soft synths do count.
  const Case cases[] = {
      {kTrackAudible, kDeviceTypeMidiPort, true},
      {0, kDeviceTypeMidiPort, false},
      {kTrackAudible, 17, false},
      {kTrackAudible, kDeviceTypeRewire, false},
      {kTrackAudible, kDeviceTypeSoftSynth, true},
  };
  for (const Case& c : cases) {
    MakeOutputs(2, 0);
    Track* t = MultiOutputTrack(1);
    // The flags are assigned whole, not added, so that the second case really runs without
    // kTrackAudible.
    t->playFlags = uint8_t(kTrackMultiOutput | c.playFlags);
    t->deviceType = c.deviceType;
    AssignTrackOutputs();
    EXPECT_EQ((gOutputs[1].options & kOutputPlayedByAudibleTrack) != 0, c.marked) << int(c.deviceType);
    EXPECT_EQ(gOutputs[0].options, 0);
    // MakeOutputs overwrites gOutputsHandle without releasing the old block, so each pass has to
    // dispose of its own table.
    DisposeHandleAndClear(&gOutputsHandle);
  }
}

TEST_F(TrackOutputs, NoProgramToSendKeepsTheTracksProgram) {
  MakeOutputs(2, 0);
  // kNoProgram replaces the start program 1 that MakeOutputs gave this output; without it the
  // track's 33 would be overwritten.
  gOutputs[1].startProgram = kNoProgram;
  Track* t = MultiOutputTrack(1);
  t->program = 33;
  AssignTrackOutputs();
  EXPECT_EQ(t->program, 33);
  // Without the several-outputs flag nothing is touched.
  t->playFlags = 0;
  // Index 7 is beyond the two outputs and would be corrected if the track still played through the
  // table.
  t->outputs[0] = 7 << 8;
  AssignTrackOutputs();
  EXPECT_EQ(t->outputs[0], 7 << 8);
}

TEST_F(TrackOutputs, CurrentChannelFollowsTheTracksDestination) {
  Track* t = TrackAt(0);
  // The song has no outputs table yet, so an audio track takes the low nibble of its own channel:
  // 0x12 gives 2.
  t->kind = kTrackKindAudio;
  t->channel = 0x12;
  UpdateCurrentChannel();
  EXPECT_EQ(gCurrentChannel, 2);
  EXPECT_EQ(t->lastChannel, 2);

  MakeOutputs(4, 0);
  t->kind = 0;
  // Output 3 sends on channel 3 and starts with program 3, so the index, the channel and the
  // program all come from the table.
  MultiOutputTrack(3);
  UpdateCurrentChannel();
  EXPECT_EQ(gCurrentOutputIndex, 3);
  EXPECT_EQ(gCurrentChannel, 3);
  EXPECT_EQ(t->lastChannel, 3);
  EXPECT_EQ(t->program, 3);

  // With neither the audio kind nor the table in use, the channel comes from lastChannel. The
  // track's own 0x12 would have given 2.
  t->playFlags = 0;
  t->lastChannel = 9;
  UpdateCurrentChannel();
  EXPECT_EQ(gCurrentChannel, 9);
}

TEST_F(TrackOutputs, TrackOutputComesFromTheTableOrTheTrack) {
  MakeOutputs(2, 0);
  gOutputs[1].slotType[0] = kDeviceTypeMidiPort;
  gOutputs[1].slotPort[0] = 4;
  gOutputs[1].slotType[2] = kDeviceTypeSoftSynth;
  gOutputs[1].slotPort[2] = 7;
  gOutputs[1].slotChannel[2] = 11;
  // Index 5 is beyond the two outputs and resolves to output 1, the one filled in above. Its slot
  // 0 keeps channel 1 from MakeOutputs.
  Track* t = MultiOutputTrack(5);
  t->deviceType = kDeviceTypeNone;
  t->outputPort = 1;
  t->channel = 0x1E;
  struct Case {
    int32_t slot;
    uint8_t kind;
    int32_t port, type, channel;
  };
  // The first two rows read slots 0 and 2 of the table. The other three fall back to the track's
  // own port, type and channel (0x1E gives 14): a track kind without output, then slot numbers
  // above and below the valid range.
  const Case cases[] = {
      {0, 0, 4, kDeviceTypeMidiPort, 1},
      {2, 0, 7, kDeviceTypeSoftSynth, 11},
      {0, kTrackKindNoOutput, 1, kDeviceTypeNone, 14},
      {8, 0, 1, kDeviceTypeNone, 14},
      {-1, 0, 1, kDeviceTypeNone, 14},
  };
  for (const Case& c : cases) {
    t->kind = c.kind;
    // No row expects a port or channel of -1, so a value that GetTrackOutput failed to write would
    // show up.
    int32_t port = -1, type = -1, channel = -1;
    GetTrackOutput(c.slot, &port, &type, &channel, t);
    EXPECT_EQ(port, c.port) << c.slot << "/" << int(c.kind);
    EXPECT_EQ(type, c.type) << c.slot << "/" << int(c.kind);
    EXPECT_EQ(channel, c.channel) << c.slot << "/" << int(c.kind);
  }
  t->kind = 0;
  EXPECT_EQ(GetTrackOutputIndex(), 1);
  t->playFlags = 0;
  EXPECT_EQ(GetTrackOutputIndex(), -1);
}

TEST_F(TrackOutputs, SendRoutineOfEachDeviceType) {
  EXPECT_EQ(GetOutputDriverCallback(kDeviceTypeSoftSynth), gPluginHost.DeliverToSynthPort);
  EXPECT_EQ(GetOutputDriverCallback(kDeviceTypeRewire), gAudioEngine.DeliverToRewireChannel);
  EXPECT_EQ(GetOutputDriverCallback(kDeviceTypeMidiPort), gPlayEngine.SendShortToPortIndex);
  // Types that nothing serves get SendNothing instead of null, so a caller can call the result
  // without a check. FindOutputDriver does report null for them.
  for (int32_t type : {17, 24, 0, int32_t(kDeviceTypeNone)}) {
    EXPECT_EQ(GetOutputDriverCallback(type), &SendNothing) << type;
    EXPECT_EQ(FindOutputDriver(type), nullptr) << type;
  }
}

// An engine with two driver slots. A driver record is only an address here:
// the slot's entry of gFakeDriverTypes, which holds the driver's device type
// (0: the slot is empty).
uint8_t gFakeDriverTypes[kTrackOutputDrivers];
// Runs parallel to gFakeDriverTypes: the same index is the same slot.
MidiSendRoutine gFakeDriverRoutines[kTrackOutputDrivers];

// The pointer is never used as a real AudioDriverOps. It only carries the address of the slot's
// type byte, which the two functions below turn back into the type and, by subtracting the array's
// start, into the slot index.
AudioDriverOps* FakeDriverInSlot(int32_t slot) {
  return gFakeDriverTypes[slot] ? reinterpret_cast<AudioDriverOps*>(&gFakeDriverTypes[slot]) : nullptr;
}
uint8_t FakeDriverType(const AudioDriverOps* driver) { return *reinterpret_cast<const uint8_t*>(driver); }
MidiSendRoutine FakeDriverRoutine(const AudioDriverOps* driver) {
  return gFakeDriverRoutines[reinterpret_cast<const uint8_t*>(driver) - gFakeDriverTypes];
}
// Two separate routines, so that a test can tell which slot answered.
void DeliverToFakeDriver(const MidiPacket*, uint8_t) {}
void DeliverToOtherFakeDriver(const MidiPacket*, uint8_t) {}

// Replaces three hooks of the global gAudioEngine. The whole hook table is copied first and put
// back before the base TearDown, so the song is released with the hooks it was built with and
// later tests do not see the fake drivers.
class TrackOutputDrivers : public TrackOutputs {
 protected:
  void SetUp() override {
    TrackOutputs::SetUp();
    saved_ = gAudioEngine;
    gAudioEngine.GetTrackOutputDriver = FakeDriverInSlot;
    gAudioEngine.AudioDriverDeviceType = FakeDriverType;
    gAudioEngine.AudioDriverEventCallback = FakeDriverRoutine;
  }
  void TearDown() override {
    gAudioEngine = saved_;
    TrackOutputs::TearDown();
  }
  AudioEngineHooks saved_ = {};
};

TEST_F(TrackOutputDrivers, EachDeviceTypeReachesTheDriverThatServesIt) {
  struct Case {
    uint8_t types[kTrackOutputDrivers];
    MidiSendRoutine routines[kTrackOutputDrivers];
    int32_t type;
    int32_t wantSlot;  // -1: no driver
    MidiSendRoutine want;
  };
  const Case cases[] = {
      {{0, 24}, {nullptr, DeliverToFakeDriver}, 24, 1, DeliverToFakeDriver},  // past an empty slot
      {{0, 24}, {nullptr, DeliverToFakeDriver}, 23, -1, SendNothing},
      {{13, 24}, {DeliverToFakeDriver, DeliverToOtherFakeDriver}, 13, 0, DeliverToFakeDriver},
      {{24, 24}, {DeliverToFakeDriver, DeliverToOtherFakeDriver}, 24, 0, DeliverToFakeDriver},  // ASIO first
      {{13, 0}, {nullptr, nullptr}, 13, 0, SendNothing},  // a driver without a routine
  };
  for (const Case& c : cases) {
    // The slots must be filled before the expectations run, since FakeDriverInSlot decides from
    // the type byte whether a slot has a driver.
    for (int32_t slot = 0; slot < kTrackOutputDrivers; ++slot) {
      gFakeDriverTypes[slot] = c.types[slot];
      gFakeDriverRoutines[slot] = c.routines[slot];
    }
    EXPECT_EQ(FindOutputDriver(c.type), c.wantSlot < 0 ? nullptr : FakeDriverInSlot(c.wantSlot)) << c.type;
    // The last case separates the two lookups: the driver is found in slot 0, but as it has no
    // routine the callback is SendNothing, not null.
    EXPECT_EQ(GetOutputDriverCallback(c.type), c.want) << c.type;
  }
}

TEST_F(TrackOutputs, SlotsInTheMaskGetTheirRoutinesTheOthersNone) {
  MakeOutputs(1, 0);
  OutputChannel& o = gOutputs[0];
  o.slotType[0] = kDeviceTypeMidiPort;
  o.slotType[1] = kDeviceTypeSoftSynth;
  o.slotType[2] = kDeviceTypeRewire;
  // A stale id, to show that a slot outside the mask is cleared and not just skipped. Mask 0x05
  // has bits 0 and 2 set, so slot 1 is left out.
  o.slotRoutine[1] = 99;
  SetOutputPorts(&o, 0x05);
  EXPECT_EQ(o.slotMask, 0x05);
  EXPECT_EQ(SendRoutineFromId(o.slotRoutine[0]), gPlayEngine.SendShortToPortIndex);
  EXPECT_EQ(o.slotRoutine[1], 0u);
  EXPECT_EQ(SendRoutineFromId(o.slotRoutine[2]), gAudioEngine.DeliverToRewireChannel);
  o.slotMask = 0x02;
  // This variant takes the mask already stored in the record. With 0x02 only slot 1 gets a
  // routine, and slot 0 loses the one it had.
  SetOutputPortsOfEntry(&o);
  EXPECT_EQ(o.slotRoutine[0], 0u);
  EXPECT_EQ(SendRoutineFromId(o.slotRoutine[1]), gPluginHost.DeliverToSynthPort);
}

TEST_F(TrackOutputs, RoutineIdsAreStableAndUnknownIdsResolveToNothing) {
  // Records store this 32-bit id in place of a pointer. Asking again for the same routine must
  // give the same id, and 0 is kept for no routine in both directions.
  const uint32_t id = SendRoutineId(&SendToNoPort);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(SendRoutineId(&SendToNoPort), id);
  EXPECT_NE(SendRoutineId(&SendNothing), id);
  EXPECT_EQ(SendRoutineId(nullptr), 0u);
  EXPECT_EQ(SendRoutineFromId(0), nullptr);
  EXPECT_EQ(SendRoutineFromId(0xFFFFFFFFu), nullptr);
}

TEST_F(TrackOutputs, CountsComeFromTheBlock) {
  struct Case {
    int32_t main, aux;
  };
  for (const Case& c : {Case{0, 0}, Case{3, 0}, Case{2, 2}, Case{0, 3}}) {
    MakeOutputs(c.main, c.aux);
    EXPECT_EQ(gMainOutputCount, c.main) << c.main << "+" << c.aux;
    EXPECT_EQ(gAuxChannelCount, c.aux) << c.main << "+" << c.aux;
    // The master is the record at main + aux, so the index after it is the first one outside the
    // table.
    EXPECT_EQ(GetOutputRecord(c.main + c.aux + 1), nullptr);
    DisposeHandleAndClear(&gOutputsHandle);
  }
  // The master's own aux bit is cleared; it never counts as an aux buss.
  MakeOutputs(1, 0);
  // With one main output, record 1 is the master. RecountOutputs has to clear the bit there or the
  // master would be taken for an aux buss.
  gOutputs[1].flags = kOutputAuxBuss;
  gOutputs[1].volume = 90;
  RecountOutputs();
  EXPECT_EQ(gMainOutputCount, 1);
  EXPECT_EQ(gOutputs[1].flags, 0);
  EXPECT_EQ(GetMasterOutputVolume(), 90);
  DisposeHandleAndClear(&gOutputsHandle);
  // Disposing of the handle does not refresh the pointer and counts; this call does. Without a
  // table the master volume reads as 127.
  TakeOutputsPointer();
  EXPECT_EQ(gMainOutputCount, 0);
  EXPECT_EQ(GetMasterOutputVolume(), 127);
}

}  // namespace
