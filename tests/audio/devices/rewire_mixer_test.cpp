// The mixer's ReWire library: found in the ReWire folder, bound by its
// entry names, its devices listed; a missing library leaves everything as it
// was, and a library that lacks an entry or answers garbage is refused with
// a message naming it. The options and the chosen device outlast the run.
#include "audio/devices/rewire_mixer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audio_commands.h"
#include "audio/audio_idle.h"
#include "audio/graph/channel_node.h"
#include "midi/clock/tick_scheduler.h"
#include "model/audio_hooks.h"
#include "model/conductor_event.h"
#include "audio/graph/engine_graph.h"
#include "audio/rewire_interface.h"
#include "core/pascal_strings.h"
#include "core/standin_user_feedback.h"
#include "core/stored_records.h"
#include "core/ui_hooks.h"
#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "model/resolution.h"
#include "platform/resources.h"
#include "plugins/plugin_events.h"
#include "tests/rewire/test_engine_pattern.h"
#include "tests/support/preferences_part.h"
#include "tests/support/test_env.h"

namespace {

constexpr const char* kReWireTestControlVariable = "KESTEL_REWIRE_TEST_CONTROL";

std::string ReWireTestLibrary() { return TestBinaryDir() + "/kestel_rewire_test.so"; }
std::string ReWirePartialTestLibrary() { return TestBinaryDir() + "/kestel_rewire_test_partial.so"; }

class ReWireMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTestFolder("rewire");
    setenv(kReWireFolderVariable, folder_.c_str(), 1);
    control_ = folder_ + "-control.txt";
    setenv(kReWireTestControlVariable, control_.c_str(), 1);
    // The test's own load keeps the library's state past the mixer's unloading.
    engine_ = dlopen(ReWireTestLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(engine_, nullptr) << dlerror();
    isOpen_ = reinterpret_cast<int32_t (*)()>(dlsym(engine_, "KestelReWireTestIsOpen"));
    ASSERT_NE(isOpen_, nullptr);
  }
  void TearDown() override {
    CloseReWireLibrary();
    gReWireMixer.library.problem.clear();
    unsetenv(kReWireFolderVariable);
    unsetenv(kReWireTestControlVariable);
    if (engine_ != nullptr) dlclose(engine_);
  }
  void Install(const std::string& name, const std::string& library) {
    ASSERT_EQ(symlink(library.c_str(), (folder_ + "/" + name).c_str()), 0);
  }
  void Control(const std::string& text) { WriteFileBytes(control_, text); }

  std::string folder_;
  std::string control_;
  void* engine_ = nullptr;
  int32_t (*isOpen_)() = nullptr;
};

TEST_F(ReWireMixerTest, ListsTheConnectedProgramsWithTheirChannels) {
  Install("ReWire.so", ReWireTestLibrary());
  Control("device 2 Drum Machine\ndevice 8 Synth Rack One\n");
  int32_t result = 0;
  ASSERT_TRUE(OpenReWire(&result));
  EXPECT_EQ(result, kReWireOk);
  EXPECT_EQ(isOpen_(), 1);
  ASSERT_EQ(FetchReWireDevices(), kReWireOk);
  const std::vector<ReWireDeviceSummary> devices = ReWireDeviceSummaries();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].name, "Drum Machine");
  EXPECT_EQ(devices[0].channels, 2);
  EXPECT_EQ(devices[1].name, "Synth Rack One");
  EXPECT_EQ(devices[1].channels, 8);
  // Opening again only says so, and counts as open.
  EXPECT_TRUE(OpenReWire(&result));
  EXPECT_EQ(result, kReWireErrorAlreadyOpen);
  CloseReWireLibrary();
  EXPECT_EQ(isOpen_(), 0);
  EXPECT_EQ(gReWireMixer.library.module, nullptr);
  EXPECT_TRUE(ReWireDeviceSummaries().empty());
}

TEST_F(ReWireMixerTest, TheDebugLibraryComesFirstAndOneThatDoesNotLoadIsPassedOver) {
  Install("ReWire.so", ReWireTestLibrary());
  Install("ReWireDebug.so", ReWirePartialTestLibrary());
  int32_t result = 0;
  EXPECT_FALSE(OpenReWire(&result));
  EXPECT_EQ(result, kReWireErrorDllTooOld);
  EXPECT_NE(ReWireProblem().find(folder_ + "/ReWireDebug.so"), std::string::npos) << ReWireProblem();

  ASSERT_EQ(unlink((folder_ + "/ReWireDebug.so").c_str()), 0);
  WriteFileBytes(folder_ + "/ReWireDebug.so", "not a library");
  Control("device 2 Drum Machine\n");
  ASSERT_TRUE(OpenReWire(&result));
  EXPECT_EQ(gReWireMixer.library.path, folder_ + "/ReWire.so");
}

