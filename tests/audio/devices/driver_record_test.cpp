// The driver record as the engine walks it: which drivers start, get their
// sub-blocks and are prepared, the sample size of a pair, the order in which
// start-up makes drivers active, and the test hook that stands a driver in
// for the Windows-audio record.
#include <gtest/gtest.h>

#include <vector>

#include "audio/devices/audio_drivers.h"
#include "audio/graph/channel_node.h"
#include "audio/devices/driver_record.h"
#include "audio/engine_warnings.h"
#include "core/ui_hooks.h"
#include "midi/ports/midi_settings.h"
#include "model/audio_hooks.h"
#include "model/device_types.h"
#include "model/output_channel.h"

namespace {

// What the fake drivers were asked, in order.
std::vector<std::string> gCalls;

// What one fake answers. The tests set these fields, except subBlocks, which the fake writes
// itself to show what it was given.
struct FakeDriver {
  const char* name;
  OSErr initResult;
  int32_t pairs;
  int32_t blockFrames;
  OSErr settingsResult;
  int32_t subBlocks;
};

// Indexed like gAudioDrivers: 0 stands in the ASIO slot, 1 in the Windows audio slot.
FakeDriver gFakes[2];

// The operations are function pointers, so the lambdas can capture nothing. The index is a
// template argument instead, which gives each fake its own set of functions bound to its own entry
// in gFakes.
template <int N>
AudioDriverOps MakeFake(uint8_t deviceType) {
  // Zeroed, so operations not set below are null, as are the node list and the link to the next
  // driver.
  AudioDriverOps ops{};
  ops.deviceType = deviceType;
  ops.sampleBits = 16;
  ops.InitDriver = [](const uint8_t*) {
    gCalls.push_back(std::string(gFakes[N].name) + ".init");
    return gFakes[N].initResult;
  };
  ops.GetOutputPairCount = [] { return gFakes[N].pairs; };
  ops.GetBlockFrames = [] { return gFakes[N].blockFrames; };
  ops.ApplyDeviceSettings = [](AudioChannelNode*) {
    gCalls.push_back(std::string(gFakes[N].name) + ".settings");
    return gFakes[N].settingsResult;
  };
  ops.StartDevice = [] { gCalls.push_back(std::string(gFakes[N].name) + ".start"); };
  ops.SetSubBlocks = [](int32_t value) {
    // The driver's rule: 1 below 0x10000, else value >> 16.
    gFakes[N].subBlocks = value < 0x10000 ? 1 : value >> 16;
    return gFakes[N].subBlocks;
  };
  return ops;
}

class DriverRecord : public ::testing::Test {
 protected:
  // Both driver slots get fresh fakes that open without error: ASIO with 4 pairs and blocks of 256
  // frames, wave with 2 pairs and blocks of 512. The real values are saved before they are
  // replaced.
  void SetUp() override {
    gCalls.clear();
    gFakes[0] = {"asio", 0, 4, 256, 0, 0};
    gFakes[1] = {"wave", 0, 2, 512, 0, 0};
    savedDrivers_[0] = gAudioDrivers[0];
    savedDrivers_[1] = gAudioDrivers[1];
    savedActive_ = gActiveAudioDrivers;
    savedType_ = gDefaultDeviceType;
    savedMaxFrames_ = gMaxBlockFrames;
    gAudioDrivers[0] = &asio_;
    gAudioDrivers[1] = &wave_;
    gActiveAudioDrivers = nullptr;
  }
  // The fakes are members of the fixture and die with it, so the global table and the active list
  // must stop pointing at them here. Warnings and pending window updates are emptied so that the
  // next test starts without them.
  void TearDown() override {
    gAudioDrivers[0] = savedDrivers_[0];
    gAudioDrivers[1] = savedDrivers_[1];
    gActiveAudioDrivers = savedActive_;
    gDefaultDeviceType = savedType_;
    gMaxBlockFrames = savedMaxFrames_;
    gEngineWarnings.store(0);
    TakePendingWindowUpdates();
  }

  AudioDriverOps asio_ = MakeFake<0>(kDeviceTypeAsio);
  AudioDriverOps wave_ = MakeFake<1>(kDeviceTypeWinAudio);
  AudioChannelNode node_{};

