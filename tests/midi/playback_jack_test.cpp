// One playback against a real JACK server (the dummy driver, a private
// server the test starts and stops) on the real MIDI clock: the song's port
// 0 and the sync output go to a JACK peer, which stamps what arrives with its
// own clock. The checks are loose, as real time allows: the song takes the
// time its tempo map says within 20 %, and every note that starts also ends.
#include <rtmidi/RtMidi.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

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
    ASSERT_TRUE(server_.Start("kestel-play-"));
    TransportSong::SetUp();
    songReady_ = true;
    if (HasFatalFailure()) return;
    MmTimerSetManual(false);  // the real clock thread

    peer_ = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "PlayPeer");
    peer_->ignoreTypes(false, false, false);
    peer_->setCallback(PeerInput, &arrivals_);
    peer_->openVirtualPort("in");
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
    peer_.reset();
    server_.Stop();
    MidiDevicesPoll();
  }

  PrivateJackServer server_;
  bool songReady_ = false;
  HMIDIOUT jackOut_ = 0;
  std::unique_ptr<RtMidiIn> peer_;
  PeerArrivals arrivals_;
};

TEST_F(PlaybackJack, SongPlaysInTimeToAJackPeer) {
  Request(kTransportPlay);
  ASSERT_TRUE(IsMidiClockPlaying());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (IsMidiClockPlaying() && std::chrono::steady_clock::now() < deadline) {
    ServicePass();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  SettleTransport();
  EXPECT_TRUE(TransportAtRest());
  // Stop leaves after every note-off: once it has crossed JACK, all has.
  const auto stopDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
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
