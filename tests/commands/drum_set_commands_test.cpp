// Switching a drum track to another stored set: with the remap every note
// moves to the new set's pitch of its drum and the row settings go with
// it; without it the notes stay; either way one undo step brings the notes
// and the old set back. A set that cannot be had changes nothing.
#include "commands/drum_set_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "core/stored_records.h"
#include "model/drum_set_store.h"
#include "model/drum_sets.h"
#include "model/undo_exchange.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "tests/commands/command_song_fixture.h"
#include "tests/model/stored_drum_sets.h"
#include "tests/support/test_env.h"

namespace {

constexpr int16_t kOldSet = 300, kNewSet = 301;

class DrumSetCommands : public CommandSong {
 protected:
  void SetUp() override {
    MakeCommandSong(1);
    gPrefsResFile = CreateResourceFile(MakeTestFolder("drum_set_commands") + "/prefs.rsrc");
    ASSERT_GE(gPrefsResFile, 0);
    // Index 1 (a bass drum) on 36 in the old set, on 35 in the new one;
    // index 3 (a snare) on 38 in both.
    AddStoredDrumSet(kOldSet, "Old Kit", StoredDrumSetOf({{36, 1}, {38, 3}}));
    AddStoredDrumSet(kNewSet, "New Kit", StoredDrumSetOf({{35, 1}, {38, 3}}));
    Give(0, song_);
    SelectTrackNumber(0);
    ASSERT_EQ(BuildTrackDrumSet(TrackAt(0), kOldSet, nullptr), noErr);
    auto* set = Set();
    set->rowRecords[set->pitchToRow[36] - 1][kDrumRowVelocity] = 77;
  }
  void TearDown() override {
    TbResourceFileClose(gPrefsResFile);
    gPrefsResFile = -1;
    CommandSong::TearDown();
  }
  DrumSet* Set() { return static_cast<DrumSet*>(TbHandleDeref(TrackAt(0)->drumSet)); }
  std::string SetName() { return StringFromPascal(Set()->name); }

  const std::vector<Ev> song_ = {NoteEv(10, 36, 100, 20, 9), NoteEv(20, 38, 80, 5, 9), ShortEv(25, 0xA9, 36, 40),
                                 NoteEv(30, 36, 90, 20, 9), NoteEv(40, 60, 50, 5, 9)};
};

TEST_F(DrumSetCommands, TheRemapMovesEachDrumToItsPitchInTheNewSet) {
  struct Case {
    const char* name;
    bool remap;
    int kickPitch;  // where the notes of 36 go
  };
  for (const Case c : {Case{"remap", true, 35}, Case{"no remap", false, 36}}) {
    SCOPED_TRACE(c.name);
    const auto before = ListBytes(0);
    ASSERT_EQ(ChangeTrackDrumSet(kNewSet, c.remap), noErr);
    std::vector<Ev> want = song_;
    for (Ev& e : want)
      if (e.data1 == 36 && (e.IsNote() || (e.status & 0xF0) == 0xA0)) e.data1 = uint8_t(c.kickPitch);
    EXPECT_EQ(Read(0), want);
    EXPECT_EQ(SetName(), "New Kit");
    const DrumSet* set = Set();
    ASSERT_NE(set->pitchToRow[c.kickPitch], 0);
    // The kick's row settings went with it.
    EXPECT_EQ(set->rowRecords[set->pitchToRow[c.kickPitch] - 1][kDrumRowVelocity], 77);
    EXPECT_NE(set->pitchToRow[38], 0);
    EXPECT_NE(set->pitchToRow[60], 0);

    UndoLastStep();
    EXPECT_EQ(ListBytes(0), before);
    EXPECT_EQ(SetName(), "Old Kit");
  }
}

TEST_F(DrumSetCommands, ASetThatIsNotThereChangesNothing) {
  TbResourceFileClose(gPrefsResFile);
  gPrefsResFile = CreateResourceFile(MakeTestFolder("drum_set_commands_empty") + "/prefs.rsrc");
  const auto before = ListBytes(0);
  EXPECT_EQ(ChangeTrackDrumSet(kNewSet, true), kErrResNotFound);
  EXPECT_EQ(ListBytes(0), before);
  EXPECT_EQ(SetName(), "Old Kit");
}

}  // namespace
