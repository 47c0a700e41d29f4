// The program's MIDI devices over the loopback ports: opening from the
// stored setup, short and SysEx sends to ports of the port table, chunked
// SysEx from the done callbacks, the header pool, input routing of every
// message kind, SysEx reassembly and closing.
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/message_journal.h"
#include "core/stored_records.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_destinations.h"
#include "midi/input/input_queues.h"
#include "midi/input/midi_devices_input.h"
#include "midi/ports/device_names.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/port_table.h"
#include "midi/ports/sysex_send.h"
#include "midi/ports/sysex_starts.h"
#include "midi/recording/recording.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/threads.h"
#include "platform/time.h"
#include "tests/support/feedback_answers.h"
#include "tests/support/jack_server.h"
#include "tests/support/midi_ports.h"
#include "tests/support/test_env.h"
#include "tests/support/wait_until.h"

namespace {

// A SysEx event of a track: the 32-bit length, then the bytes after 0xF0.
std::vector<uint8_t> SysexEvent(uint32_t length) {
  std::vector<uint8_t> event(4 + length);
  std::memcpy(event.data(), &length, 4);
  for (uint32_t i = 0; i < length; ++i) event[4 + i] = uint8_t(i % 127);
  if (length > 0) event.back() = 0xF7;
  return event;
}

int32_t QueuedHeaders() {
  int32_t queued = 0;
  for (const MidiHeader& header : gSysexHeaders) queued += (header.flags.load() & MHDR_INQUEUE) ? 1 : 0;
  return queued;
}

bool PoolIdle() {
  for (int32_t i = 0; i < kSysexHeaderCount; ++i) {
    if (gSysexContexts[i].busy.load() || (gSysexHeaders[i].flags.load() & MHDR_INQUEUE)) return false;
  }
  return true;
}

// The statuses the sync filter saw, on the dispatcher thread.
std::mutex gFilteredLock;
std::vector<uint8_t> gFiltered;
bool RecordingFilter(uint8_t status) {
  std::lock_guard<std::mutex> guard(gFilteredLock);
  gFiltered.push_back(status);
  return status < 0xF8;
}
std::vector<uint8_t> FilteredStatuses() {
  std::lock_guard<std::mutex> guard(gFilteredLock);
  return gFiltered;
}

class MidiDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MidiDevicesPoll();
    std::memset(&gMidiSetup, 0, sizeof(gMidiSetup));
    gMidiSetup.options[0] = kSetupLeaveOutGsWavetable;
    std::memset(gMidiOutHandles, 0, sizeof(gMidiOutHandles));
    MidiLoopbackClearSent(0);
    MidiLoopbackClearSent(1);
    CountMidiDevices();
    ASSERT_EQ(OpenMidiOutputs(), 0);
    out1_ = OutputNumber("Kestel Loopback 1");
    out2_ = OutputNumber("Kestel Loopback 2");
    ASSERT_GE(out1_, 0);
    ASSERT_GE(out2_, 0);
    ASSERT_NE(gMidiOutHandles[out1_], 0u);
    ASSERT_NE(gMidiOutHandles[out2_], 0u);
    // An output hears nothing as it opens.
    EXPECT_EQ(MidiLoopbackSentCount(0), 0);
    EXPECT_EQ(MidiLoopbackSentCount(1), 0);
    BuildPortTable();
  }
  void TearDown() override {
    MidiLoopbackSetWireRate(false);
    TimeUseVirtualClock(false);
    SetSysexInputBuffers(false);
    CloseMidiDevices();
    EXPECT_TRUE(WaitUntil(PoolIdle));
    if (gMidiPorts != 0) TbHandleDispose(gMidiPorts);
    gMidiPorts = 0;
    gListedPortCount = 0;
    gMidiInputList = nullptr;
    gRecordCriteria = 0;
    gSysexInputBufferSize = 0;
    if (gPrefsResFile != -1) TbResourceFileClose(gPrefsResFile);
    gPrefsResFile = -1;
  }
  // Two ports: the two loopback outputs.
  void BuildPortTable() {
    gMidiPorts = TbHandleNewZeroed(kPortTableCapacity * int32_t(sizeof(MidiPort)));
    gMidiPortCount = kPortTableCapacity;
    const int32_t numbers[2] = {out1_, out2_};
    for (int32_t i = 0; i < 2; ++i) {
      MidiPort* port = PortTableEntry(i);
      const char* name = i == 0 ? "Kestel Loopback 1" : "Kestel Loopback 2";
      port->hash = HashDeviceName(name, false);
      port->id = int16_t(port->hash & 0xFFFF);
      port->presence = kPortPresent;
      port->deviceNumber = uint8_t(numbers[i]);
      port->kind = kPortKindMidiOut;
      port->channelMask = 0xFFFF;
      port->outputHandle = gMidiOutHandles[numbers[i]];
    }
    ReconcilePortTable(false);
    ASSERT_EQ(gListedPortCount, 2);
  }

  int32_t out1_ = -1;
  int32_t out2_ = -1;
};

