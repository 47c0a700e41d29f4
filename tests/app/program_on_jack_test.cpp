// The built program headless under a script on a private JACK server (the
// dummy driver at 48 kHz): the audio device it opens at start is the one
// its setup record named at the last quit, with the Windows audio settings
// kept for it. The program's own rate, still 44.1 kHz, is refused by the
// device and the first rate the device takes becomes the program's. A
// saved device that is gone asks for the audio setup, which a scripted run
// answers without a hang. At its quit the program leaves the server. What
// the transport plays on an audio track comes out of the device's ports,
// recorded there by a client of the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/stored_records.h"
#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "midi/files/setup_record.h"
#include "platform/bytes.h"
#include "tests/app/program_preferences.h"
#include "tests/audio/win_audio_jack_fixture.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/support/jack_clients.h"
#include "tests/support/jack_recorder.h"
#include "tests/support/pascal_text.h"
#include "tests/support/program_runs.h"
#include "tests/support/wait_until.h"

namespace {

constexpr size_t kSetupSampleRateAt = 392;
constexpr size_t kSetupDeviceNameAt = 124;

class ProgramOnJack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WritePreferencesAsTheProgram(); }
  void SetUp() override {
    if (!PrivateJackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    ASSERT_TRUE(server_.Start("kestel-program-"));
  }
  void TearDown() override {
    recorder_.Close();
    server_.Stop();
  }

  // The preferences the program finds in this process's home: the setup
  // record naming `savedDevice` at `rate`, and 'BMID' 3024 naming the
  // server's "system" device for output and input.
  static void StorePreferences(const char* savedDevice, float rate = 44100.0f) {
    StartFromEmptyPreferences();
    ASSERT_TRUE(OwnsPreferences());
    StoreJackSettings("system", "system");
    savedName_ = P(savedDevice);
    std::memcpy(gAudioDeviceName, savedName_.data(), sizeof(Str255));
    gAudioSampleRate = rate;
    ASSERT_EQ(SaveRecordPlaySetup(), noErr);
    // The program reads them; this process keeps nothing open over them.
    ClosePreferencesResources();
  }

  // The setup record the program saved at its quit.
  static std::vector<uint8_t> SavedSetup() {
    UsePreferencesFileReadWrite();
    std::vector<uint8_t> saved = StoredBmidBytes(kStoredMidiSetup);
    ClosePreferencesResources();
    return saved;
  }

  static ProgramRun Start(const ProgramHome& home, const std::string& script) {
    std::vector<std::string> environment = home.environment;
    environment[0] = "KESTEL_HOME=" + TestHome();  // where the preferences are
    return StartProgram({"--headless", "--script", WriteScript(home.path, "run.ks", script)}, environment);
  }

  PrivateJackServer server_;
  JackRecorder recorder_;
  static inline std::vector<uint8_t> savedName_;
};

// The device refuses the stored 44.1 kHz (-9997) and the first rate it
// takes, 48000, becomes the program's: the setup record the program saves
// at its quit holds it, and the name of the device it opened for the next
// start. No audio setup is asked for and no device error is shown.
TEST_F(ProgramOnJack, TheSavedDeviceOpensAtStartAndItsRateBecomesTheProgramsRate) {
  StorePreferences("system");
  const ProgramHome home = FreshProgramHome("program_on_jack");
  ProgramRun run = Start(home, "wait passes 2\nquit\n");
  EXPECT_EQ(WaitForProgram(&run), 0);
  EXPECT_EQ(ReadFileBytes(run.err), "");
  EXPECT_FALSE(JackClientPresent("Kestel")) << "the program closed its device before it ended";

  const std::vector<uint8_t> saved = SavedSetup();
  ASSERT_EQ(saved.size(), size_t(kSetupRecordSize));
  EXPECT_EQ(LoadField<float>(saved.data(), kSetupSampleRateAt), kJackServerRate);
  EXPECT_EQ(std::vector<uint8_t>(saved.begin() + kSetupDeviceNameAt,
                                 saved.begin() + kSetupDeviceNameAt + ptrdiff_t(sizeof(Str255))),
            savedName_);
}

