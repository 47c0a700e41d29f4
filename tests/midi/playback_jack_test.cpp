// One playback against a real JACK server (the dummy driver, a private
// server the test starts and stops) on the real MIDI clock: the song's port
// 0 and the sync output go to a JACK peer, which stamps what arrives with its
// own clock. The checks are loose, as real time allows: the song takes the
// time its tempo map says within 20 %, and every note that starts also ends.
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "tests/midi/playback_transport_fixture.h"

namespace {

constexpr int32_t kJackSongEnd = kBar3 + 384;  // two bars at 240.0 BPM, one beat at 90.0

bool JackdInstalled() { return std::system("command -v jackd > /dev/null 2>&1") == 0; }

void Quiet(const char*) {}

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
    if (!JackdInstalled()) GTEST_SKIP() << "jackd is not installed";
    server_ = "kestel-play-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", server_.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    jackd_ = fork();
    ASSERT_GE(jackd_, 0);
    if (jackd_ == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("jackd", "jackd", "--no-realtime", "-n", server_.c_str(), "-d", "dummy", "-r", "48000", "-p", "256",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_TRUE(WaitForServer());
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
    MakePortEntry(gMidiPorts, 0, "PlayPeer:in", jackOut_, 0xFFFF, uint8_t(device));
    gSyncHandle = jackOut_;

    // A short song: 240.0 BPM, 90.0 from bar 3; the SysEx track stays quiet.
    gCurrentSection->defaultTempo = 2400;
    gCurrentSection->sectionLength = kJackSongEnd;
    gCurrentSection->lastBarLow = 3;
    NoteConductorListChanged();
    TrackAt(kSysexTrack)->playFlags &= uint8_t(~kTrackAudible);
  }

  void TearDown() override {
    if (jackd_ <= 0) return;
    if (songReady_) TransportSong::TearDown();
    if (jackOut_ != 0) midiOutClose(jackOut_);
    peer_.reset();
    kill(jackd_, SIGTERM);
    waitpid(jackd_, nullptr, 0);
    MidiDevicesPoll();
  }

  bool WaitForServer() {
    jack_set_error_function(Quiet);
    jack_set_info_function(Quiet);
    for (int attempt = 0; attempt < 200; ++attempt) {
      jack_client_t* client = jack_client_open("kestel-play-wait", JackNoStartServer, nullptr);
      if (client != nullptr) {
        jack_client_close(client);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string server_;
  pid_t jackd_ = -1;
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
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last messages cross JACK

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