TEST_F(MidiDevicesTest, ShortSendsAndTheSyncOutputs) {
  const MidiPacket note = {0x80, 9, 0, {0x91, 0x40, 0x50}};
  EXPECT_EQ(SendShortMidi(&note, gMidiOutHandles[out1_]), MMSYSERR_NOERROR);
  MidiLoopbackMessage message;
  ASSERT_TRUE(MidiLoopbackNextSent(0, &message));
  EXPECT_EQ(message.bytes, (std::vector<uint8_t>{0x91, 0x40, 0x50}));

  gMidiSetup.syncOutputs[2].hash = HashDeviceName("Kestel Loopback 2", false);
  ResolveMidiSetupDevices();
  EXPECT_EQ(gMidiSetup.syncOutputs[0].handle, kNoMidiHandle);
  EXPECT_EQ(gMidiSetup.syncOutputs[2].handle, gMidiOutHandles[out2_]);
  const MidiPacket clock = {0x80, 7, 0, {0xF8, 0, 0}};
  SendShortToAllPorts(&clock, 0);
  ASSERT_TRUE(MidiLoopbackNextSent(1, &message));
  EXPECT_EQ(message.bytes, std::vector<uint8_t>{0xF8});
  EXPECT_EQ(MidiLoopbackSentCount(0), 0);
}

TEST_F(MidiDevicesTest, LongSysexGoesOutInChunksFromTheDoneCallbacks) {
  MidiLoopbackSetWireRate(true);
  TimeUseVirtualClock(true);
  std::vector<uint8_t> event = SysexEvent(150000);
  const std::vector<uint8_t> original(event.begin() + 4, event.end());
  SendSysex(event.data(), 0);
  // The track's bytes may change the moment the send has started.
  std::fill(event.begin() + 4, event.end(), 0x55);
  EXPECT_TRUE(PortTableEntry(0)->flags & kPortFlagUsed);
  EXPECT_FALSE(PortTableEntry(1)->flags & kPortFlagUsed);

  int32_t body = -1;
  for (int32_t i = 0; i < kSysexHeaderCount; ++i) {
    if ((gSysexHeaders[i].flags.load() & MHDR_INQUEUE) && gSysexHeaders[i].bufferLength > 1) body = i;
  }
  ASSERT_GE(body, 0);
  EXPECT_EQ(QueuedHeaders(), 2);  // the 0xF0 byte and the first chunk
  std::vector<uint32_t> chunks = {gSysexHeaders[body].bufferLength};
  for (uint32_t sent : {64000u, 128000u}) {
    TimeAdvanceVirtual(30000000);  // more than a chunk needs at wire speed
    ASSERT_TRUE(WaitUntil([&] { return gSysexContexts[body].offset == sent && QueuedHeaders() == 1; }));
    chunks.push_back(gSysexHeaders[body].bufferLength);
    EXPECT_EQ(MidiLoopbackSentCount(0), 0);  // nothing goes out before the 0xF7
  }
  EXPECT_EQ(chunks, (std::vector<uint32_t>{64000, 64000, 22000}));
  TimeAdvanceVirtual(30000000);
  ASSERT_TRUE(MidiLoopbackWaitSent(0, 1, 10000));
  MidiLoopbackMessage message;
  ASSERT_TRUE(MidiLoopbackNextSent(0, &message));
  ASSERT_EQ(message.bytes.size(), 150001u);
  EXPECT_EQ(message.bytes[0], 0xF0);
  EXPECT_TRUE(std::equal(original.begin(), original.end(), message.bytes.begin() + 1));
  EXPECT_TRUE(WaitUntil(PoolIdle));
}

TEST_F(MidiDevicesTest, WithAllEightHeadersQueuedAFurtherSysexIsNotSent) {
  MidiLoopbackSetWireRate(true);
  TimeUseVirtualClock(true);
  const std::vector<uint8_t> event = SysexEvent(100);
  for (int32_t i = 0; i < 4; ++i) SendSysex(event.data(), 1);
  EXPECT_EQ(QueuedHeaders(), 8);
  SendSysex(event.data(), 1);
  EXPECT_EQ(QueuedHeaders(), 8);
  TimeAdvanceVirtual(10000000);
  ASSERT_TRUE(WaitUntil(PoolIdle));
  EXPECT_EQ(MidiLoopbackSentCount(1), 4);
  // A last chunk of a single byte is a chunk, not the 0xF0 header.
  const std::vector<uint8_t> oneMore = SysexEvent(64001);
  SendSysex(oneMore.data(), 1);
  int32_t body = -1;
  for (int32_t i = 0; i < kSysexHeaderCount; ++i) {
    if ((gSysexHeaders[i].flags.load() & MHDR_INQUEUE) && gSysexHeaders[i].bufferLength == kSysexChunkBytes) body = i;
  }
  ASSERT_GE(body, 0);
  TimeAdvanceVirtual(30000000);
  ASSERT_TRUE(WaitUntil([&] { return gSysexContexts[body].offset == kSysexChunkBytes && QueuedHeaders() == 1; }));
  EXPECT_EQ(gSysexHeaders[body].bufferLength, 1u);
  TimeAdvanceVirtual(30000000);
  ASSERT_TRUE(MidiLoopbackWaitSent(1, 5, 10000));
  MidiLoopbackMessage message;
  for (int32_t i = 0; i < 5; ++i) ASSERT_TRUE(MidiLoopbackNextSent(1, &message));
  EXPECT_EQ(message.bytes.size(), 64002u);
  EXPECT_EQ(message.bytes.back(), 0xF7);
}