TEST_F(ReWireMixerTest, WithoutALibraryNothingOpensAndNothingIsMade) {
  int32_t result = 0;
  EXPECT_FALSE(OpenReWire(&result));
  EXPECT_EQ(result, kReWireErrorDllNotFound);
  EXPECT_EQ(ReWireErrorToMessage(result), 79);
  EXPECT_NE(ReWireProblem().find(folder_), std::string::npos) << ReWireProblem();
  EXPECT_FALSE(gReWireMixer.open);
  EXPECT_EQ(gReWireMixer.library.module, nullptr);
  EXPECT_EQ(FetchReWireDevices(), kReWireErrorDllNotFound);
  EXPECT_TRUE(ReWireDeviceSummaries().empty());

  // Looked for in the common files folder of the settings home, which the
  // look does not create.
  unsetenv(kReWireFolderVariable);
  const std::string common = TestHome() + "/CommonFiles";
  struct stat before {};
  const bool existed = stat(common.c_str(), &before) == 0;
  EXPECT_FALSE(OpenReWire(&result));
  EXPECT_EQ(ReWireLibraryFolder(), common + "/Propellerhead Software/ReWire");
  struct stat after {};
  EXPECT_EQ(stat(common.c_str(), &after) == 0, existed);
  EXPECT_NE(stat((common + "/Propellerhead Software").c_str(), &after), 0);
}

struct ReWireGarbageCase {
  const char* what;
  const char* control;
  bool partialLibrary;
  const char* problem;  // part of the refusal's message
};

class ReWireGarbageTest : public ReWireMixerTest, public ::testing::WithParamInterface<ReWireGarbageCase> {};

