// The audio click of the built program, headless under a script on a
// private JACK server (the dummy driver at 48 kHz): with the metronome
// switched on and its click on the Metronome plug-in, the three bars of the new
// song at 120 beats a minute in 4/4 come out of Kestel:out_0/1 as a click on
// every beat, 24000 frames apart. A copy of the program in a folder without
// Metronome.so plays the same script in silence and ends normally. The
// device the program plays on is the test's recorder: the program connects
// its outputs to the recorder's inputs as its stream starts, so the
// recording holds every frame the program played, however late a loaded
// machine lets the test look.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "docs/preferences_resources.h"
#include "midi/files/setup_record.h"
#include "midi/playback/metronome_click.h"
#include "tests/app/program_preferences.h"
#include "tests/audio/win_audio_jack_fixture.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/support/jack_recorder.h"
#include "tests/support/pascal_text.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"
#include "tests/support/wait_until.h"
#include "windows/transport_layout.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kRate = 48000;
// A beat at 120 beats a minute.
constexpr int64_t kBeatFrames = kRate * 60 / 120;
// Three bars of 4/4.
constexpr int kSongBeats = 12;
// Clicks last well under a beat: a sound after this many silent frames is
// a new click.
constexpr int64_t kSilenceBetweenClicks = kBeatFrames / 4;
// The recorder, the device the program's outputs go to. It records from
// before the program starts to its end: room for the slowest (sanitized)
// run the test waits for.
constexpr const char* kRecorder = "kestel-click-recorder";
constexpr int64_t kRecordedSeconds = 90;

class ProgramClickOnJack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WritePreferencesAsTheProgram(); }
  void SetUp() override {
    if (!PrivateJackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    ASSERT_TRUE(server_.Start("kestel-click-"));
    ASSERT_TRUE(recorder_.Open(kRecorder, kRecordedSeconds * kRate));
    StorePreferences();
  }
  void TearDown() override {
    recorder_.Close();
    server_.Stop();
  }

  // The recorder saved as the output device (the server's "system" as the
  // input) at the server's rate, and the click on the Metronome plug-in's
  // port (the factory settings; the switch itself is off until the script
  // turns it on).
  static void StorePreferences() {
    StartFromEmptyPreferences();
    ASSERT_TRUE(OwnsPreferences());
    StoreJackSettings(kRecorder, "system");
    const std::vector<uint8_t> name = P(kRecorder);
    std::memcpy(gAudioDeviceName, name.data(), sizeof(Str255));
    gAudioSampleRate = float(kRate);
    SetFactoryClickSettings();
    ASSERT_EQ(SaveRecordPlaySetup(), noErr);
    ClosePreferencesResources();
  }

  // A silent file of three bars imported onto a track gives the new song
  // its length: play stops by itself at its end. The metronome switch is
  // turned on in the Transport first.
  static std::string ClickScript(const std::string& folder) {
    const std::string silence = folder + "/silence.wav";
    WriteFileBytes(silence, WaveBytes(uint32_t(kSongBeats * kBeatFrames), 1, uint32_t(kRate), 16));
    const Rect r = GetTransportItemRect(kTransportItemMetronome);
    const std::string metronome = std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
    return "answer chooser " + silence +
           "\nmenu File \"Import Audio...\"\nwait passes 2\n"
           "menu Windows Transports\nwait passes 2\nclick Transport " +
           metronome +
           "\nwait passes 2\n"
           "play\nwait passes 2\nwait stopped\nsave " +
           folder + "/played.bysq\nquit\n";
  }

  // Runs `program` under the script, which records its outputs; its exit
  // status.
  int PlayAndRecord(const std::string& program, const ProgramHome& home) {
    std::vector<std::string> environment = home.environment;
    environment[0] = "KESTEL_HOME=" + TestHome();  // where the preferences are
    ProgramRun run = StartProgramAt(
        program, {"--headless", "--script", WriteScript(home.path, "click.ks", ClickScript(home.path))}, environment);
    connected_ = WaitUntil([this] { return recorder_.ConnectedTo("Kestel:out_0", "Kestel:out_1"); },
                           std::chrono::seconds(30));
    const int status = WaitForProgram(&run);
    err_ = ReadFileBytes(run.err);
    return status;
  }

  // The frames where a sound starts after silence, on channel `c`.
  std::vector<int64_t> Onsets(int32_t c) const {
    std::vector<int64_t> onsets;
    const float* samples = recorder_.channel(c);
    int64_t silent = 0;
    for (int64_t f = 0; f < recorder_.recorded(); ++f) {
      if (samples[f] == 0.0f) {
        ++silent;
        continue;
      }
      if (silent >= kSilenceBetweenClicks) onsets.push_back(f);
      silent = 0;
    }
    return onsets;
  }

  PrivateJackServer server_;
  JackRecorder recorder_;
  bool connected_ = false;
  std::string err_;
};

// A click on each beat of the song's three bars, on both sides: the first
// sound of each is one frame into its beat (both click samples begin with a
// zero), so the onsets lie exactly a beat apart. The last one is the fourth
// beat of bar 3, where the song ends.
TEST_F(ProgramClickOnJack, TwoBarsPlayAClickOnEveryBeat) {
  const ProgramHome home = FreshProgramHome("program_click_jack");
  ASSERT_EQ(PlayAndRecord(ProgramPath(), home), 0) << err_;
  ASSERT_TRUE(connected_) << "the program opened no stream";

  for (int32_t c = 0; c < 2; ++c) {
    const std::vector<int64_t> onsets = Onsets(c);
    std::string list;
    for (int64_t onset : onsets) list += std::to_string(onset) + " ";
    ASSERT_EQ(onsets.size(), size_t(kSongBeats)) << "channel " << c << ": " << list;
    const int64_t last = onsets.back();
    for (size_t i = 0; i < onsets.size(); ++i)
      EXPECT_EQ(last - onsets[i], int64_t(onsets.size() - 1 - i) * kBeatFrames) << "channel " << c << ": " << list;
  }
}

// The program copied alone into a folder of its own finds no Metronome
// beside it: the same script plays in silence, and the run ends normally.
TEST_F(ProgramClickOnJack, WithoutTheMetronomeBesideTheProgramTheClickIsSilent) {
  const ProgramHome home = FreshProgramHome("program_click_jack_none");
  const std::string folder = MakeTestFolder("program_without_metronome");
  const std::string program = folder + "/kestel";
  fs::copy_file(ProgramPath(), program);
  fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
  ASSERT_EQ(PlayAndRecord(program, home), 0) << err_;
  ASSERT_TRUE(connected_) << "the program opened no stream";

  ASSERT_GT(recorder_.recorded(), 4 * kBeatFrames);
  for (int32_t c = 0; c < 2; ++c) {
    const float* samples = recorder_.channel(c);
    const int64_t sounding = std::count_if(samples, samples + recorder_.recorded(), [](float x) { return x != 0.0f; });
    EXPECT_EQ(sounding, 0) << "channel " << c;
  }
}

}  // namespace