TEST_F(MidiDevicesTest, RefusedSysexSendsNothing) {
  const std::vector<uint8_t> event = SysexEvent(10);
  const std::vector<uint8_t> empty = SysexEvent(0);
  PortTableEntry(1)->outputHandle = kPortClosed;
  SendSysex(event.data(), 2);   // past the listed ports
  SendSysex(event.data(), -1);
  SendSysex(event.data(), 1);   // closed port
  SendSysex(empty.data(), 0);   // empty event
  const Handle table = gMidiPorts;
  gMidiPorts = 0;
  SendSysex(event.data(), 0);  // no port table
  gMidiPorts = table;
  EXPECT_TRUE(PoolIdle());
  EXPECT_EQ(MidiLoopbackSentCount(0), 0);
  EXPECT_EQ(MidiLoopbackSentCount(1), 0);
  EXPECT_FALSE(PortTableEntry(0)->flags & kPortFlagUsed);
}

// The clock thread never allocates: it sends what fits the reserved copy
// buffers and counts the rest, which the user-interface thread still sends.
TEST_F(MidiDevicesTest, ClockSendsSysexFromTheReserveOnly) {
  const std::vector<uint8_t> fits = SysexEvent(kSysexReservedBytes);
  const std::vector<uint8_t> tooLong = SysexEvent(kSysexReservedBytes + 1);
  const uint32_t refusedBefore = gSysexTooLongForClock.load();
  std::thread clock([&] {
    ThreadMarkRealTimeWork();
    SendSysex(fits.data(), 1);
    SendSysex(tooLong.data(), 1);
  });
  clock.join();
  EXPECT_EQ(gSysexTooLongForClock.load(), refusedBefore + 1);
  TimeAdvanceVirtual(100000000);
  ASSERT_TRUE(MidiLoopbackWaitSent(1, 1, 10000));
  ASSERT_TRUE(WaitUntil(PoolIdle));
  SendSysex(tooLong.data(), 1);
  TimeAdvanceVirtual(100000000);
  ASSERT_TRUE(MidiLoopbackWaitSent(1, 2, 10000));
  ASSERT_TRUE(WaitUntil(PoolIdle));
  MidiLoopbackMessage message;
  ASSERT_TRUE(MidiLoopbackNextSent(1, &message));
  EXPECT_EQ(message.bytes.size(), kSysexReservedBytes + 1);
  ASSERT_TRUE(MidiLoopbackNextSent(1, &message));
  EXPECT_EQ(message.bytes.size(), kSysexReservedBytes + 2);
  EXPECT_EQ(gSysexTooLongForClock.load(), refusedBefore + 1);
}

TEST_F(MidiDevicesTest, FailingAndVanishingOutputsGiveStatuses) {
  const MidiPacket note = {0x80, 9, 0, {0x90, 0x40, 0x50}};
  MidiLoopbackFailSends(0, 1);
  EXPECT_EQ(SendShortMidi(&note, gMidiOutHandles[out1_]), MMSYSERR_ERROR);
  EXPECT_EQ(SendShortMidi(&note, gMidiOutHandles[out1_]), MMSYSERR_NOERROR);
  // A failing start of a SysEx leaves the pool free.
  MidiLoopbackFailSends(0, 1);
  const std::vector<uint8_t> event = SysexEvent(10);
  SendSysex(event.data(), 0);
  EXPECT_TRUE(WaitUntil(PoolIdle));

  MidiLoopbackSetPresent(0, false);
  EXPECT_TRUE(MidiDevicesPoll());
  EXPECT_EQ(SendShortMidi(&note, gMidiOutHandles[out1_]), MMSYSERR_NODRIVER);
  MidiLoopbackSetPresent(0, true);
  EXPECT_TRUE(MidiDevicesPoll());
}

TEST_F(MidiDevicesTest, AnOutputThatCannotOpenIsReportedAndTheOthersOpen) {
  CloseMidiDevices();
  HMIDIOUT held = 0;
  ASSERT_EQ(midiOutOpen(&held, uint32_t(out1_), nullptr, 0, 0), MMSYSERR_NOERROR);
  MessageJournalClear();
  RecordReports();
  EXPECT_EQ(OpenMidiOutputs(), MMSYSERR_ALLOCATED);
  EXPECT_EQ(gMidiOutHandles[out1_], 0u);
  EXPECT_NE(gMidiOutHandles[out2_], 0u);
  const std::vector<JournalEntry> shown = MessageJournalEntries();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().text, "Failed to open MIDI output, error #4 on device 'Kestel Loopback 1'");
  EXPECT_EQ(midiOutClose(held), MMSYSERR_NOERROR);
}

TEST_F(MidiDevicesTest, ReportMidiErrorFormats) {
  MessageJournalClear();
  RecordReports();
  ReportMidiError(0, "Nothing", nullptr, "ignored");
  ReportMidiError(6, nullptr, nullptr, nullptr);
  ReportMidiError(7, "Failed to start MIDI in", std::string(200, 'x').c_str(), "");
  ReportMidiError(6, "Failed to open MIDI in", "Synth", "the ALSA port 'Synth 128:0' is gone");
  ReportMidiError(6, "Failed to open MIDI output", std::string(200, 'x').c_str(), std::string(300, 'y').c_str());
  const std::vector<JournalEntry> shown = MessageJournalEntries();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].text, "?IErr? #6");
  EXPECT_EQ(shown[1].text.size(), 127u);  // cut to the 128-byte buffer
  EXPECT_EQ(shown[1].text.rfind("Failed to start MIDI in, error #7 on device 'xx", 0), 0u);
  EXPECT_EQ(shown[2].text, "Failed to open MIDI in, error #6 on device 'Synth' (the ALSA port 'Synth 128:0' is gone)");
  // The backend's words follow the cut message, up to a length-prefixed text.
  EXPECT_EQ(shown[3].text.size(), 255u);
  EXPECT_EQ(shown[3].text.substr(127, 6), " (yyyy");
}