TEST_P(ReWireGarbageTest, IsRefusedWithAMessageAndTheLibraryClosed) {
  const ReWireGarbageCase& garbage = GetParam();
  Install("ReWire.so", garbage.partialLibrary ? ReWirePartialTestLibrary() : ReWireTestLibrary());
  Control(garbage.control);
  int32_t result = 0;
  if (OpenReWire(&result)) result = FetchReWireDevices();
  EXPECT_EQ(result, kReWireErrorDllTooOld);
  EXPECT_NE(ReWireProblem().find(folder_ + "/ReWire.so"), std::string::npos) << ReWireProblem();
  EXPECT_NE(ReWireProblem().find(garbage.problem), std::string::npos) << ReWireProblem();
  EXPECT_FALSE(gReWireMixer.open);
  EXPECT_EQ(gReWireMixer.library.module, nullptr);
  EXPECT_TRUE(ReWireDeviceSummaries().empty());
  EXPECT_EQ(isOpen_(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ReWireGarbageTest,
    ::testing::Values(ReWireGarbageCase{"missing entry", "device 2 A\n", true, "RWM2GetDeviceInfoImp"},
                      ReWireGarbageCase{"negative count", "device 2 A\ncount -3\n", false, "count of -3"},
                      ReWireGarbageCase{"huge count", "device 2 A\ncount 1000000\n", false, "count of 1000000"},
                      ReWireGarbageCase{"damaged record", "device 2 A\ndevice 2 B\ndamaged 1\n", false, "device 1"}),
    [](const ::testing::TestParamInfo<ReWireGarbageCase>& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });


// What the interface was asked to show: the menu's device items and alerts.
std::vector<std::string> gMenuDevices;
std::vector<int16_t> gAlerts;
int32_t gBeeps = 0;

// The mixer with the test engine installed and its entries for the tests:
// what the devices received and how far they rendered.
class ReWireDevicesTest : public ReWireMixerTest {
 protected:
  void SetUp() override {
    ReWireMixerTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&resources_, "rewire_devices"));
    Install("ReWire.so", ReWireTestLibrary());
    gMenuDevices.clear();
    gAlerts.clear();
    gBeeps = 0;
    saved_ = gReWireInterface;
    gReWireInterface.SetReWireDeviceItems = [](const char* const* names, int32_t count) {
      gMenuDevices.assign(names, names + count);
    };
    gReWireInterface.ShowErrorAlert = [](int16_t message) { gAlerts.push_back(message); };
    gReWireInterface.PlayBeep = [] { ++gBeeps; };
    gReWireOptions = 0;
    gReWireMixer.savedDevice = 0;
    gTransportRequest.store(0);
    gEngineError.store(0);
    Bind(&openDevices_, "KestelReWireTestOpenDevices");
    Bind(&panelLaunched_, "KestelReWireTestPanelLaunched");
    Bind(&blocks_, "KestelReWireTestBlocks");
    Bind(&receivedCount_, "KestelReWireTestReceivedCount");
    Bind(&received_, "KestelReWireTestReceived");
    Bind(&lastInput_, "KestelReWireTestLastInput");
    Bind(&audioInfo_, "KestelReWireTestAudioInfo");
    Bind(&request_, "KestelReWireTestRequest");
  }
  void TearDown() override {
    CloseReWire();
    gReWireInterface = saved_;
    gReWireOptions = 0;
    gTransportRequest.store(0);
    gEngineError.store(0);
    ReWireMixerTest::TearDown();
    CloseProgramResources(&resources_);
  }
  template <class Entry>
  void Bind(Entry* entry, const char* name) {
    *entry = reinterpret_cast<Entry>(dlsym(engine_, name));
    ASSERT_NE(*entry, nullptr) << name;
  }
  std::vector<ReWireEvent> Received() {
    std::vector<ReWireEvent> events(static_cast<size_t>(receivedCount_()));
    for (size_t index = 0; index < events.size(); ++index) received_(int32_t(index), &events[index]);
    return events;
  }
  ReWireDriveAudioInput LastInput() {
    ReWireDriveAudioInput input{};
    lastInput_(&input);
    return input;
  }
  void Request(uint16_t type, int32_t value, int32_t value2 = 0, uint8_t byte = 0) {
    ReWireEvent event{};
    event.type = type;
    event.value = value;
    event.value2 = value2;
    event.bus = byte;
    request_(&event);
  }
  int32_t Drive(int32_t frames, const PluginEventList* events = nullptr) {
    left_.assign(size_t(frames), 0.0f);
    right_.assign(size_t(frames), 0.0f);
    float* buffers[2] = {left_.data(), right_.data()};
    return ReWireDriveAudio(nullptr, buffers, events, frames);
  }
  static std::string ChannelName(int32_t programChannel) {
    uint8_t name[256] = {};
    GetReWireChannelName(programChannel, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
  }

  int16_t resources_ = -1;
  ReWireInterfaceHooks saved_{};
  std::vector<float> left_, right_;
  int32_t (*openDevices_)() = nullptr;
  int32_t (*panelLaunched_)(int32_t) = nullptr;
  int32_t (*blocks_)(int32_t) = nullptr;
  int32_t (*receivedCount_)() = nullptr;
  void (*received_)(int32_t, ReWireEvent*) = nullptr;
  void (*lastInput_)(ReWireDriveAudioInput*) = nullptr;
  void (*audioInfo_)(ReWireAudioInfo*) = nullptr;
  void (*request_)(const ReWireEvent*) = nullptr;
};

constexpr const char* kTwoDevices =
    "device 2 Drum Machine\n"
    "device 8 Synth Rack\n"
    "channel 1 0 0 Bass\n"
    "channel 1 0 3 Lead\n"
    "channel 1 2 1\n"
    "channel 1 255 0 Hidden\n"
    "channel 1 7 15 Pad\n";

TEST_F(ReWireDevicesTest, StartOpensEveryDeviceListsThemAndNumbersTheChosenDevicesChannels) {
  Control(kTwoDevices);
  ASSERT_EQ(StartReWire(1), kReWireOk);
  EXPECT_TRUE(gReWireMixer.open);
  EXPECT_EQ(openDevices_(), 2);
  EXPECT_EQ(gMenuDevices, (std::vector<std::string>{"Drum Machine", "Synth Rack"}));
  EXPECT_EQ(gReWireDevice, 1);
  EXPECT_NE(gReWireDeviceHandle, nullptr);
  EXPECT_NE(gReWireOptions & kReWireOptionTransports, 0);
  EXPECT_EQ(gReWireMixer.audible[0], 0);
  EXPECT_EQ(gReWireMixer.audible[1], 1);
  // Only the chosen device's panel is launched.
  EXPECT_EQ(panelLaunched_(0), 0);
  EXPECT_EQ(panelLaunched_(1), 1);
  // Named channels are numbered in bus and channel order; the unnamed one
  // and bus 255 are left out.
  ASSERT_EQ(ReWireChannelCount(), 3);
  EXPECT_EQ(ChannelName(0), "Bass");
  EXPECT_EQ(ChannelName(1), "Lead");
  EXPECT_EQ(ChannelName(2), "Pad");
  EXPECT_EQ(ChannelName(3), "ReWire");
  EXPECT_EQ(GetReWireChannelIndex(2), 2);
  EXPECT_EQ(GetReWireChannelIndex(9), 9);
  EXPECT_EQ(gReWireMixer.busOfProgramChannel[2], 7);
  EXPECT_EQ(gReWireMixer.channelOfProgramChannel[2], 15);

  // Listing every channel keeps the numbers the named ones had; the new one
  // counts on.
  gReWireOptions |= kReWireOptionAllChannels;
  EXPECT_EQ(BuildReWireChannelTable(1), 3);
  ASSERT_EQ(ReWireChannelCount(), 4);
  EXPECT_EQ(ChannelName(0), "Bass");
  EXPECT_EQ(ChannelName(1), "Lead");
  EXPECT_EQ(ChannelName(2), "Pad");
  EXPECT_EQ(ChannelName(3), "");
  EXPECT_EQ(GetReWireChannelIndex(2), 3);  // bus 2's channel sits third
  EXPECT_EQ(GetReWireChannelIndex(3), 2);

  // Without a current device the names are bracketed.
  gReWireDevice = -1;
  EXPECT_EQ(ChannelName(1), "[Lead]");

  // Starting again while started opens nothing twice: the device becomes
  // current.
  EXPECT_EQ(StartReWire(0), kReWireOk);
  EXPECT_EQ(openDevices_(), 2);
  EXPECT_EQ(gReWireDevice, 0);
  EXPECT_EQ(gReWireMixer.audible[0], 1);
  EXPECT_EQ(gReWireMixer.audible[1], 0);
}

TEST_F(ReWireDevicesTest, ANumberKeptFromThePreviousTableIsNeverGivenTwice) {
  Control("device 2 Rack\nchannel 0 0 0 One\nchannel 0 0 1\nchannel 0 0 2 Two\n");
  ASSERT_EQ(StartReWire(0), kReWireOk);
  ASSERT_EQ(ReWireChannelCount(), 2);  // One 0, Two 1
  // A counter that hands out a number a kept entry holds (as one that ran
  // past the table's numbers would): the newcomer takes the lowest free one.
  gReWireMixer.channelCounter = 1;
  gReWireOptions |= kReWireOptionAllChannels;
  BuildReWireChannelTable(0);
  std::vector<int16_t> numbers;
  for (const ReWireChannelEntry& entry : gReWireMixer.channels) numbers.push_back(entry.programChannel);
  EXPECT_EQ(numbers, (std::vector<int16_t>{0, 2, 1}));
  EXPECT_EQ(gReWireMixer.channelOfProgramChannel[1], 2);
  EXPECT_EQ(gReWireMixer.channelOfProgramChannel[2], 1);
}

TEST_F(ReWireDevicesTest, CloseIsRefusedWhileADeviceSaysNoAndOtherwiseClosesEverything) {
  Control(std::string(kTwoDevices) + "refuse close 0\n");
  ASSERT_EQ(StartReWire(0), kReWireOk);
  EXPECT_EQ(CloseReWire(), kReWireMessageCannotQuit);
  EXPECT_TRUE(gReWireMixer.open);
  EXPECT_EQ(openDevices_(), 2);
  EXPECT_EQ(gReWireDevice, 0);
  EXPECT_EQ(isOpen_(), 1);
  CloseReWireLibrary();

  Control(kTwoDevices);
  ASSERT_EQ(StartReWire(1), kReWireOk);
  EXPECT_EQ(CloseReWire(), 0);
  EXPECT_FALSE(gReWireMixer.open);
  EXPECT_EQ(openDevices_(), 0);
  EXPECT_EQ(isOpen_(), 0);
  EXPECT_EQ(gReWireDevice, -1);
  EXPECT_EQ(gReWireDeviceHandle, nullptr);
  EXPECT_EQ(gReWireOptions & kReWireOptionTransports, 0);
  EXPECT_EQ(ReWireChannelCount(), 0);
  EXPECT_TRUE(gMenuDevices.empty());
  EXPECT_EQ(gReWireMixer.library.module, nullptr);
  // A block after the close drives nothing.
  EXPECT_EQ(Drive(16), kReWireOk);
  EXPECT_EQ(blocks_(1), 0);
}

TEST_F(ReWireDevicesTest, AFailedStartClosesAgainAndNamesTheResult) {
  Control("device 2 A\nfail open 107\n");
  EXPECT_EQ(StartReWire(0), 107);
  EXPECT_EQ(ReWireErrorToMessage(107), 83);
  EXPECT_FALSE(gReWireMixer.open);
  EXPECT_EQ(gReWireDevice, -1);
  EXPECT_EQ(gReWireMixer.library.module, nullptr);
  // Without a library nothing changes but the result.
  unlink((folder_ + "/ReWire.so").c_str());
  EXPECT_EQ(StartReWire(0), kReWireErrorDllNotFound);
  EXPECT_EQ(gReWireDevice, -1);
  EXPECT_TRUE(gReWireMixer.devices.empty());
}

TEST_F(ReWireDevicesTest, TheAudioInformationIsSentOnlyWhenItChanges) {
  Control(kTwoDevices);
  EXPECT_EQ(SetReWireAudioInfo(256, 44100.0), 0);  // not open: nothing
  ReWireAudioInfo info{};
  audioInfo_(&info);
  EXPECT_EQ(info.structSize, 0);
  ASSERT_EQ(StartReWire(0), kReWireOk);
  EXPECT_EQ(SetReWireAudioInfo(512, 48000.9), 0);
  audioInfo_(&info);
  EXPECT_EQ(info.structSize, int32_t(sizeof(ReWireAudioInfo)));
  EXPECT_EQ(info.sampleRate, 48000);
  EXPECT_EQ(info.maxBlockFrames, 512);
  EXPECT_TRUE(gReWireMixer.open);
  EXPECT_EQ(gReWireMixer.lastSampleRate, 48000);
}

TEST_F(ReWireDevicesTest, TheCurrentDeviceRendersItsPairAndTheOthersAreAskedForNone) {
  Control(kTwoDevices);
  ASSERT_EQ(StartReWire(0), kReWireOk);
  constexpr int32_t kFrames = 64;
  for (int32_t block = 0; block < 3; ++block) {
    ASSERT_EQ(Drive(kFrames), kReWireOk);
    for (int32_t frame = 0; frame < kFrames; ++frame) {
      const int64_t rendered = int64_t(block) * kFrames + frame;
      ASSERT_EQ(left_[size_t(frame)], KestelReWireTestPattern(0, rendered)) << block << " " << frame;
      ASSERT_EQ(right_[size_t(frame)], KestelReWireTestPattern(1, rendered)) << block << " " << frame;
    }
  }
  // The other device is driven every block, asked for no channel.
  EXPECT_EQ(blocks_(1), 3);
  const ReWireDriveAudioInput input = LastInput();
  EXPECT_FALSE(ReWireBitSet(input.requestedChannels, 0));
  EXPECT_EQ(input.framesToRender, kFrames);
  EXPECT_EQ(input.songPosition, 0);
}

// A block's MIDI list as the block-event builder hands it over.
struct TestBlockEvents {
  std::vector<PluginMidiEvent> midi;
  std::vector<unsigned char> bytes;
  const PluginEventList* List() {
    bytes.assign(sizeof(PluginEventList) + midi.size() * sizeof(PluginEvent*), 0);
    auto* list = reinterpret_cast<PluginEventList*>(bytes.data());
    list->numEvents = int32_t(midi.size());
    PluginEvent** items = list->events;  // the list runs on past two entries
    for (size_t index = 0; index < midi.size(); ++index) items[index] = reinterpret_cast<PluginEvent*>(&midi[index]);
    return list;
  }
  void Add(int32_t offset, uint8_t status, uint8_t data1, uint8_t data2, uint8_t port = 0) {
    PluginMidiEvent event{};
    event.type = kPluginMidiEventType;
    event.byteSize = sizeof(PluginMidiEvent) - 2 * sizeof(int32_t);
    event.deltaFrames = offset;
    event.midiData[0] = char(status);
    event.midiData[1] = char(data1);
    event.midiData[2] = char(data2);
    event.midiData[3] = char(port);
    midi.push_back(event);
  }
};

TEST_F(ReWireDevicesTest, TheBlocksMidiReachesTheCurrentDevicesChannelsAtTheirOffsets) {
  Control(kTwoDevices);
  ASSERT_EQ(StartReWire(1), kReWireOk);
  TestBlockEvents events;
  // The port byte is the program channel: 1 is Lead (bus 0 channel 3), 2
  // Pad (bus 7 channel 15), 0 Bass (bus 0 channel 0).
  events.Add(10, 0x91, 60, 100, 1);
  events.Add(20, 0x91, 60, 0, 1);    // a note-on of velocity 0 goes as a note-off
  events.Add(31, 0xC4, 5, 0, 2);
  events.Add(40, 0xB0, 1, 2, 200);   // no program channel 200: dropped
  events.Add(500, 0xB0, 7, 90, 0);   // past the block: its last frame
  const uint8_t live[3] = {0x90, 64, 80};
  SendReWireMidi(live, 0);
  ASSERT_EQ(Drive(64, events.List()), kReWireOk);
  struct Expected {
    int32_t offset;
    uint16_t bus, channel, status, data1, data2;
  };
  const Expected expected[] = {
      {10, 0, 3, 0x90, 60, 100}, {20, 0, 3, 0x80, 60, 0}, {31, 7, 15, 0xC0, 5, 0},
      {63, 0, 0, 0xB0, 7, 90},   {0, 0, 0, 0x90, 64, 80},
  };
  const std::vector<ReWireEvent> received = Received();
  ASSERT_EQ(received.size(), std::size(expected));
  for (size_t index = 0; index < received.size(); ++index) {
    EXPECT_EQ(received[index].type, kReWireEventMidi) << index;
    EXPECT_EQ(received[index].value, expected[index].offset) << index;
    EXPECT_EQ(received[index].bus, expected[index].bus) << index;
    EXPECT_EQ(received[index].channel, expected[index].channel) << index;
    EXPECT_EQ(received[index].status, expected[index].status) << index;
    EXPECT_EQ(received[index].data1, expected[index].data1) << index;
    EXPECT_EQ(received[index].data2, expected[index].data2) << index;
  }
  // The live event went with one block only.
  ASSERT_EQ(Drive(64), kReWireOk);
  EXPECT_EQ(Received().size(), std::size(expected));
}

TEST_F(ReWireDevicesTest, TheDevicesRequestsAreObeyedAsTheTransportsConnectionSays) {
  Control(kTwoDevices);
  ASSERT_EQ(StartReWire(0), kReWireOk);
  // Not connected: play only sets the device's own playing byte, sent back
  // as the play mode of the following blocks.
  gReWireOptions &= uint8_t(~kReWireOptionTransports);
  Request(kReWireEventPlay, 0);
  ASSERT_EQ(Drive(32), kReWireOk);
  EXPECT_EQ(gTransportRequest.load(), 0u);
  ASSERT_EQ(Drive(32), kReWireOk);
  EXPECT_EQ(LastInput().playMode, kReWirePlaying);
  Request(kReWireEventTempo, 133500);
  ASSERT_EQ(Drive(32), kReWireOk);
  ASSERT_EQ(Drive(32), kReWireOk);
  EXPECT_EQ(LastInput().tempo, 133500);
  Request(kReWireEventStop, 0);
  ASSERT_EQ(Drive(32), kReWireOk);
  ASSERT_EQ(Drive(32), kReWireOk);
  EXPECT_EQ(LastInput().playMode, kReWirePlayStopped);
  EXPECT_EQ(gTransportRequest.load(), 0u);

  // Connected: play and stop become transport requests, and a loop sets the
  // loop and asks for a reposition to its start.
  gReWireOptions |= kReWireOptionTransports;
  Request(kReWireEventPlay, 0);
  ASSERT_EQ(Drive(32), kReWireOk);
  EXPECT_EQ(gTransportRequest.load(), kTransportPlay);
  Request(kReWireEventStop, 0);
  ASSERT_EQ(Drive(32), kReWireOk);
  EXPECT_EQ(gTransportRequest.load(), kTransportPlay | kTransportStop);
  Request(kReWireEventLoop, 4 * kReWireTicksPerQuarter, 12 * kReWireTicksPerQuarter, 1);
  ASSERT_EQ(Drive(32), kReWireOk);
  EXPECT_EQ(gReWireMixer.loopStart, 4 * kReWireTicksPerQuarter);
  EXPECT_EQ(gReWireMixer.loopEnd, 12 * kReWireTicksPerQuarter);
  EXPECT_EQ(gReWireMixer.requestedPosition, 4 * kReWireTicksPerQuarter);
  EXPECT_EQ(gReWireMixer.repositionState.load(), kReWireRepositionRequested);
  // Stopped and connected, the device's own loop flag and the loop go back.
  ASSERT_EQ(Drive(32), kReWireOk);
  EXPECT_EQ(LastInput().playMode, kReWirePlayStopped);
  EXPECT_EQ(LastInput().loopOn, 1);
  EXPECT_EQ(LastInput().loopStart, 4 * kReWireTicksPerQuarter);
  EXPECT_EQ(LastInput().loopEnd, 12 * kReWireTicksPerQuarter);

  // The echo request's value is sent back once.
  Request(kReWireEventEcho, 77);
  ASSERT_EQ(Drive(32), kReWireOk);
  ASSERT_EQ(Drive(32), kReWireOk);
  ASSERT_EQ(Drive(32), kReWireOk);
  int32_t echoes = 0;
  for (const ReWireEvent& event : Received()) {
    if (event.type == kReWireEventEcho) {
      ++echoes;
      EXPECT_EQ(event.value, 77);
    }
  }
  EXPECT_EQ(echoes, 1);
}

// While the song plays with the transports connected, every device is told
// the meter in force: its beats per bar and the beat's note value
// (clocks per whole note over the beat's clocks), refreshed at every block;
// a beat length of 0 keeps the last note value, and a stopped song sends
// the meter last sent. The play mode is 1 and the loop flag the song's.
TEST_F(ReWireDevicesTest, APlayingSongSendsItsMeterWithEachBlock) {
  Control(kTwoDevices);
  ASSERT_EQ(StartReWire(0), kReWireOk);
  gReWireOptions |= kReWireOptionTransports;
  const int32_t savedMode = gEngineMode.load();
  const ConductorState savedConductor = gConductorState;
  struct Meter {
    int32_t beats, beatClocks;  // beatClocks 0: none given
    int32_t numerator, denominator;
  };
  const Meter meters[] = {
      {6, gClocksPerWhole / 8, 6, 8},
      {3, gClocksPerWhole / 4, 3, 4},
      {5, gClocksPerWhole / 16, 5, 16},
      {7, 0, 7, 16},  // no beat length: the note value stays
      {2, gClocksPerWhole / 2, 2, 2},
  };
  gEngineMode.store(kEngineStatePlaying);
  for (const Meter& m : meters) {
    gConductorState.beatsPerBar = m.beats;
    gConductorState.clocksPerBeat = m.beatClocks;
    ASSERT_EQ(Drive(32), kReWireOk);
    const ReWireDriveAudioInput input = LastInput();
    EXPECT_EQ(input.signatureNumerator, m.numerator) << m.beats << " beats of " << m.beatClocks;
    EXPECT_EQ(input.signatureDenominator, m.denominator) << m.beats << " beats of " << m.beatClocks;
    EXPECT_EQ(input.playMode, kReWirePlaying);
    EXPECT_EQ(input.loopOn, gLoopSnapshot != 0 ? 1 : 0);
  }
  // Stopped: the meter is no longer read, the last one is sent.
  gEngineMode.store(savedMode == kEngineStatePlaying ? 0 : savedMode);
  gConductorState.beatsPerBar = 9;
  gConductorState.clocksPerBeat = gClocksPerWhole / 8;
  ASSERT_EQ(Drive(32), kReWireOk);
  EXPECT_EQ(LastInput().playMode, kReWirePlayStopped);
  EXPECT_EQ(LastInput().signatureNumerator, 2);
  EXPECT_EQ(LastInput().signatureDenominator, 2);
  gEngineMode.store(savedMode);
  gConductorState = savedConductor;
}

// MIDI the current device plays back reaches the first MIDI input
// destination at the block's tick, with the channel the device named; none
// is taken without a node (a render with nothing playing) or from a device
// that is not current.
TEST_F(ReWireDevicesTest, TheCurrentDevicesMidiIsQueuedAsInputAtTheBlocksTick) {
  // The test engine returns its requests from the first device it drives.
  Control(kTwoDevices);
  ASSERT_EQ(StartReWire(0), kReWireOk);
  InputRingSlot slots[16] = {};
  MidiInputQueue queue{};
  ASSERT_EQ(InputRingInit(&queue.ring, slots, 16), noErr);
  gMidiInputList = &queue;
  AudioChannelNode node{};
  node.blockContext.blockStartTick = 97.0;
  node.blockContext.tempo = 1200;
  std::vector<float> left(32), right(32);
  float* buffers[2] = {left.data(), right.data()};
  auto deviceMidi = [this](uint16_t status, uint16_t channel, uint16_t data1, uint16_t data2) {
    ReWireEvent event{};
    event.type = kReWireEventMidi;
    event.status = status;
    event.channel = channel;
    event.data1 = data1;
    event.data2 = data2;
    request_(&event);
  };
  deviceMidi(0x90, 5, 64, 100);
  deviceMidi(0xC0, 2, 9, 0);
  ASSERT_EQ(ReWireDriveAudio(&node, buffers, nullptr, 32), kReWireOk);
  // Without a node the device's MIDI is not taken, nor from a device that
  // is not current.
  deviceMidi(0x90, 5, 65, 100);
  ASSERT_EQ(ReWireDriveAudio(nullptr, buffers, nullptr, 32), kReWireOk);
  ASSERT_EQ(SelectReWireDevice(1), kReWireOk);
  deviceMidi(0x90, 5, 66, 100);
  ASSERT_EQ(ReWireDriveAudio(&node, buffers, nullptr, 32), kReWireOk);
  gMidiInputList = nullptr;
  const InputEvent* first = ReadInputQueue(&queue);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->tick, 97);
  EXPECT_EQ(first->status, 0x95);
  EXPECT_EQ(first->data1, 64);
  EXPECT_EQ(first->data2, 100);
  const InputEvent* second = ReadInputQueue(&queue);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->status, 0xC2);
  EXPECT_EQ(second->data1, 9);
  EXPECT_EQ(second->data2, 0xFF);  // a two-byte message
  EXPECT_EQ(ReadInputQueue(&queue), nullptr);
  EXPECT_EQ(LastInput().tempo, 120000);  // the node's tempo, thousandths of a BPM
  EXPECT_EQ(LastInput().songPosition, 96 * kReWireTicksPerQuarter / 384);
}