 private:
  AudioDriverOps* savedDrivers_[2];
  AudioDriverOps* savedActive_;
  uint8_t savedType_;
  int32_t savedMaxFrames_;
};

TEST_F(DriverRecord, StaticRecordsHaveTheirDeviceTypesAndDropMidi) {
  EXPECT_EQ(gAsioDriver.deviceType, kDeviceTypeAsio);
  EXPECT_EQ(gWinAudioDriver.deviceType, kDeviceTypeWinAudio);
  EXPECT_EQ(gRenderDriver.deviceType, kDeviceTypeRender);
  EXPECT_EQ(gRenderDriver.sampleBits, 16);
  EXPECT_EQ(gRenderDriver.sampleRate, 44100.0f);
  // SendEvents is present in all three records, while OptionalHook is null in each, so a caller
  // has to test it before calling.
  for (const AudioDriverOps* record : {&gAsioDriver, &gWinAudioDriver, &gRenderDriver}) {
    EXPECT_NE(record->SendEvents, nullptr);
    EXPECT_EQ(record->OptionalHook, nullptr);
  }
}

TEST_F(DriverRecord, BothDriversActiveListWindowsAudioFirst) {
  int32_t pair = 1;
  // A length byte followed by the characters. The literal is split because C and a are hex digits
  // and would otherwise be read as part of the escape.
  EXPECT_FALSE(RegisterAudioDrivers(reinterpret_cast<const uint8_t*>("\x04" "Card"), &pair));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"asio.init", "wave.init"}));
  // The drivers are asked in slot order, but the list comes out the other way round, with the
  // driver asked last at its head.
  ASSERT_EQ(gActiveAudioDrivers, &wave_);
  EXPECT_EQ(wave_.next, &asio_);
  EXPECT_EQ(asio_.next, nullptr);
  // The first driver that opened its device gives the default device type.
  EXPECT_EQ(gDefaultDeviceType, kDeviceTypeAsio);
  EXPECT_EQ(pair, 1);
}

