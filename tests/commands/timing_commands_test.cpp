// Extract Timing as a command: the attacks of the selected audio track's
// selection become notes of a new track in one undo step.
#include "commands/timing_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audiofiles/silence_edits.h"
#include "audiofiles/wiring.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/selection.h"
#include "model/track_numbers.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/commands/command_song_fixture.h"

namespace {

constexpr int kQuarterFrames = 22050;  // 120 BPM at 44.1 kHz, 384 clocks per quarter
constexpr int kAttackFrames = 100;
constexpr double kTimingHalfScale = 32768;

class TimingCommand : public CommandSong {
 protected:
  void SetUp() override {
    MakeCommandSong(2);
    // The walk over the selected audio tracks asks the audio files' slots.
    savedHooks_ = gAudioFilesHooks;
    WireAudioFiles();
    gSilenceSettings = SilenceSettings{};
  }
  void TearDown() override {
    CommandSong::TearDown();
    ReleaseTestAudioFiles();
    gSilenceSettings = SilenceSettings{};
    gAudioFilesHooks = savedHooks_;
  }
  AudioFilesHooks savedHooks_ = gAudioFilesHooks;
};

TEST_F(TimingCommand, AttacksBecomeNotesOfANewTrackInOneUndoStep) {
  // Attacks at quarters 1 and 3, the second louder than 1.75 times the first.
  std::vector<int> samples(size_t(4 * kQuarterFrames), 0);
  const struct {
    int quarter, amplitude;
  } attacks[] = {{1, 6000}, {3, 24000}};
  for (const auto& a : attacks)
    for (int i = 0; i < kAttackFrames; ++i)
      samples[size_t(a.quarter * kQuarterFrames + i)] = i % 2 == 0 ? a.amplitude : -a.amplitude;
  const uint16_t file = EnterTestAudioFile("timing_command", BigEndian16(samples));
  SelectTrackNumber(0);
  gCurrentTrack->audioData = NewTestAudioData(
      NewTestRegionTable({{file, 0, samples.size(), false}}, 1, 16, 44100.0f), FourCC("twos"), 1, 16, 44100.0f);
  gCurrentTrack->kind = kTrackKindAudio;
  SetTrackSelectedBit(0);
  SelectRange(1, 1 + 4 * 384);
  const std::vector<Ev> audioTrackEvents = Read(0);

  ExtractTimingCommand();
  const int32_t noteTrack = gCurrentTrack->number;
  ASSERT_NE(noteTrack, 0);
  const std::vector<Ev> notes = Read(gCurrentTrack);
  ASSERT_EQ(notes.size(), 2u);
  for (size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(notes[i].status & 0xF0, kEventKindNote);
    EXPECT_EQ(notes[i].time, 1 + attacks[i].quarter * 384);
    EXPECT_EQ(notes[i].data1, 60);
    EXPECT_EQ(notes[i].data2, int(std::trunc(attacks[i].amplitude * 127 / kTimingHalfScale)));
    EXPECT_EQ(notes[i].duration, 96 / 4);  // a sixteenth's quarter
  }
  EXPECT_EQ(Read(0), audioTrackEvents);

  ASSERT_TRUE(CanUndo());
  UndoLastStep();
  SelectTrackNumber(noteTrack);
  EXPECT_TRUE(Read(gCurrentTrack).empty());
}

}  // namespace
