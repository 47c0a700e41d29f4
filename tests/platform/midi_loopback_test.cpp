// The MIDI device layer through its loopback ports: listing, short and long
// sends, SysEx put together whole, wire-rate timing on the virtual clock,
// input of every message kind, resets, and injected faults.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/midi.h"
#include "platform/midi_send_ring.h"
#include "platform/time.h"
#include "tests/support/midi_ports.h"
#include "tests/support/wait_until.h"

namespace {

// What the callbacks saw, for the waiting test thread.
struct Received {
  // The callbacks hold this lock for every write. A test must hold it too, or have waited for the
  // expected arrivals, before it reads the fields.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<uint32_t> shortMessages;
  std::vector<std::vector<uint8_t>> buffers;  // MIM_LONGDATA contents
  // Holds the addresses of the headers, not copies, so a test can check which of its headers came
  // back and in what order.
  std::vector<MidiHeader*> done;              // MOM_DONE headers
  int32_t closes = 0;

  template <typename Test>
  bool WaitFor(Test test) {
    // The condition runs with the lock held, so it may read the fields directly but must not take
    // the lock itself. The result is false if the condition still fails after ten seconds.
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(10), test);
  }
};

void InputCallback(HMIDIIN, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t) {
  // The instance value is the Received address given to the open call, so that object has to
  // outlive the open handle.
  auto* received = reinterpret_cast<Received*>(instance);
  std::lock_guard<std::mutex> guard(received->lock);
  if (message == MIM_DATA) received->shortMessages.push_back(uint32_t(param1));
  if (message == MIM_LONGDATA) {
    auto* header = reinterpret_cast<MidiHeader*>(param1);
    // Only the recorded bytes are copied, since a buffer may come back partly filled (304 of 700
    // bytes) or, after a reset, with none.
    received->buffers.emplace_back(header->data, header->data + header->bytesRecorded);
  }
  if (message == MIM_CLOSE) ++received->closes;
  // Every message kind wakes the waiter, which then tests its own condition again.
  received->changed.notify_all();
}

void OutputCallback(HMIDIOUT, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t) {
  auto* received = reinterpret_cast<Received*>(instance);
  std::lock_guard<std::mutex> guard(received->lock);
  if (message == MOM_DONE) received->done.push_back(reinterpret_cast<MidiHeader*>(param1));
  received->changed.notify_all();
}