TEST_F(DriverRecord, RegistrationCases) {
  // The last three fields are the expected results: whether the setup opens, how many drivers are
  // active, and the output pair afterwards. The cases that correct the pair keep wave out with -1,
  // so only the ASIO pairs count: a saved pair 9 is past 4 pairs and gives the default 3, but with
  // 2 pairs the default 5 is past the end as well and gives 0.
  const struct {
    const char* what;
    OSErr asio, wave;
    const char* name;
    int32_t asioPairs, wavePairs, savedPair, defaultPair;
    bool setup;
    int32_t activeCount, pairAfter;
  } cases[] = {
      {"device not open still active, setup opens", kErrDriverDeviceNotOpen, -1, "\x01" "X", 4, 2, 0, 0, true, 1, 0},
      {"an unusable driver stays out", -1, 0, "\x01" "X", 4, 2, 1, 0, false, 1, 1},
      {"a first start (no saved name) asks nothing", 0, -1, "", 4, 2, 2, 0, false, 1, 2},
      {"nor without any device", kErrDriverDeviceNotOpen, kErrDriverDeviceNotOpen, "", 0, 0, 0, 0, false, 2, 0},
      {"saved pair beyond the device: the default pair", 0, -1, "\x01" "X", 4, 2, 9, 3, false, 1, 3},
      {"default pair beyond it too: pair 0", 0, -1, "\x01" "X", 2, 2, 9, 5, false, 1, 0},
      {"no output pair anywhere opens the setup", 0, 0, "\x01" "X", 0, 0, 0, 0, true, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Links made by the case before would otherwise still be there and upset the count.
    gActiveAudioDrivers = nullptr;
    asio_.next = wave_.next = nullptr;
    gFakes[0].initResult = c.asio;
    gFakes[1].initResult = c.wave;
    gFakes[0].pairs = c.asioPairs;
    gFakes[1].pairs = c.wavePairs;
    asio_.defaultOutputPair = uint8_t(c.defaultPair);
    int32_t pair = c.savedPair;
    EXPECT_EQ(RegisterAudioDrivers(reinterpret_cast<const uint8_t*>(c.name), &pair), c.setup);
    int32_t count = 0;
    for (AudioDriverOps* d = gActiveAudioDrivers; d != nullptr; d = d->next) ++count;
    EXPECT_EQ(count, c.activeCount);
    EXPECT_EQ(pair, c.pairAfter);
  }
}

TEST_F(DriverRecord, NoDriverToAskOpensNoSetup) {
  // Device records whose drivers do not exist: no initialisation to call.
  AudioDriverOps asio = gAsioDriver;
  // Copies, so that the static records keep their operations. The table points at these locals
  // until TearDown puts the saved entries back.
  AudioDriverOps windowsAudio = gWinAudioDriver;
  asio.InitDriver = windowsAudio.InitDriver = nullptr;
  gAudioDrivers[0] = &asio;
  gAudioDrivers[1] = &windowsAudio;
  int32_t pair = 0;
  EXPECT_FALSE(RegisterAudioDrivers(nullptr, &pair));
  // A record with nothing to initialise stays out of the list, unlike a driver that reports its
  // device as not open, which is still made active.
  EXPECT_EQ(gActiveAudioDrivers, nullptr);
}

TEST_F(DriverRecord, OnlyDriversWithNodesAndOutputsStart) {
  // Both conditions are needed: a node list and the output flag. The input flag neither starts a
  // driver nor keeps one from starting.
  const struct {
    bool nodes;
    uint8_t flags;
    bool started;
  } cases[] = {{true, kDriverHasOutputs, true},
               {false, kDriverHasOutputs, false},
               {true, kDriverHasInputs, false},
               {true, kDriverHasOutputs | kDriverHasInputs, true}};
  for (const auto& c : cases) {
    gCalls.clear();
    gActiveAudioDrivers = &wave_;
    wave_.next = nullptr;
    wave_.nodeList = c.nodes ? &node_ : nullptr;
    wave_.flags = c.flags;
    // A driver that is passed over is not an error.
    EXPECT_EQ(StartActiveDrivers(), noErr);
    EXPECT_EQ(gCalls.size(), c.started ? 1u : 0u) << int(c.flags) << c.nodes;
  }
}

TEST_F(DriverRecord, SubBlocksReachDriversWithNodes) {
  gActiveAudioDrivers = &wave_;
  wave_.next = &asio_;
  asio_.next = nullptr;
  wave_.nodeList = &node_;
  asio_.nodeList = nullptr;
  // The count is the upper 16 bits, but at least 1: 0x30000 gives 3, 0x18000 gives 1 with its
  // fraction dropped, and 0xFFFF is raised from 0 to 1.
  const struct {
    int32_t value, subBlocks;
  } cases[] = {{0x18000, 1}, {0x30000, 3}, {0, 1}, {0x10000, 1}, {0xFFFF, 1}};
  for (const auto& c : cases) {
    // The fake's rule gives at least 1 for these values, so a -1 that survives shows that the
    // operation was not called.
    gFakes[0].subBlocks = -1;
    SetDriverSubBlocks(c.value);
    EXPECT_EQ(gFakes[1].subBlocks, c.subBlocks) << std::hex << c.value;
    EXPECT_EQ(gFakes[0].subBlocks, -1) << "a driver without nodes is skipped";
  }
  // A driver without the operation is skipped as well.
  wave_.SetSubBlocks = nullptr;
  // There is nothing to compare: a call through the null pointer would crash the test.
  SetDriverSubBlocks(0x20000);
}

TEST_F(DriverRecord, PrepareForTheFirstNodeOnly) {
  // Two of these warnings describe the device's format and are cleared by the preparation. The
  // metronome warning has another cause and must survive.
  gEngineWarnings.store(kWarningMetronomeFailed | kWarningRateConverting | kWarningEightBitAudio);
  // Empties the pending updates, so that the editor bit found below can only come from the
  // preparation.
  TakePendingWindowUpdates();
  gMaxBlockFrames = 128;
  wave_.bufferHalf = 1;
  wave_.sinkHalf = 1;
  // The error of the device settings is handed back as the result, yet the buffer halves, the
  // warnings and the largest block are updated all the same.
  gFakes[1].settingsResult = -9;
  EXPECT_EQ(PrepareDriverForNode(&wave_, &node_), -9);
  EXPECT_EQ(gEngineWarnings.load(), kWarningMetronomeFailed);
  EXPECT_NE(TakePendingWindowUpdates() & (1u << kKindGraphicEditor), 0u);
  EXPECT_EQ(wave_.bufferHalf, 0);
  EXPECT_EQ(wave_.sinkHalf, 0);
  // Raised from 128 to the driver's 512 frames.
  EXPECT_EQ(gMaxBlockFrames, 512);

  // A smaller block never lowers the largest; with no warning to clear the
  // editor is left alone.
  gFakes[0].blockFrames = 64;
  EXPECT_EQ(PrepareDriverForNode(&asio_, &node_), noErr);
  EXPECT_EQ(gMaxBlockFrames, 512);
  EXPECT_EQ(TakePendingWindowUpdates() & (1u << kKindGraphicEditor), 0u);

  // A driver that already carries a node: nothing changes.
  gCalls.clear();
  wave_.nodeList = &node_;
  wave_.bufferHalf = 1;
  gEngineWarnings.store(kWarningEightBitAudio);
  // The fake's settings result is still -9, so noErr also shows that the device was not asked
  // again.
  EXPECT_EQ(PrepareDriverForNode(&wave_, &node_), noErr);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(wave_.bufferHalf, 1);
  EXPECT_EQ(gEngineWarnings.load(), kWarningEightBitAudio);
}

TEST_F(DriverRecord, PairBitsFromTheTableOrTheRecord) {
  uint8_t table[3] = {16, 24, 32};
  // The pair count is what bounds the table, as the table itself carries no length.
  gFakes[1].pairs = 3;
  wave_.sampleBits = 20;
  // Without a table the record's own size holds for each pair.
  EXPECT_EQ(DriverPairBits(&wave_, 2), 20);
  wave_.pairBits = table;
  EXPECT_EQ(DriverPairBits(&wave_, 0), 16);
  EXPECT_EQ(DriverPairBits(&wave_, 1), 24);
  EXPECT_EQ(DriverPairBits(&wave_, 2), 32);
  // A stored port past the device's pairs (the table's end): the record's size.
  for (int32_t pair : {3, 200, -1}) EXPECT_EQ(DriverPairBits(&wave_, pair), 20) << pair;
}

// An output fits its audio device while the device has the output pair it
// names; outputs of other kinds, or on a device that reports no pairs yet,
// always fit.
TEST_F(DriverRecord, AnOutputFitsItsDeviceWhenTheDeviceHasItsPair) {
  const AudioEngineHooks saved = gAudioEngine;
  // Slots outside the driver table have no driver, so the lookup must not index with them.
  gAudioEngine.GetTrackOutputDriver = [](int32_t slot) {
    return slot >= 0 && slot < kAudioDriverCount ? gAudioDrivers[slot] : nullptr;
  };
  gAudioEngine.AudioDriverDeviceType = [](const AudioDriverOps* driver) { return driver->deviceType; };
  const struct Case {
    const char* what;
    uint8_t type, port;
    int32_t wavePairs;
    bool fits;
  } cases[] = {
      {"the device's first pair", kDeviceTypeWinAudio, 0, 2, true},
      {"its last pair", kDeviceTypeWinAudio, 1, 2, true},
      {"a pair past the device's", kDeviceTypeWinAudio, 2, 2, false},
      {"far past it", kDeviceTypeWinAudio, 200, 2, false},
      {"a device that reports no pairs yet", kDeviceTypeWinAudio, 5, 0, true},
      {"the other driver's own pairs count", kDeviceTypeAsio, 3, 2, true},
      {"a MIDI port", kDeviceTypeMidiPort, 40, 2, true},
      {"a soft synth", kDeviceTypeSoftSynth, 9, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gFakes[1].pairs = c.wavePairs;
    OutputChannel output{};
    output.slotType[0] = c.type;
    output.slotPort[0] = c.port;
    EXPECT_EQ(OutputLayoutFitsDevice(&output), c.fits);
  }
  // TearDown knows nothing of these hooks, so the test puts them back itself.
  gAudioEngine = saved;
}

TEST_F(DriverRecord, TestHookStandsInForWindowsAudio) {
  // Only ASIO is active, so the installed driver has to be added to the list as well as put into
  // the table.
  gActiveAudioDrivers = &asio_;
  asio_.next = nullptr;
  AudioDriverOps capture = MakeFake<1>(kDeviceTypeWinAudio);
  InstallTestAudioDriver(&capture);
  EXPECT_EQ(gAudioDrivers[kWinAudioDriverSlot], &capture);
  EXPECT_EQ(gActiveAudioDrivers, &capture);
  EXPECT_EQ(capture.next, &asio_);
  // A second install replaces the first and keeps what the removal restores.
  AudioDriverOps other = MakeFake<1>(kDeviceTypeWinAudio);
  InstallTestAudioDriver(&other);
  EXPECT_EQ(gActiveAudioDrivers, &other);
  EXPECT_EQ(other.next, &asio_);
  // Back to what stood there before the first install: the fixture's record in the slot, and the
  // list without a Windows audio driver.
  RemoveTestAudioDriver();
  EXPECT_EQ(gAudioDrivers[kWinAudioDriverSlot], &wave_);
  EXPECT_EQ(gActiveAudioDrivers, &asio_);
  // With nothing installed a removal changes nothing.
  RemoveTestAudioDriver();
  EXPECT_EQ(gActiveAudioDrivers, &asio_);
}

}  // namespace