TEST_F(ReWireDevicesTest, ADeviceClaimingMoreEventsThanItsBufferIsReadOnlyToTheBuffersEnd) {
  Control(std::string(kTwoDevices) + "events 2\n");
  ASSERT_EQ(StartReWire(0), kReWireOk);
  ASSERT_EQ(gReWireMixer.outputEvents.size(), 2u);
  Request(kReWireEventTempo, 90000);
  Request(kReWireEventTempo, 91000);
  Request(kReWireEventTempo, 92000);  // beyond the capacity: never read
  ASSERT_EQ(Drive(16), kReWireOk);
  EXPECT_EQ(gReWireMixer.requestedTempo, 91000);
}

TEST_F(ReWireDevicesTest, AFailedBlockStopsPlaybackWithItsMessage) {
  Control(std::string(kTwoDevices) + "fail drive 108\n");
  ASSERT_EQ(StartReWire(0), kReWireOk);
  EXPECT_EQ(Drive(16), 108);
  EXPECT_NE(gTransportRequest.load() & kTransportStop, 0u);
  EXPECT_EQ(gEngineError.load(), 84);
}

TEST_F(ReWireDevicesTest, MenuCommandsTurnReWireOnChooseDevicesAndQuit) {
  Control(kTwoDevices);
  ReWireCommand(1);  // ReWire On: the saved device
  EXPECT_NE(gReWireOptions & kReWireOptionOn, 0);
  EXPECT_TRUE(gReWireMixer.open);
  EXPECT_EQ(gReWireDevice, 0);
  ReWireCommand(6 + 1);  // the second device's item
  EXPECT_EQ(gReWireDevice, 1);
  EXPECT_EQ(panelLaunched_(1), 1);
  EXPECT_EQ(gReWireMixer.audible[0], 0);
  EXPECT_EQ(gReWireMixer.audible[1], 1);
  ReWireCommand(2);  // Connect Transports toggles
  EXPECT_EQ(gReWireOptions & kReWireOptionTransports, 0);
  ReWireCommand(3);  // Show All Rewire Channels toggles
  EXPECT_NE(gReWireOptions & kReWireOptionAllChannels, 0);
  // While a command runs another only beeps.
  gReWireOptions |= kReWireOptionBusy;
  ReWireCommand(2);
  EXPECT_EQ(gBeeps, 1);
  EXPECT_EQ(gReWireOptions & kReWireOptionTransports, 0);
  gReWireOptions &= uint8_t(~kReWireOptionBusy);
  ReWireCommand(1);  // off: the device is dropped, ReWire stays open
  EXPECT_EQ(gReWireDevice, -1);
  EXPECT_TRUE(gReWireMixer.open);
  ReWireCommand(4);  // Quit Rewire and Stop Panels
  EXPECT_FALSE(gReWireMixer.open);
  EXPECT_EQ(panelLaunched_(1), 0);
  EXPECT_EQ(isOpen_(), 0);
  EXPECT_EQ(gReWireOptions & kReWireOptionOn, 0);
  EXPECT_TRUE(gAlerts.empty());
}