// A preferences resource file holding the setup, as the MIDI Setup dialog
// saves it: record from and sync to the same loopback input.
class MidiInputsTest : public MidiDevicesTest {
 protected:
  void SetUp() override {
    MidiDevicesTest::SetUp();
    const uint32_t hash = HashDeviceName("Kestel Loopback 1", false);
    MidiDeviceBlock block = {};
    block.setup.inputs[0].hash = hash;
    block.setup.inputs[0].deviceNumber = 77;  // stale, recomputed
    block.setup.inputs[0].handle = 1234;      // run time, never trusted
    std::memcpy(block.setup.inputs[0].name, "Kestel Loopback 1", 18);
    block.setup.syncInput.hash = hash;
    std::memset(block.setup.syncOutputs[0].name, 'z', sizeof(block.setup.syncOutputs[0].name));
    const std::string path = MakeTestFolder("prefs") + "/ 7w Preferences";
    FileSpec spec;
    ASSERT_EQ(TbPathToFileSpec(path.c_str(), &spec), noErr);
    TbResourceFileCreate(&spec, FourCC("KSTL"), FourCC("pref"));
    gPrefsResFile = TbResourceFileOpen(&spec, kResPermReadWrite);
    ASSERT_NE(gPrefsResFile, -1);
    TbResourceFileUse(gPrefsResFile);
    Handle stored = 0;
    ASSERT_EQ(TbHandleFromBytes(&block, &stored, sizeof(block)), noErr);
    const uint8_t name[] = {3, 'W', 'i', 'n'};
    TbResourceAdd(stored, FourCC("BMID"), kMidiDeviceBlockId, name);
    TbResourceFileUpdate(gPrefsResFile);

    ASSERT_EQ(InputRingInit(&queue_.ring, slots_, 16), noErr);
    queue_.syncFilter = RecordingFilter;
    gMidiInputList = &queue_;
    {
      std::lock_guard<std::mutex> guard(gFilteredLock);
      gFiltered.clear();
    }
    gTickCount.store(10);
  }
  void TearDown() override {
    EXPECT_EQ(CloseMidiInputs(), noErr);
    EXPECT_EQ(gMidiSetup.inputs[0].handle, 0u);  // cleared by the close callback
    MidiDevicesTest::TearDown();
  }
  // SysEx recording into the destination's buffer, with the one recording
  // input given two device buffers of 100 bytes.
  void RecordSysexInto(std::vector<uint8_t>* recorded) {
    queue_.sysexBuffer = recorded->data();
    queue_.sysexCapacity = int32_t(recorded->size());
    gRecordCriteria = kRecordSysex;
    gPunchInLocator.tick = 1;
    gPunchOutLocator.tick = 1000;
    gSysexInputBufferSize = 200;
    SetSysexInputBuffers(true);
  }
  std::vector<InputEvent> Drain() {
    std::vector<InputEvent> events;
    while (const InputEvent* event = ReadInputQueue(&queue_)) events.push_back(*event);
    return events;
  }

  InputRingSlot slots_[16] = {};
  MidiInputQueue queue_ = {};
};

TEST_F(MidiInputsTest, AnInputForRecordAndSyncOpensOnceAndRoutesEveryKind) {
  ASSERT_EQ(OpenMidiDevices(), MMSYSERR_NOERROR);
  const MidiDeviceRecord& input = gMidiSetup.inputs[0];
  EXPECT_EQ(input.mode, kMidiModeRecord | kMidiModeSync);
  EXPECT_NE(input.handle, 0u);
  EXPECT_NE(input.handle, 1234u);
  EXPECT_EQ(gMidiSetup.syncInput.handle, 0u);  // not opened a second time
  EXPECT_EQ(gMidiSetup.syncOutputs[0].name[31], 0);  // stored names are cut to their field
  EXPECT_TRUE(gMidiSetup.options[0] & kSetupInputsOpen);
  EXPECT_EQ(OpenMidiInputs(), kErrParam);  // already open

  queue_.channelFilter = 1u << 5;  // channel 6 is not taken
  const std::vector<std::vector<uint8_t>> sent = {{0xF8}, {0xF1, 0x21}, {0x90, 60, 100}, {0xC0, 7}, {0xC5, 9}};
  for (const auto& bytes : sent) ASSERT_EQ(MidiLoopbackInject(0, bytes.data(), int32_t(bytes.size())), MMSYSERR_NOERROR);
  ASSERT_TRUE(WaitUntil([&] { return FilteredStatuses().size() == 5; }));
  EXPECT_EQ(FilteredStatuses(), (std::vector<uint8_t>{0xF8, 0xF1, 0x90, 0xC0, 0xC5}));
  const std::vector<InputEvent> events = Drain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].tick, 10);
  EXPECT_EQ(events[0].status, 0x90);
  EXPECT_EQ(events[0].data1, 60);
  EXPECT_EQ(events[0].data2, 100);
  EXPECT_EQ(events[0].source, input.hash);
  EXPECT_EQ(events[1].status, 0xC0);
  EXPECT_EQ(events[1].data2, 0xFF);  // a two-byte message
}