// A mono 16-bit WAVE of `frames` frames of a sine of `hz` at `rate`, at
// half of full scale; its samples (in the file's order) in *samples.
std::string SineWave(uint32_t rate, double hz, uint32_t frames, std::vector<int16_t>* samples) {
  std::string bytes = WaveBytes(frames, 1, rate, 16);
  auto* data = reinterpret_cast<uint8_t*>(bytes.data()) + 44;
  samples->resize(frames);
  for (uint32_t f = 0; f < frames; ++f) {
    (*samples)[f] = int16_t(std::lround(16384.0 * std::sin(2.0 * M_PI * hz * f / rate)));
    StoreField<int16_t>(data, size_t(f) * 2, (*samples)[f]);
  }
  return bytes;
}

// A 1 kHz sine at the device's 48 kHz, imported onto a track of a new song
// and played through the transport, comes out of Kestel:out_0/1 as the
// file holds it: the new song's master volume is full and the track's pan
// centred, so each side carries the file's samples on the float scale
// (sample / 32768), 48 frames a period, its peak the file's. (At a master
// volume of 0 the program played silence.)
TEST_F(ProgramOnJack, AnImportedSinePlaysOnTheSavedDeviceAsTheFileHoldsIt) {
  constexpr uint32_t kRate = 48000;
  constexpr double kHz = 1000.0;
  constexpr int64_t kPeriod = int64_t(kRate / kHz);
  StorePreferences("system", float(kRate));
  const ProgramHome home = FreshProgramHome("program_on_jack_sine");
  const std::string sine = home.path + "/sine.wav";
  std::vector<int16_t> samples;
  WriteFileBytes(sine, SineWave(kRate, kHz, 8 * kRate, &samples));
  // Three bars at the new song's 120 beats a minute: six of the file's
  // eight seconds.
  ProgramRun run = Start(home, "answer chooser " + sine + "\nmenu File \"Import Audio...\"\nwait passes 2\nplay\n" +
                                   "wait bar 3\nstop\nwait stopped\nsave " + home.path + "/played.bysq\nquit\n");
  // The device's ports come with its stream, which runs from the play on.
  const bool ports = WaitUntil([] { return JackPortExists("Kestel:out_0") && JackPortExists("Kestel:out_1"); },
                               std::chrono::seconds(30));
  const bool connected = ports && recorder_.Open("kestel-program-recorder", 12 * int64_t(kRate)) &&
                         recorder_.Connect("Kestel:out_0", "Kestel:out_1");
  EXPECT_EQ(WaitForProgram(&run), 0);
  EXPECT_EQ(ReadFileBytes(run.err), "");
  ASSERT_TRUE(ports) << "the program opened no stream";
  ASSERT_TRUE(connected);

  const int64_t n = recorder_.recorded();
  const float* left = recorder_.channel(0);
  const float* right = recorder_.channel(1);
  // The recorder joins the two outputs one after the other while the
  // program may already play: the compared stretch starts where both sides
  // sound and ends where either falls silent.
  const auto firstSounding = [n](const float* side) {
    int64_t f = 0;
    while (f < n && side[f] == 0.0f) ++f;
    return f;
  };
  const auto lastSounding = [](const float* side, int64_t from, int64_t f) {
    while (f > from && side[f] == 0.0f) --f;
    return f;
  };
  const int64_t first = std::max(firstSounding(left), firstSounding(right));
  const int64_t last = std::min(lastSounding(left, first, n - 1), lastSounding(right, first, n - 1));
  ASSERT_GE(last - first, int64_t(kRate)) << "less than a second of the sine was recorded";

  // The file's samples, a period in from where the recording sounds (a
  // start or a stop may fall inside a period): the phase that matches the
  // first period, and every frame after it to a period before the end.
  const auto fileLevel = [&](int64_t frame) { return float(samples[size_t(frame)]) / 32768.0f; };
  const int64_t from = first + kPeriod;
  int64_t phase = 0;
  double bestError = 1e9;
  for (int64_t k = 0; k < kPeriod; ++k) {
    double error = 0.0;
    for (int64_t f = 0; f < kPeriod; ++f) error += std::fabs(left[from + f] - fileLevel(k + f));
    if (error < bestError) {
      bestError = error;
      phase = k;
    }
  }
  const int64_t to = std::min(last - kPeriod, from + int64_t(samples.size()) - kPeriod - 1);
  for (int64_t f = from; f < to; ++f) {
    const float want = fileLevel(phase + (f - from));
    ASSERT_NEAR(left[f], want, 1e-6) << "left, frame " << f - from << " of the compared ones";
    ASSERT_NEAR(right[f], want, 1e-6) << "right, frame " << f - from << " of the compared ones";
  }

  // Between rising zero crossings: the period the device's rate gives.
  std::vector<int64_t> periods;
  int64_t lastRise = -1;
  for (int64_t f = from; f < to; ++f) {
    if (!(left[f - 1] < 0.0f && left[f] >= 0.0f)) continue;
    if (lastRise >= 0) periods.push_back(f - lastRise);
    lastRise = f;
  }
  ASSERT_FALSE(periods.empty());
  EXPECT_EQ(*std::min_element(periods.begin(), periods.end()), kPeriod);
  EXPECT_EQ(*std::max_element(periods.begin(), periods.end()), kPeriod);
  const float peak = float(*std::max_element(samples.begin(), samples.end())) / 32768.0f;
  EXPECT_FLOAT_EQ(*std::max_element(left + from, left + to), peak);
  EXPECT_FLOAT_EQ(*std::max_element(right + from, right + to), peak);
}