TEST_F(ReWireDevicesTest, WithoutALibraryReWireOnIsTakenBackWithAMessage) {
  unlink((folder_ + "/ReWire.so").c_str());
  ReWireCommand(1);
  EXPECT_EQ(gReWireOptions & kReWireOptionOn, 0);
  EXPECT_EQ(gAlerts, (std::vector<int16_t>{79}));
  EXPECT_TRUE(gMenuDevices.empty());
  EXPECT_FALSE(gReWireMixer.open);
}

// The preferences as start-up opens them, with no stored record yet; the
// run ends with them closed.
class ReWirePreferences {
 public:
  ReWirePreferences() { StartFromEmptyPreferences(); }
  ~ReWirePreferences() { ClosePreferencesResources(); }
  // Opens them again, as the next run does.
  static void Reopen() {
    ClosePreferencesResources();
    UsePreferencesFileReadWrite();
  }
  static std::vector<uint8_t> Stored() { return StoredRecordBytes(kStoredReWireType, kStoredReWireId); }
  static void Store(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(SavePrefsRecord(kStoredReWireType, kStoredReWireId, bytes.data(), int32_t(bytes.size()), nullptr),
              noErr);
  }
};

TEST_F(ReWireDevicesTest, TheChosenDeviceAndOptionsAreCurrentAgainInTheNextRun) {
  Control(kTwoDevices);
  const ReWirePreferences prefs;
  ASSERT_GE(gPrefsResFile, 0);
  ClearKeptFeedback();
  ReWireCommand(6 + 1);  // the second device: ReWire on, transports connected
  ReWireCommand(3);      // Show All Rewire Channels
  ASSERT_EQ(gReWireDevice, 1);
  // Quitting turns ReWire off in this run only.
  ReWireCommand(4);
  ASSERT_FALSE(gReWireMixer.open);
  const uint8_t kept = kReWireOptionOn | kReWireOptionTransports | kReWireOptionAllChannels;
  EXPECT_EQ(ReWirePreferences::Stored(), (std::vector<uint8_t>{kept, 0, 0, 1}));

  // The next run: its defaults, the file read, start-up's apply.
  ReWirePreferences::Reopen();
  ASSERT_GE(gPrefsResFile, 0);
  gReWireOptions = 0;
  gReWireMixer.savedDevice = 0;
  ASSERT_EQ(LoadReWireSettings(), noErr);
  EXPECT_EQ(gReWireOptions.load(), kept);
  ReWireCommand(0);
  EXPECT_TRUE(gReWireMixer.open);
  EXPECT_EQ(gReWireDevice, 1);
  EXPECT_EQ(panelLaunched_(1), 1);
  EXPECT_EQ(gReWireMixer.audible[1], 1);
  EXPECT_NE(gReWireOptions & kReWireOptionAllChannels, 0);
  // Turned off, it stays off in the run after.
  ReWireCommand(1);
  EXPECT_EQ(ReWirePreferences::Stored()[kRwOptions] & kReWireOptionOn, 0);
  EXPECT_TRUE(gAlerts.empty());
  EXPECT_EQ(LastKeptReport().count, 0u);
}

