// Range commands run again and again on a playing MIDI track while the
// clock plays it on a thread of its own: Transpose and Velocity rewrite the
// very events the clock is about to send; Insert Time and Delete Time move
// them. Each command runs forward and back, so the track ends as it began
// and as many notes are sent as without the edits. Built with
// -DKESTEL_TSAN=ON this is the commands' ThreadSanitizer run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "commands/edit_commands.h"
#include "commands/event_walk.h"
#include "commands/transpose.h"
#include "commands/value_commands.h"
#include "core/ui_hooks.h"
#include "model/selection.h"
#include "model/event_list.h"
#include "model/selection_range.h"
#include "model/undo_store.h"
#include "tests/commands/commands_song.h"
#include "tests/midi/playback_transport_fixture.h"
#include "ui/window_records.h"

namespace {

constexpr int32_t kPlayTo = kBar5;
// A run of short notes on the notes track, and the tick the edits run
// until: the clock sends the first half of the run while the edits rewrite
// all of it. The edits stop well before the clock's last tick, so that
// what a last edit held back is sent before playback stops.
constexpr int32_t kRunFrom = 2400, kRunUntil = 2800, kRunStep = 4;
constexpr int32_t kEditUntil = 2600;
// The edits made at least before the clock passes the tick the edits run
// until.
constexpr int32_t kEditsBefore = 4;
// The clock plays one period per edit from the tick the edits start at, so
// that every edit meets it; a few hundred ticks give hundreds of edits.
constexpr int32_t kEditFrom = kRunFrom;

void Transpose(int32_t semitones) { TransposeBySemitones(semitones); }
void AddVelocity(int32_t amount) {
  gVelocitySettings = VelocitySettings{};
  gVelocitySettings.flags = kVelocityAdd;
  gVelocitySettings.addValue = amount;
  RunVelocity();
}

class RangeCommandsWhilePlaying : public CommandsSong<TransportSong> {
 protected:
  void SetUp() override {
    CommandsSong::SetUp();
    if (HasFatalFailure()) return;
    SetRangeTicks(1, kPlayTo);
    SetCurrentTrackIndex(kNotesTrack);
    InsertNoteRun(kRunFrom, kRunUntil, kRunStep);
  }
  void TearDown() override {
    CommandsSong::TearDown();
    gVelocitySettings = VelocitySettings{};
  }
  static std::vector<uint8_t> NotesTrackBytes() { return TrackBytes(kNotesTrack); }
  // Plays to kPlayTo with `edit` run again and again from the clock's
  // `editFrom` until it reaches `editUntil`, one period per edit. The edits
  // made.
  template <typename Edit>
  static int32_t PlayEditingBetween(int32_t editFrom, int32_t editUntil, Edit edit) {
    return PlayEditingInTheWindow(editFrom, editUntil, kEditsBefore, kPlayTo, edit, true);
  }
  // The note-ons of the status a port received, as (tick, pitch).
  static std::vector<std::pair<int32_t, int>> NoteOnsOf(int32_t port, uint8_t status) {
    std::vector<std::pair<int32_t, int>> notes;
    for (const SentMessage& m : Sent(port)) {
      if (m.bytes.size() == 3 && m.bytes[0] == status && m.bytes[2] != 0) notes.emplace_back(m.tick, m.bytes[1]);
    }
    return notes;
  }
};

TEST_F(RangeCommandsWhilePlaying, EveryNoteIsSentOnceWhileACommandRewritesTheTrackUnderTheClock) {
  const struct Case {
    const char* name;
    void (*command)(int32_t);
    int32_t amount;
  } cases[] = {{"Transpose", Transpose, 12}, {"Velocity", AddVelocity, 10}};
  const std::vector<uint8_t> before = NotesTrackBytes();
  PlayBesideAClockThreadAndStop(1, kPlayTo, [] {});
  const size_t notesSent = NoteOnsSent(0).size();
  ASSERT_GT(notesSent, 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Forward and back leave the track as it was.
    c.command(c.amount);
    EXPECT_NE(NotesTrackBytes(), before);
    c.command(-c.amount);
    ASSERT_EQ(NotesTrackBytes(), before);
    const int32_t edits = PlayEditingBetween(kEditFrom, kEditUntil, [&c] {
      c.command(c.amount);
      c.command(-c.amount);
    });
    EXPECT_GT(edits, 0);
    EXPECT_EQ(NoteOnsSent(0).size(), notesSent);
    EXPECT_EQ(NotesTrackBytes(), before);
    LocateSongPosition(1);
  }
}

// Insert Time ahead of the clock and Delete Time of the same span, again and
// again while the clock plays towards the track's notes: each moves every
// event the clock is waiting for, Insert Time later by the span and Delete
// Time back, which every pair is checked to have done. The pair leaves the
// track as it was, and the notes lie far beyond the ticks the clock edits at
// (it waits for the last pair before it plays on), so each is sent once at
// its own tick.
TEST_F(RangeCommandsWhilePlaying, InsertAndDeleteTimeAheadOfTheClockMoveWhatItWaitsFor) {
  constexpr int32_t kInsertAt = 1000, kInsertLength = 96, kEditBefore = kRunFrom - 1500;
  constexpr int32_t kEditAfter = kEditBefore - 120;
  SetCurrentTrackIndex(kNotesTrack);
  DisposeList(gCurrentTrack->eventList);
  std::vector<std::vector<uint8_t>> run;
  std::vector<int32_t> runTimes, insertedTimes;
  for (int32_t tick = kRunFrom; tick < kRunUntil; tick += kRunStep) {
    run.push_back(NoteRecord(tick, 0x90, uint8_t(40 + tick / kRunStep % 40), 64, 2));
    runTimes.push_back(tick);
    insertedTimes.push_back(tick + kInsertLength);
  }
  AttachList(run);
  const std::vector<uint8_t> before = NotesTrackBytes();
  ASSERT_EQ(NotesTrackTimes(), runTimes);
  PlayBesideAClockThreadAndStop(1, kPlayTo, [] {});
  const auto notesSent = NoteOnsOf(0, 0x90);
  ASSERT_EQ(notesSent.size(), run.size());

  constexpr int16_t kDeleteTimeItem = 19, kInsertTimeItem = 20;
  // Both commands answer noErr whatever they did: what they did is read
  // from the track.
  auto insertAndDelete = [&runTimes, &insertedTimes] {
    SetRangeTicks(kInsertAt, kInsertAt + kInsertLength);
    DoEditMenuCommand(kInsertTimeItem);
    EXPECT_EQ(NotesTrackTimes(), insertedTimes) << "Insert Time did not move the notes by its span";
    SetRangeTicks(kInsertAt, kInsertAt + kInsertLength);
    DoEditMenuCommand(kDeleteTimeItem);
    EXPECT_EQ(NotesTrackTimes(), runTimes) << "Delete Time did not move the notes back";
  };
  insertAndDelete();
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(NotesTrackBytes(), before);
  const int32_t edits = PlayEditingBetween(kEditAfter, kEditBefore, insertAndDelete);
  EXPECT_GT(edits, 0);
  EXPECT_EQ(NotesTrackBytes(), before);
  EXPECT_EQ(NoteOnsOf(0, 0x90), notesSent);
}

}  // namespace
