// The built program headless under a script records what arrives at a MIDI
// input: its preferences name the first loopback port as input, the demo
// song plays into that port's output, which hands every message to the
// input of the same name, and the armed track takes what it hears. Saved
// and opened again, the track plays the take at the ticks it was played.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "docs/preferences_resources.h"
#include "midi/ports/device_names.h"
#include "midi/ports/midi_devices.h"
#include "tests/app/loopback_sent.h"
#include "tests/app/program_preferences.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

class MidiInputRecordRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WritePreferencesAsTheProgram(); }

  // Preferences whose MIDI setup takes the first loopback port as input.
  static void StoreLoopbackInput() {
    StartFromEmptyPreferences();
    ASSERT_TRUE(OwnsPreferences());
    MidiDeviceBlock block = {};
    const char name[] = "Kestel Loopback 1";
    block.setup.inputs[0].hash = HashDeviceName(name, false);
    std::memcpy(block.setup.inputs[0].name, name, sizeof name);
    const uint8_t resourceName[] = {3, 'W', 'i', 'n'};
    ASSERT_EQ(SaveBmidRecord(kMidiDeviceBlockId, &block, int32_t(sizeof block), resourceName), noErr);
    ClosePreferencesResources();
  }
};

// What the demo song plays in its first two bars on the channels of its
// first two tracks (chords on channel 1 every beat, the bass on channel 2
// every half bar): status, pitch and the beat from the song's start.
std::multiset<std::tuple<int, int, int>> PlayedIntoTheInput() {
  std::multiset<std::tuple<int, int, int>> played;
  for (int beat = 0; beat < 8; ++beat)
    for (int pitch : beat < 4 ? std::vector<int>{60, 64, 67} : std::vector<int>{57, 60, 64})
      played.insert({0x90, pitch, beat});
  const int bass[] = {36, 48, 33, 45};
  for (int half = 0; half < 4; ++half) played.insert({0x91, bass[half], 2 * half});
  return played;
}

TEST_F(MidiInputRecordRun, WhatTheInputPlaysIsRecordedOnTheArmedTrackAndPlaysBackFromTheSavedSong) {
  ASSERT_NO_FATAL_FAILURE(StoreLoopbackInput());
  const ProgramHome home = FreshProgramHome("midi-input-record");
  std::vector<std::string> environment = home.environment;
  environment[0] = "KESTEL_HOME=" + TestHome();
  const std::string copy = home.path + "/recorded.bysq", after = home.path + "/after.txt";
  // The whole song plays into the input while track 3 (the melody) records
  // notes: the take replaces what the track held.
  const std::string recording = "answer chooser " + DemoSongPath() +
                                "\nmenu Open \"Open...\"\nwait document demo.bysq\n"
                                "answer check 3 on\nanswer dialog 1\nmenu Setup \"Record Criteria...\"\n"
                                "track arm 3 on\nrecord\nwait bar 3\nstop\nwait stopped\nanswer chooser " +
                                copy + "\nmenu File \"Save As...\"\nwait document recorded.bysq\nquit\n";
  std::string err;
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "record.ks", recording)}, environment, &err), 0)
      << err;
  ASSERT_TRUE(fs::exists(copy));

  // The saved song, opened again with its first two tracks muted, plays
  // the take from track 3.
  const std::string playing = "answer chooser " + copy +
                              "\nmenu Open \"Open...\"\nwait document recorded.bysq\ntrack mute 1 on\n"
                              "track mute 2 on\nplay\nwait bar 3\nstop\nwait stopped\ndump-sent 1 " +
                              after + "\nquit\n";
  ASSERT_EQ(RunProgramToEnd({"--headless", "--script", WriteScript(home.path, "play.ks", playing)}, environment, &err), 0)
      << err;

  // A note is stamped with the tick at which it arrived, a little after
  // the tick the song sent it at (the loopback and the input thread lie
  // between); beats lie kTicksPerQuarter apart from tick 1.
  constexpr int kTicksPerQuarter = 384;
  constexpr int kLatestArrival = kTicksPerQuarter / 8;
  std::multiset<std::tuple<int, int, int>> recorded;
  for (const Sent& s : ReadSent(after)) {
    if (s.bytes.size() != 3 || (s.bytes[0] & 0xF0) != 0x90 || s.bytes[2] == 0) continue;
    const int beat = (s.tick - 1) / kTicksPerQuarter;
    if (beat >= 8) continue;
    EXPECT_LT(s.tick - 1 - beat * kTicksPerQuarter, kLatestArrival) << "pitch " << s.bytes[1] << " at " << s.tick;
    recorded.insert({s.bytes[0], s.bytes[1], beat});
  }
  EXPECT_TRUE(recorded == PlayedIntoTheInput()) << recorded.size() << " notes recorded";
}

}  // namespace