TEST_F(ReWireDevicesTest, ADamagedStoredRecordIsReportedAndTheDefaultsStay) {
  Control(kTwoDevices);
  const ReWirePreferences prefs;
  ASSERT_GE(gPrefsResFile, 0);
  const std::vector<uint8_t> good{kReWireOptionOn, 0, 0, 1};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"short", {good.begin(), good.end() - 1}},
      {"long", {kReWireOptionOn, 0, 0, 1, 0}},
      {"the busy bit", {kReWireOptionOn | kReWireOptionBusy, 0, 0, 1}},
      {"an unknown option", {kReWireOptionOn | 0x80, 0, 0, 1}},
      {"a negative device", {kReWireOptionOn, 0, 0xFF, 0xFF}},
      {"a device past the last", {kReWireOptionOn, 0, uint8_t(kReWireMaxDevices >> 8), uint8_t(kReWireMaxDevices)}},
      {"the spare byte set", {kReWireOptionOn, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(ReWirePreferences::Store(c.bytes));
    gReWireOptions = 0;
    gReWireMixer.savedDevice = 0;
    ClearKeptFeedback();
    EXPECT_EQ(LoadReWireSettings(), kErrRecordBadSize);
    EXPECT_EQ(gReWireOptions.load(), 0);
    EXPECT_EQ(gReWireMixer.savedDevice, 0);
    ASSERT_EQ(LastKeptReport().count, 1u);
    EXPECT_EQ(LastKeptReport().status, kErrRecordBadSize);
    ASSERT_TRUE(LastKeptReport().hasFile);
    EXPECT_EQ(StringFromPascal(LastKeptReport().file.name), StringFromPascal(GetPreferencesFileSpec()->name));
    // Start-up leaves ReWire off.
    ReWireCommand(0);
    EXPECT_FALSE(gReWireMixer.open);
  }
  // The sound record beside them is taken.
  ASSERT_NO_FATAL_FAILURE(ReWirePreferences::Store(good));
  ASSERT_EQ(LoadReWireSettings(), noErr);
  EXPECT_EQ(gReWireOptions.load(), kReWireOptionOn);
  EXPECT_EQ(gReWireMixer.savedDevice, 1);
}

}  // namespace
