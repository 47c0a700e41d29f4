// A ReWire device played through the mixer: the idle routine makes an aux
// bus the ReWire strip, the engine asks the test engine's device for its
// pair every block, and the pair reaches the device's output through the
// strip's fader, sample for sample; closing ReWire gives the bus back.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/audio_commands.h"
#include "audio/audio_idle.h"
#include "audio/devices/rewire_mixer.h"
#include "audio/graph/block_events.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/engine_graph.h"
#include "audio/graph/graph_builders.h"
#include "audio/streams/subsection_play.h"
#include "audio/render/render_job.h"
#include "model/audio_hooks.h"
#include "audio/rewire_interface.h"
#include "core/ui_hooks.h"
#include "model/device_types.h"
#include "model/editors_hooks.h"
#include "model/fader_law.h"
#include "model/locators.h"
#include "model/resolution.h"
#include "midi/clock/transport_state.h"
#include "midi/ports/output_type_labels.h"
#include "model/section_flags.h"
#include "model/section_lifecycle.h"
#include "model/section_stack.h"
#include "model/subsection_refs.h"
#include "model/event_list.h"
#include "model/track_records.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "tests/audio/capture_driver.h"
#include "tests/audio/render_song.h"
#include "tests/rewire/test_engine_pattern.h"
#include "tests/support/test_env.h"

namespace {

class ReWireRender : public RenderSong {
 protected:
  void SetUp() override {
    RenderSong::SetUp();
    if (HasFatalFailure()) return;
    rewireFolder_ = MakeTestFolder("rewire_render");
    setenv(kReWireFolderVariable, rewireFolder_.c_str(), 1);
    const std::string control = rewireFolder_ + "-control.txt";
    WriteFileBytes(control, "device 2 Drum Machine\ndevice 2 Bass Line\n");
    setenv("KESTEL_REWIRE_TEST_CONTROL", control.c_str(), 1);
    const std::string library = TestBinaryDir() + "/kestel_rewire_test.so";
    ASSERT_EQ(symlink(library.c_str(), (rewireFolder_ + "/ReWire.so").c_str()), 0);
  }
  void TearDown() override {
    CloseReWire();
    unsetenv(kReWireFolderVariable);
    unsetenv("KESTEL_REWIRE_TEST_CONTROL");
    RenderSong::TearDown();
  }
  static std::string Name(const OutputChannel* output) {
    return std::string(reinterpret_cast<const char*>(output->name + 1), output->name[0]);
  }

