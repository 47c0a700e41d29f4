// The marker commands other windows call: pasting the markers of another
// list (by range or by selection, as kind 1, with or without clearing the
// target range first) and lining lyric markers up with a track's notes.
#include "model/marker_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/lyric_markers.h"
#include "model/markers.h"
#include "model/markers_list.h"
#include "model/section.h"
#include "model/selection.h"
#include "model/tempo_map.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "tests/model/track_song_fixture.h"

namespace {

// Holds the marker fields the tests compare as a list; length, density and real time are checked
// separately.
struct Listed {
  int32_t time;
  uint8_t kind;
  std::string name;
  bool operator==(const Listed& o) const { return time == o.time && kind == o.kind && name == o.name; }
};

// GoogleTest prints mismatches through this. The kind is cast because a uint8_t would be written
// as a character.
std::ostream& operator<<(std::ostream& out, const Listed& m) {
  return out << "{" << m.time << ", " << int(m.kind) << ", \"" << m.name << "\"}";
}

// The name is stored with its length in the first byte and the text behind it. Nothing limits it
// here, so a test's name must fit the field. Length 7 and density 42 are marks that show whether a
// paste carries these fields along.
Marker Template(int32_t time, const std::string& name, uint8_t kind, uint8_t flags = 0) {
  Marker t{};
  t.time = time;
  t.kind = kind;
  t.flags = flags;
  t.length = 7;
  t.density = 42;
  t.name[0] = uint8_t(name.size());
  std::memcpy(t.name + 1, name.data(), name.size());
  return t;
}

// The current row is a global and would otherwise carry over from one test to the next. The source
// list belongs to the fixture, not to the song, so it is freed before the song is torn down.
class MarkerCommands : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(1);
    gMarkersCurrentRow = 0;
  }
  void TearDown() override {
    if (source_ != 0) TbHandleDispose(source_);
    TrackSong::TearDown();
  }

  // A failed ASSERT ends just this helper, which is why the tests wrap their calls in
  // ASSERT_NO_FATAL_FAILURE.
  void Add(int32_t time, const std::string& name, uint8_t kind, uint8_t flags = 0) {
    const Marker t = Template(time, name, kind, flags);
    ASSERT_EQ(InsertMarker(&t, nullptr, -1), noErr);
  }

  // A second list, as the edit clipboard holds one.
  void MakeSource(const std::vector<Marker>& markers) {
    source_ = NewMarkerList();
    ASSERT_NE(source_, 0u);
    for (const Marker& m : markers) ASSERT_EQ(InsertMarkerInList(source_, &m, -1, -1), noErr);
  }

  // Reads the section's list in its stored order, so comparing the result checks the sorting as
  // well as the contents.
  static std::vector<Listed> Markers() {
    std::vector<Listed> out;
    for (int32_t i = 0; i < GetMarkerCount(); ++i) {
      const Marker* m = GetMarker(i);
      const uint8_t* n = MarkerName(m);
      out.push_back({m->time, m->kind, std::string(reinterpret_cast<const char*>(n + 1), n[0])});
    }
    return out;
  }

  Handle source_ = 0;
};

