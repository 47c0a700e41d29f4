// Counting the note-offs a song can keep pending, which the note-off pool is
// grown to before the song plays: the most notes a track sounds at once,
// with quantised notes starting early, looping tracks doubled and every
// destination of a track's outputs counted.
#include <gtest/gtest.h>

#include <vector>

#include "midi/clock/note_capacity.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "midi/ports/outputs_table.h"
#include "model/current_state.h"
#include "model/track_outputs.h"
#include "tests/model/track_song_fixture.h"

namespace {

using Records = std::vector<std::vector<uint8_t>>;

class NoteCapacity : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(1);
    SetCurrentTrackIndex(0);
  }
  int64_t Tally(const Records& records) {
    const Handle list = AttachList(records);
    NoteOffTally tally;
    tally.AddTrack(gCurrentTrack);
    DisposeList(list);
    return tally.Total();
  }
};

TEST_F(NoteCapacity, TheMostNotesSoundingAtOnce) {
  struct Case {
    const char* what;
    Records records;
    int64_t expected;
  };
  const Case cases[] = {
      {"one after the other", {Note(1, 60, 10), Note(20, 61, 10)}, 1},
      {"three overlap", {Note(1, 60, 100), Note(10, 61, 100), Note(20, 62, 5), Note(200, 63, 5)}, 3},
      {"a note-off leaves before the next note-on", {Note(1, 60, 10), Note(11, 61, 10)}, 1},
      {"zero-length notes end through their ring", {Note(1, 60, 0), Note(1, 61, 0)}, 0},
      {"controllers hold nothing", {Short(1, 7), Short(2, 10), Note(5, 60, 3)}, 1},
      {"no notes", {}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Tally(c.records), c.expected) << c.what;
}

TEST_F(NoteCapacity, QuantumLoopsAndDestinationsRaiseTheCount) {
  const Records apart = {Note(1, 60, 10), Note(40, 61, 10)};
  SetTrackPlaybackQuantum(gCurrentTrack, 96);
  EXPECT_EQ(Tally(apart), 2) << "both play at the cell's first tick";
  SetTrackPlaybackQuantum(gCurrentTrack, 0);
  gCurrentTrack->playFlags |= kTrackLoops;
  EXPECT_EQ(Tally(apart), 2) << "one pass's note still sounds when the next begins";
  gCurrentTrack->playFlags &= uint8_t(~kTrackLoops);

  MakeOutputs(2, 0);
  SetOutputPorts(GetOutputRecord(0), 0x03);
  SetOutputPorts(GetOutputRecord(1), 0x01);
  gCurrentTrack->playFlags |= kTrackMultiOutput;
  gCurrentTrack->outputCount = 2;
  gCurrentTrack->outputs[0] = 0 << 8;
  gCurrentTrack->outputs[1] = 1 << 8;
  EXPECT_EQ(Tally(apart), 3) << "a note-off per destination";
}

}  // namespace