  // The events the test engine's device received, in order.
  static std::vector<ReWireEvent> ReceivedEvents() {
    std::vector<ReWireEvent> events;
    void* engine = dlopen((TestBinaryDir() + "/kestel_rewire_test.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(engine, nullptr);
    if (engine == nullptr) return events;
    auto receivedCount = reinterpret_cast<int32_t (*)()>(dlsym(engine, "KestelReWireTestReceivedCount"));
    auto received = reinterpret_cast<void (*)(int32_t, ReWireEvent*)>(dlsym(engine, "KestelReWireTestReceived"));
    EXPECT_NE(receivedCount, nullptr);
    EXPECT_NE(received, nullptr);
    if (receivedCount != nullptr && received != nullptr) {
      events.resize(size_t(receivedCount()));
      for (size_t index = 0; index < events.size(); ++index) received(int32_t(index), &events[index]);
    }
    dlclose(engine);
    return events;
  }

  // The events the device received are these, in order, each a channel
  // message for the Keys channel (bus 0, channel 5) at its frame.
  struct ExpectedEvent {
    int32_t frame;
    uint16_t status, data1, data2;
  };
  static void ExpectReceived(const std::vector<ExpectedEvent>& expected) {
    const std::vector<ReWireEvent> events = ReceivedEvents();
    ASSERT_EQ(events.size(), expected.size());
    for (size_t index = 0; index < events.size(); ++index) {
      SCOPED_TRACE(index);
      EXPECT_EQ(events[index].type, kReWireEventMidi);
      EXPECT_EQ(events[index].value2, expected[index].frame);
      EXPECT_EQ(events[index].bus, 0);
      EXPECT_EQ(events[index].channel, 5);
      EXPECT_EQ(events[index].status, expected[index].status);
      EXPECT_EQ(events[index].data1, expected[index].data1);
      if (expected[index].status != 0x80) EXPECT_EQ(events[index].data2, expected[index].data2);
    }
  }

  std::string rewireFolder_;
};

TEST_F(ReWireRender, TheCurrentDevicesPairPlaysThroughTheStripsFader) {
  OutputChannel* bus = GetOutputRecord(kAuxOutput);
  ASSERT_NE(bus, nullptr);
  ASSERT_EQ(StartReWire(1), kReWireOk);
  ReWireIdle();
  int32_t row = -1;
  ASSERT_EQ(FindReWireStrip(&row), bus);
  EXPECT_EQ(row, kAuxOutput);
  EXPECT_EQ(Name(bus), "ReWire");
  // The bus's own return is replaced by the device's pair, through the
  // strip's level and pan.
  constexpr int32_t kPan = 30;
  constexpr int32_t kVolume = 100;
  SetChannelVolume(bus, kVolume);
  bus->pan = kPan;
  const auto [left, right] = ReferencePanGains(gFaderLawTable[kVolume], kPan);
  constexpr int64_t kFrames = 48000;
  ASSERT_NO_FATAL_FAILURE(CaptureSong(256, 32, kFrames));
  std::string difference;
  for (int64_t frame = 0; frame < kFrames && difference.empty(); ++frame) {
    const double wantLeft = KestelReWireTestPattern(0, frame) * left / 32768.0;
    const double wantRight = KestelReWireTestPattern(1, frame) * right / 32768.0;
    const double gotLeft = CapturedSample(kAuxPair, frame, 0);
    const double gotRight = CapturedSample(kAuxPair, frame, 1);
    if (std::fabs(gotLeft - wantLeft) > 1e-6 || std::fabs(gotRight - wantRight) > 1e-6) {
      difference = "frame " + std::to_string(frame) + ": " + std::to_string(gotLeft) + ", " +
                   std::to_string(gotRight) + " for " + std::to_string(wantLeft) + ", " + std::to_string(wantRight);
    }
  }
  EXPECT_EQ(difference, "");

  EXPECT_EQ(CloseReWire(), 0);
  EXPECT_EQ(FindReWireStrip(&row), nullptr);
  EXPECT_EQ(Name(bus), "Aux 1");  // its default name
  EXPECT_EQ(bus->flags & kOutputReWireStrip, 0);
}

// A track that plays into a ReWire channel: its events reach the current
// device with the blocks, each at the frame of its tick (120 BPM, 384 ticks
// a quarter: 62.5 frames a tick at 48 kHz), on the bus and channel its
// program channel names, a note's end as a note-off.
TEST_F(ReWireRender, ATracksMidiReachesTheDeviceAtTheFramesOfItsTicks) {
  WriteFileBytes(rewireFolder_ + "-control.txt", "device 2 Drum Machine\nchannel 0 0 0 Drums\nchannel 0 0 5 Keys\n");
  SetCurrentTrackIndex(kTrackE);
  Track* track = gCurrentTrack;
  track->kind = kTrackKindRoutedAudio;
  track->deviceType = kDeviceTypeRewire;
  track->outputPort = 1;  // program channel 1: Keys
  track->channel = 3;
  track->playFlags |= kTrackAudible;
  OutputChannel* output = GetOutputRecord(kTrackE);
  output->slotType[0] = kDeviceTypeRewire;
  output->slotPort[0] = 1;
  output->slotChannel[0] = 3;
  DisposeHandleAndClear(&track->eventList);
  AttachList({NoteRecord(97, 0x90, 60, 100, 96), ShortRecord(200, 0xC3, 5, 0xFF), ShortRecord(300, 0xB0, 7, 90)});
  ASSERT_EQ(StartReWire(0), kReWireOk);
  ReWireIdle();
  ASSERT_NO_FATAL_FAILURE(CaptureSong(256, 32, 24000));

  auto frameOf = [](int32_t tick) { return int32_t((tick - 1) * 62.5); };
  ExpectReceived(
      {{frameOf(97), 0x90, 60, 100}, {frameOf(193), 0x80, 60, 0}, {frameOf(200), 0xC0, 5, 0}, {frameOf(300), 0xB0, 7, 90}});
}

// A ReWire track inside a subsection that track E starts at bar 2 for one
// bar, with a note whose end lies past the subsection's and one that lies
// past its length.
class ReWireSubsection : public ReWireRender {
 protected:
  static constexpr int32_t kBar2 = 1537, kBar3 = 3073;

  void SetUp() override {
    ReWireRender::SetUp();
    if (HasFatalFailure()) return;
    WriteFileBytes(rewireFolder_ + "-control.txt", "device 2 Drum Machine\nchannel 0 0 0 Drums\nchannel 0 0 5 Keys\n");
    SetCurrentTrackIndex(kTrackE);
    gCurrentTrack->kind = 0;
    gCurrentTrack->playFlags |= kTrackAudible;
    DisposeHandleAndClear(&gCurrentTrack->eventList);
    ASSERT_EQ(CreateTrackEventList(), noErr);
    ResizeSubsectionRefs(1);
    PushCurrentSection();
    GetSubsectionRef(0);
    ASSERT_EQ(CreateSubsection(true), noErr);
    SetCurrentTrackIndex(0);
    Track* track = gCurrentTrack;
    track->kind = kTrackKindRoutedAudio;
    track->deviceType = kDeviceTypeRewire;
    track->outputPort = 1;  // program channel 1: Keys
    track->channel = 3;
    track->playFlags = uint8_t((track->playFlags | kTrackAudible) & ~kTrackMultiOutput);
    AttachList({NoteRecord(97, 0x90, 60, 100, 96), ShortRecord(200, 0xB0, 7, 90),
                NoteRecord(1500, 0x90, 62, 80, 96), NoteRecord(1600, 0x90, 64, 70, 48)});
    PopCurrentSection();
    SetCurrentTrackIndex(kTrackE);
    ASSERT_EQ(InsertSubsectionEvent(0, kBar2, kBar3, 0), noErr);
    ASSERT_EQ(StartReWire(0), kReWireOk);
    ReWireIdle();
  }

  // What the device received, as the subsection placed at `start` should
  // send it: the events its block holds, shifted by its place (120 BPM),
  // the note it holds past its length unsent, and the note still sounding
  // at its end ended there (a later block's first frame: the end falls on
  // a block's edge).
  void ExpectSubsectionEventsFrom(int32_t start) {
    auto frameOf = [](int32_t songTick) { return int32_t((songTick - 1) * 62.5); };
    const int32_t shift = start - 1;
    const int32_t end = start + kBar3 - kBar2;
    ExpectReceived({{frameOf(97 + shift), 0x90, 60, 100},
                    {frameOf(193 + shift), 0x80, 60, 0},
                    {frameOf(200 + shift), 0xB0, 7, 90},
                    {frameOf(1500 + shift), 0x90, 62, 80},
                    {frameOf(end), 0x80, 62, 0}});
  }
};

TEST_F(ReWireSubsection, ItsTracksEventsPlayWhileTheSubsectionRuns) {
  ASSERT_NO_FATAL_FAILURE(CaptureSong(256, 32, 240000));
  ExpectSubsectionEventsFrom(kBar2);
}

// The block moved earlier while the song plays, before it starts, and the
// streams re-synchronised as the editor does: the events follow the block.
TEST_F(ReWireSubsection, AMovedBlocksEventsFollowItWhileTheSongPlays) {
  constexpr int32_t kMovedTo = 1153;
  InstallCapture(256, 32, false);
  PlayFromStart();
  ASSERT_EQ(gEngineError.load(), 0);
  StepCaptureBlocks(80);
  SetCurrentTrackIndex(kTrackE);
  EXPECT_TRUE(SubsectionLinkedToEngine(TrackSubsectionRef(gCurrentTrack, 0)->section));
  for (auto* e = static_cast<TrackEvent*>(TbHandleDeref(gCurrentTrack->eventList)); e->time != 0;
       e = EventAfter(e, GetEventLength(e))) {
    if ((e->status & 0xF0) == kEventKindSubsection) e->time = kMovedTo;
  }
  EXPECT_FALSE(ResyncSubsectionStreams()) << "no node of its own moves";
  while (gCaptureDevice.capturedFrames.load() < 240000) StepCaptureBlocks(1);
  StopPlaying();
  ExpectSubsectionEventsFrom(kMovedTo);
}

// An output of a ReWire channel is labelled, as the engine is wired, by the
// name of the device's channel its port numbers; without ReWire, or past the
// numbered channels, by the mixer's "ReWire"; bracketed while no device is
// current.
TEST_F(ReWireRender, AReWireOutputIsLabelledByItsChannelsName) {
  WriteFileBytes(rewireFolder_ + "-control.txt", "device 2 Drum Machine\nchannel 0 0 0 Drums\nchannel 0 0 5 Keys\n");
  auto label = [](int32_t port) {
    ConstStringPtr text = GetOutputTypeLabel(kDeviceTypeRewire, port, false, 0);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
  };
  EXPECT_EQ(label(1), "ReWire");
  ASSERT_EQ(StartReWire(0), kReWireOk);
  EXPECT_EQ(label(0), "Drums");
  EXPECT_EQ(label(1), "Keys");
  EXPECT_EQ(label(2), "ReWire");
  gReWireDevice = -1;
  EXPECT_EQ(label(1), "[Keys]");
  gReWireDevice = 0;
  EXPECT_EQ(CloseReWire(), 0);
  EXPECT_EQ(label(1), "ReWire");
}

// The idle routine wakes the stopped engine with the ReWire key while
// devices are connected, so that they are heard at once; never while a
// render to a file runs, nor once ReWire is closed.
TEST_F(ReWireRender, TheIdleRoutineWakesTheStoppedEngineWhileDevicesAreConnected) {
  static std::vector<int32_t> keys;
  keys.clear();
  const EditorsHooks saved = gEditors;
  gEditors.MaybeStartPlaybackFollow = [](int32_t port, int32_t key) {
    keys.push_back(key);
    return port;
  };
  ASSERT_EQ(StartReWire(0), kReWireOk);
  ReWireIdle();
  EXPECT_EQ(keys, std::vector<int32_t>{kDeviceTypeRewire});
  keys.clear();
  gRenderEnd = 48000;
  ReWireIdle();
  gRenderEnd = 0;
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(CloseReWire(), 0);
  ReWireIdle();
  EXPECT_TRUE(keys.empty());
  gEditors = saved;
}

// A loop the device asks for while the transports are connected: the idle
// routine moves the stopped song to its start and makes it the current
// range; the next block while playing sends it back as the loop with play
// mode 2.
TEST_F(ReWireRender, ADevicesLoopMovesTheStoppedSongAndComesBackAsTheLoop) {
  WriteFileBytes(rewireFolder_ + "-control.txt", "device 2 Drum Machine\nrequest 14 61440 122880 1\n");
  ASSERT_EQ(StartReWire(0), kReWireOk);
  ASSERT_NE(gReWireOptions & kReWireOptionTransports, 0);
  std::vector<float> left(64), right(64);
  float* buffers[2] = {left.data(), right.data()};
  ASSERT_EQ(ReWireDriveAudio(nullptr, buffers, nullptr, 64), kReWireOk);
  EXPECT_EQ(gReWireMixer.repositionState.load(), kReWireRepositionRequested);
  // A node of the engine (as the stopped engine keeps for the strip) moves
  // with the song.
  AudioChannelNode node{};
  node.synthEvents = NewSynthNodeEvents();
  ASSERT_NE(node.synthEvents, nullptr);
  AudioChannelNode* const savedNode = gChannelNodes[0];
  gChannelNodes[0] = &node;
  ReWireIdle();
  gChannelNodes[0] = savedNode;
  // Quarter 4 and quarter 8 in ticks of 384 a quarter, from tick 1.
  const int32_t start = 4 * gDocClocksPerQuarter + 1;
  const int32_t end = 8 * gDocClocksPerQuarter + 1;
  EXPECT_EQ(gSongPosition.tick, start);
  EXPECT_EQ(gCueEnd.tick, end);
  EXPECT_EQ(node.synthEvents->relocateTick.load(), start);
  DisposeSynthNodeEvents(node.synthEvents);
  EXPECT_EQ(gReWireMixer.repositionState.load(), kReWireRepositionDone);

  const int32_t savedMode = gEngineMode.load();
  gEngineMode.store(kEngineStatePlaying);
  ASSERT_EQ(ReWireDriveAudio(nullptr, buffers, nullptr, 64), kReWireOk);
  gEngineMode.store(savedMode);
  void* engine = dlopen((TestBinaryDir() + "/kestel_rewire_test.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(engine, nullptr);
  auto lastInput = reinterpret_cast<void (*)(ReWireDriveAudioInput*)>(dlsym(engine, "KestelReWireTestLastInput"));
  ASSERT_NE(lastInput, nullptr);
  ReWireDriveAudioInput input{};
  lastInput(&input);
  dlclose(engine);
  EXPECT_EQ(input.playMode, kReWirePlayingAfterReposition);
  EXPECT_EQ(input.loopStart, 4 * kReWireTicksPerQuarter);
  EXPECT_EQ(input.loopEnd, 8 * kReWireTicksPerQuarter);
  EXPECT_EQ(gReWireMixer.repositionState.load(), kReWireRepositionNone);
}

// The idle routine keeps the strip while the panels are asked to quit: a
// panel that never quits keeps ReWire, its devices and the program open.
TEST_F(ReWireRender, APanelThatWillNotQuitKeepsReWireAndTheProgramOpen) {
  WriteFileBytes(rewireFolder_ + "-control.txt", "device 2 Drum Machine\npanel stays\n");
  std::vector<int16_t> alerts;
  static std::vector<int16_t>* shown = nullptr;
  shown = &alerts;
  const ReWireInterfaceHooks saved = gReWireInterface;
  gReWireInterface.ShowErrorAlert = [](int16_t message) { shown->push_back(message); };
  ReWireCommand(6 + 0);
  ASSERT_TRUE(gReWireMixer.open);
  gQuitRequested = 1;
  ReWireCommand(4);
  gReWireInterface = saved;
  EXPECT_EQ(alerts, (std::vector<int16_t>{kReWireMessageCannotQuit}));
  EXPECT_EQ(gQuitRequested, 0);
  EXPECT_TRUE(gReWireMixer.open);
  int32_t row = -1;
  EXPECT_NE(FindReWireStrip(&row), nullptr);
}

}  // namespace
