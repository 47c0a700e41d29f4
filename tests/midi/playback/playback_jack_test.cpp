// One playback against a real JACK server (the dummy driver, a private
// server the test starts and stops) on the real MIDI clock: the song's port
// 0 and the sync output go to a JACK peer, which stamps what arrives with its
// own clock. The checks are loose, as real time allows: the song takes the
// time its tempo map says within 20 %, and every note that starts also ends.
// A dense song played while every core is busy shows where messages go under
// load, to a server in step with its clients and to one that is not.
#include <rtmidi/RtMidi.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "midi/ports/midi_devices.h"
#include "tests/midi/playback_transport_fixture.h"
#include "tests/support/jack_server.h"

namespace {

constexpr int32_t kJackSongEnd = kBar3 + 384;  // two bars at 240.0 BPM, one beat at 90.0

struct PeerArrivals {
  std::mutex lock;
  std::vector<std::pair<std::chrono::steady_clock::time_point, std::vector<uint8_t>>> messages;
};

void PeerInput(double, std::vector<unsigned char>* message, void* user) {
  auto* arrivals = static_cast<PeerArrivals*>(user);
  std::lock_guard<std::mutex> guard(arrivals->lock);
  arrivals->messages.emplace_back(std::chrono::steady_clock::now(), *message);
}

int32_t FindJackOutput(const std::string& name) {
  for (uint32_t i = 0; i < midiOutGetNumDevs(); ++i) {
    MidiOutCaps caps;
    if (midiOutGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR && caps.technology == kMidiBackendJack &&
        name == caps.name) {
      return int32_t(i);
    }
  }
  return -1;
}

}  // namespace

class PlaybackJack : public TransportSong {
 protected:
  void SetUp() override {
    if (!PrivateJackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    ASSERT_TRUE(server_.Start("kestel-play-", asynchronous_));
    TransportSong::SetUp();
    songReady_ = true;
    if (HasFatalFailure()) return;
    MmTimerSetManual(false);  // the real clock thread

    ASSERT_TRUE(OpenPeer());
    MidiDevicesPoll();
    const int32_t device = FindJackOutput("PlayPeer:in");
    ASSERT_GE(device, 0);
    ASSERT_EQ(midiOutOpen(&jackOut_, uint32_t(device), nullptr, 0, 0), MMSYSERR_NOERROR);
    ASSERT_TRUE(PrivateJackServer::WaitForConnection("PlayPeer:in"));
    MakePortEntry(gMidiPorts, 0, "PlayPeer:in", jackOut_, 0xFFFF, uint8_t(device));
    SetSyncOutput(jackOut_);

    // A short song: 240.0 BPM, 90.0 from bar 3; the SysEx track stays quiet.
    gCurrentSection->defaultTempo = 2400;
    gCurrentSection->sectionLength = kJackSongEnd;
    gCurrentSection->lastBarLow = 3;
    NoteConductorListChanged();
    TrackAt(kSysexTrack)->playFlags &= uint8_t(~kTrackAudible);
  }

  void TearDown() override {
    if (!server_.running()) return;
    if (songReady_) TransportSong::TearDown();
    if (jackOut_ != 0) midiOutClose(jackOut_);
    ClosePeer();
    server_.Stop();
    MidiDevicesPoll();
  }

  // The peer "PlayPeer:in", which keeps what arrives in arrivals_.
  virtual bool OpenPeer() {
    peer_ = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "PlayPeer");
    peer_->ignoreTypes(false, false, false);
    peer_->setCallback(PeerInput, &arrivals_);
    peer_->openVirtualPort("in");
    return true;
  }
  virtual void ClosePeer() { peer_.reset(); }