// The destinations built for the open inputs take what the loopback input
// plays: the one that hears every input and the input's own. Rebuilt while
// the input plays, the new list takes what follows.
TEST_F(MidiInputsTest, TheDestinationsBuiltForTheOpenInputsTakeWhatTheyPlay) {
  ASSERT_EQ(OpenMidiDevices(), MMSYSERR_NOERROR);
  const uint32_t hash = gMidiSetup.inputs[0].hash;
  ASSERT_EQ(BuildMidiInputDestinations(128), noErr);
  ASSERT_NE(gMidiInputList, &queue_);
  MidiInputQueue* every = gMidiInputList;
  MidiInputQueue* own = every->next;
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(every->sourceId, 0u);
  EXPECT_EQ(own->sourceId, hash);
  EXPECT_EQ(own->next, nullptr);

  const uint8_t on[] = {0x90, 60, 100};
  const uint8_t off[] = {0x80, 60, 0};
  ASSERT_EQ(MidiLoopbackInject(0, on, 3), MMSYSERR_NOERROR);
  ASSERT_EQ(MidiLoopbackInject(0, off, 3), MMSYSERR_NOERROR);
  for (MidiInputQueue* queue : {every, own}) {
    std::vector<InputEvent> events;
    ASSERT_TRUE(WaitUntil([&] {
      while (const InputEvent* event = ReadInputQueue(queue)) events.push_back(*event);
      return events.size() >= 2;
    })) << queue->sourceId;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].status, 0x90);
    EXPECT_EQ(events[0].data1, 60);
    EXPECT_EQ(events[0].source, hash);
    EXPECT_EQ(events[1].status, 0x80);
  }

  // Rebuilt while notes keep arriving; the last list hears the last note.
  for (uint8_t pitch = 0; pitch < 20; ++pitch) {
    const uint8_t note[] = {0x90, pitch, 1};
    ASSERT_EQ(MidiLoopbackInject(0, note, 3), MMSYSERR_NOERROR);
    ASSERT_EQ(BuildMidiInputDestinations(64 << (pitch % 3)), noErr);
  }
  const uint8_t last[] = {0x90, 99, 1};
  ASSERT_EQ(MidiLoopbackInject(0, last, 3), MMSYSERR_NOERROR);
  EXPECT_TRUE(WaitUntil([&] {
    while (const InputEvent* event = ReadInputQueue(gMidiInputList->next))
      if (event->data1 == 99) return true;
    return false;
  }));
  FreeMidiInputDestinations();
  EXPECT_EQ(gMidiInputList, nullptr);
}

TEST_F(MidiInputsTest, InputForAnotherSourceIsOnlyMatchedNotQueued) {
  queue_.sourceId = 12345;
  ASSERT_EQ(OpenMidiDevices(), MMSYSERR_NOERROR);
  // The loopback input is not the source listened to. A clock message sent
  // after its note marks the moment the note has been routed.
  const uint8_t note[] = {0x90, 60, 100};
  const uint8_t marker[] = {0xF8};
  ASSERT_EQ(MidiLoopbackInject(0, note, 3), MMSYSERR_NOERROR);
  ASSERT_EQ(MidiLoopbackInject(0, marker, 1), MMSYSERR_NOERROR);
  MidiDeviceRecord keyboard = {};
  keyboard.hash = 12345;
  keyboard.mode = kMidiModeRecord;
  const MidiPacket packet = {0, 9, 0, {0x80, 61, 0}};
  RouteMidiInput(&packet, &keyboard, 20);  // the listened-to source: queued
  ASSERT_TRUE(WaitUntil([&] { return FilteredStatuses().size() == 2; }));
  EXPECT_EQ(FilteredStatuses(), (std::vector<uint8_t>{0x90, 0xF8}));
  const std::vector<InputEvent> events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].data1, 61);
}

