// The script steps that select tracks and time and set a track's mixer
// values and buttons leave the song as the tracks window and the mixer
// would: the selection and range, the strip's volume with its fader-law
// gain and its group, pan, sends, mute and solo with the audible bits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/conductor_bars.h"
#include "model/fader_law.h"
#include "model/section_flags.h"
#include "tests/app/script_lines.h"
#include "tests/model/track_song_fixture.h"

namespace {

class ScriptTrackSteps : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(4);
    MakeOutputs(3, 1);
    // Tracks 1 and 2 play through outputs 1 and 2, grouped, and track 3
    // through output 3; track 4 plays through its own port.
    OnOutput(0, 0);
    OnOutput(1, 1);
    OnOutput(2, 2);
    for (int32_t t = 0; t < 4; ++t) TrackAt(t)->playFlags |= kTrackAudible;
    GetOutputRecord(0)->groupNext = 2;
    GetOutputRecord(1)->groupPrevious = 1;
  }

  static bool Audible(int32_t t) { return (GetTrackByIndex(t)->playFlags & kTrackAudible) != 0; }
};

TEST_F(ScriptTrackSteps, SelectionStepsSetTheTracksAndTheRangeAsTheTracksWindowDoes) {
  ASSERT_EQ(RunScriptLine("select tracks 2 4"), "");
  EXPECT_EQ(gTrackSelection.first, 1);
  EXPECT_EQ(gTrackSelection.last, 3);
  EXPECT_EQ(gCurrentTrackNumber, 1);
  ASSERT_EQ(RunScriptLine("select bars 2 3"), "");
  EXPECT_EQ(gSelectionStartTick, BarToTicks(1));
  EXPECT_EQ(gSelectionEndTick, BarToTicks(3));
  EXPECT_EQ(gSelectionStartTick, 1 + 4 * 384);
  ASSERT_EQ(RunScriptLine("select ticks 10 20"), "");
  EXPECT_EQ(gSelectionStartTick, 10);
  EXPECT_EQ(gSelectionEndTick, 20);
  // A click on a name: that track alone, the whole section.
  ASSERT_EQ(RunScriptLine("select track 3"), "");
  EXPECT_EQ(gTrackSelection.first, 2);
  EXPECT_EQ(gTrackSelection.last, 2);
  EXPECT_FALSE(IsTrackSelected(TrackAt(1)));
  EXPECT_EQ(gSelectionStartTick, 1);
  EXPECT_EQ(gSelectionEndTick, gCurrentSection->sectionLength);

  ExpectRefused({
      {"select track 5", "the section has no track 5"},
      {"select tracks 3 2", "the last track 2 comes before the first 3"},
      {"select bars 0 2", "bars run from 1 on, the first no later than the last"},
      {"select ticks 20 10", "a range runs from tick 1 on, its end after its start"},
  });
}

// A fader moves its strip's group; pan and sends change only the strip.
TEST_F(ScriptTrackSteps, MixerStepsChangeTheStripTheTrackPlaysThrough) {
  GetOutputRecord(1)->volume = 120;
  ASSERT_EQ(RunScriptLine("track level 1 100"), "");
  EXPECT_EQ(GetOutputRecord(0)->volume, 100);
  EXPECT_EQ(GetOutputRecord(0)->gain, gFaderLawTable[100]);
  EXPECT_EQ(GetOutputRecord(1)->volume, 93);  // the group member moved by the same -27
  EXPECT_EQ(GetOutputRecord(1)->gain, gFaderLawTable[93]);
  EXPECT_EQ(GetOutputRecord(2)->volume, 127);
  // A member whose fader runs the other way moves against the change.
  GetOutputRecord(1)->flags |= kOutputFaderNegative;
  ASSERT_EQ(RunScriptLine("track level 1 110"), "");
  EXPECT_EQ(GetOutputRecord(1)->volume, 83);

  ASSERT_EQ(RunScriptLine("track pan 3 0"), "");
  EXPECT_EQ(GetOutputRecord(2)->pan, 0);
  ASSERT_EQ(RunScriptLine("track send 2 1 90"), "");
  EXPECT_EQ(GetOutputRecord(1)->sends[0].value, 90);
  EXPECT_EQ(GetOutputRecord(1)->volume, 83);  // the send, not the fader

  ExpectRefused({
      {"track level 1 128", "\"128\" is no mixer value; values run from 0 to 127"},
      {"track level 4 100", "track 4 plays through no output of the mixer"},
      {"track send 1 2 90", "\"2\" is no aux buss; the song has 1"},
      {"track pan 9 64", "the section has no track 9"},
  });
}

