// A drum track's set switched again and again while the clock plays the
// track through its drum filter on a thread of its own: the clock reads the
// set for every note it sends, so the switch must never free a set under
// it. Every note is still sent once (a note falling due during a switch goes
// out just after it). Built with -DKESTEL_TSAN=ON this is the switch's
// ThreadSanitizer run.
#include <gtest/gtest.h>

#include "commands/drum_set_commands.h"
#include "model/drum_set_store.h"
#include "model/drum_sets.h"
#include "model/editors_hooks.h"
#include "core/stored_records.h"
#include "model/undo_store.h"
#include "platform/resources.h"
#include "tests/commands/commands_song.h"
#include "tests/midi/playback_transport_fixture.h"
#include "tests/model/stored_drum_sets.h"
#include "tests/support/test_env.h"

namespace {

constexpr int16_t kFirstSet = 310, kSecondSet = 311;
constexpr int32_t kPlayTo = kBar5;
// A dense run of short notes, and the window the switches run in: the
// clock plays one period per switch through it, so the switches meet the
// run's notes as they fall due. A switch costs milliseconds, so the window
// stays short; it ends well before the clock's last tick, so that what a
// last switch held back is sent before playback stops.
constexpr int32_t kRunFrom = 2400, kRunUntil = 2412, kRunStep = 4;
constexpr int32_t kSwitchFrom = kRunFrom, kSwitchUntil = kRunUntil;
constexpr int32_t kSwitchesInWindow = 4;

class DrumSetWhilePlaying : public CommandsSong<TransportSong> {
 protected:
  void SetUp() override {
    CommandsSong::SetUp();
    if (HasFatalFailure()) return;
    savedPrefs_ = gPrefsResFile;
    gPrefsResFile = CreateResourceFile(MakeTestFolder("drum_set_while_playing") + "/prefs.rsrc");
    ASSERT_GE(gPrefsResFile, 0);
    AddStoredDrumSet(kFirstSet, "First Kit", StoredDrumSetOf({{36, 1}, {38, 3}}));
    AddStoredDrumSet(kSecondSet, "Second Kit", StoredDrumSetOf({{35, 1}, {38, 3}}));
    savedAudible_ = gEditors.IsDrumPitchAudible;
    gEditors.IsDrumPitchAudible = IsDrumPitchAudible;
    SetCurrentTrackIndex(kNotesTrack);
    gCurrentTrack->stateFlags |= kTrackStateDrumFilter;
    ASSERT_EQ(BuildTrackDrumSet(gCurrentTrack, kFirstSet, nullptr), noErr);
    InsertNoteRun(kRunFrom, kRunUntil, kRunStep);
  }
  void TearDown() override {
    CommandsSong::TearDown();
    gEditors.IsDrumPitchAudible = savedAudible_;
    TbResourceFileClose(gPrefsResFile);
    gPrefsResFile = savedPrefs_;
  }
 private:
  ResFileRef savedPrefs_ = -1;
  bool (*savedAudible_)(Handle, uint8_t) = nullptr;
};

TEST_F(DrumSetWhilePlaying, EveryNoteIsSentOnceWhileTheTracksSetChangesUnderTheClock) {
  ClearSent();
  PlayBesideAClockThreadAndStop(1, kPlayTo, [] {});
  const auto unswitched = NoteOnsSent(0);
  ASSERT_FALSE(unswitched.empty());
  int32_t switches = 0;
  const int32_t made = PlayEditingInTheWindow(kSwitchFrom, kSwitchUntil, kSwitchesInWindow, kPlayTo, [&switches] {
    SetCurrentTrackIndex(kNotesTrack);
    ASSERT_EQ(ChangeTrackDrumSet(switches % 2 == 0 ? kSecondSet : kFirstSet, false), noErr);
    ++switches;
  }, true);
  EXPECT_GE(made, kSwitchesInWindow);
  EXPECT_EQ(NoteOnsSent(0), unswitched);
}

}  // namespace
