// Quantizing to a groove of the library: a groove written here into the
// preferences file byte by byte, big-endian as the program stores it (a
// section header and one track record, in each of the three sizes the
// program reads, and its notes in a separate event list), is read back
// through the program's swap routines, scaled from its 96 clocks per
// quarter to the song's 384, and the notes go to it. A damaged groove is
// refused, naming the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "app/resource_swappers.h"
#include "commands/event_walk.h"
#include "commands/quantize.h"
#include "commands/repeated_notes.h"
#include "core/arithmetic.h"
#include "core/memory_helpers.h"
#include "core/random.h"
#include "core/standin_user_feedback.h"
#include "core/stored_records.h"
#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "generators/generator_engine.h"
#include "generators/generator_settings.h"
#include "generators/generator_transforms.h"
#include "model/current_state.h"
#include "model/resolution.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/status.h"
#include "tests/commands/quantize_notes.h"
#include "tests/model/tempo_fixture.h"
#include "tests/support/preferences_part.h"
#include "tests/support/track_lists.h"

namespace {

constexpr int32_t kBar = 4 * 384;
constexpr int32_t kGrooveResolution = 96;
constexpr int16_t kGrooveId = 3;
constexpr int16_t kGrooveEventsId = 300;
// The byte offsets of the fields a groove is read by.
constexpr size_t kTrackClocksPerQuarter = 4, kTrackEnd = 60, kTrackEventsId = 68;
constexpr size_t kHeaderClocksPerBeat = 30;

using quantize_notes::Note;
using quantize_notes::Notes;
using quantize_notes::RoundHalfAway;

void Put16(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  (*b)[at] = uint8_t(v >> 8);
  (*b)[at + 1] = uint8_t(v);
}
void Put32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  Put16(b, at, v >> 16);
  Put16(b, at + 2, v & 0xFFFF);
}

// A groove record of `size` bytes whose track record starts at `track`.
std::vector<uint8_t> GrooveRecord(int32_t size, size_t track, int32_t clocksPerQuarter, int32_t end) {
  std::vector<uint8_t> b(size_t(size), 0);
  if (track == size_t(kSectionHeaderSize)) Put16(&b, kHeaderClocksPerBeat, uint32_t(clocksPerQuarter));
  Put32(&b, track + kTrackClocksPerQuarter, uint32_t(clocksPerQuarter));
  Put32(&b, track + kTrackEnd, uint32_t(end));
  Put16(&b, track + kTrackEventsId, uint32_t(kGrooveEventsId));
  return b;
}

// Note records, big-endian, then the end record.
std::vector<uint8_t> NoteList(const std::vector<Note>& notes) {
  std::vector<uint8_t> b;
  for (const Note& n : notes) {
    const size_t at = b.size();
    b.resize(at + sizeof(NoteEvent), 0);
    Put32(&b, at, uint32_t(n.time));
    b[at + 5] = kEventKindNote;
    b[at + 6] = 60;
    b[at + 7] = uint8_t(n.velocity);
    b[at + 8] = 64;
    b[at + 11] = kEventLongMarker;
    Put16(&b, at + 12, uint32_t(n.duration));
  }
  b.resize(b.size() + kEventEndRecordSize, 0);
  return b;
}

class LibraryGrooves : public TempoSong {
 protected:
  static void SetUpTestSuite() {
    UsePrivatePreferencesLocks();
    ASSERT_EQ(RegisterResourceSwappers(), noErr);
  }
  void SetUp() override {
    TempoSong::SetUp();
    for (int32_t n = 0; n <= kMaxTrackNumber; ++n) gTrackNumberMap[n] = kTrackNumberUnused;
    gTrackNumberMap[0] = 0;
    StartFromEmptyPreferences();
    ClearKeptFeedback();
  }
  void TearDown() override {
    ClosePreferencesResources();
    ASSERT_EQ(RegisterResourceSwappers(), noErr);
    gEventWalkFilter = AcceptAnyEvent;
    gEventWalkFilter2 = AcceptAnyEvent;
    ClearKeptFeedback();
    TempoSong::TearDown();
  }
  // The bytes stored as they stand (no swap routine on the way out), the
  // file closed and opened again with the program's swap routines.
  static void StoreGroove(const std::vector<uint8_t>& record, const std::vector<uint8_t>& events) {
    ASSERT_EQ(TbResourceSwapperRegister(kGrooveType, nullptr), noErr);
    ASSERT_EQ(TbResourceSwapperRegister(kGrooveEventsType, nullptr), noErr);
    UsePreferencesFileReadWrite();
    for (auto [type, id, bytes] : {std::tuple{kGrooveType, kGrooveId, &record},
                                   std::tuple{kGrooveEventsType, kGrooveEventsId, &events}}) {
      Handle h = 0;
      ASSERT_EQ(TbHandleFromBytes(bytes->data(), &h, int32_t(bytes->size())), noErr);
      TbResourceAdd(h, type, id, nullptr);
      ASSERT_EQ(TbResourceLastError(), noErr);
    }
    TbResourceFileUpdate(gPrefsResFile);
    ClosePreferencesResources();
    ASSERT_EQ(RegisterResourceSwappers(), noErr);
    UsePreferencesFileReadWrite();
  }
  static void GiveNotes(const std::vector<Note>& notes) {
    ASSERT_TRUE(quantize_notes::GiveNotes(gCurrentTrack, notes));
  }
  static QuantizeSettings LibrarySettings() {
    QuantizeSettings s{};
    s.grid = 96;
    s.swing = kStraightSwing;
    s.strength = kFullStrength;
    s.flags = kQuantizeAttacks;
    s.mode = kQuantizeToLibraryGroove;
    s.grooveId = uint16_t(kGrooveId);
    s.velocityAmount = 50;
    s.durationAmount = 100;
    return s;
  }
};

