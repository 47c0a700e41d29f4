// The built program headless under a script on a private JACK server (the
// dummy driver at 48 kHz): the audio device it opens at start is the one
// its setup record named at the last quit, with the Windows audio settings
// kept for it. The program's own rate, still 44.1 kHz, is refused by the
// device and the first rate the device takes becomes the program's. A
// saved device that is gone asks for the audio setup, which a scripted run
// answers without a hang. At its quit the program leaves the server.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/resource_swappers.h"
#include "core/stored_records.h"
#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "midi/files/setup_record.h"
#include "platform/bytes.h"
#include "tests/audio/win_audio_jack_fixture.h"
#include "tests/support/pascal_text.h"
#include "tests/support/program_runs.h"

namespace {

constexpr size_t kSetupSampleRateAt = 392;
constexpr size_t kSetupDeviceNameAt = 124;

class ProgramOnJack : public ::testing::Test {
 protected:
  // The program's preferences file is named after the program: this
  // process writes the same file under the program's name, with the
  // program's byte order.
  static void SetUpTestSuite() {
    UsePrivatePreferencesLocks();
    std::snprintf(gAppName, sizeof gAppName, "%s", "Kestel Sequencer");
    ASSERT_EQ(RegisterResourceSwappers(), noErr);
  }
  void SetUp() override {
    if (!PrivateJackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    ASSERT_TRUE(server_.Start("kestel-program-"));
  }
  void TearDown() override {
    server_.Stop();
  }

  // The preferences the program finds in this process's home: the setup
  // record naming `savedDevice` at 44.1 kHz, and 'BMID' 3024 naming the
  // server's "system" device for output and input.
  static void StorePreferences(const char* savedDevice) {
    StartFromEmptyPreferences();
    ASSERT_TRUE(OwnsPreferences());
    StoreJackSettings("system", "system");
    savedName_ = P(savedDevice);
    std::memcpy(gAudioDeviceName, savedName_.data(), sizeof(Str255));
    gAudioSampleRate = 44100.0f;
    ASSERT_EQ(SaveRecordPlaySetup(), noErr);
    // The program reads them; this process keeps nothing open over them.
    ClosePreferencesResources();
  }

  // Whether a client of that name is on the running server.
  static bool JackClientPresent(const char* name) {
    jack_client_t* client = jack_client_open("kestel-test-clients", JackNoStartServer, nullptr);
    if (client == nullptr) return false;
    char* uuid = jack_get_uuid_for_client_name(client, name);
    const bool present = uuid != nullptr;
    if (uuid != nullptr) jack_free(uuid);
    jack_client_close(client);
    return present;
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