TEST_F(MidiInputsTest, SysexAcrossThreeBuffersIsRecordedOnce) {
  ASSERT_EQ(OpenMidiDevices(), MMSYSERR_NOERROR);
  std::vector<uint8_t> recorded(1000, 0);
  RecordSysexInto(&recorded);
  std::vector<uint8_t> sysex(250);
  for (size_t i = 0; i < sysex.size(); ++i) sysex[i] = uint8_t(i % 100);
  sysex.front() = 0xF0;
  sysex.back() = 0xF7;
  ASSERT_EQ(MidiLoopbackInject(0, sysex.data(), int32_t(sysex.size())), MMSYSERR_NOERROR);
  // The whole message's count is stored after its bytes.
  ASSERT_TRUE(WaitUntil([&] { return queue_.sysexCount.load() == 249; }));
  // Handed to recording whole: its count and bytes in the destination's
  // buffer, and an event in the ring, at the message's start, saying where.
  int32_t count = 0;
  std::memcpy(&count, recorded.data(), sizeof count);
  EXPECT_EQ(count, 249);
  EXPECT_TRUE(std::equal(sysex.begin() + 1, sysex.end(), recorded.begin() + sizeof count));
  const InputEvent* handed = ReadInputQueue(&queue_);
  ASSERT_NE(handed, nullptr);
  EXPECT_EQ(handed->status, 0xF0);
  EXPECT_EQ(handed->tick, 10);
  EXPECT_EQ(queue_.sysexStartTick, 10);
  EXPECT_EQ(queue_.sysexOverflow.load(), 0);

  // One larger than the destination can take is dropped whole and flagged.
  std::fill(recorded.begin(), recorded.end(), 0);
  std::vector<uint8_t> large(1200, 0x11);
  large.front() = 0xF0;
  large.back() = 0xF7;
  ASSERT_EQ(MidiLoopbackInject(0, large.data(), int32_t(large.size())), MMSYSERR_NOERROR);
  ASSERT_TRUE(WaitUntil([&] { return queue_.sysexOverflow.load() == 1; }));
  // A clock message after it shows that every buffer of it has been handled.
  const uint8_t marker[] = {0xF8};
  ASSERT_EQ(MidiLoopbackInject(0, marker, 1), MMSYSERR_NOERROR);
  ASSERT_TRUE(WaitUntil([&] { return !FilteredStatuses().empty(); }));
  EXPECT_EQ(FilteredStatuses(), std::vector<uint8_t>{0xF8});
  EXPECT_EQ(recorded[0], 0);
  SetSysexInputBuffers(false);
  for (const SysexInputHeader& header : gSysexInputHeaders) EXPECT_EQ(header.header.data, nullptr);
}

// The dispatcher thread puts messages together in the room that came with
// the device buffers: one that spans many buffers and fits arrives whole,
// one longer than the room is dropped and counted, never grown into.
TEST_F(MidiInputsTest, SysexLongerThanTheReassemblyRoomIsDroppedAndCounted) {
  ASSERT_EQ(OpenMidiDevices(), MMSYSERR_NOERROR);
  std::vector<uint8_t> recorded(8192, 0);
  RecordSysexInto(&recorded);
  const int32_t room = SysexHandOverRingSize(gSysexInputBufferSize);
  struct Case {
    int32_t bytesAfterStart;
    bool arrives;
  };
  for (const Case& c : {Case{room, true}, Case{room + 1, false}, Case{150, true}}) {
    SCOPED_TRACE(c.bytesAfterStart);
    std::fill(recorded.begin(), recorded.end(), 0);
    queue_.record.sysexHead.store(0);
    queue_.record.sysexTail.store(0);
    queue_.sysexOverflow.store(0);
    queue_.sysexCount.store(0);
    const uint32_t droppedBefore = gSysexInputDropped.load();
    std::vector<uint8_t> sysex(size_t(c.bytesAfterStart) + 1);
    for (size_t i = 0; i < sysex.size(); ++i) sysex[i] = uint8_t(i % 127);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    ASSERT_EQ(MidiLoopbackInject(0, sysex.data(), int32_t(sysex.size())), MMSYSERR_NOERROR);
    if (c.arrives) {
      ASSERT_TRUE(WaitUntil([&] { return queue_.sysexCount.load() == c.bytesAfterStart; }));
      int32_t count = 0;
      std::memcpy(&count, recorded.data(), sizeof count);
      EXPECT_EQ(count, c.bytesAfterStart);
      EXPECT_TRUE(std::equal(sysex.begin() + 1, sysex.end(), recorded.begin() + sizeof count));
      EXPECT_EQ(gSysexInputDropped.load(), droppedBefore);
      const InputEvent* handed = ReadInputQueue(&queue_);
      ASSERT_NE(handed, nullptr);
      EXPECT_EQ(handed->status, 0xF0);
    } else {
      ASSERT_TRUE(WaitUntil([&] { return gSysexInputDropped.load() == droppedBefore + 1; }));
      EXPECT_EQ(queue_.sysexOverflow.load(), 1);
      EXPECT_EQ(recorded[0], 0);
    }
  }
  SetSysexInputBuffers(false);
}

TEST_F(MidiInputsTest, ClosingAnInputThatHoldsBuffersSucceedsAfterResets) {
  ASSERT_EQ(OpenMidiDevices(), MMSYSERR_NOERROR);
  gSysexInputBufferSize = 64;
  SetSysexInputBuffers(true);
  const HMIDIIN handle = gMidiSetup.inputs[0].handle;
  EXPECT_EQ(midiInClose(handle), MIDIERR_STILLPLAYING);
  EXPECT_EQ(CloseMidiInput(handle), MMSYSERR_NOERROR);
  EXPECT_EQ(gMidiSetup.inputs[0].handle, 0u);
  SetSysexInputBuffers(false);
}

TEST_F(MidiInputsTest, WithoutThePresentInputNothingOpens) {
  MidiLoopbackSetPresent(0, false);
  MidiDevicesPoll();
  CountMidiDevices();
  EXPECT_EQ(OpenMidiDevices(), -1);
  EXPECT_EQ(gMidiSetup.inputs[0].deviceNumber, 0u);
  EXPECT_FALSE(gMidiSetup.options[0] & kSetupInputsOpen);
  MidiLoopbackSetPresent(0, true);
  MidiDevicesPoll();
}