TEST_F(LibraryGrooves, NotesGoToTheGrooveScaledToTheSongInEachStoredSize) {
  // At 96 clocks per quarter: a half note long (end tick 193).
  const std::vector<Note> groove = {{1, 20, 120}, {75, 40, 40}, {121, 10, 80}};
  const int32_t grooveEnd = 2 * kGrooveResolution + 1;
  const std::vector<Note> given = {{10, 20, 100}, {150, 20, 100}, {420, 90, 20}, {700, 30, 100}, {1000, 10, 100}};
  // Scaled by 384 / 96 from tick 1 (truncated), the end as (e - 1) x 4 + 1.
  const int32_t ratio = 384 / kGrooveResolution;
  const int32_t period = (grooveEnd - 1) * ratio;
  std::vector<Note> laid;
  for (int32_t lap = 0; lap < 3; ++lap) {
    for (const Note& g : groove) laid.push_back({1 + (g.time - 1) * ratio + lap * period, g.duration * ratio, g.velocity});
  }
  std::vector<Note> expected;
  for (Note n : given) {
    const Note* best = nullptr;
    for (const Note& g : laid) {
      if (best == nullptr || std::abs(g.time - n.time) <= std::abs(best->time - n.time)) best = &g;
    }
    n.time = best->time;
    n.duration = best->duration;
    n.velocity = n.velocity - int32_t(RoundHalfAway((n.velocity - best->velocity) * 0.5));
    expected.push_back(n);
  }
  std::stable_sort(expected.begin(), expected.end(), [](const Note& a, const Note& b) { return a.time < b.time; });

  struct Form {
    int32_t size;
    size_t track;
  };
  for (const Form form : {Form{kGrooveSize, size_t(kSectionHeaderSize)}, Form{kGrooveMediumSize, size_t(kSectionHeaderSize)},
                          Form{kGrooveOldSize, size_t(kGrooveOldHeaderSize)}}) {
    SCOPED_TRACE(form.size);
    StartFromEmptyPreferences();
    StoreGroove(GrooveRecord(form.size, form.track, kGrooveResolution, grooveEnd), NoteList(groove));
    GiveNotes(given);
    SetRangeTicks(1, kBar + 1);
    QuantizeSettings s = LibrarySettings();
    ASSERT_TRUE(QuantizeTrack(&s));
    EXPECT_EQ(Notes(), expected);
    DisposeHandleAndClear(&gCurrentTrack->eventList);
  }
}

TEST_F(LibraryGrooves, ADamagedGrooveIsRefusedNamingTheFileAndMovesNothing) {
  const std::vector<Note> groove = {{1, 20, 120}};
  // A size the program never wrote, and a groove without a resolution
  // (which could not be scaled to the song's).
  for (const std::vector<uint8_t>& record :
       {GrooveRecord(500, size_t(kSectionHeaderSize), kGrooveResolution, 193),
        GrooveRecord(kGrooveSize, size_t(kSectionHeaderSize), 0, 193)}) {
    SCOPED_TRACE(record.size());
    StartFromEmptyPreferences();
    StoreGroove(record, NoteList(groove));
    ClearKeptFeedback();
    LibraryGroove loaded;
    EXPECT_NE(LoadGrooveSection(kGrooveId, &loaded), noErr);
    const KeptReport& report = LastKeptReport();
    ASSERT_TRUE(report.hasFile);
    const FileSpec* prefs = GetPreferencesFileSpec();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(report.file.name + 1), report.file.name[0]),
              std::string(reinterpret_cast<const char*>(prefs->name + 1), prefs->name[0]));
    GiveNotes({{150, 10, 80}});
    SetRangeTicks(1, kBar + 1);
    QuantizeSettings s = LibrarySettings();
    EXPECT_FALSE(QuantizeTrack(&s));
    EXPECT_EQ(LastKeptReport().status, kMsgNothingToQuantizeTo);
    EXPECT_EQ(Notes(), (std::vector<Note>{{150, 10, 80}}));
    DisposeHandleAndClear(&gCurrentTrack->eventList);
  }
}