TEST_F(ScriptTrackSteps, MuteAndSoloFollowTheButtonsAndTheAudibleBits) {
  ASSERT_EQ(RunScriptLine("track mute 2 on"), "");
  EXPECT_TRUE(GetTrackByIndex(1)->playFlags & kTrackMute);
  EXPECT_FALSE(Audible(1));
  ASSERT_EQ(RunScriptLine("track mute 2 on"), "");  // already muted: pressed no more
  EXPECT_TRUE(GetTrackByIndex(1)->playFlags & kTrackMute);
  ASSERT_EQ(RunScriptLine("track solo 3 on"), "");
  EXPECT_EQ(gCurrentSection->soloCount, 1);
  EXPECT_FALSE(Audible(0));
  EXPECT_TRUE(Audible(2));
  ASSERT_EQ(RunScriptLine("track solo 3 off"), "");
  EXPECT_EQ(gCurrentSection->soloCount, 0);
  EXPECT_TRUE(Audible(0));
  EXPECT_FALSE(Audible(1));
  ASSERT_EQ(RunScriptLine("track mute 2 off"), "");
  EXPECT_TRUE(Audible(1));
  EXPECT_EQ(RunScriptLine("track mute 2 maybe"), "a track's button is on or off, not \"maybe\"");
}

// The loop button of the track's row: the track and its group loop, and a
// step asking for what already is presses nothing.
TEST_F(ScriptTrackSteps, LoopFollowsTheButtonForTheTrackAndItsGroup) {
  const auto loops = [](int32_t t) { return (GetTrackByIndex(t)->playFlags & kTrackLoops) != 0; };
  TrackAt(0)->group = 1;
  TrackAt(1)->group = 1;
  ASSERT_EQ(RunScriptLine("track loop 1 on"), "");
  EXPECT_TRUE(loops(0));
  EXPECT_TRUE(loops(1));
  EXPECT_FALSE(loops(2));
  ASSERT_EQ(RunScriptLine("track loop 2 on"), "");  // already looping: pressed no more
  EXPECT_TRUE(loops(0));
  ASSERT_EQ(RunScriptLine("track loop 3 on"), "");
  EXPECT_TRUE(loops(2));
  ASSERT_EQ(RunScriptLine("track loop 2 off"), "");
  EXPECT_FALSE(loops(0));
  EXPECT_FALSE(loops(1));
  EXPECT_TRUE(loops(2));
  EXPECT_EQ(RunScriptLine("track loop 5 on"), "the section has no track 5");
}

// The choice in a track's output popup: the track plays through that one
// output, named by number or name, and takes its port and channel.
TEST_F(ScriptTrackSteps, AnOutputChosenForATrackIsTheOneItPlaysThrough) {
  OutputChannel* third = GetOutputRecord(2);
  third->name[0] = 4;
  std::memcpy(third->name + 1, "Keys", 4);
  third->slotPort[0] = 5;
  ASSERT_EQ(RunScriptLine("track output 4 keys"), "");
  const Track* t = TrackAt(3);
  EXPECT_TRUE(t->playFlags & kTrackMultiOutput);
  EXPECT_EQ(t->outputCount, 1);
  EXPECT_EQ(t->outputs[0] >> 8, 2);
  EXPECT_EQ(t->outputPort, 5);
  EXPECT_EQ(t->channel, 2);
  ASSERT_EQ(RunScriptLine("track output 4 1"), "");
  EXPECT_EQ(TrackAt(3)->outputs[0] >> 8, 0);
  EXPECT_EQ(TrackAt(3)->outputCount, 1);
  ExpectRefused({
      {"track output 4 4", "no main output \"4\"; the song has 3, numbered from 1"},
      {"track output 4 Drums", "no main output \"Drums\"; the song has 3, numbered from 1"},
  });
}

}  // namespace