TEST_F(MidiInputsTest, RelinkFindsAnInputByItsStoredName) {
  gMidiSetup.inputs[0].hash = 99;  // a device whose name hash changed
  std::memcpy(gMidiSetup.inputs[0].name, "Kestel Loopback 2", 18);
  gMidiSetup.inputs[1].hash = 98;
  std::memcpy(gMidiSetup.inputs[1].name, "Kestel Loopback 2", 18);
  EXPECT_TRUE(RelinkMidiInputs());
  EXPECT_EQ(gMidiSetup.inputs[0].hash, HashDeviceName("Kestel Loopback 2", false));
  EXPECT_EQ(gMidiSetup.inputs[1].hash, 98u);  // an earlier record holds that hash
  EXPECT_EQ(gMidiSetup.inputs[1].deviceNumber, 0u);
  EXPECT_FALSE(RelinkMidiInputs());
}

TEST_F(MidiDevicesTest, RescanDoesNothingWithoutAPortTable) {
  const Handle table = gMidiPorts;
  gMidiPorts = 0;
  const HMIDIOUT before = gMidiOutHandles[out1_];
  RescanMidiDevices(true, true);
  EXPECT_EQ(gMidiOutHandles[out1_], before);
  gMidiPorts = table;
  RescanMidiDevices(true, true);
  EXPECT_NE(gMidiOutHandles[out1_], 0u);
  EXPECT_NE(gMidiOutHandles[out1_], before);
}

