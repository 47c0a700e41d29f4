// A range command run over a playing audio track that also holds notes:
// the command keeps the clock off the track's events while it rewrites
// them, and the track's audio must play on through it and after it,
// exactly as before (the command leaves the audio as it is).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/graph/channel_node.h"
#include "commands/transpose.h"
#include "commands/value_commands.h"
#include "midi/playback/edit_while_playing.h"
#include "model/event_list.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/region_table.h"
#include "tests/audio/ramp_song.h"
#include "tests/commands/commands_song.h"

namespace {

constexpr int32_t kNoteTick = 3000;

void TransposeUp() { TransposeBySemitones(5); }
void AddVelocity() {
  gVelocitySettings = VelocitySettings{};
  gVelocitySettings.flags = kVelocityAdd;
  gVelocitySettings.addValue = 10;
  RunVelocity();
}

class RangeCommandsOnAudio : public CommandsSong<RampSong> {
 protected:
  void TearDown() override {
    if (gPlaying != 0) StopPlaying();
    CommandsSong::TearDown();
    gVelocitySettings = VelocitySettings{};
  }

  // Track C plays the ramp through the song and holds one note; it alone
  // is selected, over the whole song.
  void GiveTrackCTheRampAndANote() {
    Handle table = MakeRegionTable(ramp_, {{ramp_.index, 0, kSongFrames}});
    ASSERT_NE(table, Handle(0));
    GiveTrackAudio(kTrackC, ramp_, table);
    const std::vector<uint8_t> note = NoteRecord(kNoteTick, 0x90, 60, 64, 96);
    ASSERT_EQ(GrowTrackEvents(int32_t(note.size())), noErr);
    ASSERT_EQ(InsertEventBytes(kNoteTick, note.data(), int32_t(note.size())), noErr);
    gTrackSelection = TrackSelection{};
    SelectTrackRange(kTrackC, kTrackC);
    SetRangeTicks(1, kFourBarsEnd);
    SetCurrentTrackIndex(kTrackC);
  }

  static std::vector<uint8_t> TrackCBytes() { return TrackBytes(kTrackC); }

  // The bracket a dialog or an editor puts around its own change of the
  // track's events (a note added here).
  static void EditInABracket() {
    BeginTrackEdit();
    const std::vector<uint8_t> note = NoteRecord(kNoteTick + 96, 0x90, 62, 64, 96);
    if (GrowTrackEvents(int32_t(note.size())) == noErr) {
      InsertEventBytes(kNoteTick + 96, note.data(), int32_t(note.size()));
    }
    EndTrackEdit();
  }
};

// Each command runs twice while the song plays, so that a node left inside
// the first command's edit would also swallow the second's end: after both
// the ramp is still heard frame for frame (a node held in its edit plays
// silence, or stops at the halves it had read).
TEST_F(RangeCommandsOnAudio, ThePlayingTracksAudioPlaysOnThroughTheCommand) {
  const struct Case {
    const char* name;
    void (*command)();
  } cases[] = {{"Transpose", TransposeUp}, {"Velocity", AddVelocity}, {"an edit in a bracket", EditInABracket}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GiveTrackCTheRampAndANote();
    const std::vector<uint8_t> before = TrackCBytes();
    AudioChannelNode* node = PlayTrackCStepped();
    ASSERT_NE(node, nullptr);
    const int64_t half = node->halfFrames;
    StepTo(20000);
    c.command();
    EXPECT_NE(TrackCBytes(), before) << "the command did not reach the track";
    StepTo(20000 + 4 * half);
    c.command();
    ASSERT_NE(gPlaying, 0) << "the command stopped the song";
    const int64_t until = 20000 + 16 * half;
    ASSERT_LT(until, kSongFrames);
    StepTo(until);
    ASSERT_EQ(gEngineError.load(), 0);
    EXPECT_EQ(node->editNesting, 0) << "the node is still inside the command's edit";
    EXPECT_EQ(FirstMismatch(0, until, [](int64_t f) { return f; }), -1) << "the track's audio did not play on";
    StopPlaying();
  }
}

}  // namespace