  // Plays the song from its start to its end, and waits until the peer has
  // heard Stop, which leaves after every note-off: once it has crossed JACK,
  // all has.
  void PlayToTheEnd() {
    Request(kTransportPlay);
    ASSERT_TRUE(IsMidiClockPlaying());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (IsMidiClockPlaying() && std::chrono::steady_clock::now() < deadline) {
      ServicePass();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    SettleTransport();
    EXPECT_TRUE(TransportAtRest());
    const auto stopDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto stopArrived = [&] {
      std::lock_guard<std::mutex> guard(arrivals_.lock);
      for (const auto& arrival : arrivals_.messages) {
        if (arrival.second.size() == 1 && arrival.second[0] == kStopByte) return true;
      }
      return false;
    };
    while (!stopArrived() && std::chrono::steady_clock::now() < stopDeadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  PrivateJackServer server_;
  bool asynchronous_ = false;
  bool songReady_ = false;
  HMIDIOUT jackOut_ = 0;
  std::unique_ptr<RtMidiIn> peer_;
  PeerArrivals arrivals_;
};

TEST_F(PlaybackJack, SongPlaysInTimeToAJackPeer) {
  PlayToTheEnd();

  std::lock_guard<std::mutex> guard(arrivals_.lock);
  const auto& got = arrivals_.messages;
  ASSERT_FALSE(got.empty());
  auto start = got.end();
  auto stop = got.end();
  std::map<std::pair<int, int>, int> sounding;
  int32_t notes = 0;
  for (auto it = got.begin(); it != got.end(); ++it) {
    const std::vector<uint8_t>& m = it->second;
    if (m.size() == 1 && m[0] == kStartByte && start == got.end()) start = it;
    if (m.size() == 1 && m[0] == kStopByte) stop = it;
    if (m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] != 0) {
      ++sounding[{m[0] & 0x0F, m[1]}];
      ++notes;
    } else if (m.size() == 3 && ((m[0] & 0xF0) == 0x80 || (m[0] & 0xF0) == 0x90)) {
      --sounding[{m[0] & 0x0F, m[1]}];
    }
  }
  ASSERT_NE(start, got.end());
  ASSERT_NE(stop, got.end());
  EXPECT_GT(notes, 5);
  for (const auto& [key, count] : sounding) EXPECT_EQ(count, 0) << "channel " << key.first << " note " << key.second;

  const double expected = (kBar3 - 1) * 60.0 / (240.0 * 384) + (kJackSongEnd - kBar3) * 60.0 / (90.0 * 384);
  const double took = std::chrono::duration<double>(stop->first - start->first).count();
  RecordProperty("seconds", std::to_string(took));
  RecordProperty("expected_seconds", std::to_string(expected));
  EXPECT_NEAR(took, expected, expected * 0.2) << "took " << took << " s";
}

namespace {

// Threads that keep every core busy until they are let go.
// A JACK port that goes between the listing and the open: the message the
// user sees gives JACK's reason beside the error number.
class VanishedJackPort : public TransportSong {
 protected:
  void SetUp() override {
    if (!PrivateJackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    ASSERT_TRUE(server_.Start("kestel-gone-"));
    TransportSong::SetUp();
    songReady_ = true;
  }
  void TearDown() override {
    if (!server_.running()) return;
    CloseMidiDevices();
    if (songReady_) TransportSong::TearDown();
    server_.Stop();
    MidiDevicesPoll();
  }

  PrivateJackServer server_;
  bool songReady_ = false;
};

TEST_F(VanishedJackPort, TheFailedOpenShowsTheBackendsReason) {
  {
    RtMidiIn peer(RtMidi::UNIX_JACK, "GonePeer");
    peer.openVirtualPort("in");
    MidiDevicesPoll();
    ASSERT_GE(FindJackOutput("GonePeer:in"), 0);
  }  // the port is gone; the device list keeps it until the next poll
  gMidiOutCount = int32_t(midiOutGetNumDevs());
  MessageJournalClear();
  EXPECT_NE(OpenMidiOutputs(), MMSYSERR_NOERROR);
  const std::string expected = "Failed to open MIDI output, error #6 on device 'GonePeer:in' (";
  std::string shown;
  for (const JournalEntry& entry : MessageJournalEntries()) {
    if (entry.text.rfind(expected, 0) == 0) shown = entry.text;
  }
  EXPECT_NE(shown.find("JACK cannot connect to the port 'GonePeer:in'"), std::string::npos) << shown;
  EXPECT_EQ(shown.back(), ')') << shown;
}

class CoreLoad {
 public:
  CoreLoad() {
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) {
      threads_.emplace_back([this] {
        uint64_t x = 1;
        while (!stop_.load(std::memory_order_relaxed)) {
          for (int j = 0; j < 1000; ++j) x = x * 6364136223846793005u + 1442695040888963407u;
        }
        sink_.fetch_add(x, std::memory_order_relaxed);
      });
    }
  }
  ~CoreLoad() {
    stop_.store(true);
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> sink_{0};
  std::vector<std::thread> threads_;
};

// Counts the server's overruns from a client of the test's own, to set
// beside what the program saw.
class XrunWatch {
 public:
  ~XrunWatch() {
    if (client_ == nullptr) return;
    jack_deactivate(client_);
    jack_client_close(client_);
  }
  bool Open() {
    client_ = jack_client_open("XrunWatch", JackNoStartServer, nullptr);
    return client_ != nullptr && jack_set_xrun_callback(client_, OnXrun, &count_) == 0 && jack_activate(client_) == 0;
  }
  uint32_t count() const { return count_.load(); }
  jack_nframes_t period() const { return jack_get_buffer_size(client_); }

 private:
  static int OnXrun(void* count) {
    static_cast<std::atomic<uint32_t>*>(count)->fetch_add(1);
    return 0;
  }
  jack_client_t* client_ = nullptr;
  std::atomic<uint32_t> count_{0};
};

// A JACK MIDI peer of the test's own, "PlayPeer:in": besides what arrives,
// it keeps every cycle it ran in, with the server's frame time of that
// cycle and the messages it read there, so that a cycle the server ran
// twice or missed shows.
class CyclePeer {
 public:
  struct Cycle {
    jack_nframes_t frame;
    size_t firstMessage;  // in the arrivals, in the order they came
    size_t messages;
  };

  // A minute of cycles at 48 kHz in periods of 256 frames: room for the
  // song and the wait for its end without growing in the process thread.
  static constexpr size_t kCyclesReserved = 48000 * 60 / 256;

  explicit CyclePeer(PeerArrivals* arrivals) : arrivals_(arrivals) {}
  ~CyclePeer() {
    if (client_ == nullptr) return;
    jack_deactivate(client_);
    jack_client_close(client_);
  }
  bool Open() {
    client_ = jack_client_open("PlayPeer", JackNoStartServer, nullptr);
    if (client_ == nullptr) return false;
    cycles_.reserve(kCyclesReserved);
    port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    return port_ != nullptr && jack_set_process_callback(client_, Process, this) == 0 && jack_activate(client_) == 0;
  }
  std::vector<Cycle> cycles() {
    std::lock_guard<std::mutex> guard(arrivals_->lock);
    return cycles_;
  }

 private:
  static int Process(jack_nframes_t frames, void* argument) {
    auto* peer = static_cast<CyclePeer*>(argument);
    void* buffer = jack_port_get_buffer(peer->port_, frames);
    const jack_nframes_t frame = jack_last_frame_time(peer->client_);
    const uint32_t count = jack_midi_get_event_count(buffer);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> guard(peer->arrivals_->lock);
    peer->cycles_.push_back({frame, peer->arrivals_->messages.size(), count});
    for (uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t event{};
      if (jack_midi_event_get(&event, buffer, i) != 0) continue;
      std::vector<uint8_t> message(event.size);
      ReadUnseen(message.data(), event.buffer, event.size);
      peer->arrivals_->messages.emplace_back(now, std::move(message));
    }
    peer->cycles_.back().messages = peer->arrivals_->messages.size() - peer->cycles_.back().firstMessage;
    return 0;
  }

  // The peer stands for another program: its reads of the program's port
  // buffer stay out of ThreadSanitizer's view, as another process's would
  // (JACK hands the buffer on with futexes ThreadSanitizer cannot see). A
  // plain loop, since memcpy would be watched wherever it is called from.
  __attribute__((no_sanitize("thread"))) static void ReadUnseen(uint8_t* to, const jack_midi_data_t* from,
                                                                size_t length) {
    for (size_t i = 0; i < length; ++i) to[i] = from[i];
  }

  PeerArrivals* arrivals_;
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::vector<Cycle> cycles_;
};

}  // namespace

// A dense song of a few hundred notes played to a JACK peer while other
// threads keep every core busy. Each note carries its number in its pitch and
// velocity, so loss and order show note by note; the peer keeps the server's
// cycles it ran in, so what arrived in cycles the server kept in step is
// told apart from what arrived where it did not.
class DenseSongUnderLoad : public PlaybackJack {
 protected:
  static constexpr int32_t kNotes = 320;
  static constexpr int32_t kSpacing = 7;  // ticks: 4.6 ms apart at 240.0 BPM

  struct Outcome {
    std::vector<int32_t> ons;   // note numbers, as they arrived
    std::vector<int32_t> offs;  // pitches, as they arrived
    // The same, of the cycles the server kept in step (OutOfStep).
    std::vector<int32_t> onsInStep;
    std::vector<int32_t> offsInStep;
    size_t cyclesOutOfStep = 0;
    bool started = false;       // Start arrived
    double latestMs = 0;        // the latest note-on after its time, from Start's arrival
    uint32_t serverOverruns = 0;
    uint32_t programOverruns = 0;
  };

  bool OpenPeer() override {
    cyclePeer_ = std::make_unique<CyclePeer>(&arrivals_);
    return cyclePeer_->Open();
  }
  void ClosePeer() override { cyclePeer_.reset(); }

  // Which of the peer's cycles the server did not keep in step: one whose
  // frame time is not one period after the cycle before it, or not one
  // before the next. A graph that fell behind is run again at the next
  // cycle; the peer then misses a cycle and reads, late, a port buffer that
  // the program may already be writing the next cycle into, or reads one
  // buffer twice.
  static std::vector<bool> OutOfStep(const std::vector<CyclePeer::Cycle>& cycles, jack_nframes_t period) {
    const size_t n = cycles.size();
    std::vector<bool> breakBefore(n + 1, true);  // between cycle i - 1 and i
    for (size_t i = 1; i < n; ++i) breakBefore[i] = cycles[i].frame - cycles[i - 1].frame != period;
    std::vector<bool> out(n, false);
    for (size_t i = 0; i < n; ++i) out[i] = breakBefore[i] || breakBefore[i + 1];
    return out;
  }

  // With `load`, other threads keep every core busy while the song plays.
  Outcome Play(bool load) {
    SetCurrentTrackIndex(kNotesTrack);
    DisposeList(gCurrentTrack->eventList);
    std::vector<std::vector<uint8_t>> notes;
    for (int32_t i = 0; i < kNotes; ++i) {
      notes.push_back(NoteRecord(1 + i * kSpacing, 0x90, uint8_t(i % 128), uint8_t(1 + i / 128), 3));
    }
    AttachList(notes);
    for (int32_t track = 0; track < kPlaybackTrackCount; ++track) {
      if (track != kNotesTrack) TrackAt(track)->playFlags &= uint8_t(~kTrackAudible);
    }
    Outcome outcome;
    XrunWatch xruns;
    EXPECT_TRUE(xruns.Open());
    {
      std::unique_ptr<CoreLoad> busy = load ? std::make_unique<CoreLoad>() : nullptr;
      PlayToTheEnd();
    }
    outcome.serverOverruns = xruns.count();
    outcome.programOverruns = MidiOutputOverruns(jackOut_);
    const std::vector<CyclePeer::Cycle> cycles = cyclePeer_->cycles();
    const std::vector<bool> outOfStep = OutOfStep(cycles, xruns.period());
    outcome.cyclesOutOfStep = size_t(std::count(outOfStep.begin(), outOfStep.end(), true));

    std::lock_guard<std::mutex> guard(arrivals_.lock);
    std::vector<bool> inStep(arrivals_.messages.size(), false);
    for (size_t i = 0; i < cycles.size(); ++i) {
      for (size_t m = cycles[i].firstMessage; m < cycles[i].firstMessage + cycles[i].messages; ++m)
        inStep[m] = !outOfStep[i];
    }
    std::chrono::steady_clock::time_point start{};
    for (const auto& [when, m] : arrivals_.messages) {
      if (m.size() == 1 && m[0] == kStartByte && !outcome.started) {
        start = when;
        outcome.started = true;
      }
    }
    for (size_t a = 0; a < arrivals_.messages.size(); ++a) {
      const auto& [when, m] = arrivals_.messages[a];
      if (m.size() != 3 || (m[0] & 0xE0) != 0x80) continue;
      if ((m[0] & 0xF0) == 0x90 && m[2] != 0) {
        const int32_t number = (m[2] - 1) * 128 + m[1];
        outcome.ons.push_back(number);
        if (inStep[a]) outcome.onsInStep.push_back(number);
        const double dueMs = (number * kSpacing) * 60000.0 / (240.0 * 384);
        const double lateMs = std::chrono::duration<double, std::milli>(when - start).count() - dueMs;
        if (outcome.started) outcome.latestMs = std::max(outcome.latestMs, lateMs);
      } else {
        outcome.offs.push_back(m[1]);
        if (inStep[a]) outcome.offsInStep.push_back(m[1]);
      }
    }
    RecordProperty("note_ons", int(outcome.ons.size()));
    RecordProperty("note_offs", int(outcome.offs.size()));
    RecordProperty("latest_ms", std::to_string(outcome.latestMs));
    RecordProperty("server_overruns", int(outcome.serverOverruns));
    RecordProperty("program_overruns", int(outcome.programOverruns));
    RecordProperty("cycles_out_of_step", int(outcome.cyclesOutOfStep));
    std::printf("%s, %s server: %zu/%d note-ons, %zu/%d note-offs, latest %.1f ms late, overruns %u (program %u), "
                "%zu of %zu cycles out of step\n",
                load ? "every core busy" : "at rest", asynchronous_ ? "asynchronous" : "synchronous",
                outcome.ons.size(), kNotes, outcome.offs.size(), kNotes, outcome.latestMs, outcome.serverOverruns,
                outcome.programOverruns, outcome.cyclesOutOfStep, cycles.size());
    return outcome;
  }

  // Whether what arrived follows the expected order, messages missing
  // aside: each one later in it than the one before, none twice.
  static bool KeepsOrder(const std::vector<int32_t>& arrived, const std::vector<int32_t>& expected) {
    size_t at = 0;
    for (int32_t value : arrived) {
      while (at < expected.size() && expected[at] != value) ++at;
      if (at == expected.size()) return false;
      ++at;
    }
    return true;
  }

  static std::string Listed(const std::vector<int32_t>& arrived) {
    std::string list;
    for (int32_t value : arrived) list += std::to_string(value) + " ";
    return list;
  }

  static std::vector<int32_t> ExpectedOns() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < kNotes; ++i) out.push_back(i);
    return out;
  }
  static std::vector<int32_t> ExpectedOffs() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < kNotes; ++i) out.push_back(i % 128);
    return out;
  }

  std::unique_ptr<CyclePeer> cyclePeer_;
};