// The generator's Quantize puts the part onto a groove of the library three
// times in four, the groove drawn among all of them, else onto a drawn
// grid: each run against the quantize its draws name, made here from the
// same random state.
TEST_F(LibraryGrooves, TheGeneratorsQuantizeGoesOntoALibraryGrooveThreeTimesInFour) {
  StoreGroove(GrooveRecord(kGrooveSize, size_t(kSectionHeaderSize), kGrooveResolution, 2 * kGrooveResolution + 1),
              NoteList({{1, 20, 120}, {75, 40, 40}, {121, 10, 80}}));
  const int32_t savedClocks = gClocksPerQuarter;
  gClocksPerQuarter = 384;
  FillNoteLengths(4 * 384);
  gGeneratorSettings = GeneratorSettings{};
  std::fill(std::begin(gGeneratorSettings.lengthWeights), std::end(gGeneratorSettings.lengthWeights), uint8_t(10));
  const std::vector<Note> given = {{10, 20, 100}, {150, 20, 100}, {420, 90, 20}, {700, 30, 100}, {1000, 10, 100}};
  const RandomState savedRandom = gRandomState;
  int32_t onGrooves = 0, onGrids = 0;
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE(seed);
    const RandomState start{seed * 7919u, 362436069u, 521288629u, 88675123u, seed};
    gRandomState = start;
    gRandomBitCount = 0;
    gRandomBitBuffer = 0;
    QuantizeSettings q{};
    q.grid = PickNoteLength((1u << kGeneratorLengthCount) - 1);
    q.strength = int16_t(80 + RandomBelow(40));
    q.velocityAmount = int16_t(RandomBelow(120));
    q.durationAmount = int16_t(10 + RandomBelow(100));
    q.swing = int16_t(50 + RandomBelow(10));
    q.flags = kQuantizeAttacks;
    q.mode = kQuantizeToGrid;
    if (RandomChance3in4()) {
      const int16_t count = TbResourceCount(kGrooveType);
      ASSERT_GE(count, 1);
      const int32_t index = RandomBelow(uint16_t(count));
      int16_t id = 0;
      Str255 name{};
      ASSERT_EQ(TbResourceIndexedInfoGet(kGrooveType, int16_t(index + 1), &id, name), noErr);
      q.mode = kQuantizeToLibraryGroove;
      q.grooveId = uint16_t(id);
      ++onGrooves;
    } else {
      ++onGrids;
    }
    GiveNotes(given);
    SetRangeTicks(1, kBar + 1);
    ASSERT_TRUE(QuantizeTrack(&q));
    gRepeatNoteWindow = uint8_t(std::min<int32_t>(q.grid / 4, UINT8_MAX));
    RemoveRepeatedNotes();
    const std::vector<Note> expected = Notes();
    DisposeHandleAndClear(&gCurrentTrack->eventList);

    gRandomState = start;
    gRandomBitCount = 0;
    gRandomBitBuffer = 0;
    GiveNotes(given);
    SetRangeTicks(1, kBar + 1);
    EXPECT_TRUE(RandomQuantize());
    EXPECT_EQ(Notes(), expected);
    DisposeHandleAndClear(&gCurrentTrack->eventList);
  }
  EXPECT_GT(onGrooves, 0);
  EXPECT_GT(onGrids, 0);
  gRandomState = savedRandom;
  gClocksPerQuarter = savedClocks;
}

TEST_F(LibraryGrooves, AMissingGrooveGivesNothingToQuantizeTo) {
  GiveNotes({{150, 10, 80}});
  SetRangeTicks(1, kBar + 1);
  QuantizeSettings s = LibrarySettings();
  s.grooveId = 77;
  EXPECT_FALSE(QuantizeTrack(&s));
  EXPECT_EQ(LastKeptReport().status, kMsgNothingToQuantizeTo);
  EXPECT_EQ(Notes(), (std::vector<Note>{{150, 10, 80}}));
}

}  // namespace
