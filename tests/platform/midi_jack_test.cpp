// The device layer over JACK MIDI, against a private JACK server on the dummy
// driver that the test starts and stops itself. Peer clients stand for the
// device: what the layer sends reaches the peer's input (RtMidi, a virtual
// port), what the peer's output sends reaches the layer's input callback, on
// the same dispatcher thread that serves the loopback ports.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi.h"
#include "tests/support/jack_server.h"
#include "tests/support/wait_until.h"

namespace {

struct Arrivals {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::vector<uint8_t>> messages;
  std::vector<std::thread::id> threads;

  void Add(std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> guard(lock);
    messages.push_back(std::move(bytes));
    threads.push_back(std::this_thread::get_id());
    changed.notify_all();
  }
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(10), [&] { return messages.size() >= count; });
  }
};

void LayerInput(HMIDIIN, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t) {
  auto* arrivals = reinterpret_cast<Arrivals*>(instance);
  if (message == MIM_DATA) {
    std::vector<uint8_t> bytes;
    const uint8_t status = uint8_t(param1);
    const size_t length = (status & 0xE0) == 0xC0 ? 2 : 3;
    for (size_t i = 0; i < length; ++i) bytes.push_back(uint8_t(param1 >> (8 * i)));
    arrivals->Add(bytes);
  } else if (message == MIM_LONGDATA) {
    auto* header = reinterpret_cast<MidiHeader*>(param1);
    arrivals->Add(std::vector<uint8_t>(header->data, header->data + header->bytesRecorded));
  }
}

void PeerInput(double, std::vector<unsigned char>* message, void* user) {
  static_cast<Arrivals*>(user)->Add(*message);
}

// The peer's output, a JACK client of the test's own: RtMidi's would hand
// the bytes to JACK's thread through libjack's ring, whose ordering
// ThreadSanitizer cannot see. Here a lock hands them over, and the process
// thread only tries it, leaving the messages for its next cycle when busy.
class PeerOutput {
 public:
  ~PeerOutput() {
    if (client_ == nullptr) return;
    jack_deactivate(client_);
    jack_client_close(client_);
  }
  bool Open(const char* client, const char* port) {
    client_ = jack_client_open(client, JackNoStartServer, nullptr);
    if (client_ == nullptr) return false;
    port_ = jack_port_register(client_, port, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    return port_ != nullptr && jack_set_process_callback(client_, Process, this) == 0 && jack_activate(client_) == 0;
  }
  void Send(const std::vector<uint8_t>& message) {
    std::lock_guard<std::mutex> guard(lock_);
    pending_.push_back(message);
  }

 private:
  static int Process(jack_nframes_t frames, void* argument) {
    auto* peer = static_cast<PeerOutput*>(argument);
    void* buffer = jack_port_get_buffer(peer->port_, frames);
    jack_midi_clear_buffer(buffer);
    std::unique_lock<std::mutex> guard(peer->lock_, std::try_to_lock);
    if (!guard.owns_lock()) return 0;
    for (const std::vector<uint8_t>& message : peer->pending_) {
      jack_midi_data_t* data = jack_midi_event_reserve(buffer, 0, message.size());
      if (data != nullptr) WriteUnseen(data, message.data(), message.size());
    }
    peer->pending_.clear();
    return 0;
  }

  // The peer stands for another program: its writes into the port buffer
  // stay out of ThreadSanitizer's view, as another process's would (JACK
  // hands the buffer on to the reading client with futexes ThreadSanitizer
  // cannot see). A plain loop, since memcpy would be watched wherever it is
  // called from.
  __attribute__((no_sanitize("thread"))) static void WriteUnseen(jack_midi_data_t* to, const uint8_t* from,
                                                                 size_t length) {
    for (size_t i = 0; i < length; ++i) to[i] = from[i];
  }

  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::mutex lock_;
  std::vector<std::vector<uint8_t>> pending_;
};

int32_t FindDevice(bool output, const std::string& name) {
  const uint32_t count = output ? midiOutGetNumDevs() : midiInGetNumDevs();
  for (uint32_t i = 0; i < count; ++i) {
    char shown[kMidiDeviceNameSize] = {};
    uint16_t technology = 0;
    if (output) {
      MidiOutCaps caps;
      if (midiOutGetDevCapsA(i, &caps, sizeof(caps)) != MMSYSERR_NOERROR) continue;
      std::memcpy(shown, caps.name, sizeof(shown));
      technology = caps.technology;
    } else {
      MidiInCaps caps;
      if (midiInGetDevCapsA(i, &caps, sizeof(caps)) != MMSYSERR_NOERROR) continue;
      std::memcpy(shown, caps.name, sizeof(shown));
      technology = caps.technology;
    }
    if (technology == kMidiBackendJack && name == shown) return int32_t(i);
  }
  return -1;
}

class MidiJackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateJackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    ASSERT_TRUE(server_.Start("kestel-test-"));
  }
  void TearDown() override {
    peerIn_.reset();
    peerOut_.reset();
    if (server_.running()) {
      server_.Stop();
      MidiDevicesPoll();  // the JACK ports are gone again
    }
  }

  PrivateJackServer server_;
  std::unique_ptr<RtMidiIn> peerIn_;
  std::unique_ptr<PeerOutput> peerOut_;
};