// A pasted marker keeps its distance from the start of the source range: 200 - 100 + 1000 = 1100.
// By range, the marker at 500 is left out. By selection the flag alone decides, so 500 lands on
// 1400 although the range ends at 400, and the unselected 200 is skipped.
TEST_F(MarkerCommands, PastedMarkersLandAtTheSelectionStartAsKindOne) {
  struct Case {
    const char* what;
    bool byRange;
    // Passed on as the last argument of PasteMarkers: false clears the target range before
    // pasting, true keeps the markers already there.
    bool replace;
    std::vector<Listed> expected;
  };
  // Source: a lyric at 100 (selected), a copyright at 200, a lead track
  // marker at 500 (selected). Range 100..400; the target holds "old" at
  // 1050, inside the target range 1000..1300, and "far" at 2000.
  const std::vector<Case> cases = {
      {"range, clearing the target range", true, false,
       {{1000, 1, "sung"}, {1100, 1, "rights"}, {2000, 1, "far"}}},
      {"range, keeping what is there", true, true,
       {{1000, 1, "sung"}, {1050, 1, "old"}, {1100, 1, "rights"}, {2000, 1, "far"}}},
      {"selected, clearing the target range", false, false,
       {{1000, 1, "sung"}, {1400, 1, "lead"}, {2000, 1, "far"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one song, so each starts from a new marker list and not from what the
    // previous one pasted.
    DisposeHandleAndClear(&gCurrentSection->markerList);
    gCurrentSection->markerList = NewMarkerList();
    ASSERT_NO_FATAL_FAILURE(Add(1050, "old", kMarkerKindMarker));
    ASSERT_NO_FATAL_FAILURE(Add(2000, "far", kMarkerKindMarker));
    // MakeSource overwrites the handle, so the previous case's list has to be freed first.
    if (source_ != 0) TbHandleDispose(source_);
    ASSERT_NO_FATAL_FAILURE(MakeSource({Template(100, "sung", kMarkerKindLyric, kMarkerSelected),
                                        Template(200, "rights", kMarkerKindCopyright),
                                        Template(500, "lead", kMarkerKindLeadTrack, kMarkerSelected)}));
    gSelectionStartTick = 1000;
    EXPECT_EQ(PasteMarkers(source_, 100, 400, c.byRange, c.replace), noErr);
    EXPECT_EQ(Markers(), c.expected);
  }
  // The other fields come along and the real time follows the new tick.
  const Marker* pasted = GetMarker(0);
  // This is "sung" from the last case, moved from 100 to 1000; its real time must belong to the
  // new tick, not to the source's.
  EXPECT_EQ(int32_t(pasted->length), 7);
  EXPECT_EQ(int32_t(pasted->density), 42);
  EXPECT_EQ(int32_t(pasted->realTime), TicksToSubframes(1000));
  EXPECT_EQ(gDocumentDirty, 1);
}

TEST_F(MarkerCommands, PastingFromADamagedListChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Add(300, "kept", kMarkerKindMarker));
  ASSERT_NO_FATAL_FAILURE(MakeSource({Template(10, "a", kMarkerKindMarker)}));
  // A count that names more markers than the block holds.
  *static_cast<int32_t*>(TbHandleDeref(source_)) = 50;
  // The target range covers the marker at 300, and the last argument asks for clearing. That
  // "kept" survives shows that the source is checked before anything is removed.
  gSelectionStartTick = 1;
  EXPECT_EQ(PasteMarkers(source_, 1, 1000, true, false), kErrRecordBadSize);
  EXPECT_EQ(Markers(), (std::vector<Listed>{{300, 1, "kept"}}));
}

// Lyrics take the onsets in order, starting with the first one not before the first lyric. A
// hyphen or blank inside a syllable's text uses up a further onset: "o-ver" takes 100 and 200, so
// "the" gets 300. When the onsets run out, each lyric follows the one before by a quarter, 384
// ticks.
TEST_F(MarkerCommands, LyricsFollowTheNoteOnsets) {
  struct Case {
    const char* what;
    std::vector<int32_t> notes;  // onsets; a repeated time is a chord
    std::vector<std::string> syllables;
    int32_t from;                // the first lyric's time before aligning
    std::vector<int32_t> expected;
  };
  constexpr int32_t q = 384;  // the song's quarter note
  const std::vector<Case> cases = {
      {"one syllable a note", {100, 200, 300}, {"la", "la", "la"}, 1, {100, 200, 300}},
      {"notes before the first lyric are passed over", {100, 200, 300}, {"a", "b"}, 150, {200, 300}},
      {"a separator uses one more note", {100, 200, 300, 400}, {"o-ver", "the"}, 1, {100, 300}},
      {"a blank uses one more note too", {100, 200, 300}, {"in time", "now"}, 1, {100, 300}},
      {"a chord is one onset", {100, 100, 100, 200}, {"one", "two"}, 1, {100, 200}},
      {"past the last note a quarter each", {100}, {"a", "b", "c"}, 1, {100, 100 + q, 100 + 2 * q}},
      {"no notes at all: the first stays", {}, {"a", "b"}, 50, {50, 50 + q}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisposeHandleAndClear(&gCurrentSection->markerList);
    gCurrentSection->markerList = NewMarkerList();
    // The previous case's events are freed before a new list is attached to the same track.
    if (gCurrentTrack->eventList != 0) DisposeList(gCurrentTrack->eventList);
    std::vector<std::vector<uint8_t>> records;
    uint8_t pitch = 60;
    // The pitch goes up with each note, so notes at the same time form a real chord and not
    // repeats of one note.
    for (int32_t t : c.notes) records.push_back(Note(t, pitch++, 10));
    AttachList(records);
    // The lyrics start one tick apart, which fixes their order in the list before they are
    // aligned.
    for (size_t i = 0; i < c.syllables.size(); ++i)
      ASSERT_NO_FATAL_FAILURE(Add(c.from + int32_t(i), c.syllables[i], kMarkerKindLyric));
    AlignLyricMarkers(0);
    std::vector<int32_t> times;
    for (int32_t i = 0; i < GetMarkerCount(); ++i) {
      times.push_back(int32_t(GetMarker(i)->time));
      // Moving a marker must also renew its real time, or the two positions would disagree.
      EXPECT_EQ(int32_t(GetMarker(i)->realTime), TicksToSubframes(GetMarker(i)->time));
    }
    EXPECT_EQ(times, c.expected);
  }
  if (gCurrentTrack->eventList != 0) DisposeList(gCurrentTrack->eventList);
}

// The argument is an index into the list sorted by time, so 2 means "sung". "early" is a lyric too
// but stands before it and stays at 6. The note at 100 is passed over because "sung" starts at
// 150.
TEST_F(MarkerCommands, OnlyLyricsFromTheGivenMarkerOnMove) {
  AttachList({Note(100, 60, 10), Note(200, 61, 10), Note(300, 62, 10)});
  ASSERT_NO_FATAL_FAILURE(Add(5, "mark", kMarkerKindMarker));
  ASSERT_NO_FATAL_FAILURE(Add(6, "early", kMarkerKindLyric));
  ASSERT_NO_FATAL_FAILURE(Add(150, "sung", kMarkerKindLyric));
  ASSERT_NO_FATAL_FAILURE(Add(151, "words", kMarkerKindLyric));
  AlignLyricMarkers(2);
  EXPECT_EQ(Markers(), (std::vector<Listed>{{5, 1, "mark"}, {6, 2, "early"}, {200, 2, "sung"}, {300, 2, "words"}}));
  DisposeList(gCurrentTrack->eventList);
}

// A marker moved is one undo step of the section's lists alone: the
// selected tracks are neither copied into it nor exchanged by its undo, and
// the selection is the user's throughout.
TEST_F(MarkerCommands, AMarkerMoveIsOneStepOfTheListsThatLeavesTheSelectedTracksAlone) {
  const Handle notes = AttachList({Note(100, 60, 10), Note(200, 61, 10)});
  // The bytes are copied out now, to compare the track's events with after the undo.
  const std::vector<uint8_t> before = BlockBytes(notes);
  ASSERT_NO_FATAL_FAILURE(Add(50, "A", kMarkerKindMarker));
  ASSERT_NO_FATAL_FAILURE(Add(500, "B", kMarkerKindMarker));
  SelectTrackRange(0, 0);
  const TrackSelection selected = gTrackSelection;

  // Moving "A" from 50 to 1000 takes it past "B", so the list has to be reordered too and index 0
  // then names "B".
  ASSERT_EQ(MoveMarkerToTime(0, 1000), noErr);
  EXPECT_EQ(Markers(), (std::vector<Listed>{{500, 1, "B"}, {1000, 1, "A"}}));
  const UndoRecord* step = GetCurrentUndoRecord();
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(static_cast<const Section*>(TbHandleDeref(step->snapshotSection))->trackCount, 0)
      << "the step copies no track";
  // The selection exists twice, as the global and as the section's own copy, and both have to stay
  // as they were.
  EXPECT_EQ(std::memcmp(&gTrackSelection, &selected, sizeof selected), 0);
  EXPECT_EQ(std::memcmp(gCurrentSection->trackSelection, &selected, sizeof selected), 0);

  UndoLastStep();
  EXPECT_EQ(Markers(), (std::vector<Listed>{{50, 1, "A"}, {500, 1, "B"}}));
  // The track is looked up again after the undo, so the checks see what the song holds now and not
  // an earlier pointer.
  ASSERT_NE(GetTrackByIndex(0), nullptr);
  ASSERT_NE(GetTrackByIndex(0)->eventList, 0u) << "the selected track stays in the song";
  EXPECT_EQ(BlockBytes(GetTrackByIndex(0)->eventList), before);
  EXPECT_TRUE(IsSelectionBitSet(&gTrackSelection, 0));
  EXPECT_TRUE(IsSelectionBitSet(reinterpret_cast<const TrackSelection*>(gCurrentSection->trackSelection), 0));
  // The undo steps are dropped before the track's event list is freed.
  ClearUndoHistory();
  DisposeList(GetTrackByIndex(0)->eventList);
}

}  // namespace