// A server in step with its clients waits for a late one: nothing is lost,
// and everything arrives in the song's order.
TEST_F(DenseSongUnderLoad, ToAServerInStepEverythingArrivesInOrder) {
  const Outcome outcome = Play(true);
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(outcome.ons, ExpectedOns());
  EXPECT_EQ(outcome.offs, ExpectedOffs());
}

// The same song with the machine at rest, the baseline of the lateness
// figures above.
TEST_F(DenseSongUnderLoad, AtRestEverythingArrivesInOrder) {
  const Outcome outcome = Play(false);
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(outcome.ons, ExpectedOns());
  EXPECT_EQ(outcome.offs, ExpectedOffs());
}

// A server that does not wait for a late client runs a graph that fell
// behind again: the peer reads the program's port buffer without a copy,
// in a cycle it missed, a second time, or while the program writes the
// next cycle into it. What the program promises there: in every cycle the
// server kept in step, what arrives keeps the song's order, nothing twice;
// with no cycle out of step everything arrives; and whenever something is
// missing, doubled or out of order, the program has seen the server's
// overruns and said so.
class DenseSongUnderLoadAsynchronous : public DenseSongUnderLoad {
 protected:
  DenseSongUnderLoadAsynchronous() { asynchronous_ = true; }
};

TEST_F(DenseSongUnderLoadAsynchronous, WhatArrivesKeepsTheSongsOrderAndALossIsReported) {
  const Outcome outcome = Play(true);
  EXPECT_TRUE(KeepsOrder(outcome.onsInStep, ExpectedOns())) << Listed(outcome.ons);
  EXPECT_TRUE(KeepsOrder(outcome.offsInStep, ExpectedOffs())) << Listed(outcome.offs);
  if (outcome.cyclesOutOfStep == 0 && outcome.serverOverruns == 0) {
    EXPECT_EQ(outcome.ons, ExpectedOns());
    EXPECT_EQ(outcome.offs, ExpectedOffs());
  }
  bool said = false;
  for (const JournalEntry& entry : MessageJournalEntries()) {
    said = said || entry.text.rfind("The JACK server missed ", 0) == 0;
  }
  if (!outcome.started || outcome.ons != ExpectedOns() || outcome.offs != ExpectedOffs()) {
    EXPECT_GT(outcome.programOverruns, 0u);
    EXPECT_TRUE(said);
  }
  EXPECT_GE(outcome.programOverruns, outcome.serverOverruns);
}