// The JACK server stops under an open output and input of the program: the
// next rescan closes them like any vanished device and opens what is left.
TEST_F(MidiDevicesTest, ARescanCarriesOnAfterTheJackServerStopped) {
  if (!PrivateJackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
  PrivateJackServer server;
  ASSERT_TRUE(server.Start("kestel-rescan-"));
  ASSERT_TRUE(PrivateJackServer::OpenMutePeer("Mute"));
  MidiDevicesPoll();
  MidiDeviceRecord& input = gMidiSetup.inputs[0];
  input.hash = HashDeviceName("Mute:out", false);
  std::memcpy(input.name, "Mute:out", 9);
  RescanMidiDevices(true, true);
  const int32_t jackOut = OutputNumber("Mute:in");
  ASSERT_GE(jackOut, 0);
  ASSERT_NE(gMidiOutHandles[jackOut], 0u);
  ASSERT_NE(input.handle, 0u);

  server.Stop();
  // The clients hear of the end on libjack's own thread, a moment later.
  ASSERT_TRUE(WaitUntil([] { return MidiDevicesPoll() && OutputNumber("Mute:in") < 0; }));
  RescanMidiDevices(true, true);
  EXPECT_EQ(input.handle, 0u);  // cleared by the close callback, not opened again
  EXPECT_EQ(gMidiOutHandles[jackOut], 0u);
  EXPECT_NE(gMidiOutHandles[out2_], 0u);
  const MidiPacket note = {0x80, 9, 0, {0x91, 0x40, 0x50}};
  EXPECT_EQ(SendShortMidi(&note, gMidiOutHandles[out1_]), MMSYSERR_NOERROR);
}

// A monitor on a JACK port hears only what the program sends: opening the
// outputs sends nothing, so the first message to arrive is the first sent.
struct MonitorArrivals {
  std::mutex lock;
  std::vector<std::vector<uint8_t>> messages;
};

void MonitorInput(double, std::vector<unsigned char>* message, void* user) {
  auto* arrivals = static_cast<MonitorArrivals*>(user);
  std::lock_guard<std::mutex> guard(arrivals->lock);
  arrivals->messages.push_back(*message);
}

TEST_F(MidiDevicesTest, AJackMonitorHearsNothingAsTheOutputsOpen) {
  if (!PrivateJackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
  PrivateJackServer server;
  ASSERT_TRUE(server.Start("kestel-open-"));
  MonitorArrivals arrivals;
  {
    RtMidiIn monitor(RtMidi::UNIX_JACK, "Monitor");
    monitor.ignoreTypes(false, false, false);
    monitor.setCallback(MonitorInput, &arrivals);
    monitor.openVirtualPort("in");
    MidiDevicesPoll();
    CountMidiDevices();
    ASSERT_EQ(OpenMidiOutputs(), 0);
    const int32_t jackOut = OutputNumber("Monitor:in");
    ASSERT_GE(jackOut, 0);
    ASSERT_NE(gMidiOutHandles[jackOut], 0u);
    ASSERT_TRUE(PrivateJackServer::WaitForConnection("Monitor:in"));

    const MidiPacket note = {0x80, 9, 0, {0x92, 0x3C, 0x40}};
    EXPECT_EQ(SendShortMidi(&note, gMidiOutHandles[jackOut]), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitUntil([&] {
      std::lock_guard<std::mutex> guard(arrivals.lock);
      return !arrivals.messages.empty();
    }));
    CloseMidiDevices();  // lets what is queued reach the monitor first
    monitor.closePort();
  }
  std::lock_guard<std::mutex> guard(arrivals.lock);
  EXPECT_EQ(arrivals.messages, (std::vector<std::vector<uint8_t>>{{0x92, 0x3C, 0x40}}));
  server.Stop();
  MidiDevicesPoll();
}

// --- The start queue -------------------------------------------------------------
// Starts a test's sender saw, in the order it sent them; the queue lets only
// one thread send at a time, so the sender's record needs no lock of its own.
std::vector<SysexStart> gStartsSent;
std::atomic<int32_t> gSendersInside{0};
std::atomic<int32_t> gMostSendersInside{0};
std::atomic<bool> gHoldSender{false};
std::atomic<bool> gSenderHeld{false};

void RecordingSender(SysexStart start) {
  const int32_t inside = gSendersInside.fetch_add(1) + 1;
  int32_t most = gMostSendersInside.load();
  while (inside > most && !gMostSendersInside.compare_exchange_weak(most, inside)) {
  }
  if (gHoldSender.load()) {
    gSenderHeld.store(true);
    while (gHoldSender.load()) std::this_thread::yield();
  }
  gStartsSent.push_back(start);
  gSendersInside.fetch_sub(1);
}

void ClearStartRecord() {
  gStartsSent.clear();
  gMostSendersInside.store(0);
}

// The user-interface thread is stopped in the middle of sending a start: the
// clock's start is queued at once, and goes out right after, before the
// user-interface thread lets go.
TEST(SysexStartQueue, AStartNeverWaitsForAThreadStoppedInsideOne) {
  ClearStartRecord();
  gHoldSender.store(true);
  std::thread interfaceThread([] { EXPECT_TRUE(QueueSysexStart({0, 1}, RecordingSender)); });
  ASSERT_TRUE(WaitUntil([] { return gSenderHeld.load(); }));
  std::atomic<bool> clockReturned{false};
  std::thread clock([&] {
    ThreadMarkRealTimeWork();
    EXPECT_TRUE(QueueSysexStart({2, 3}, RecordingSender));
    clockReturned.store(true);
  });
  EXPECT_TRUE(WaitUntil([&] { return clockReturned.load(); }));
  EXPECT_TRUE(gHoldSender.load());  // returned while the other start was still held
  gHoldSender.store(false);
  clock.join();
  interfaceThread.join();
  gSenderHeld.store(false);
  ASSERT_EQ(gStartsSent.size(), 2u);
  EXPECT_EQ(gStartsSent[0].first, 0);
  EXPECT_EQ(gStartsSent[1].first, 2);
  EXPECT_EQ(gStartsSent[1].second, 3);
}

// Several threads queue starts as fast as they can: every start is sent
// exactly once, each thread's in the order it queued them, and never two at
// once. A full queue refuses a start, which its thread offers again.
TEST(SysexStartQueue, StartsOfManyThreadsAreEachSentOnceInTheirOrder) {
  constexpr int32_t kThreads = 4;
  constexpr int32_t kStarts = 3000;
  ClearStartRecord();
  std::atomic<int32_t> refused{0};
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &refused] {
      for (int32_t i = 0; i < kStarts; ++i) {
        // The thread in .first, the running number over both bytes.
        const SysexStart start = {int8_t(t), int8_t(i % 128)};
        while (!QueueSysexStart(start, RecordingSender)) {
          refused.fetch_add(1);
          std::this_thread::yield();
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(gMostSendersInside.load(), 1);
  ASSERT_EQ(gStartsSent.size(), size_t(kThreads * kStarts));
  std::vector<int32_t> next(kThreads, 0);
  for (const SysexStart& start : gStartsSent) {
    ASSERT_GE(start.first, 0);
    ASSERT_LT(start.first, kThreads);
    EXPECT_EQ(start.second, int8_t(next[size_t(start.first)] % 128)) << "thread " << int(start.first);
    ++next[size_t(start.first)];
  }
  for (int32_t count : next) EXPECT_EQ(count, kStarts);
  RecordProperty("refused_while_full", refused.load());
}

// The user-interface thread and the clock send SysEx to the same output at
// the same time, with notes between them: every SysEx arrives whole, none
// cut by the other's start.
TEST_F(MidiDevicesTest, SysexFromTwoThreadsAtOnceArriveWhole) {
  constexpr int32_t kEach = 200;
  auto send = [](uint8_t mark, bool clock) {
    if (clock) ThreadMarkRealTimeWork();
    std::vector<uint8_t> bytes(40 + mark, mark);
    bytes.back() = 0xF7;
    const MidiPacket note = {0x80, 9, 0, {uint8_t(0x90 | (mark & 0x0F)), 0x40, 0x40}};
    for (int32_t i = 0; i < kEach; ++i) {
      while (!SendSysexBytes(bytes.data(), uint32_t(bytes.size()), 0)) std::this_thread::yield();
      SendShortMidi(&note, PortTableEntry(0)->outputHandle);
    }
  };
  std::thread interfaceThread(send, uint8_t(0x11), false);
  std::thread clock(send, uint8_t(0x22), true);
  interfaceThread.join();
  clock.join();
  ASSERT_TRUE(MidiLoopbackWaitSent(0, 4 * kEach, 20000));
  ASSERT_TRUE(WaitUntil(PoolIdle));
  int32_t sysex[2] = {0, 0};
  MidiLoopbackMessage message;
  while (MidiLoopbackNextSent(0, &message)) {
    if (message.bytes[0] != 0xF0) continue;
    const uint8_t mark = message.bytes[1];
    ASSERT_TRUE(mark == 0x11 || mark == 0x22);
    std::vector<uint8_t> expected(41 + mark, mark);
    expected[0] = 0xF0;
    expected.back() = 0xF7;
    ASSERT_EQ(message.bytes, expected);
    ++sysex[mark == 0x22];
  }
  EXPECT_EQ(sysex[0], kEach);
  EXPECT_EQ(sysex[1], kEach);
}

}  // namespace