// A first start (no preferences at all) while a JACK server runs opens the
// server's device without a question, with its ports there before any play
// for a user to connect; the files an untitled song derives go to the
// settings folder's media folder, asked of nobody.
TEST_F(ProgramOnJack, AFirstStartOpensTheRunningServerAndItsPortsWithoutAQuestion) {
  const ProgramHome home = FreshProgramHome("program_on_jack_first");
  const std::string ready = home.path + "/ready.txt";
  ProgramRun run = StartProgram(
      {"--headless", "--script",
       WriteScript(home.path, "first.ks", "wait passes 2\ndump-windows " + ready + "\nwait ms 3000\nquit\n")},
      home.environment);
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(ready); }, std::chrono::seconds(30))) << ReadFileBytes(run.err);
  EXPECT_TRUE(JackPortExists("Kestel:out_0"));
  EXPECT_TRUE(JackPortExists("Kestel:out_1"));
  EXPECT_EQ(WaitForProgram(&run), 0);
  EXPECT_EQ(ReadFileBytes(run.err), "");
  EXPECT_TRUE(std::filesystem::is_directory(home.path + "/DevuvaRuzirudeda/Media"));
}

// No device of the saved name on the server: the driver is usable but its
// device is not open, start-up asks for the audio setup, and the scripted
// run gives it its default answer and goes on to its own steps and its end.
TEST_F(ProgramOnJack, ASavedDeviceThatIsGoneAsksForTheSetupWithoutAHang) {
  StorePreferences("a device long gone");
  const ProgramHome home = FreshProgramHome("program_on_jack_gone");
  ProgramRun run = Start(home, "wait passes 2\nquit\n");
  EXPECT_EQ(WaitForProgram(&run), 0) << ReadFileBytes(run.err);
  EXPECT_FALSE(JackClientPresent("Kestel")) << "the program closed its driver before it ended";
}

}  // namespace