TEST_F(MidiJackTest, ShortAndSysexMessagesCrossJackBothWays) {
  // Made before the peer's JACK threads start: RtMidi hands the callback's
  // argument over to them in ways ThreadSanitizer cannot see.
  Arrivals atPeer;
  peerIn_ = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "PeerIn");
  peerOut_ = std::make_unique<PeerOutput>();
  peerIn_->ignoreTypes(false, false, false);
  peerIn_->setCallback(PeerInput, &atPeer);
  peerIn_->openVirtualPort("in");
  ASSERT_TRUE(peerOut_->Open("PeerOut", "out"));

  MidiDevicesPoll();
  const int32_t outDevice = FindDevice(true, "PeerIn:in");
  const int32_t inDevice = FindDevice(false, "PeerOut:out");
  ASSERT_GE(outDevice, 0);
  ASSERT_GE(inDevice, 0);

  // Layer → peer.
  HMIDIOUT out = 0;
  ASSERT_EQ(midiOutOpen(&out, uint32_t(outDevice), nullptr, 0, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
  // What the port writes before JACK has made its connection goes nowhere.
  ASSERT_TRUE(PrivateJackServer::WaitForConnection("PeerIn:in"));
  ASSERT_EQ(midiOutShortMsg(out, 0x7F3C90), MMSYSERR_NOERROR);
  std::vector<uint8_t> start = {0xF0};
  std::vector<uint8_t> rest(300, 0x2A);
  rest.back() = 0xF7;
  MidiHeader headers[2] = {};
  headers[0].data = start.data();
  headers[0].bufferLength = 1;
  headers[1].data = rest.data();
  headers[1].bufferLength = uint32_t(rest.size());
  for (MidiHeader& header : headers) {
    ASSERT_EQ(midiOutPrepareHeader(out, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutLongMsg(out, &header, sizeof(header)), MMSYSERR_NOERROR);
  }
  ASSERT_TRUE(atPeer.WaitFor(2));
  // The layer hands a header back (done) once it has read its bytes for good.
  for (const MidiHeader& header : headers) ASSERT_TRUE(WaitUntil([&] { return header.flags.load() & MHDR_DONE; }));
  EXPECT_EQ(atPeer.messages[0], (std::vector<uint8_t>{0x90, 0x3C, 0x7F}));
  ASSERT_EQ(atPeer.messages[1].size(), 301u);
  EXPECT_EQ(atPeer.messages[1].front(), 0xF0);
  EXPECT_EQ(atPeer.messages[1].back(), 0xF7);

  // Peer → layer, with a loopback input open beside it to show the thread.
  Arrivals atLayer;
  Arrivals atLoopback;
  HMIDIIN in = 0;
  HMIDIIN loopbackIn = 0;
  ASSERT_EQ(midiInOpen(&in, uint32_t(inDevice), LayerInput, reinterpret_cast<uintptr_t>(&atLayer), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  ASSERT_EQ(midiInOpen(&loopbackIn, 0, LayerInput, reinterpret_cast<uintptr_t>(&atLoopback), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
  ASSERT_EQ(midiInStart(loopbackIn), MMSYSERR_NOERROR);
  std::vector<uint8_t> buffer(512);
  MidiHeader inHeader = {};
  inHeader.data = buffer.data();
  inHeader.bufferLength = uint32_t(buffer.size());
  ASSERT_EQ(midiInPrepareHeader(in, &inHeader, sizeof(inHeader)), MMSYSERR_NOERROR);
  ASSERT_EQ(midiInAddBuffer(in, &inHeader, sizeof(inHeader)), MMSYSERR_NOERROR);

  // The layer's input port is connected when it opens; the peer sends only
  // once JACK reports the connection, however loaded the machine is.
  ASSERT_TRUE(PrivateJackServer::WaitForConnection("PeerOut:out"));
  const std::vector<uint8_t> clock = {0xF8};
  const std::vector<uint8_t> note = {0x80, 0x40, 0x00};
  const std::vector<uint8_t> sysex = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0xF7};
  peerOut_->Send(clock);
  peerOut_->Send(note);
  peerOut_->Send(sysex);
  ASSERT_TRUE(atLayer.WaitFor(3));
  EXPECT_EQ(atLayer.messages[0], std::vector<uint8_t>({0xF8, 0x00, 0x00}));
  EXPECT_EQ(atLayer.messages[1], note);
  EXPECT_EQ(atLayer.messages[2], sysex);

  const uint8_t injected[] = {0xFA};
  ASSERT_EQ(MidiLoopbackInject(0, injected, 1), MMSYSERR_NOERROR);
  ASSERT_TRUE(atLoopback.WaitFor(1));
  EXPECT_EQ(atLayer.threads[0], atLoopback.threads[0]);  // the dispatcher
  EXPECT_NE(atLayer.threads[0], std::this_thread::get_id());

  EXPECT_EQ(midiInClose(in), MMSYSERR_NOERROR);
  EXPECT_EQ(midiInClose(loopbackIn), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
}

// More than one cycle's port buffer can carry, queued at once and closed at
// once: what does not fit waits for the next cycle, and the close lets the
// queue run dry, so every message arrives, in order.
TEST_F(MidiJackTest, ABurstLargerThanACycleArrivesWholeAndInOrder) {
  constexpr int32_t kBurst = 5000;
  Arrivals atPeer;
  peerIn_ = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "PeerIn");
  peerIn_->setCallback(PeerInput, &atPeer);
  peerIn_->openVirtualPort("in");
  MidiDevicesPoll();
  const int32_t outDevice = FindDevice(true, "PeerIn:in");
  ASSERT_GE(outDevice, 0);
  HMIDIOUT out = 0;
  ASSERT_EQ(midiOutOpen(&out, uint32_t(outDevice), nullptr, 0, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
  ASSERT_TRUE(PrivateJackServer::WaitForConnection("PeerIn:in"));
  for (uint32_t i = 0; i < kBurst; ++i) {
    ASSERT_EQ(midiOutShortMsg(out, 0x90 | (i & 0x7F) << 8 | (i >> 7 & 0x7F) << 16), MMSYSERR_NOERROR) << i;
  }
  EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
  ASSERT_TRUE(atPeer.WaitFor(kBurst));
  std::lock_guard<std::mutex> guard(atPeer.lock);
  ASSERT_EQ(atPeer.messages.size(), size_t(kBurst));
  for (uint32_t i = 0; i < kBurst; ++i) {
    ASSERT_EQ(atPeer.messages[i], (std::vector<uint8_t>{0x90, uint8_t(i & 0x7F), uint8_t(i >> 7 & 0x7F)})) << i;
  }
}

// A SysEx may come in pieces, the later ones data bytes and the closing
// 0xF7 only: the input hands it on whole. A real-time message amid the
// pieces goes on at once; another status ends the SysEx unfinished, which is
// dropped with the data bytes that still follow it.
TEST_F(MidiJackTest, ASysexInPiecesArrivesWhole) {
  peerOut_ = std::make_unique<PeerOutput>();
  ASSERT_TRUE(peerOut_->Open("PeerOut", "out"));
  MidiDevicesPoll();
  const int32_t inDevice = FindDevice(false, "PeerOut:out");
  ASSERT_GE(inDevice, 0);
  Arrivals atLayer;
  HMIDIIN in = 0;
  ASSERT_EQ(midiInOpen(&in, uint32_t(inDevice), LayerInput, reinterpret_cast<uintptr_t>(&atLayer), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
  std::vector<uint8_t> buffer(64);
  MidiHeader header = {};
  header.data = buffer.data();
  header.bufferLength = uint32_t(buffer.size());
  ASSERT_EQ(midiInPrepareHeader(in, &header, sizeof(header)), MMSYSERR_NOERROR);
  ASSERT_EQ(midiInAddBuffer(in, &header, sizeof(header)), MMSYSERR_NOERROR);
  ASSERT_TRUE(PrivateJackServer::WaitForConnection("PeerOut:out"));

  const std::vector<std::vector<uint8_t>> sent = {
      {0xF0, 0x43, 0x10}, {0xF8}, {0x4C, 0x00}, {0x01}, {0xF7},  // a SysEx in four pieces, a clock amid them
      {0xF0, 0x7E}, {0x80, 0x40, 0x00},                          // a SysEx cut short by a note
      {0x05, 0xF7},                                              // the rest of it
      {0xFA}};
  for (const std::vector<uint8_t>& message : sent) peerOut_->Send(message);
  ASSERT_TRUE(atLayer.WaitFor(4));
  EXPECT_EQ(atLayer.messages[0], std::vector<uint8_t>({0xF8, 0x00, 0x00}));
  EXPECT_EQ(atLayer.messages[1], std::vector<uint8_t>({0xF0, 0x43, 0x10, 0x4C, 0x00, 0x01, 0xF7}));
  EXPECT_EQ(atLayer.messages[2], std::vector<uint8_t>({0x80, 0x40, 0x00}));
  EXPECT_EQ(atLayer.messages[3], std::vector<uint8_t>({0xFA, 0x00, 0x00}));
  EXPECT_EQ(midiInClose(in), MMSYSERR_NOERROR);
}

// A port that goes between two polls: its device still answers, and the
// open's failure comes with the backend's words for it; a good open clears them.
TEST_F(MidiJackTest, AFailedOpenKeepsTheBackendsReason) {
  auto peer = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "Fleeting");
  peer->openVirtualPort("in");
  ASSERT_TRUE(PrivateJackServer::OpenMutePeer("Mute"));
  MidiDevicesPoll();
  const int32_t gone = FindDevice(true, "Fleeting:in");
  const int32_t stays = FindDevice(true, "Mute:in");
  ASSERT_GE(gone, 0);
  ASSERT_GE(stays, 0);
  peer.reset();
  HMIDIOUT out = 0;
  EXPECT_EQ(midiOutOpen(&out, uint32_t(gone), nullptr, 0, CALLBACK_FUNCTION), MMSYSERR_NODRIVER);
  EXPECT_NE(std::string(MidiOpenErrorText()).find("JACK cannot connect to the port 'Fleeting:in'"), std::string::npos)
      << MidiOpenErrorText();
  ASSERT_EQ(midiOutOpen(&out, uint32_t(stays), nullptr, 0, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
  EXPECT_STREQ(MidiOpenErrorText(), "");
  EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
}

// The server stops under an open output and input: like any vanished device,
// they answer an error once the poll noticed, closing them is safe, and the
// devices of the next server open as before.
TEST_F(MidiJackTest, AStoppedServerLeavesItsOpenDevicesSafeToClose) {
  ASSERT_TRUE(PrivateJackServer::OpenMutePeer("Mute"));
  MidiDevicesPoll();
  const int32_t outDevice = FindDevice(true, "Mute:in");
  const int32_t inDevice = FindDevice(false, "Mute:out");
  ASSERT_GE(outDevice, 0);
  ASSERT_GE(inDevice, 0);
  HMIDIOUT out = 0;
  HMIDIIN in = 0;
  ASSERT_EQ(midiOutOpen(&out, uint32_t(outDevice), nullptr, 0, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
  ASSERT_EQ(midiInOpen(&in, uint32_t(inDevice), nullptr, 0, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
  ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
  ASSERT_TRUE(PrivateJackServer::WaitForConnection("Mute:in"));
  ASSERT_TRUE(PrivateJackServer::WaitForConnection("Mute:out"));

  server_.Stop();
  // The clients hear of the end on libjack's own thread, a moment later.
  ASSERT_TRUE(WaitUntil([] { return MidiDevicesPoll() && FindDevice(true, "Mute:in") < 0; }));
  EXPECT_LT(FindDevice(false, "Mute:out"), 0);
  EXPECT_EQ(midiOutShortMsg(out, 0x7F3C90), MMSYSERR_NODRIVER);
  EXPECT_EQ(midiInStart(in), MMSYSERR_NODRIVER);
  EXPECT_EQ(midiOutReset(out), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
  EXPECT_EQ(midiInClose(in), MMSYSERR_NOERROR);

  ASSERT_TRUE(server_.Start("kestel-test-"));
  Arrivals atPeer;
  peerIn_ = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "PeerIn");
  peerIn_->setCallback(PeerInput, &atPeer);
  peerIn_->openVirtualPort("in");
  ASSERT_TRUE(MidiDevicesPoll());
  const int32_t again = FindDevice(true, "PeerIn:in");
  ASSERT_GE(again, 0);
  ASSERT_EQ(midiOutOpen(&out, uint32_t(again), nullptr, 0, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
  ASSERT_TRUE(PrivateJackServer::WaitForConnection("PeerIn:in"));
  ASSERT_EQ(midiOutShortMsg(out, 0x7F3C90), MMSYSERR_NOERROR);
  ASSERT_TRUE(atPeer.WaitFor(1));
  EXPECT_EQ(atPeer.messages[0], (std::vector<uint8_t>{0x90, 0x3C, 0x7F}));
  EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
}

}  // namespace