// Looks up the first loopback port's numbers for each test and cleans up whatever the test left
// open. A test opens only the directions it needs. One that closes a handle itself sets the member
// back to 0, since TearDown closes every handle that isn't 0.
class MidiLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A port's presence changes in the listing only at a poll, so the poll comes before the lookup
    // by name.
    MidiDevicesPoll();
    // The log outlives the output that filled it, so messages from an earlier test would otherwise
    // count in this one.
    MidiLoopbackClearSent(0);
    MidiLoopbackClearSent(1);
    outDevice_ = OutputNumber("Kestel Loopback 1");
    inDevice_ = InputNumber("Kestel Loopback 1");
    ASSERT_GE(outDevice_, 0);
    ASSERT_GE(inDevice_, 0);
  }
  void TearDown() override {
    // The wire rate and the clock are settings outside any handle. They are put back here so that
    // they don't carry over, even when a failed ASSERT ended the test early.
    MidiLoopbackSetWireRate(false);
    TimeUseVirtualClock(false);
    if (out_ != 0) {
      // A close is refused with MIDIERR_STILLPLAYING while a header is queued, so the reset first
      // hands the headers back.
      midiOutReset(out_);
      EXPECT_EQ(midiOutClose(out_), MMSYSERR_NOERROR);
    }
    if (in_ != 0) {
      // The same order holds for the input, where an added buffer that is still waiting blocks the
      // close.
      midiInReset(in_);
      EXPECT_EQ(midiInClose(in_), MMSYSERR_NOERROR);
    }
  }
  void OpenOutput() {
    ASSERT_EQ(midiOutOpen(&out_, uint32_t(outDevice_), OutputCallback, reinterpret_cast<uintptr_t>(&sent_), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
  }
  void OpenInput() {
    ASSERT_EQ(midiInOpen(&in_, uint32_t(inDevice_), InputCallback, reinterpret_cast<uintptr_t>(&received_), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // Opening alone isn't enough: messages for a stopped input are dropped.
    ASSERT_EQ(midiInStart(in_), MMSYSERR_NOERROR);
  }
  static void SetHeader(MidiHeader& header, std::vector<uint8_t>& bytes) {
    // The header borrows the vector's storage. The vector must not be resized or destroyed while
    // the header is queued, and the header still has to be prepared before use.
    header.data = bytes.data();
    header.bufferLength = uint32_t(bytes.size());
  }

  int32_t outDevice_ = -1;
  int32_t inDevice_ = -1;
  // For both handles 0 means not open, which is what TearDown tests.
  HMIDIOUT out_ = 0;
  HMIDIIN in_ = 0;
  // Both objects are members, so they still exist while TearDown closes the handles and the last
  // callbacks arrive.
  Received sent_;
  Received received_;
};

TEST_F(MidiLoopbackTest, BothLoopbackPortsAreListedBothWays) {
  EXPECT_GE(OutputNumber("Kestel Loopback 2"), 0);
  EXPECT_GE(InputNumber("Kestel Loopback 2"), 0);
  MidiOutCaps caps;
  ASSERT_EQ(midiOutGetDevCapsA(uint32_t(outDevice_), &caps, sizeof(caps)), MMSYSERR_NOERROR);
  // One bit for each of the 16 MIDI channels.
  EXPECT_EQ(caps.channelMask, 0xFFFF);
  EXPECT_EQ(caps.technology, kMidiBackendLoopback);
  // Devices are numbered from 0, so the count itself is the first number past the end.
  EXPECT_EQ(midiOutGetDevCapsA(midiOutGetNumDevs(), &caps, sizeof(caps)), MMSYSERR_BADDEVICEID);
  HMIDIOUT none = 0;
  EXPECT_EQ(midiOutOpen(&none, midiOutGetNumDevs(), nullptr, 0, 0), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(none, 0u);
}

// A fixed, recognisable tick, so the log entry shows whether the source was asked.
int32_t EngineTick() { return 42; }

TEST_F(MidiLoopbackTest, ShortMessageIsLoggedAndArrivesAtTheInput) {
  OpenOutput();
  OpenInput();
  MidiLoopbackSetTickSource(EngineTick);
  TimeUseVirtualClock(true);
  // The stamp must be exactly 1500 further down, so the test relies on the virtual clock reading 0
  // when it is switched on.
  TimeAdvanceVirtual(1500);
  EXPECT_EQ(midiOutShortMsg(out_, 0x7F3C90), MMSYSERR_NOERROR);
  // The source is removed before the log is read. The entry still shows 42, so the tick is taken
  // when the message is sent and not when it is fetched.
  MidiLoopbackSetTickSource(nullptr);
  MidiLoopbackMessage message;
  ASSERT_TRUE(MidiLoopbackNextSent(0, &message));
  // The packed word goes out from its lowest byte: 0x7F3C90 becomes status 0x90, key 0x3C and
  // velocity 0x7F.
  EXPECT_EQ(message.bytes, (std::vector<uint8_t>{0x90, 0x3C, 0x7F}));
  EXPECT_EQ(message.microseconds, 1500u);
  EXPECT_EQ(message.tick, 42);
  // The log entry is there as soon as the send returns, but the input callback runs on another
  // thread and has to be waited for.
  ASSERT_TRUE(received_.WaitFor([&] { return !received_.shortMessages.empty(); }));
  EXPECT_EQ(received_.shortMessages[0], 0x7F3C90u);
  // A second open of the same device is refused.
  HMIDIOUT second = 0;
  EXPECT_EQ(midiOutOpen(&second, uint32_t(outDevice_), nullptr, 0, 0), MMSYSERR_ALLOCATED);
}

// The log is made by the output's first open: what was sent stays readable
// after the output closes and when it opens again, until a reader takes it.
TEST_F(MidiLoopbackTest, TheSentLogOutlivesTheOutputThatFilledIt) {
  OpenOutput();
  EXPECT_EQ(midiOutShortMsg(out_, 0x403C90), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutShortMsg(out_, 0x003C80), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutClose(out_), MMSYSERR_NOERROR);
  // Marks the handle as closed, so TearDown would not close it again if the second open failed.
  out_ = 0;
  EXPECT_EQ(MidiLoopbackSentCount(0), 2);
  OpenOutput();
  EXPECT_EQ(MidiLoopbackSentCount(0), 2);
  MidiLoopbackMessage message;
  // Each read takes the oldest entry out of the log, so the two sends come back in order and the
  // third read finds nothing.
  ASSERT_TRUE(MidiLoopbackNextSent(0, &message));
  EXPECT_EQ(message.bytes, (std::vector<uint8_t>{0x90, 0x3C, 0x40}));
  ASSERT_TRUE(MidiLoopbackNextSent(0, &message));
  EXPECT_EQ(message.bytes, (std::vector<uint8_t>{0x80, 0x3C, 0x00}));
  EXPECT_FALSE(MidiLoopbackNextSent(0, &message));
}

TEST_F(MidiLoopbackTest, ShortMessagesSendOnlyTheirOwnBytes) {
  OpenOutput();
  struct Case {
    uint32_t packed;
    std::vector<uint8_t> bytes;
  };
  // The status alone decides the length. 0xC3 takes one data byte and 0xF8 none, so the 0xFF
  // filler above them must not go out, while 0xE0 takes two and its zero last byte must.
  const Case cases[] = {{0x00FF40C3, {0xC3, 0x40}}, {0x00FFFFF8, {0xF8}}, {0x000005F1, {0xF1, 0x05}},
                        {0x002030F2, {0xF2, 0x30, 0x20}}, {0x00007FE0, {0xE0, 0x7F, 0x00}}};
  for (const Case& test : cases) {
    ASSERT_EQ(midiOutShortMsg(out_, test.packed), MMSYSERR_NOERROR);
    MidiLoopbackMessage message;
    ASSERT_TRUE(MidiLoopbackNextSent(0, &message));
    EXPECT_EQ(message.bytes, test.bytes) << std::hex << test.packed;
  }
  EXPECT_EQ(midiOutShortMsg(out_, 0x40), MMSYSERR_INVALPARAM);  // no status
  // A number that no open returned, so the handle check answers before anything is sent.
  EXPECT_EQ(midiOutShortMsg(0x7777, 0x90), MMSYSERR_INVALHANDLE);
}

TEST_F(MidiLoopbackTest, SysexPartsArriveAsOneMessage) {
  OpenOutput();
  OpenInput();
  std::vector<uint8_t> start = {0xF0};
  // The parts make 1 + 1000 + 3 = 1004 bytes. Only the first holds the opening 0xF0 and only the
  // last the closing 0xF7, so no part is a complete message by itself.
  std::vector<uint8_t> middle(1000, 0x11);
  std::vector<uint8_t> end = {0x22, 0x33, 0xF7};
  MidiHeader headers[3] = {};
  SetHeader(headers[0], start);
  SetHeader(headers[1], middle);
  SetHeader(headers[2], end);
  std::vector<uint8_t> inBuffer(700);
  std::vector<uint8_t> inBuffer2(700);
  MidiHeader inHeaders[2] = {};
  SetHeader(inHeaders[0], inBuffer);
  SetHeader(inHeaders[1], inBuffer2);
  for (MidiHeader& header : inHeaders) {
    ASSERT_EQ(midiInPrepareHeader(in_, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInAddBuffer(in_, &header, sizeof(header)), MMSYSERR_NOERROR);
  }
  // The refusal leaves the header unqueued, so the loop below can still prepare and send it.
  EXPECT_EQ(midiOutLongMsg(out_, &headers[0], sizeof(MidiHeader)), MIDIERR_UNPREPARED);
  for (MidiHeader& header : headers) {
    ASSERT_EQ(midiOutPrepareHeader(out_, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutLongMsg(out_, &header, sizeof(header)), MMSYSERR_NOERROR);
  }
  ASSERT_TRUE(sent_.WaitFor([&] { return sent_.done.size() == 3; }));
  // Headers come back in the order they were sent, and they are the test's own objects.
  EXPECT_EQ(sent_.done[0], &headers[0]);
  EXPECT_EQ(sent_.done[2], &headers[2]);
  // With both bits masked, equality demands that done is set and in-queue is clear, whatever other
  // flags the header carries.
  for (MidiHeader& header : headers) EXPECT_EQ(header.flags.load() & (MHDR_DONE | MHDR_INQUEUE), MHDR_DONE);
  // Three headers but one log entry, because the log holds the joined message and not its parts.
  ASSERT_EQ(MidiLoopbackSentCount(0), 1);
  MidiLoopbackMessage message;
  ASSERT_TRUE(MidiLoopbackNextSent(0, &message));
  ASSERT_EQ(message.bytes.size(), 1004u);
  EXPECT_EQ(message.bytes.front(), 0xF0);
  EXPECT_EQ(message.bytes.back(), 0xF7);
  // The input spreads the 1004 bytes over its two buffers, 700 + 304.
  ASSERT_TRUE(received_.WaitFor([&] { return received_.buffers.size() == 2; }));
  EXPECT_EQ(received_.buffers[0].size(), 700u);
  EXPECT_EQ(received_.buffers[1].size(), 304u);
  EXPECT_EQ(received_.buffers[1].back(), 0xF7);
}

TEST_F(MidiLoopbackTest, WireRateHoldsLongMessagesOnTheVirtualClock) {
  OpenOutput();
  MidiLoopbackSetWireRate(true);
  // Time now passes only through TimeAdvanceVirtual, so the checks for a header still playing
  // cannot lose a race against the real clock.
  TimeUseVirtualClock(true);
  // MIDI runs at 31250 bits a second with ten bits on the wire for each byte, which gives 3125
  // bytes a second. This message therefore takes exactly one second.
  std::vector<uint8_t> bytes(3125, 0x01);
  bytes.front() = 0xF0;
  bytes.back() = 0xF7;
  MidiHeader header = {};
  SetHeader(header, bytes);
  ASSERT_EQ(midiOutPrepareHeader(out_, &header, sizeof(header)), MMSYSERR_NOERROR);
  ASSERT_EQ(midiOutLongMsg(out_, &header, sizeof(header)), MMSYSERR_NOERROR);
  // While its header is queued, a second send, the unprepare and the close are each refused. The
  // refused close leaves the handle open for the rest of the test.
  EXPECT_EQ(midiOutLongMsg(out_, &header, sizeof(header)), MIDIERR_STILLPLAYING);
  EXPECT_EQ(midiOutUnprepareHeader(out_, &header, sizeof(header)), MIDIERR_STILLPLAYING);
  EXPECT_EQ(midiOutClose(out_), MIDIERR_STILLPLAYING);
  TimeAdvanceVirtual(500000);  // half of the second the bytes need
  EXPECT_TRUE(header.flags.load() & MHDR_INQUEUE);
  // Nothing is logged for a message that is only half way through; the entry appears once its time
  // is up.
  EXPECT_EQ(MidiLoopbackSentCount(0), 0);
  TimeAdvanceVirtual(500000);
  ASSERT_TRUE(sent_.WaitFor([&] { return sent_.done.size() == 1; }));
  EXPECT_EQ(MidiLoopbackSentCount(0), 1);
  EXPECT_EQ(midiOutUnprepareHeader(out_, &header, sizeof(header)), MMSYSERR_NOERROR);
}

TEST_F(MidiLoopbackTest, ResetReturnsQueuedHeadersAndRefusesSendsFromTheirCallbacks) {
  OpenOutput();
  MidiLoopbackSetWireRate(true);
  TimeUseVirtualClock(true);
  std::vector<uint8_t> start = {0xF0};
  // With the opening byte this is 6251 bytes, about two seconds at wire rate. The virtual clock is
  // never advanced, so the reset is certain to find the message unfinished.
  std::vector<uint8_t> rest(6250, 0x05);
  rest.back() = 0xF7;
  MidiHeader headers[2] = {};
  SetHeader(headers[0], start);
  SetHeader(headers[1], rest);
  for (MidiHeader& header : headers) {
    ASSERT_EQ(midiOutPrepareHeader(out_, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutLongMsg(out_, &header, sizeof(header)), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(midiOutReset(out_), MMSYSERR_NOERROR);
  // The reset returns unsent headers through the same MOM_DONE callback as sent ones, so the owner
  // of a header needs only one way to get it back.
  ASSERT_TRUE(sent_.WaitFor([&] { return sent_.done.size() == 2; }));
  for (MidiHeader& header : headers) EXPECT_FALSE(header.flags.load() & MHDR_INQUEUE);
  EXPECT_EQ(MidiLoopbackSentCount(0), 0);  // the unfinished SysEx was dropped
  // Succeeds because the reset emptied the queue; without it the close would answer
  // MIDIERR_STILLPLAYING.
  EXPECT_EQ(midiOutClose(out_), MMSYSERR_NOERROR);
  out_ = 0;
}

TEST_F(MidiLoopbackTest, EveryInputKindReachesTheCallback) {
  OpenInput();
  std::vector<uint8_t> buffer(64);
  MidiHeader header = {};
  SetHeader(header, buffer);
  ASSERT_EQ(midiInAddBuffer(in_, &header, sizeof(header)), MIDIERR_UNPREPARED);
  ASSERT_EQ(midiInPrepareHeader(in_, &header, sizeof(header)), MMSYSERR_NOERROR);
  ASSERT_EQ(midiInAddBuffer(in_, &header, sizeof(header)), MMSYSERR_NOERROR);
  // Covers one, two and three byte messages, among them the real-time bytes 0xF8, 0xFA and 0xFE,
  // which must arrive and not be filtered out.
  const std::vector<std::vector<uint8_t>> shortOnes = {{0xF8}, {0xF1, 0x23}, {0xFA}, {0x90, 60, 100}, {0xFE}};
  for (const auto& bytes : shortOnes) ASSERT_EQ(MidiLoopbackInject(0, bytes.data(), int32_t(bytes.size())), MMSYSERR_NOERROR);
  const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
  ASSERT_EQ(MidiLoopbackInject(0, sysex, sizeof(sysex)), MMSYSERR_NOERROR);
  ASSERT_TRUE(received_.WaitFor([&] { return received_.shortMessages.size() == 5 && received_.buffers.size() == 1; }));
  // Bytes are packed with the status lowest and unused places zero: {0xF1, 0x23} becomes 0x23F1,
  // and {0x90, 60, 100} becomes 0x643C90.
  EXPECT_EQ(received_.shortMessages, (std::vector<uint32_t>{0xF8, 0x23F1, 0xFA, 0x643C90, 0xFE}));
  EXPECT_EQ(received_.buffers[0], std::vector<uint8_t>(sysex, sysex + sizeof(sysex)));
  EXPECT_EQ(header.flags.load() & (MHDR_DONE | MHDR_INQUEUE), MHDR_DONE);
}

TEST_F(MidiLoopbackTest, StoppedInputDropsAndCloseWaitsForBuffers) {
  OpenInput();
  ASSERT_EQ(midiInStop(in_), MMSYSERR_NOERROR);
  const uint8_t note[] = {0x90, 64, 1};
  // The injection itself succeeds although the input is stopped. The loss shows only in the empty
  // list of short messages at the end.
  ASSERT_EQ(MidiLoopbackInject(0, note, 3), MMSYSERR_NOERROR);
  std::vector<uint8_t> buffer(16);
  MidiHeader header = {};
  SetHeader(header, buffer);
  ASSERT_EQ(midiInPrepareHeader(in_, &header, sizeof(header)), MMSYSERR_NOERROR);
  // A stopped input still accepts buffers, and this one then keeps the close from succeeding.
  ASSERT_EQ(midiInAddBuffer(in_, &header, sizeof(header)), MMSYSERR_NOERROR);
  EXPECT_EQ(midiInClose(in_), MIDIERR_STILLPLAYING);
  // The reset gives the buffer back through MIM_LONGDATA with no bytes recorded, which is why an
  // empty entry is expected below.
  ASSERT_EQ(midiInReset(in_), MMSYSERR_NOERROR);
  EXPECT_EQ(header.flags.load() & (MHDR_DONE | MHDR_INQUEUE), MHDR_DONE);
  EXPECT_EQ(midiInUnprepareHeader(in_, &header, sizeof(header)), MMSYSERR_NOERROR);
  EXPECT_EQ(midiInClose(in_), MMSYSERR_NOERROR);
  in_ = 0;
  // These reads don't go through WaitFor, so the test takes the lock itself.
  std::lock_guard<std::mutex> guard(received_.lock);
  EXPECT_TRUE(received_.shortMessages.empty());
  ASSERT_EQ(received_.buffers.size(), 1u);
  EXPECT_TRUE(received_.buffers[0].empty());
  // Checked without waiting, so the MIM_CLOSE callback must have run by the time midiInClose
  // returns.
  EXPECT_EQ(received_.closes, 1);
  // A present port without an open input answers MIDIERR_NOTREADY; a port that has vanished
  // answers MMSYSERR_NODRIVER instead.
  EXPECT_EQ(MidiLoopbackInject(0, note, 3), MIDIERR_NOTREADY);  // no input open
}

// The notice function takes no argument, so its count has to live outside the fixture.
int gNotices = 0;
void CountNotice() { ++gNotices; }

TEST_F(MidiLoopbackTest, VanishingDeviceAndFailingSendsGiveStatuses) {
  OpenOutput();
  MidiSetDeviceChangeNotice(CountNotice);
  // Passing true also clears the flag, here whatever earlier polls left set. Below, the first call
  // reports the change and the second finds it gone.
  MidiDeviceChangePending(true);
  // Makes one send on port 0 fail: the next answers an error and the one after it goes out.
  MidiLoopbackFailSends(0, 1);
  EXPECT_EQ(midiOutShortMsg(out_, 0x90), MMSYSERR_ERROR);
  EXPECT_EQ(midiOutShortMsg(out_, 0x3C80), MMSYSERR_NOERROR);

  const uint32_t before = midiOutGetNumDevs();
  MidiLoopbackSetPresent(0, false);
  EXPECT_EQ(midiOutGetNumDevs(), before);  // nothing changes before the poll
  EXPECT_TRUE(MidiDevicesPoll());
  EXPECT_EQ(gNotices, 1);
  EXPECT_TRUE(MidiDeviceChangePending(true));
  EXPECT_FALSE(MidiDeviceChangePending(false));
  EXPECT_EQ(midiOutGetNumDevs(), before - 1);
  EXPECT_EQ(OutputNumber("Kestel Loopback 1"), -1);
  // The handle outlives its device. Sends answer MMSYSERR_NODRIVER and not MMSYSERR_INVALHANDLE,
  // and the handle still has to be closed.
  EXPECT_EQ(midiOutShortMsg(out_, 0x3C80), MMSYSERR_NODRIVER);
  const uint8_t note[] = {0x90, 64, 1};
  EXPECT_EQ(MidiLoopbackInject(0, note, 3), MMSYSERR_NODRIVER);
  // Nothing changed since the last poll, so this one reports nothing and the notice count stays at
  // 1 until the port returns.
  EXPECT_FALSE(MidiDevicesPoll());

  MidiLoopbackSetPresent(0, true);
  EXPECT_TRUE(MidiDevicesPoll());
  EXPECT_EQ(gNotices, 2);
  EXPECT_EQ(midiOutClose(out_), MMSYSERR_NOERROR);
  out_ = 0;
  // The notice is not tied to the handle and would go on counting at the polls of later tests.
  MidiSetDeviceChangeNotice(nullptr);
}

// Long messages are copied into the input's room: two that cannot be held
// at once, one that wraps the room's end and one that fills the room arrive
// whole and in order; one longer than the room is dropped and counted (it is
// never offered again), and what follows it still arrives.
TEST_F(MidiLoopbackTest, LongInputsPassThroughTheRoomAndAnOversizeOneIsDroppedAndCounted) {
  OpenInput();
  const uint32_t room = kMidiInputRoomBytes;
  const std::vector<uint32_t> sizes = {room / 2 + 1000, room / 2 + 1000, 100, room, room + 1, 5000};
  // Each buffer is as large as the room, so every message that gets through fills exactly one
  // buffer and can be compared one to one.
  std::vector<std::vector<uint8_t>> inBuffers(sizes.size(), std::vector<uint8_t>(room));
  std::vector<MidiHeader> inHeaders(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    SetHeader(inHeaders[i], inBuffers[i]);
    ASSERT_EQ(midiInPrepareHeader(in_, &inHeaders[i], sizeof(MidiHeader)), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInAddBuffer(in_, &inHeaders[i], sizeof(MidiHeader)), MMSYSERR_NOERROR);
  }
  std::vector<std::vector<uint8_t>> expected;
  for (size_t i = 0; i < sizes.size(); ++i) {
    // The filler byte is the message's place in the list plus one, so messages of equal size can
    // still be told apart.
    std::vector<uint8_t> message(sizes[i], uint8_t(i + 1));
    message.front() = 0xF0;
    message.back() = 0xF7;
    ASSERT_EQ(MidiLoopbackInject(0, message.data(), int32_t(message.size())), MMSYSERR_NOERROR);
    // The injection reports success even for the message that is too long, so the test itself
    // leaves it out of what it expects. Five of the six remain.
    if (message.size() <= room) expected.push_back(std::move(message));
  }
  const uint8_t note[] = {0x90, 60, 100};
  ASSERT_EQ(MidiLoopbackInject(0, note, 3), MMSYSERR_NOERROR);
  ASSERT_TRUE(received_.WaitFor(
      [&] { return received_.buffers.size() == expected.size() && received_.shortMessages.size() == 1; }));
  EXPECT_TRUE(received_.buffers == expected);
  EXPECT_EQ(received_.shortMessages[0], 0x643C90u);
  EXPECT_EQ(MidiInputOversizeDrops(in_), 1u);
  EXPECT_EQ(MidiInputOversizeDrops(0), 0u);
  // The buffer the dropped message left unused goes back before it goes.
  ASSERT_EQ(midiInReset(in_), MMSYSERR_NOERROR);
}

// An input whose callback holds the dispatcher until the test lets it go.
struct HeldInput {
  std::atomic<bool> release{false};
  // Counts the messages that have passed the gate. A message whose callback is still held is not
  // counted yet.
  std::atomic<int32_t> delivered{0};
  std::atomic<uint32_t> lastMessage{0};
  std::atomic<bool> inOrder{true};
};

void HeldInputCallback(HMIDIIN, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t) {
  auto* held = reinterpret_cast<HeldInput*>(instance);
  // Other messages return before the instance is touched. This matters because TearDown closes the
  // input, and so may cause a MIM_CLOSE, after the test's local HeldInput is gone.
  if (message != MIM_DATA) return;
  while (!held->release.load()) std::this_thread::yield();
  const uint32_t previous = held->lastMessage.exchange(uint32_t(param1));
  // The first delivery has no predecessor, so the comparison starts with the second. Packed
  // counting messages grow with their number (300 gives 0x022CB0), so a value that isn't larger
  // means a repeat or a wrong order, while gaps from dropped messages pass.
  if (held->delivered.fetch_add(1) > 0 && uint32_t(param1) <= previous) held->inOrder.store(false);
}

// A control change whose controller and value count up, so that order and
// loss show.
uint32_t CountingMessage(int32_t n) { return 0xB0u | uint32_t(n % 128) << 8 | uint32_t(n / 128) << 16; }

TEST_F(MidiLoopbackTest, ASendIntoAFullInputIsDroppedAndCountedWithoutWaiting) {
  OpenOutput();
  HeldInput held;
  // Opened directly, not through OpenInput, because this input needs its own callback and
  // instance. The handle still goes into in_, so TearDown closes it.
  ASSERT_EQ(midiInOpen(&in_, uint32_t(inDevice_), HeldInputCallback, reinterpret_cast<uintptr_t>(&held), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  ASSERT_EQ(midiInStart(in_), MMSYSERR_NOERROR);
  // Far more than the input's ring holds while its callback is held: every
  // send still returns at once.
  constexpr int32_t kSent = 3000;
  for (int32_t n = 0; n < kSent; ++n) ASSERT_EQ(midiOutShortMsg(out_, CountingMessage(n)), MMSYSERR_NOERROR);
  // The drops are counted during the sends, so they are already visible while the callback is
  // held.
  EXPECT_GT(MidiInputFullDrops(in_), 0u);
  held.release.store(true);
  // Each message is either delivered or counted as dropped, so the two figures must add up to
  // 3000. A message lost without being counted would make this wait run out.
  ASSERT_TRUE(WaitUntil([&] { return held.delivered.load() + int32_t(MidiInputFullDrops(in_)) == kSent; }));
  EXPECT_TRUE(held.inOrder.load());
  // The log keeps at most 4096 entries, so all 3000 are there: a drop at the input does not affect
  // what is logged as sent.
  EXPECT_EQ(MidiLoopbackSentCount(0), kSent > 4096 ? 4096 : kSent);
  EXPECT_EQ(MidiInputFullDrops(0), 0u);
}

TEST_F(MidiLoopbackTest, SentLogKeepsTheLastMessagesThatFitItsBytes) {
  OpenOutput();
  struct Case {
    const char* name;
    std::vector<uint32_t> sizes;
    std::vector<uint32_t> kept;  // indexes into sizes, oldest first
  };
  constexpr uint32_t kLogBytes = 1u << 20;
  // In the second case two messages of 524289 bytes come to two bytes more than the log's 1048576,
  // so the first must go. In the third, the message that is too long must not push out the 100
  // bytes before it. In the last, the first message leaves only ten bytes free and has to go for
  // the 300 that follow.
  const std::vector<Case> cases = {
      {"both fit", {1000, 2000}, {0, 1}},
      {"the oldest makes room", {kLogBytes / 2 + 1, kLogBytes / 2 + 1}, {1}},
      {"one larger than the log is not kept", {100, kLogBytes + 1}, {0}},
      {"a full log wraps around", {kLogBytes - 10, 300, 300}, {1, 2}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case counts on starting with an empty log.
    MidiLoopbackClearSent(0);
    std::vector<std::vector<uint8_t>> messages;
    for (size_t i = 0; i < test.sizes.size(); ++i) {
      std::vector<uint8_t> message(test.sizes[i], uint8_t(i + 1));
      message.front() = 0xF0;
      message.back() = 0xF7;
      messages.push_back(message);
      MidiHeader header{};
      SetHeader(header, messages.back());
      ASSERT_EQ(midiOutPrepareHeader(out_, &header, sizeof(header)), MMSYSERR_NOERROR);
      ASSERT_EQ(midiOutLongMsg(out_, &header, sizeof(header)), MMSYSERR_NOERROR);
      // The header is a local of this pass, so the loop must not go on until the layer has handed
      // it back.
      ASSERT_TRUE(sent_.WaitFor([&] { return !sent_.done.empty() && sent_.done.back() == &header; }));
      std::lock_guard<std::mutex> guard(sent_.lock);
      // The next pass may place its header at the same address. An old entry left here would then
      // end that wait before the new message was done.
      sent_.done.clear();
    }
    ASSERT_EQ(MidiLoopbackSentCount(0), int32_t(test.kept.size()));
    for (uint32_t index : test.kept) {
      MidiLoopbackMessage message;
      ASSERT_TRUE(MidiLoopbackNextSent(0, &message));
      EXPECT_TRUE(message.bytes == messages[index]) << "message " << index;
    }
  }
}

// Senders on other threads while the output is opened and closed under them:
// a send either goes out or finds the handle gone, and a reader of the log
// sees whole messages in order.
TEST_F(MidiLoopbackTest, SendsRaceOpenCloseAndLogReadsSafely) {
  // Holds 0 while no output is open. Sends then answer MMSYSERR_INVALHANDLE, one of the two
  // results the senders accept.
  std::atomic<HMIDIOUT> current{0};
  std::atomic<bool> stop{false};
  std::atomic<int64_t> wentOut{0};
  std::atomic<bool> unexpected{false};
  auto sender = [&] {
    int32_t n = 0;
    while (!stop.load()) {
      // The number wraps at 128 * 128 = 16384, the largest range for which controller and value
      // both stay within seven bits.
      const MidiResult result = midiOutShortMsg(current.load(), CountingMessage(n++ % 16384));
      if (result == MMSYSERR_NOERROR) wentOut.fetch_add(1);
      if (result != MMSYSERR_NOERROR && result != MMSYSERR_INVALHANDLE) unexpected.store(true);
    }
  };
  std::atomic<bool> whole{true};
  auto reader = [&] {
    MidiLoopbackMessage message;
    while (!stop.load()) {
      // The senders send only three-byte messages that start with 0xB0, so any other length or
      // first byte means a damaged entry.
      if (MidiLoopbackNextSent(0, &message) && (message.bytes.size() != 3 || message.bytes[0] != 0xB0)) whole.store(false);
    }
  };
  std::thread senders[2] = {std::thread(sender), std::thread(sender)};
  std::thread logReader(reader);
  for (int32_t round = 0; round < 50; ++round) {
    HMIDIOUT handle = 0;
    if (midiOutOpen(&handle, uint32_t(outDevice_), nullptr, 0, 0) != MMSYSERR_NOERROR) {
      // Recorded without leaving the function: a return here would destroy running threads and end
      // the whole program, so the loop breaks and falls through to the joins.
      ADD_FAILURE() << "open failed in round " << round;
      break;
    }
    current.store(handle);
    const int64_t before = wentOut.load();
    // Waits for more than ten sends in this round, so that the close below happens while the
    // senders are really at work.
    EXPECT_TRUE(WaitUntil([&] { return wentOut.load() > before + 10; }));
    // A sender may already have read the old handle and use it during or after the close, which is
    // the race this test is about.
    current.store(0);
    EXPECT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(handle, 0x90), MMSYSERR_INVALHANDLE);
  }
  stop.store(true);
  for (std::thread& thread : senders) thread.join();
  logReader.join();
  EXPECT_FALSE(unexpected.load());
  EXPECT_TRUE(whole.load());
}

}  // namespace

// --- The send ring of the JACK and ALSA outputs -------------------------------------
namespace {

using midi_layer::MidiSendRing;

// A message of `length` bytes naming its sender and number, so that order,
// loss and torn copies all show.
std::vector<uint8_t> RingMessage(uint8_t sender, uint32_t number, uint32_t length) {
  std::vector<uint8_t> bytes(length);
  // The filler depends on sender, number and position, so bytes from another message or a shifted
  // copy don't match.
  for (uint32_t i = 0; i < length; ++i) bytes[i] = uint8_t(sender * 31 + number * 7 + i);
  if (length >= 1) bytes[0] = sender;
  if (length >= 3) {
    // The number's low 16 bits follow the sender: sender 2 with number 300 starts 2, 0x2C, 1.
    // Messages shorter than three bytes don't carry it.
    bytes[1] = uint8_t(number);
    bytes[2] = uint8_t(number >> 8);
  }
  return bytes;
}

std::vector<uint8_t> TakeOne(MidiSendRing& ring) {
  // A length of 0 means there is nothing to take, and the caller gets an empty vector.
  std::vector<uint8_t> out(ring.PeekLength());
  if (out.empty()) return out;
  // Read only copies; Pop then frees the room. In the other order a sender could overwrite the
  // bytes before they were copied.
  ring.Read(out.data());
  ring.Pop();
  return out;
}

// Messages of every length from 1 to 40 bytes go round a 64-byte ring many
// times, across its end: each comes out as it went in, and a message is
// refused only when its room (its length rounded up to whole words) is not
// free, leaving the ring as it was.
TEST(MidiSendRing, MessagesComeOutWholeAcrossTheEndAndAFullRingRefuses) {
  MidiSendRing ring(64);
  // An empty message is refused, which leaves a length of 0 free to mean an empty ring.
  EXPECT_FALSE(ring.Push(nullptr, 0));
  EXPECT_TRUE(ring.Drained());
  uint32_t number = 0;
  for (int32_t round = 0; round < 50; ++round) {
    for (uint32_t length = 1; length <= 40; ++length) {
      const std::vector<uint8_t> first = RingMessage(1, number++, length);
      // The first message takes its length rounded up to four bytes and the second takes the rest:
      // a length of 5 occupies 8 bytes and leaves 56.
      const std::vector<uint8_t> second = RingMessage(2, number++, 64 - (length + 3) / 4 * 4);
      ASSERT_TRUE(ring.Push(first.data(), length));
      ASSERT_TRUE(ring.Push(second.data(), uint32_t(second.size())));  // exactly the room left
      // With all 64 bytes taken even one byte is refused, and the two takes below show that the
      // refusal changed nothing.
      ASSERT_FALSE(ring.Push(first.data(), 1));
      ASSERT_EQ(TakeOne(ring), first);
      ASSERT_EQ(TakeOne(ring), second);
      ASSERT_TRUE(ring.Drained());
      ASSERT_EQ(ring.PeekLength(), 0u);
    }
  }
  // One byte more than the whole ring, so it is refused even though the ring is empty.
  const std::vector<uint8_t> tooLong(65, 0x90);
  EXPECT_FALSE(ring.Push(tooLong.data(), 65));
  EXPECT_TRUE(ring.Drained());
}

// Four threads send at once as fast as they can while one reader takes the
// messages out: every message arrives once, whole, and each sender's in the
// order it sent them. A refused message is offered again.
TEST(MidiSendRing, ManySendersAtOnceLoseNothingAndKeepTheirOrder) {
  constexpr uint8_t kSenders = 4;
  constexpr uint32_t kEach = 20000;
  MidiSendRing ring(1024);
  std::atomic<uint32_t> refused{0};
  std::atomic<uint32_t> done{0};
  std::vector<std::thread> senders;
  for (uint8_t sender = 0; sender < kSenders; ++sender) {
    // The sender number is captured by value because the loop changes it; the captured references
    // stay valid until the joins below.
    senders.emplace_back([&ring, &refused, &done, sender] {
      for (uint32_t number = 0; number < kEach; ++number) {
        // Lengths run from 3 to 31 bytes, so the number's bytes are always present.
        const std::vector<uint8_t> message = RingMessage(sender, number, 3 + number % 29);
        // The same message is offered until it is taken, and only then comes the next, which keeps
        // each sender's order.
        while (!ring.Push(message.data(), uint32_t(message.size()))) {
          // Relaxed ordering is enough, as the figure is only read after the threads are joined.
          refused.fetch_add(1, std::memory_order_relaxed);
          std::this_thread::yield();
        }
      }
      done.fetch_add(1);
    });
  }
  std::vector<uint32_t> next(kSenders, 0);
  uint32_t mismatches = 0;
  // Reads until every sender is through and the ring is empty, whatever
  // came out, so that a fault fails the test instead of stalling it.
  for (;;) {
    // Read before the take: if all senders were through by then, an empty take cannot be followed
    // by a new message.
    const bool sendersDone = done.load() == kSenders;
    const std::vector<uint8_t> message = TakeOne(ring);
    if (message.empty()) {
      if (sendersDone && ring.Drained()) break;
      std::this_thread::yield();
      continue;
    }
    const uint8_t sender = message[0];
    // The sender is checked before it is used as an index. The expected message is then rebuilt
    // from that sender's next number, so a lost, repeated, reordered or torn message all show as a
    // difference.
    if (sender >= kSenders || message != RingMessage(sender, next[sender], 3 + next[sender] % 29)) {
      ++mismatches;
      // The expected number does not move on after a mismatch, so a single lost message also makes
      // the ones after it from that sender count.
      continue;
    }
    ++next[sender];
  }
  for (std::thread& thread : senders) thread.join();
  EXPECT_EQ(mismatches, 0u);
  for (uint32_t count : next) EXPECT_EQ(count, kEach);
  // Only recorded with the test's results: how often the ring was full depends on how the threads
  // were scheduled.
  RecordProperty("refused_while_full", int(refused.load()));
}

}  // namespace

