// Transposing: the pitch maps of the four modes and of semitones and drum
// rows, computed here from the scales' pitch lists, and the map applied
// over the selected tracks of a song as one undo step, with a locked output
// skipped and after touch following its note.
#include "commands/transpose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "commands/event_walk.h"
#include "commands/time_commands_hooks.h"
#include "core/note_names.h"
#include "core/standin_user_feedback.h"
#include "model/output_channel.h"
#include "model/selection.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/track_lists.h"

namespace {

const TransposeScale kMajor = {7, {0, 2, 4, 5, 7, 9, 11}};
const TransposeScale kMinor = {7, {0, 2, 3, 5, 7, 8, 10}};
const TransposeScale kPentatonic = {5, {0, 2, 4, 7, 9}};

// Every pitch of the scale on the root in 0..127, ascending.
std::vector<int32_t> ScalePitches(const TransposeScale& s, int32_t root) {
  std::vector<int32_t> out;
  for (int32_t p = 0; p < kPitchCount; ++p) {
    const int32_t pc = ((p - root) % 12 + 12) % 12;
    if (std::find(s.degrees, s.degrees + s.count, pc) != s.degrees + s.count) out.push_back(p);
  }
  return out;
}

int32_t Fold(int32_t n) {
  while (n < 0) n += 12;
  while (n > 127) n -= 12;
  return n;
}

std::vector<int32_t> Map() { return {std::begin(gTransposeMap), std::end(gTransposeMap)}; }

TEST(TransposeMaps, ASemitoneShiftLowersByAPositiveCountAndFoldsIntoRange) {
  for (int32_t n : {-12, -1, 0, 1, 7, 12, 130}) {
    BuildSemitoneMap(n);
    for (int32_t i = 0; i < kPitchCount; ++i) EXPECT_EQ(gTransposeMap[i], Fold(i - n)) << "n " << n << " pitch " << i;
  }
  BuildSemitoneMap(-12);
  EXPECT_EQ(gTransposeMap[120], 120);  // 132 folds down an octave
}

TEST(TransposeMaps, InTheScaleEveryScaleNoteMovesByTheDegreesFromTheFromNoteToTheToNote) {
  struct Case {
    const TransposeScale* scale;
    int32_t root, from, to;
  };
  const Case cases[] = {{&kMajor, 0, 60, 64}, {&kMajor, 2, 62, 69}, {&kMinor, 9, 69, 60},
                        {&kPentatonic, 0, 60, 72}, {&kChromaticScale, 0, 60, 55}};
  for (const Case& c : cases) {
    BuildScaleStepMap(*c.scale, c.root, c.from, c.to, false);
    const std::vector<int32_t> pitches = ScalePitches(*c.scale, c.root);
    const auto indexOf = [&](int32_t p) { return int32_t(std::find(pitches.begin(), pitches.end(), p) - pitches.begin()); };
    const int32_t steps = indexOf(c.to) - indexOf(c.from);
    for (size_t k = 0; k < pitches.size(); ++k) {
      const int32_t target = int32_t(k) + steps;
      if (target < 0 || target >= int32_t(pitches.size())) continue;  // beyond the range: folded
      EXPECT_EQ(gTransposeMap[pitches[k]], pitches[size_t(target)]) << "root " << c.root << " pitch " << pitches[k];
    }
  }
  // A note between degrees keeps its distance above the degree below it, or
  // goes to the nearest degree first when constrained.
  BuildScaleStepMap(kMajor, 0, 60, 62, false);
  EXPECT_EQ(gTransposeMap[61], 63);  // C# -> D#: one above D
  BuildScaleStepMap(kMajor, 0, 60, 62, true);
  EXPECT_EQ(gTransposeMap[61], 62);  // C# -> C (the lower at a tie) -> D
}

TEST(TransposeMaps, FromOneScaleToAnotherDegreeFollowsDegree) {
  struct Case {
    const TransposeScale* from;
    const TransposeScale* to;
    int32_t fromRoot, toRoot;
    // pitch class in the octave of 60 -> the pitch it becomes
    std::vector<std::pair<int32_t, int32_t>> moves;
  };
  const Case cases[] = {
      {&kMajor, &kMinor, 0, 0, {{0, 60}, {1, 60}, {2, 62}, {4, 63}, {5, 65}, {7, 67}, {9, 68}, {11, 70}}},
      {&kMajor, &kPentatonic, 0, 0, {{0, 60}, {1, 60}, {2, 62}, {4, 64}, {5, 64}, {7, 67}, {9, 69}, {11, 72}}},
      {&kPentatonic, &kMajor, 0, 0, {{0, 60}, {2, 62}, {4, 64}, {5, 64}, {7, 67}, {9, 69}, {11, 69}}},
      // roots start within a fifth: C goes up to G
      {&kMajor, &kMajor, 0, 7, {{0, 67}, {2, 69}, {4, 71}, {5, 72}, {7, 74}, {11, 78}}},
  };
  for (const Case& c : cases) {
    BuildTransposeMap(*c.from, *c.to, c.fromRoot, c.toRoot);
    for (const auto& [pc, pitch] : c.moves) EXPECT_EQ(gTransposeMap[60 + pc], pitch) << "pitch class " << pc;
    for (int32_t i = 0; i < kPitchCount; ++i) EXPECT_LE(gTransposeMap[i], 127);
  }
}

TEST(TransposeMaps, SetAllAndDrumRows) {
  BuildSetAllMap(64);
  EXPECT_EQ(Map(), std::vector<int32_t>(kPitchCount, 64));
  DrumRows rows{};
  rows.count = 4;
  const uint8_t pitches[] = {0, 36, 38, 42, 46};
  std::memcpy(rows.pitchOfRow, pitches, sizeof pitches);
  for (int32_t r = 1; r <= rows.count; ++r) rows.rowOfPitch[pitches[r]] = uint8_t(r);
  for (int32_t n : {1, -1, 3, 4, 9, -6}) {
    BuildDrumRowMap(rows, n);
    for (int32_t r = 1; r <= rows.count; ++r) {
      const int32_t to = ((r - 1 + n) % rows.count + rows.count) % rows.count + 1;
      EXPECT_EQ(gTransposeMap[pitches[r]], pitches[to]) << "n " << n << " row " << r;
    }
    EXPECT_EQ(gTransposeMap[60], 60);  // no row: stays
  }
}

// Three tracks on outputs 0..2, the undo store ready.
class TransposeCommand : public TrackSong {
 protected:
  const TimeCommandsHooks kDefaultHooks = gTimeCommandsHooks;
  void SetUp() override {
    MakeSong(3);
    MakeOutputs(3, 1);
    for (int32_t i = 0; i < 3; ++i) OnOutput(i, i);
    ASSERT_EQ(AllocUndoStore(4), noErr);
  }
  void TearDown() override {
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    gTimeCommandsHooks = kDefaultHooks;
    ClearKeptFeedback();
    TrackSong::TearDown();
  }
  static std::vector<uint8_t> Bytes(int32_t index) {
    const Handle list = GetTrackByIndex(index)->eventList;
    const auto* p = static_cast<const uint8_t*>(TbHandleDeref(list));
    return {p, p + TbHandleSize(list)};
  }
  static void Give(int32_t index, const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> bytes;
    for (const auto& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
    ASSERT_TRUE(AttachTrackEvents(GetTrackByIndex(index), bytes));
  }
  static std::vector<int32_t> Pitches(int32_t index) {
    std::vector<int32_t> out;
    const std::vector<uint8_t> b = Bytes(index);
    for (size_t at = 0; at + sizeof(TrackEvent) <= b.size();) {
      const auto* e = reinterpret_cast<const TrackEvent*>(&b[at]);
      if (e->time == 0) break;
      out.push_back(b[at + 6]);
      at += size_t(kEventSizeTable[e->status >> 4]);
    }
    return out;
  }
};

TEST_F(TransposeCommand, SelectedTracksOfTheRangeMoveAsOneUndoStepAndALockedOutputIsSkipped) {
  for (int32_t i = 0; i < 3; ++i) {
    Give(i, {Note(100, 60, 200), Short(150, 60, 0xA0), Short(400, 60, 0xA0), Note(1000, 72, 10), Note(3000, 64, 10)});
  }
  SetCurrentTrackIndex(0);
  SelectTrackRange(0, 2);
  gOutputs[2].options |= kOutputLockNotes;
  SetRangeTicks(50, 2000);
  const std::vector<uint8_t> before[] = {Bytes(0), Bytes(1), Bytes(2)};
  TransposeBySemitones(-2);
  for (int32_t i : {0, 1}) {
    // The after touch at 150 sounds under the note at 100 and follows it; the
    // one at 400 has no note under it and is in the pitch range: it maps too.
    EXPECT_EQ(Pitches(i), (std::vector<int32_t>{62, 62, 62, 74, 64})) << "track " << i;
  }
  EXPECT_EQ(Bytes(2), before[2]);
  EXPECT_EQ(LastKeptReport().status, kMsgTracksSkippedLocked);
  UndoLastStep();
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Bytes(i), before[i]) << "track " << i;
}

TEST_F(TransposeCommand, ADrumTrackMovesByRows) {
  Give(0, {Note(100, 36, 10), Note(200, 46, 10), Note(300, 50, 10)});
  SetCurrentTrackIndex(0);
  SelectTrackRange(0, 0);
  SetRangeTicks(1, 2000);
  gTimeCommandsHooks.CurrentTrackDrumRows = [](DrumRows* rows) {
    rows->count = 3;
    const uint8_t pitches[] = {0, 36, 42, 46};
    std::memcpy(rows->pitchOfRow, pitches, sizeof pitches);
    for (int32_t r = 1; r <= 3; ++r) rows->rowOfPitch[pitches[r]] = uint8_t(r);
    return true;
  };
  TransposeBySemitones(1);
  EXPECT_EQ(Pitches(0), (std::vector<int32_t>{42, 36, 50}));  // the last row wraps to the first
}

TEST_F(TransposeCommand, AnEmptyRangeIsRefused) {
  Give(0, {Note(100, 60, 10)});
  SelectTrackRange(0, 0);
  SetRangeTicks(100, 100);
  const std::vector<uint8_t> before = Bytes(0);
  TransposeBySemitones(1);
  EXPECT_EQ(Bytes(0), before);
  EXPECT_EQ(LastKeptReport().status, kMsgNothingSelected);
}

}  // namespace
