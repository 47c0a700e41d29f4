// The generator's engine and note transforms on a small track: the splits
// against their rules computed here from the same random draws, the output
// path's clipping and velocity cap, weighted picks, deletions at sixteenth
// positions, and whole generations replayed from their seeds.
#include "generators/generator_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "commands/event_walk.h"
#include "core/arithmetic.h"
#include "core/random.h"
#include "core/stored_records.h"
#include "generators/generator_arpeggiators.h"
#include "generators/generator_patterns.h"
#include "generators/generator_transforms.h"
#include "generators/seed_history.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/drum_sets.h"
#include "model/lane_kinds.h"
#include "model/section_flags.h"
#include "model/markers.h"
#include "model/markers_list.h"
#include "model/resolution.h"
#include "model/selection_range.h"
#include "model/tempo_table.h"
#include "model/track_end.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "tests/model/section_fixture.h"
#include "tests/model/stored_drum_sets.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"
#include "tests/support/track_lists.h"
#include "ui/toolkit/key_map.h"

namespace {

constexpr RandomState kSeed{123456789u, 362436069u, 521288629u, 88675123u, 7654321u};
constexpr int32_t kQuarter = 384;

// A track's generator settings as the song file carries them: the record's
// big-endian count, then its bytes. Offsets are the record's: the link flag
// at 206, the first strum byte at 202, the range ticks at 210 and 214.
constexpr int32_t kCarriedCount = 4;
constexpr int32_t kLinkFlag = 206;
constexpr int32_t kStrumUp = 202;
constexpr int32_t kRangeStart = 210;
constexpr int32_t kRangeEnd = 214;
constexpr int32_t kFullRecord = 328;

std::vector<uint8_t> CarriedSettings(int32_t recordSize, uint8_t link, uint8_t strum) {
  std::vector<uint8_t> bytes(size_t(kCarriedCount + recordSize), 0);
  WriteBE32(bytes.data(), uint32_t(recordSize));
  // Every record byte but the ones set below is filled, so a field read at
  // the wrong place shows.
  for (int32_t i = 0; i < recordSize; ++i) bytes[size_t(kCarriedCount + i)] = uint8_t(0x40 + i % 7);
  if (recordSize > kLinkFlag) bytes[size_t(kCarriedCount + kLinkFlag)] = link;
  if (recordSize > kStrumUp) bytes[size_t(kCarriedCount + kStrumUp)] = strum;
  return bytes;
}

Handle HandleOf(const std::vector<uint8_t>& bytes) {
  Handle h = 0;
  EXPECT_EQ(TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size())), noErr);
  return h;
}

struct GenNote {
  int32_t time;
  int32_t pitch;
  int32_t velocity;
  int32_t duration;
  bool operator==(const GenNote& o) const {
    return time == o.time && pitch == o.pitch && velocity == o.velocity && duration == o.duration;
  }
  bool operator<(const GenNote& o) const { return time != o.time ? time < o.time : pitch < o.pitch; }
};
std::ostream& operator<<(std::ostream& out, const GenNote& n) {
  return out << "{" << n.time << " p" << n.pitch << " v" << n.velocity << " d" << n.duration << "}";
}

class GeneratorEngine : public SectionFixture {
 protected:
  void SetUp() override {
    MakeSection(tracks_);
    gCurrentSection->sectionLength = 100000;
    gCurrentSection->defaultBeatsPerBar = 4;
    gCurrentSection->defaultClocksPerBeat = kQuarter;
    gCurrentSection->defaultTempo = 1200;
    savedClocks_ = gClocksPerQuarter;
    gClocksPerQuarter = kQuarter;
    FillNoteLengths(4 * kQuarter);
    savedRandom_ = gRandomState;
    gRandomState = kSeed;
    gRandomBitCount = 0;
    gRandomBitBuffer = 0;
    gGeneratorSettings = GeneratorSettings{};
    gGeneratorSettings.slotsPerPart = 1;
    gGeneratorSlots = 1;
    gNoteRangeLow = kNoPitchRangeLow;
    gNoteRangeHigh = kNoPitchRangeHigh;
    InstallTrackFilters();
  }
  void TearDown() override {
    if (gCurrentTrack->generatorState != 0) ResetTrackGenerator(gCurrentTrack->generatorState);
    gClocksPerQuarter = savedClocks_;
    gRandomState = savedRandom_;
    gSelectionStartTick = gSelectionEndTick = 1;
    SectionFixture::TearDown();
  }
  static void Give(const std::vector<GenNote>& notes) {
    std::vector<uint8_t> bytes;
    for (const GenNote& n : notes) {
      const NoteEvent e{n.time, 0, kEventKindNote, uint8_t(n.pitch), uint8_t(n.velocity), 64, 0, 0,
                        kEventLongMarker, uint16_t(n.duration)};
      const auto* b = reinterpret_cast<const uint8_t*>(&e);
      bytes.insert(bytes.end(), b, b + sizeof e);
    }
    ASSERT_TRUE(AttachTrackEvents(gCurrentTrack, bytes));
  }
  static std::vector<GenNote> NotesOf(Handle list) {
    std::vector<GenNote> notes;
    const auto* at = static_cast<const uint8_t*>(TbHandleDeref(list));
    const uint8_t* end = at + TbHandleSize(list);
    while (at + sizeof(NoteEvent) <= end) {
      const auto* e = reinterpret_cast<const NoteEvent*>(at);
      if (e->time == 0) break;
      if ((e->status & 0xF0) == kEventKindNote) notes.push_back({e->time, e->pitch, e->velocity, e->duration});
      at += GetEventLength(reinterpret_cast<const TrackEvent*>(e));
    }
    return notes;
  }
  static std::vector<GenNote> Notes() { return NotesOf(gCurrentTrack->eventList); }
  static std::vector<uint8_t> Bytes(Handle list) {
    const auto* p = static_cast<const uint8_t*>(TbHandleDeref(list));
    return {p, p + TbHandleSize(list)};
  }
  static void Select(int32_t from, int32_t to) {
    gSelectionStartTick = from;
    gSelectionEndTick = to;
  }
  // Runs draws and puts the random state back, so the code under test
  // makes the same draws afterwards.
  template <class Draws>
  static void Peek(Draws draws) {
    const RandomState state = gRandomState;
    const uint8_t count = gRandomBitCount;
    const uint32_t buffer = gRandomBitBuffer;
    draws();
    gRandomState = state;
    gRandomBitCount = count;
    gRandomBitBuffer = buffer;
  }
  // The two draws every split run starts with: the velocity step and the
  // length percent of the new notes.
  static void SplitDraws(int32_t* d, int32_t* m) {
    const RandomState saved = gRandomState;
    *d = RandomBelow(60) - 10;
    *m = RandomBelow(100) + 10;
    gRandomState = saved;
  }

 protected:
  int32_t tracks_ = 1;

 private:
  int32_t savedClocks_ = 0;
  RandomState savedRandom_{};
};

TEST_F(GeneratorEngine, SplitsCutEachNoteByTheirRuleAndLeaveTheRandomSequence) {
  struct Case {
    int32_t interval;
    int32_t length;
    std::vector<int32_t> starts;  // after the note's start at 1000
    int32_t firstDuration;        // -1: the repeats' duration
    int32_t secondLength;         // the part the new note's length is a percentage of
  };
  // Halves of 97: 48 and a second note 48 later over the other 49 clocks;
  // two thirds of 96: 64 then 32; an eighth's repeats of a half note at
  // 192, 384 and 576; a note shorter than the interval is left alone.
  for (const Case& c : {Case{kSplitHalves, 97, {48}, 48, 49}, Case{kSplitTwoThirds, 96, {64}, 64, 32},
                        Case{kSplitTwoThirds, 97, {65}, 65, 32}, Case{192, 768, {192, 384, 576}, -1, 192},
                        Case{192, 150, {}, 150, 0}}) {
    Give({{1000, 60, 100, c.length}});
    Select(1, 5000);
    int32_t d = 0, m = 0;
    SplitDraws(&d, &m);
    const RandomState before = gRandomState;
    EXPECT_EQ(SplitNotes(c.interval, c.interval), !(c.interval >= 2 && c.length < c.interval));
    EXPECT_EQ(std::memcmp(&before, &gRandomState, sizeof before), 0) << "the sequence is restored";
    const std::vector<GenNote> notes = Notes();
    ASSERT_EQ(notes.size(), 1 + c.starts.size()) << c.interval << "/" << c.length;
    const int32_t repeat = std::max(1, MulDivRounded(c.interval, m, 100));
    EXPECT_EQ(notes[0], (GenNote{1000, 60, 100, c.firstDuration < 0 ? repeat : c.firstDuration}));
    int32_t delta = d;
    for (size_t i = 0; i < c.starts.size(); ++i) {
      const int32_t duration = c.interval < 2 ? std::max(1, MulDivRounded(m, c.secondLength, 100)) : repeat;
      const int32_t velocity = std::clamp(std::max(3, 100 - delta), 0, 127);
      EXPECT_EQ(notes[1 + i], (GenNote{1000 + c.starts[i], 60, velocity, duration})) << c.interval << " copy " << i;
      // The next velocity step is the draw after the previous one.
      const RandomState saved = gRandomState;
      gRandomState = before;
      RandomBelow(60);
      RandomBelow(100);
      for (size_t k = 0; k <= i; ++k) delta = RandomBelow(60) - 10;
      gRandomState = saved;
    }
    DisposeList(gCurrentTrack->eventList);
  }
}

TEST_F(GeneratorEngine, EmittedNotesEndBeforeTheSelectionEndAndLoudHighNotesAreCapped) {
  Give({});
  Select(1, 1000);
  gGeneratorSettings.reduceAbovePitch = 80;
  gGeneratorSettings.velocityHigh = 110;
  gGeneratorSettings.exemptZones = 0x01;
  gGeneratorSettings.zoneLowPlus1[0] = 1 + 20;
  gGeneratorSettings.zoneHighPlus1[0] = 1 + 30;
  BeginGeneratorOutput();
  auto emit = [](int32_t time, int32_t pitch, int32_t velocity, int32_t duration) {
    EventTemplate t{};
    auto* n = reinterpret_cast<NoteEvent*>(&t);
    *n = NoteEvent{time, 0, kEventKindNote, uint8_t(pitch), uint8_t(velocity), 64, 0, 0, kEventLongMarker,
                   uint16_t(duration)};
    return EmitGeneratedEvent(t);
  };
  EXPECT_EQ(emit(900, 60, 100, 200), noErr);   // ends at 999
  EXPECT_EQ(emit(500, 90, 100, 10), noErr);    // earlier: goes before; cap 110 - 2 * 10 = 90
  EXPECT_EQ(emit(600, 90, 25, 10), noErr);     // in the exempt zone 20..30
  EXPECT_EQ(emit(700, 100, 100, 10), noErr);   // cap 110 - 40 = 70
  EXPECT_EQ(emit(999, 60, 100, 5), kErrParam);  // nothing left of it
  EXPECT_EQ(emit(10, 60, 100, 40000), noErr);  // cut to end at 999 first
  EXPECT_EQ(EmittedNoteCount(), 5);
  EXPECT_EQ(EmittedVelocitySum(), 100 + 90 + 25 + 70 + 100);
  EXPECT_EQ(FlushGeneratorOutput(), noErr);
  EXPECT_EQ(Notes(), (std::vector<GenNote>{
                         {10, 60, 100, 989}, {500, 90, 90, 10}, {600, 90, 25, 10}, {700, 100, 70, 10}, {900, 60, 100, 99}}));
  // Longer than a generated note may be: refused, nothing added.
  Select(1, 100000);
  BeginGeneratorOutput();
  EXPECT_EQ(emit(10, 60, 100, 33001), kErrParam);
  EXPECT_EQ(emit(10, 60, 100, 33000), noErr);
  EXPECT_EQ(EmittedNoteCount(), 1);
  BeginGeneratorOutput();
}

TEST_F(GeneratorEngine, AWeightedPickFollowsTheRunningSumOverTheMasksBits) {
  const uint8_t weights[kGeneratorLengthCount] = {5, 0, 7, 1, 9, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  for (uint32_t mask : {0x1FFFFu, 0x14u, 0x10001u, 0x2u}) {
    for (int32_t round = 0; round < 50; ++round) {
      int32_t total = 0;
      for (int32_t i = 0; i < kGeneratorLengthCount; ++i) total += (mask >> i & 1) ? weights[i] : 0;
      int32_t expected = 0;
      const RandomState before = gRandomState;
      if (total > 0) {
        const int32_t r = RandomBelow(uint16_t(total));
        int32_t sum = 0;
        for (int32_t i = 0; i < kGeneratorLengthCount; ++i) {
          if (!(mask >> i & 1)) continue;
          sum += weights[i];
          if (sum > r) {
            expected = i;
            break;
          }
        }
      }
      const RandomState after = gRandomState;
      gRandomState = before;
      EXPECT_EQ(WeightedPick(weights, 0, mask), expected) << mask;
      EXPECT_EQ(std::memcmp(&after, &gRandomState, sizeof after), 0) << mask;
    }
  }
  // The note lengths as parts of a whole note of 4 x 384 clocks.
  EXPECT_EQ(NoteLengthClocks(0), 1536);
  EXPECT_EQ(NoteLengthClocks(4), 576);
  EXPECT_EQ(NoteLengthClocks(12), 96);
  EXPECT_EQ(NoteLengthClocks(16), 32);
}

TEST_F(GeneratorEngine, DeletingSixteenthsRemovesTheNotesNearTheDrawnPositions) {
  std::vector<GenNote> source;
  for (int32_t t = 1; t < 4 * 1536; t += 48) source.push_back({t, 60 + (t / 48) % 12, 90, 40});
  for (int32_t round = 0; round < 6; ++round) {
    Give(source);
    Select(1, 4 * 1536);
    // The draws of the rule, replayed: the shift kind and its sign, the
    // position count and the positions.
    const RandomState before = gRandomState;
    RandomBelow(5);
    NextRandomBit();
    const int32_t count = RandomBelow(4) + 1;
    std::vector<int32_t> positions;
    for (int32_t j = 0; j < count; ++j) positions.push_back(RandomBelow(16) * 96);
    gRandomState = before;
    gRandomBitCount = 0;
    std::vector<GenNote> kept;
    for (const GenNote& n : source) {
      const int32_t r = (n.time - 1) % 1536;
      bool near = false;
      for (int32_t p : positions) near = near || std::abs(r - p) < 96;
      if (!near) kept.push_back(n);
    }
    EXPECT_EQ(DeleteRandomSixteenths(), kept.size() != source.size());
    EXPECT_EQ(Notes(), kept) << "round " << round;
    DisposeList(gCurrentTrack->eventList);
    gRandomBitCount = 0;
  }
}

TEST_F(GeneratorEngine, AStrumSpreadsEachChordLowestFirstKeepingTheEnds) {
  // Two chords (given high to low) and a lone note, which no strum moves.
  Give({{1000, 67, 90, 300}, {1000, 64, 90, 300}, {1004, 60, 90, 300}, {2000, 72, 80, 200}, {2000, 60, 80, 200},
        {3000, 50, 70, 100}});
  Select(1, 5000);
  constexpr int32_t kSpread = 60;
  ASSERT_TRUE(StrumChords(1, kSpread, false));
  // The first chord strums down from 1000 - 30 one step (20) apart; the
  // second up: its lowest note at 2000 + 30, the next one step (30)
  // earlier; ends stay.
  EXPECT_EQ(Notes(), (std::vector<GenNote>{{970, 60, 90, 334},
                                           {990, 64, 90, 310},
                                           {1010, 67, 90, 290},
                                           {2000, 72, 80, 200},
                                           {2030, 60, 80, 170},
                                           {3000, 50, 70, 100}}));
  DisposeList(gCurrentTrack->eventList);
  // A swelling strum (kind 3) adds a growing or shrinking offset per note.
  Give({{1000, 60, 90, 300}, {1000, 64, 90, 300}, {1000, 67, 90, 300}});
  const RandomState before = gRandomState;
  const int32_t d1 = 1 + RandomBelow(4);
  const int32_t d2 = 1 + RandomBelow(4);
  gRandomState = before;
  ASSERT_TRUE(StrumChords(3, kSpread, false));
  const std::vector<GenNote> swelled = Notes();
  ASSERT_EQ(swelled.size(), 3u);
  EXPECT_EQ(swelled[0].velocity, 90);
  EXPECT_EQ(swelled[1].velocity, 90 - d1) << "a down strum fades";
  EXPECT_EQ(swelled[2].velocity, 90 - d1 - d2);
}

TEST_F(GeneratorEngine, ATrillAlternatesTheChordsHalvesUntilItsEnd) {
  Give({{1000, 60, 100, 1536}, {1002, 67, 100, 1536}});
  Select(1, 6000);
  gGeneratorSettings.lengthWeights[12] = 1;  // sixteenths only: a = 96
  ASSERT_TRUE(TrillChords());
  const std::vector<GenNote> notes = Notes();
  ASSERT_GE(notes.size(), 4u);
  // The chord itself: the lower half at its start, the upper half a step later.
  EXPECT_EQ(notes[0].time, 1000);
  EXPECT_EQ(notes[0].pitch, 60);
  std::vector<GenNote> upper, lower;
  for (const GenNote& n : notes) (n.pitch == 60 ? lower : upper).push_back(n);
  EXPECT_EQ(upper.front().time, 1096);
  for (const GenNote& n : notes) {
    EXPECT_GE(n.time, 1000 - ChordGap() / 2);
    EXPECT_LT(n.time, 1000 + 1536 + 96) << "no trill note starts past the chord's end and a step";
    EXPECT_LE(n.duration, 96);
  }
  // The halves take turns: sorted by time the pitches alternate.
  for (size_t i = 1; i < notes.size(); ++i) EXPECT_NE(notes[i].pitch, notes[i - 1].pitch) << i;
  EXPECT_GE(lower.size(), upper.size());
}

// Generations over a few bars of notes with the splits and deletions
// enabled.
class Generations : public GeneratorEngine {
 protected:
  void SetUp() override {
    GeneratorEngine::SetUp();
    std::vector<GenNote> source;
    for (int32_t i = 0; i < 24; ++i) source.push_back({1 + i * 192, 60 + (i * 5) % 17, 80 + i, 190});
    Give(source);
    source_ = Notes();
    Select(1, 8 * 768);
    gGeneratorSettings.enabledAlgorithms = (1u << 4) | (1u << 5) | (1u << 10) | (1u << 12);
    gGeneratorSettings.slotsPerPart = 3;
  }
  std::vector<std::vector<uint8_t>> Parts() {
    const auto* state = static_cast<const GeneratorState*>(TbHandleDeref(gCurrentTrack->generatorState));
    std::vector<std::vector<uint8_t>> parts;
    for (int32_t p = 0; p < kGeneratorParts; ++p) parts.push_back(Bytes(state->parts[p]));
    return parts;
  }
  const GeneratorState& State() {
    return *static_cast<const GeneratorState*>(TbHandleDeref(gCurrentTrack->generatorState));
  }
  // The song made again with two tracks, in a long section of 4/4.
  void MakeTwoTrackSection() {
    TearDown();
    MakeSection(2);
    gCurrentSection->defaultBeatsPerBar = 4;
    gCurrentSection->defaultClocksPerBeat = kQuarter;
    gCurrentSection->sectionLength = 100000;
  }
  std::vector<GenNote> source_;
};

TEST_F(Generations, RegeneratingReplaysEveryPartByteForByteAndGeneratingDrawsNewOnes) {
  // Every note transform, the quantizes and durations among them.
  gGeneratorSettings.enabledAlgorithms = 0x1FF8;
  gGeneratorSettings.layerRatio = 50;
  std::fill(std::begin(gGeneratorSettings.lengthWeights), std::end(gGeneratorSettings.lengthWeights), uint8_t(10));
  ASSERT_TRUE(GenerateCurrentTrack(kGenerateNew, false));
  EXPECT_EQ(Notes(), source_) << "the track keeps its own notes";
  const auto first = Parts();
  int32_t changed = 0;
  for (const auto& part : first) changed += part != Bytes(State().source) ? 1 : 0;
  EXPECT_GT(changed, 0) << "some part differs from the source";
  for (int32_t p = 0; p < kGeneratorParts; ++p) {
    EXPECT_NE(State().slots[p][0].algorithm, kNoAlgorithm) << p;
  }
  RandomBelow(1000);  // the sequence moves on between runs
  ASSERT_TRUE(GenerateCurrentTrack(kRegenerate, false));
  EXPECT_EQ(Parts(), first);
  EXPECT_EQ(Notes(), source_);
  ASSERT_TRUE(GenerateCurrentTrack(kGenerateNew, false));
  EXPECT_NE(Parts(), first);
}

TEST_F(Generations, DrumPartsReplayByteForByteAndPlayOnlyTheKitsRowsInUse) {
  gCurrentTrack->generatorKind = kTrackTypeDrums;
  gCurrentTrack->drumSet = TbHandleNew(sizeof(DrumSet));
  ASSERT_NE(gCurrentTrack->drumSet, 0u);
  auto* kit = static_cast<DrumSet*>(TbHandleDeref(gCurrentTrack->drumSet));
  std::memset(kit, 0, sizeof(DrumSet));
  for (int32_t pitch = 40; pitch < 90; ++pitch) ASSERT_TRUE(AddPitchToDrumSet(kit, uint8_t(pitch)));
  // Pat 8ths, 16ths, Trips, Swing and Vel Only.
  gGeneratorSettings.enabledAlgorithms = 0x1Fu << 13;
  gGeneratorSettings.densityFrom = 50;
  gGeneratorSettings.densityTo = 100;
  gGeneratorSettings.velocityLow = 30;
  gGeneratorSettings.velocityHigh = 120;
  // Velocity contours start from the template; the run gives it back.
  reinterpret_cast<NoteEvent*>(&gEventTemplate)->velocity = 99;
  ASSERT_TRUE(GenerateCurrentTrack(kGenerateNew, false));
  EXPECT_EQ(reinterpret_cast<NoteEvent*>(&gEventTemplate)->velocity, 99);
  const auto first = Parts();
  std::vector<int32_t> inUse;
  for (const GenNote& n : source_) inUse.push_back(n.pitch);
  for (int32_t p = 0; p < kGeneratorParts; ++p) {
    for (const GenNote& n : NotesOf(State().parts[p])) {
      EXPECT_NE(std::find(inUse.begin(), inUse.end(), n.pitch), inUse.end()) << n << " part " << p;
    }
  }
  RandomBelow(1000);
  ASSERT_TRUE(GenerateCurrentTrack(kRegenerate, false));
  EXPECT_EQ(Parts(), first);
  ResetTrackGenerator(gCurrentTrack->generatorState);
  TbHandleDispose(gCurrentTrack->drumSet);
  gCurrentTrack->drumSet = 0;
}

TEST_F(Generations, LayeredPartsAreCollagesOfTheirSlotsResults) {
  // Deletions only: a collage of the slots' results holds source notes
  // alone, each at most once, and outside the selection the part is the
  // source.
  gGeneratorSettings.enabledAlgorithms = (1u << 10) | (1u << 11);
  gGeneratorSettings.layerRatio = 100;
  gGeneratorSettings.slotsPerPart = 3;
  Select(200, 8 * 768 - 500);
  ASSERT_TRUE(GenerateCurrentTrack(kGenerateNew, false));
  const auto first = Parts();
  for (int32_t p = 0; p < kGeneratorParts; ++p) {
    EXPECT_TRUE(State().layered[p]) << p;
    const std::vector<GenNote> notes = NotesOf(State().parts[p]);
    for (size_t i = 0; i < notes.size(); ++i) {
      EXPECT_NE(std::find(source_.begin(), source_.end(), notes[i]), source_.end()) << notes[i] << " part " << p;
      if (i > 0) EXPECT_FALSE(notes[i] == notes[i - 1]) << "twice: " << notes[i];
    }
    for (const GenNote& n : source_) {
      if (n.time < 200 || n.time >= 8 * 768 - 500) {
        EXPECT_NE(std::find(notes.begin(), notes.end(), n), notes.end()) << n << " kept outside, part " << p;
      }
    }
  }
  ASSERT_TRUE(GenerateCurrentTrack(kRegenerate, false));
  EXPECT_EQ(Parts(), first);
}

TEST_F(Generations, AGenerationReachesPastTheTrackEndAndLinkedTracksForgetTheirSeeds) {
  // A second track, linked, with seeds of an earlier generation.
  MakeTwoTrackSection();
  SetCurrentTrackIndex(1);
  GeneratorState* other = GetTrackGeneratorState();
  ASSERT_NE(other, nullptr);
  other->seeds[3][2] = kSeed;
  gCurrentTrack->generatorSettings = HandleOf(CarriedSettings(kFullRecord, 1, 0));
  SetCurrentTrackIndex(0);
  // The generated track's own settings take the new range in the file's
  // form; nothing else of its bytes changes.
  const std::vector<uint8_t> own = CarriedSettings(kFullRecord, 0, 0);
  gCurrentTrack->generatorSettings = HandleOf(own);
  Give(source_);
  Select(1, 20 * 1536 + 100);
  gGeneratorFollowsCurrentTrack = false;
  ASSERT_TRUE(GenerateCurrentTrack(kGenerateNew, false));
  gGeneratorFollowsCurrentTrack = true;
  EXPECT_EQ(gGeneratorTrack, 0);
  EXPECT_EQ(GetTrackEndTick(), 21 * 1536 + 1) << "the bar after the selection's end";
  std::vector<uint8_t> expected = own;
  WriteBE32(expected.data() + kCarriedCount + kRangeStart, 1);
  WriteBE32(expected.data() + kCarriedCount + kRangeEnd, 20 * 1536 + 100);
  ASSERT_EQ(TbHandleSize(gCurrentTrack->generatorSettings), int32_t(expected.size()));
  const auto* stored = static_cast<const uint8_t*>(TbHandleDeref(gCurrentTrack->generatorSettings));
  EXPECT_EQ(std::vector<uint8_t>(stored, stored + expected.size()), expected);
  SetCurrentTrackIndex(1);
  const auto* seeds = static_cast<const GeneratorState*>(TbHandleDeref(gCurrentTrack->generatorState))->seeds;
  EXPECT_EQ(seeds[3][2].x0, 0u);
  SetCurrentTrackIndex(0);
}

// Resetting the window's track gives the generator that track's own
// settings back, and the window goes to the first track that still holds
// generated parts (none once every track is reset).
TEST_F(Generations, ResettingTheWindowsTrackLoadsItsSettingsAndTheWindowMovesOn) {
  MakeTwoTrackSection();
  // Track 0's own record, as the song file carries it: version 290 and a
  // density from of 33, no nested blocks.
  std::vector<uint8_t> own(size_t(kCarriedCount + kFullRecord), 0);
  WriteBE32(own.data(), kFullRecord);
  WriteBE16(own.data() + kCarriedCount, kGeneratorSettingsVersion);
  WriteBE16(own.data() + kCarriedCount + 2, 33);
  for (int32_t index : {1, 0}) {
    SetCurrentTrackIndex(index);
    Give(source_);
    Select(1, 8 * 768);
    ASSERT_TRUE(GenerateCurrentTrack(kGenerateNew, false));
  }
  ASSERT_EQ(gGeneratorTrack, 0);
  gCurrentTrack->generatorSettings = HandleOf(own);
  gGeneratorSettings.densityFrom = 90;
  ResetTrackGenerator(0);
  EXPECT_EQ(int32_t(gGeneratorSettings.densityFrom), 33);
  EXPECT_EQ(gGeneratorTrack, 1);
  SetCurrentTrackIndex(1);
  ResetTrackGenerator(0);
  EXPECT_EQ(gGeneratorTrack, kNoGeneratorTrack);
  SetCurrentTrackIndex(0);
}

TEST_F(Generations, PreviousGoesBackThroughTheGeneratesKeptAndTheHistoryHoldsTheNewestOnly) {
  ClearSeedHistory();
  gGeneratorSettings.enabledAlgorithms = 0x1FF8;
  std::vector<std::vector<std::vector<uint8_t>>> drawn;
  for (int32_t run = 0; run < 3; ++run) {
    ASSERT_TRUE(GenerateCurrentTrack(kGenerateNew, false));
    drawn.push_back(Parts());
  }
  EXPECT_EQ(SeedHistoryCount(), 3);
  ASSERT_TRUE(GenerateCurrentTrack(kRegenerate, false));
  EXPECT_EQ(Parts(), drawn[2]);
  EXPECT_EQ(SeedHistoryCount(), 3) << "a replay keeps no entry";
  ASSERT_TRUE(GenerateCurrentTrack(kGeneratePrevious, false));
  EXPECT_EQ(Parts(), drawn[1]);
  ASSERT_TRUE(GenerateCurrentTrack(kGeneratePrevious, false));
  EXPECT_EQ(Parts(), drawn[0]);
  EXPECT_EQ(SeedHistoryCount(), 1);
  // Nothing older: the last seeds are replayed.
  ASSERT_TRUE(GenerateCurrentTrack(kGeneratePrevious, false));
  EXPECT_EQ(Parts(), drawn[0]);
  EXPECT_EQ(SeedHistoryCount(), 1);
  // A long session keeps the newest entries only.
  gGeneratorSettings.enabledAlgorithms = 1u << 10;
  for (int32_t run = 0; run < kMostSeedHistoryEntries + 3; ++run) ASSERT_TRUE(GenerateCurrentTrack(kGenerateNew, false));
  EXPECT_EQ(SeedHistoryCount(), kMostSeedHistoryEntries);
  const auto last = Parts();
  ASSERT_TRUE(GenerateCurrentTrack(kGenerateNew, false));
  ASSERT_TRUE(GenerateCurrentTrack(kGeneratePrevious, false));
  EXPECT_EQ(Parts(), last);
  ClearSeedHistory();
}

TEST_F(Generations, WithoutSeedsRegeneratingRecordsNewOnes) {
  ASSERT_TRUE(GenerateCurrentTrack(kRegenerate, false));
  for (int32_t p = 0; p < kGeneratorParts; ++p) {
    const RandomState& seed = State().seeds[p][0];
    EXPECT_FALSE(seed.x0 == 0 && seed.x1 == 0 && seed.x2 == 0 && seed.x3 == 0 && seed.c == 0) << p;
  }
}

TEST_F(Generations, WithNoAlgorithmEnabledOnlyPatternEighthsIsUsed) {
  gGeneratorSettings.enabledAlgorithms = 0;
  gGeneratorSettings.densityFrom = gGeneratorSettings.densityTo = 100;
  ASSERT_TRUE(GenerateCurrentTrack(kGenerateNew, false));
  for (int32_t p = 0; p < kGeneratorParts; ++p) {
    for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(State().slots[p][s].algorithm, kPatternEighthsIndex) << p << "/" << s;
  }
}

TEST_F(GeneratorEngine, EighthsAtFullDensityKeepNotesOnTheEighthsWithinTheHumanizeWindow) {
  // 7 ms at 120 BPM and 384 per quarter: 7000 / (600000000 / 460800) = 5 clocks.
  const int32_t h = int32_t(7000.0 / double(float(600000000.0 / (384.0 * 1200))));
  ASSERT_EQ(h, 5);
  for (int32_t round = 0; round < 8; ++round) {
    std::vector<GenNote> source;
    for (int32_t i = 0; i < 32; ++i) source.push_back({1 + i * 192, 60 + i % 7, 90, 150});
    Give(source);
    Select(1, 32 * 192);
    gGeneratorSettings.densityFrom = gGeneratorSettings.densityTo = 100;
    ASSERT_TRUE(PatternEighths()) << round;
    const std::vector<GenNote> notes = Notes();
    EXPECT_FALSE(notes.empty());
    for (const GenNote& n : notes) {
      const int32_t fromGrid = (n.time - 1) % 192;
      EXPECT_TRUE(fromGrid <= h || fromGrid >= 192 - h) << n << " round " << round;
      EXPECT_GE(n.velocity, 1);
    }
    DisposeList(gCurrentTrack->eventList);
  }
}

// A pattern made while Option is held follows the groove of a muted drum
// track of the section: the one with the most events among the silenced
// drum tracks with a kit that are not linked to the generator.
class RhythmTracks : public GeneratorEngine {
 protected:
  static constexpr int32_t kEighth = kQuarter / 2;
  static constexpr int32_t kEighths = 28;
  static constexpr int32_t kFirstCount = 20;
  static constexpr int32_t kGrooveVelocity = 20;
  RhythmTracks() { tracks_ = 3; }
  void SetUp() override {
    GeneratorEngine::SetUp();
    gCurrentTrack->generatorKind = kTrackTypeKeyboard;
    gGeneratorSettings.densityFrom = gGeneratorSettings.densityTo = 100;
    KeyMap option{};
    option.words[kKeyCodeOption / 32] = 1u << (kKeyCodeOption % 32);
    FreezeKeyMap(option);
    gKeyboardWindowFocused = 1;
  }
  void TearDown() override {
    gKeyboardWindowFocused = 0;
    FreezeKeyMap(KeyMap{});
    gGeneratorFollowsCurrentTrack = true;
    GeneratorEngine::TearDown();
  }
  // A muted drum track with a kit whose notes fall every quarter at
  // `offset`, `count` of them.
  static void MakeDrumTrack(int32_t index, int32_t offset, int32_t count) {
    Track* t = GetTrackByIndex(index);
    t->laneKind = kLaneDrumStrikes;
    t->playFlags = kTrackMute;
    t->drumSet = TbHandleNewZeroed(int32_t(sizeof(DrumSet)));
    ASSERT_NE(t->drumSet, 0u);
    std::vector<uint8_t> bytes;
    for (int32_t q = 0; q < count; ++q) {
      const NoteEvent e{1 + offset + q * kQuarter, 0, kEventKindNote, 36, kGrooveVelocity, 64, 0, 0,
                        kEventLongMarker, 40};
      const auto* b = reinterpret_cast<const uint8_t*>(&e);
      bytes.insert(bytes.end(), b, b + sizeof e);
    }
    ASSERT_TRUE(AttachTrackEvents(t, bytes));
  }
  static void GiveEighths() {
    std::vector<GenNote> source;
    // From the second quarter on, so each note has a groove note a
    // sixteenth away on both grooves.
    for (int32_t i = 0; i < kEighths; ++i) source.push_back({1 + kQuarter + i * kEighth, 60 + i % 7, 90, 150});
    Give(source);
    Select(1, 1 + kQuarter + kEighths * kEighth);
  }
};

TEST_F(RhythmTracks, APatternFollowsTheLargestMutedDrumTracksGroove) {
  // Pattern notes on the eighths are a sixteenth (96) from a note of either
  // groove (offset 96 or 288 in each quarter), farther from the rest: they go at least 75
  // percent of the way towards it (strength 101 - 26 + a draw below 26),
  // after a jitter of at most the humanize window (5 clocks).
  const int32_t h = 5;
  const int32_t farthest = (kQuarter / 4 + h) * (100 - 75) / 100 + 1;
  // Velocities go 85 percent of the way or more towards the groove's.
  const int32_t loudest = kGrooveVelocity + (127 - kGrooveVelocity) * (100 - 85) / 100 + 1;
  enum Change { kNone, kAudible, kPianoRoll, kNoKit, kLinked, kControllerOnly };
  struct Case {
    const char* what;
    Change change;        // done to track 1, whose groove of 20 notes sits at offset 96
    int32_t secondCount;  // notes of track 2's groove at offset 288 (0: no such track)
    int32_t followed;     // the groove's offset the notes go to; -1 the plain eighths
  };
  const Case cases[] = {
      {"the only candidate", kNone, 0, kQuarter / 4},
      {"the larger of two", kNone, 16, kQuarter / 4},
      {"the larger of two, the other", kNone, 24, 3 * kQuarter / 4},
      {"an audible drum track is no rhythm track", kAudible, 0, -1},
      {"a piano-roll track is no rhythm track", kPianoRoll, 0, -1},
      {"a track without a kit is no rhythm track", kNoKit, 0, -1},
      {"a track linked to the generator is no rhythm track", kLinked, 0, -1},
      {"a rhythm track without notes is dropped", kControllerOnly, 0, -1},
      {"an audible track gives way to the other", kAudible, 16, 3 * kQuarter / 4},
  };
  for (const Case& c : cases) {
    for (int32_t i = 1; i < 3; ++i) {
      Track* t = GetTrackByIndex(i);
      for (Handle* h : {&t->eventList, &t->drumSet, &t->generatorSettings}) {
        if (*h != 0) TbHandleDispose(*h);
        *h = 0;
      }
      t->laneKind = kLaneNotes;
      t->playFlags = 0;
    }
    MakeDrumTrack(1, kQuarter / 4, kFirstCount);
    if (c.secondCount > 0) MakeDrumTrack(2, 3 * kQuarter / 4, c.secondCount);
    Track* first = GetTrackByIndex(1);
    switch (c.change) {
      case kAudible: first->playFlags = kTrackAudible; break;
      case kPianoRoll: first->laneKind = kLaneNotes; break;
      case kNoKit:
        TbHandleDispose(first->drumSet);
        first->drumSet = 0;
        break;
      case kLinked:
        gGeneratorFollowsCurrentTrack = false;
        first->generatorSettings = HandleOf(CarriedSettings(kFullRecord, 1, 0));
        break;
      case kControllerOnly: {
        TbHandleDispose(first->eventList);
        first->eventList = 0;
        ASSERT_TRUE(AttachTrackEvents(first, Short(1 + kQuarter / 4, 7)));
        break;
      }
      case kNone: break;
    }
    SetCurrentTrackIndex(0);
    GiveEighths();
    ASSERT_TRUE(PatternEighths()) << c.what;
    const std::vector<GenNote> notes = Notes();
    ASSERT_FALSE(notes.empty()) << c.what;
    for (const GenNote& n : notes) {
      if (c.followed < 0) {
        const int32_t fromGrid = (n.time - 1) % kEighth;
        EXPECT_TRUE(fromGrid <= h || fromGrid >= kEighth - h) << n << ": " << c.what;
      } else {
        const int32_t fromGroove = ((n.time - 1 - c.followed) % kQuarter + kQuarter) % kQuarter;
        EXPECT_TRUE(fromGroove <= farthest || fromGroove >= kQuarter - farthest) << n << ": " << c.what;
        EXPECT_LE(n.velocity, loudest) << n << ": " << c.what;
      }
    }
    DisposeList(gCurrentTrack->eventList);
    gGeneratorFollowsCurrentTrack = true;
  }
}

TEST_F(GeneratorEngine, ABassTrackKeepsOneNoteOfEachChord) {
  for (int32_t round = 0; round < 10; ++round) {
    std::vector<GenNote> source;
    for (int32_t c = 0; c < 6; ++c) {
      for (int32_t pitch : {48, 52, 55, 60}) source.push_back({1 + c * 384, pitch + c, 90, 300});
    }
    Give(source);
    Select(1, 6 * 384 + 10);
    ReworkChordGroups(kQuarter / 3, false, true);
    RemoveMarkedEvents();
    const std::vector<GenNote> notes = Notes();
    ASSERT_EQ(notes.size(), 6u) << round;
    for (int32_t c = 0; c < 6; ++c) EXPECT_EQ(notes[size_t(c)].time, 1 + c * 384) << round;
    DisposeList(gCurrentTrack->eventList);
  }
}

TEST_F(GeneratorEngine, AChordAtAPositionAlreadySeenLosesTheSameIndexes) {
  const std::vector<int32_t> firstChord = {60, 64, 67, 71, 74}, laterChord = {40, 47, 52, 56, 59};
  for (int32_t round = 0; round < 20; ++round) {
    std::vector<GenNote> source;
    for (int32_t p : firstChord) source.push_back({1, p, 90, 300});
    for (int32_t p : laterChord) source.push_back({1 + 1536, p, 90, 300});  // the next bar's start
    Give(source);
    Select(1, 4000);
    ReworkChordGroups(kQuarter / 3, false, false);
    RemoveMarkedEvents();
    std::vector<size_t> keptFirst, keptLater;
    for (const GenNote& n : Notes()) {
      const auto& chord = n.time == 1 ? firstChord : laterChord;
      auto& kept = n.time == 1 ? keptFirst : keptLater;
      kept.push_back(size_t(std::find(chord.begin(), chord.end(), n.pitch) - chord.begin()));
    }
    std::sort(keptFirst.begin(), keptFirst.end());
    std::sort(keptLater.begin(), keptLater.end());
    EXPECT_FALSE(keptFirst.empty());
    EXPECT_EQ(keptFirst, keptLater) << "round " << round;
    DisposeList(gCurrentTrack->eventList);
  }
}

TEST_F(GeneratorEngine, AccentPatternsHoldTheirLengthsAndStayInTheirRange) {
  for (int32_t round = 0; round < 200; ++round) {
    AccentPattern pattern;
    BuildAccentPattern(&pattern, 40, 100);
    EXPECT_GE(pattern.length, 2);
    EXPECT_LE(pattern.length, 127);
    for (int32_t i = 0; i < pattern.length; ++i) {
      EXPECT_GE(pattern.velocities[i], 40);
      EXPECT_LE(pattern.velocities[i], 100);
    }
    // Read cyclically from its start.
    EXPECT_EQ(NextAccentVelocity(&pattern), pattern.velocities[0]);
    for (int32_t i = 1; i < pattern.length; ++i) NextAccentVelocity(&pattern);
    EXPECT_EQ(NextAccentVelocity(&pattern), pattern.velocities[0]);
  }
}

TEST_F(Generations, ApplyingThePartPutsPartZeroIntoTheTrackAsOneUndoStep) {
  ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
  ASSERT_TRUE(GenerateCurrentTrack(kGenerateNew, true));
  EXPECT_EQ(Notes(), NotesOf(State().parts[0]));
  EXPECT_NE(Notes(), source_);
  UndoLastStep();
  EXPECT_EQ(Notes(), source_);
  DropUndoRecords(1, false);
  for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
}

TEST_F(Generations, AResetLeavesTheTrackItsOwnNotesAndNoSelectionIsRefused) {
  ASSERT_TRUE(GenerateCurrentTrack(kGenerateNew, false));
  ResetTrackGenerator(gCurrentTrack->generatorState);
  EXPECT_EQ(State().source, 0u);
  Select(500, 500);
  EXPECT_FALSE(GenerateCurrentTrack(kGenerateNew, false));
}

// A drum track with a kit: the pattern entries play its rows.
class DrumPatterns : public GeneratorEngine {
 protected:
  static constexpr int32_t kBar = 4 * kQuarter;
  static constexpr int32_t kSixteenth = kQuarter / 4;
  static constexpr int32_t kBars = 4;
  static constexpr int32_t kEnd = 1 + kBars * kBar;
  void SetUp() override {
    GeneratorEngine::SetUp();
    gCurrentTrack->generatorKind = kTrackTypeDrums;
    gGeneratorSettings.densityFrom = gGeneratorSettings.densityTo = 100;
    gGeneratorSettings.velocityLow = 30;
    gGeneratorSettings.velocityHigh = 120;
  }
  void TearDown() override {
    if (gCurrentTrack->drumSet != 0) TbHandleDispose(gCurrentTrack->drumSet);
    gCurrentTrack->drumSet = 0;
    GeneratorEngine::TearDown();
  }
  static DrumSet* Kit() { return static_cast<DrumSet*>(TbHandleDeref(gCurrentTrack->drumSet)); }
  static void MakeKit(const std::vector<int32_t>& pitches) {
    if (gCurrentTrack->drumSet != 0) TbHandleDispose(gCurrentTrack->drumSet);
    gCurrentTrack->drumSet = TbHandleNew(sizeof(DrumSet));
    ASSERT_NE(gCurrentTrack->drumSet, 0u);
    std::memset(Kit(), 0, sizeof(DrumSet));
    for (int32_t p : pitches) ASSERT_TRUE(AddPitchToDrumSet(Kit(), uint8_t(p)));
  }
  // Source notes on each of the pitches every quarter, and one after the
  // selection.
  static void GiveBeat(const std::vector<int32_t>& pitches) {
    std::vector<GenNote> source;
    for (int32_t q = 0; q < kBars * 4; ++q) source.push_back({1 + q * kQuarter, pitches[q % pitches.size()], 90, 60});
    source.push_back({kEnd + 10, pitches[0], 77, 60});
    Give(source);
    Select(1, kEnd);
  }
  // Whether the next run plays the kit pattern (not a groove per row): the
  // humanize draw, then the chance that picks the per-row grooves.
  static bool NextRunIsKitPattern() {
    bool kit = false;
    Peek([&] {
      RandomBelow(6);
      kit = RandomChance3in4();
    });
    return kit;
  }
  // The sixteenth cells of the selection: the pitch sounding in each (0
  // none), every note checked to lie within the humanize window of its cell.
  static std::vector<int32_t> Cells(const std::vector<GenNote>& notes, int32_t round) {
    std::vector<int32_t> cells(kBars * 16, 0);
    for (const GenNote& n : notes) {
      if (n.time >= kEnd) continue;
      const int32_t cell = (n.time - 1 + kSixteenth / 2) / kSixteenth;
      EXPECT_LE(std::abs(n.time - 1 - cell * kSixteenth), 5) << n << " round " << round;
      if (cell < 0 || cell >= int32_t(cells.size())) continue;
      EXPECT_EQ(cells[cell], 0) << "two hits in cell " << cell << " round " << round;
      EXPECT_GE(n.velocity, 30) << n;
      EXPECT_LE(n.velocity, 120) << n;
      cells[cell] = n.pitch;
    }
    return cells;
  }
};

TEST_F(DrumPatterns, SixteenthsOnAKitPlayOnlyTheRowsInUseAsARepeatingStepList) {
  MakeKit({36, 38, 42, 46, 49});
  int32_t kitRuns = 0, rowRuns = 0;
  for (int32_t round = 0; round < 24; ++round) {
    GiveBeat({36, 38, 42});
    Kit()->pitchFlags[49] = kDrumPitchSolo;
    const bool kit = NextRunIsKitPattern();
    ASSERT_TRUE(PatternSixteenths()) << round;
    const std::vector<GenNote> notes = Notes();
    // The rows not played in the selection stay silent; the note after the
    // selection stays; the kit's flags are as they were.
    for (const GenNote& n : notes) {
      EXPECT_TRUE(n.pitch == 36 || n.pitch == 38 || n.pitch == 42) << n << " round " << round;
    }
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), (GenNote{kEnd + 10, 36, 77, 60})) << round;
    EXPECT_EQ(Kit()->pitchFlags[49], kDrumPitchSolo);
    if (kit) {
      ++kitRuns;
      // A list of w steps (3 up to two bars of sixteenths) repeats over
      // the whole selection, silent steps included.
      const std::vector<int32_t> cells = Cells(notes, round);
      bool periodic = false;
      for (int32_t w = 3; w <= 32 && !periodic; ++w) {
        periodic = true;
        for (size_t j = 0; j + w < cells.size() && periodic; ++j) periodic = cells[j] == cells[j + w];
      }
      EXPECT_TRUE(periodic) << "round " << round;
      // At full density every even step of the list sounds: some sixteenths do.
      EXPECT_GE(std::count_if(cells.begin(), cells.end(), [](int32_t c) { return c != 0; }), 16) << round;
    } else {
      ++rowRuns;
    }
    DisposeList(gCurrentTrack->eventList);
  }
  EXPECT_GT(kitRuns, 0);
  EXPECT_GT(rowRuns, 0);
}

TEST_F(DrumPatterns, WithSevenRowsOrMoreTheStepListHoldsOneStepPerRowAndStartsAgainEachBar) {
  // Twelve rows: a list of 7 to 12 steps that would not fit a bar of
  // sixteenths evenly were it not started again.
  const std::vector<int32_t> rows = {35, 36, 37, 38, 39, 40, 42, 44, 46, 49, 51, 53};
  MakeKit(rows);
  int32_t kitRuns = 0;
  for (int32_t round = 0; round < 16; ++round) {
    GiveBeat(rows);
    const bool kit = NextRunIsKitPattern();
    ASSERT_TRUE(PatternSixteenths()) << round;
    if (kit) {
      ++kitRuns;
      const std::vector<int32_t> cells = Cells(Notes(), round);
      for (int32_t bar = 1; bar < kBars; ++bar) {
        EXPECT_TRUE(std::equal(cells.begin(), cells.begin() + 16, cells.begin() + bar * 16)) << "bar " << bar
                                                                                              << " round " << round;
      }
      // Seven to twelve steps: the bar's first sixteenths come back after them.
      bool periodic = false;
      for (int32_t w = 7; w <= 12; ++w) {
        bool ok = true;
        for (int32_t j = 0; j + w < 16; ++j) ok = ok && cells[j] == cells[j + w];
        periodic = periodic || ok;
      }
      EXPECT_TRUE(periodic) << "round " << round;
    }
    DisposeList(gCurrentTrack->eventList);
  }
  EXPECT_GT(kitRuns, 0);
}

TEST_F(DrumPatterns, VelocityOnlyGroovesEachRowAndKeepsTheNotesWhereTheyAre) {
  MakeKit({36, 38, 42});
  for (int32_t round = 0; round < 6; ++round) {
    GiveBeat({36, 38, 42});
    const std::vector<GenNote> before = Notes();
    ASSERT_TRUE(PatternVelocityOnly()) << round;
    const std::vector<GenNote> after = Notes();
    ASSERT_EQ(after.size(), before.size()) << round;
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].time, before[i].time) << i;
      EXPECT_EQ(after[i].pitch, before[i].pitch) << i;
    }
    DisposeList(gCurrentTrack->eventList);
  }
}

// With no kit stored in the preferences there is none to give the track.
TEST_F(DrumPatterns, ADrumTrackWithoutAKitIsLeftAsItIs) {
  GiveBeat({36, 38});
  const std::vector<GenNote> before = Notes();
  EXPECT_FALSE(PatternEighths());
  EXPECT_EQ(Notes(), before);
}

// A drum track without a kit first gets the one its output's drum names
// give (here the preferences' only stored kit), with a row for each pitch
// its notes play, and the pattern plays those rows.
TEST_F(DrumPatterns, ADrumTrackWithoutAKitFirstGetsTheDrumNamesOfItsOutput) {
  const std::string prefs = MakeTestFolder("generator_drum_names") + "/prefs.rsrc";
  const ResFileRef savedPrefs = gPrefsResFile;
  gPrefsResFile = CreateResourceFile(prefs);
  ASSERT_GE(gPrefsResFile, 0);
  AddStoredDrumSet(kFirstFactoryDrumSetId, "Default Drums", StoredDrumSetOf({}));
  TbResourceFileUpdate(gPrefsResFile);
  GiveBeat({36, 38});
  const bool made = PatternEighths();
  TbResourceFileClose(gPrefsResFile);
  gPrefsResFile = savedPrefs;
  ASSERT_TRUE(made);
  ASSERT_NE(gCurrentTrack->drumSet, 0u);
  std::vector<int32_t> rows;
  for (int32_t row = 1; row <= Kit()->rowCount; ++row) rows.push_back(Kit()->rowToPitch[row] & 0x7F);
  EXPECT_EQ(rows, (std::vector<int32_t>{36, 38}));
  const std::vector<GenNote> notes = Notes();
  ASSERT_FALSE(notes.empty());
  for (const GenNote& n : notes) EXPECT_TRUE(n.pitch == 36 || n.pitch == 38) << n;
}

TEST_F(DrumPatterns, ABeatOnAKitWithoutNamesPlaysTheDefaultVoicesKickAndSnareOnTheBeatsAndACymbalOnEachEighth) {
  const std::vector<int32_t> voices = {38, 40, 36, 35, 42, 44, 46, 51, 53};
  int32_t plainRuns = 0;
  for (int32_t round = 0; round < 24; ++round) {
    MakeKit({});
    Give({{kEnd + 10, 36, 77, 60}});
    Select(1, kEnd);
    // The humanize draw, then the beat's first draws: the fill pattern and
    // the swap of kick and snare.
    bool fill = false, swapped = false;
    Peek([&] {
      RandomBelow(6);
      fill = RandomChance1in4();
      swapped = RandomBelow(100) == 0;
    });
    ASSERT_TRUE(PatternEighths()) << round;
    const std::vector<GenNote> notes = Notes();
    for (const GenNote& n : notes) {
      EXPECT_NE(std::find(voices.begin(), voices.end(), n.pitch), voices.end()) << n << " round " << round;
    }
    // The voices it played now have rows.
    for (int32_t p : {38, 40, 36, 35}) EXPECT_NE(Kit()->pitchToRow[p], 0) << p;
    EXPECT_EQ(notes.back(), (GenNote{kEnd + 10, 36, 77, 60}));
    if (fill) {
      DisposeList(gCurrentTrack->eventList);
      continue;
    }
    ++plainRuns;
    // Without fills: at full density one cymbal on every eighth, and kick
    // or snare only on the beats, the kick on beats 1 and 3.
    std::vector<int32_t> cymbals(kBars * 8, 0);
    int32_t backbeats = 0;
    for (const GenNote& n : notes) {
      if (n.time >= kEnd) continue;
      const int32_t eighth = (n.time - 1 + kQuarter / 4) / (kQuarter / 2);
      ASSERT_LE(std::abs(n.time - 1 - eighth * kQuarter / 2), 5) << n << " round " << round;
      const bool kick = n.pitch == 36 || n.pitch == 35;
      const bool snare = n.pitch == 38 || n.pitch == 40;
      if (kick || snare) {
        ++backbeats;
        EXPECT_EQ(eighth % 2, 0) << n << " off the beat, round " << round;
        const bool evenBeat = (eighth / 2) % 2 == 0;
        EXPECT_EQ(kick, evenBeat != swapped) << n << " round " << round;
      } else {
        ++cymbals[eighth];
      }
    }
    for (size_t i = 0; i < cymbals.size(); ++i) EXPECT_EQ(cymbals[i], 1) << "eighth " << i << " round " << round;
    // A backbeat is left out once in 250 beats.
    EXPECT_GE(backbeats, kBars * 4 - 2) << round;
    EXPECT_LE(backbeats, kBars * 4) << round;
    DisposeList(gCurrentTrack->eventList);
  }
  EXPECT_GT(plainRuns, 4);
}

TEST_F(DrumPatterns, ABeatFindsItsVoicesByTheKitsDrumNames) {
  // Snares and kicks by name at pitches General MIDI gives other drums;
  // "KICK" serves when no row says "BASS DRUM" or "BD".
  const std::vector<std::pair<int32_t, const char*>> named = {
      {60, "Snare 1"}, {61, "Brush SD"}, {62, "Big Kick"}, {63, "Closed H.Hat"}, {64, "Foot H.Hat"}, {65, "Open H.Hat"}};
  int32_t plainRuns = 0;
  for (int32_t round = 0; round < 16; ++round) {
    MakeKit({60, 61, 62, 63, 64, 65});
    for (const auto& [pitch, name] : named) {
      Str255 text = {uint8_t(std::strlen(name))};
      std::memcpy(text + 1, name, text[0]);
      const uint8_t index = AddCustomDrumName(gCurrentTrack->drumSet, text);
      ASSERT_NE(index, 0);
      Kit()->nameIndex[pitch] = index;
    }
    Give({{kEnd + 10, 36, 77, 60}});
    Select(1, kEnd);
    bool fill = false;
    Peek([&] {
      RandomBelow(6);
      fill = RandomChance1in4();
    });
    ASSERT_TRUE(PatternEighths()) << round;
    std::vector<GenNote> notes = Notes();
    notes.pop_back();
    ASSERT_FALSE(notes.empty());
    for (const GenNote& n : notes) {
      // Rides have no row by that name and come from the defaults.
      EXPECT_TRUE((n.pitch >= 60 && n.pitch <= 65) || n.pitch == 51 || n.pitch == 53) << n << " round " << round;
    }
    if (!fill) {
      ++plainRuns;
      for (const GenNote& n : notes) {
        const int32_t eighth = (n.time - 1 + kQuarter / 4) / (kQuarter / 2);
        // Off the beats only cymbals sound.
        if (eighth % 2 == 1) EXPECT_TRUE(n.pitch >= 63 || n.pitch < 60) << n << " round " << round;
      }
    }
    DisposeList(gCurrentTrack->eventList);
  }
  EXPECT_GT(plainRuns, 2);
}

// The velocity contour against its rule, drawn here from the same seed.
TEST_F(GeneratorEngine, VelocityContoursStepByAQuarterOfTheRangeAndTurnAtItsBounds) {
  struct Case {
    int32_t low, high, start, n;
  };
  for (const Case& c : {Case{40, 100, 70, 60}, Case{40, 100, 5, 30}, Case{90, 110, 100, 40}, Case{64, 66, 64, 10},
                        Case{20, 127, 127, 127}}) {
    auto* tmpl = reinterpret_cast<NoteEvent*>(&gEventTemplate);
    tmpl->velocity = uint8_t(c.start);
    std::vector<int32_t> expected;
    RandomState after{};
    Peek([&] {
      int32_t v = c.start;
      if (v < c.low || v > c.high) v = RandomBetween(c.low, c.high);
      bool down = NextRandomBit() != 0;
      for (int32_t i = 0; i < c.n; ++i) {
        const int32_t step = RandomBelow(uint16_t((c.high - c.low) / 4));
        const int32_t reached = v + (down ? -step : step);
        if (reached > c.high || reached < c.low) down = !down;
        v = std::clamp(reached, c.low, c.high);
        expected.push_back(v);
      }
      after = gRandomState;
    });
    uint8_t pattern[kAccentPatternMost] = {};
    BuildVelocityContour(pattern, c.n, c.low, c.high);
    EXPECT_EQ(std::vector<int32_t>(pattern, pattern + c.n), expected) << c.low << ".." << c.high;
    EXPECT_EQ(tmpl->velocity, expected.back());
    EXPECT_EQ(std::memcmp(&gRandomState, &after, sizeof after), 0);
    // The contour moves: a range wider than four gives more than one value.
    if (c.high - c.low >= 8) {
      EXPECT_GT(*std::max_element(expected.begin(), expected.end()), *std::min_element(expected.begin(), expected.end()));
    }
  }
}

}  // namespace

// The arpeggiators on chords of three notes, sixteenths the only length
// allowed, one velocity, full density and no length variation: every run
// is plain sixteenths, and the order of its pitches follows from the
// first draws of the call (the direction and the sequence's level),
// computed here from their rules.
class Arpeggiators : public GeneratorEngine {
 protected:
  static constexpr int32_t kSixteenth = kQuarter / 4;
  static constexpr int32_t kVelocity = 90;
  void SetUp() override {
    GeneratorEngine::SetUp();
    gCurrentTrack->generatorKind = kTrackTypeKeyboard;
    GeneratorSettings& s = gGeneratorSettings;
    s.allowedLengths = 1u << 12;
    s.lengthWeights[12] = 1;
    s.densityFrom = s.densityTo = 100;
    s.durationVariability = 0;
    s.velocitySpread = 0;
    s.velocityLow = s.velocityHigh = kVelocity;
    s.articulation = 50;
  }
  // C E G, given out of order, starting together.
  static std::vector<GenNote> Chord(int32_t time, int32_t length) {
    return {{time, 67, kVelocity, length}, {time, 60, kVelocity, length}, {time, 64, kVelocity, length}};
  }
  // The pitches of an Arpeggiator1 run over the chord C E G, or none when
  // its order is drawn note by note (levels 0 and 2, a random direction).
  static std::vector<int32_t> ExpectedOrder(int32_t steps) {
    int32_t b = RandomBelow(4);
    NextRandomBit();
    const int32_t c = RandomBelow(7);
    const int32_t level = c < 5 ? c : c - 2;
    if (level > 2 && (b == 2 || b == 3) && RandomChance7in8()) b = 1 - NextRandomBit();
    const int32_t type = b == 2 ? 3 : b;
    if (type > 1 || level == 0 || level == 2) return {};
    std::vector<int32_t> sorted = {60, 64, 67};
    if (type == 0) std::reverse(sorted.begin(), sorted.end());
    std::vector<int32_t> sequence;
    if (level == 1) sequence = {0, 1, 2};
    if (level == 3) sequence = {0, 1, 2, 1};      // up and back without the ends twice
    if (level == 4) sequence = {1, 0, 1, 2};      // the others in turn after the middle
    std::vector<int32_t> pitches;
    for (int32_t i = 0; i < steps; ++i) pitches.push_back(sorted[sequence[i % sequence.size()]]);
    return pitches;
  }
};

TEST_F(Arpeggiators, AChordOfAQuarterOnSixteenthsPlaysFourSixteenthsOfItsTonesInTheDrawnOrder) {
  int32_t ordered = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    Give(Chord(1000, kQuarter));
    Select(1, 4000);
    gRandomState = RandomState{seed, 362436069u, 521288629u + seed, 88675123u, 7654321u};
    gRandomBitCount = 0;
    gRandomBitBuffer = 0;
    std::vector<int32_t> order;
    Peek([&] { order = ExpectedOrder(4); });
    ASSERT_TRUE(ArpeggiateChords(kArpeggiatorOne));
    const std::vector<GenNote> notes = Notes();
    ASSERT_EQ(notes.size(), 4u) << "the chord's own notes are replaced by the run";
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(notes[i].time, 1000 + i * kSixteenth);
      EXPECT_EQ(notes[i].duration, kSixteenth);
      EXPECT_EQ(notes[i].velocity, kVelocity);
      EXPECT_TRUE(notes[i].pitch == 60 || notes[i].pitch == 64 || notes[i].pitch == 67) << notes[i];
      if (!order.empty()) EXPECT_EQ(notes[i].pitch, order[i]) << i;
    }
    ordered += order.empty() ? 0 : 1;
  }
  EXPECT_GT(ordered, 5) << "enough seeds give a run whose order is known";
}

TEST_F(Arpeggiators, ARunLongerThanItsChordTakesTheToneItLacksFromTheChordMarker) {
  // C7 over C E G: four sixteenths need a fourth tone; the insert range's
  // C7 tone nearest to the chord's lowest note, Bb below it, is added.
  gCurrentSection->markerList = NewMarkerList();
  ASSERT_EQ(AddMarker(P("C7").data(), 1, kMarkerKindMarker, false, 0), noErr);
  gGeneratorSettings.insertLow = 48;
  gGeneratorSettings.insertHigh = 84;
  int32_t withTheSeventh = 0, straight = 0;
  for (uint32_t seed = 1; seed <= 80; ++seed) {
    SCOPED_TRACE(seed);
    Give(Chord(1000, kQuarter));
    Select(1, 4000);
    gRandomState = RandomState{seed, 362436069u, 521288629u + seed, 88675123u, 7654321u};
    std::vector<int32_t> order;
    Peek([&] { order = ExpectedOrder(4); });
    ASSERT_TRUE(ArpeggiateChords(kArpeggiatorOne));
    const std::vector<GenNote> notes = Notes();
    ASSERT_EQ(notes.size(), 4u);
    bool seventh = false;
    for (const GenNote& n : notes) {
      EXPECT_TRUE(n.pitch == 58 || n.pitch == 60 || n.pitch == 64 || n.pitch == 67) << n;
      seventh = seventh || n.pitch == 58;
    }
    // Played straight up or down, the run holds all four tones.
    const std::vector<int32_t> played = {notes[0].pitch, notes[1].pitch, notes[2].pitch, notes[3].pitch};
    if (order == std::vector<int32_t>{60, 64, 67, 60}) {
      ++straight;
      EXPECT_EQ(played, (std::vector<int32_t>{58, 60, 64, 67}));
    } else if (order == std::vector<int32_t>{67, 64, 60, 67}) {
      ++straight;
      EXPECT_EQ(played, (std::vector<int32_t>{67, 64, 60, 58}));
    }
    withTheSeventh += seventh ? 1 : 0;
  }
  EXPECT_GT(withTheSeventh, 5);
  EXPECT_GT(straight, 0) << "some seeds play the run straight up or down";
}

TEST_F(Arpeggiators, ASingleNoteStaysAndAShortChordHalvesItsStepUntilItFits) {
  Give({{1000, 60, kVelocity, kQuarter}, {2000, 62, kVelocity, kQuarter}});
  Select(1, 4000);
  const std::vector<GenNote> singles = Notes();
  EXPECT_FALSE(ArpeggiateChords(kArpeggiatorOne));
  EXPECT_EQ(Notes(), singles);

  // 60 clocks: a sixteenth (96) does not fit, an eighth of a quarter (48)
  // does, so two steps of 48 start inside the chord.
  Give(Chord(1000, 60));
  ASSERT_TRUE(ArpeggiateChords(kArpeggiatorOne));
  const std::vector<GenNote> notes = Notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].time, 1000);
  EXPECT_EQ(notes[1].time, 1048);
  for (const GenNote& n : notes) EXPECT_EQ(n.duration, 48);
}

TEST_F(Arpeggiators, PhrasesAndChordRunsStayInsideTheirChordsAndPlayItsTones) {
  GeneratorSettings& s = gGeneratorSettings;
  s.durationVariability = 2;
  s.velocitySpread = 1;
  s.velocityLow = 40;
  s.velocityHigh = 110;
  s.densityFrom = 60;
  s.chordProbability = 50;
  std::fill(std::begin(s.lengthWeights), std::end(s.lengthWeights), uint8_t(10));
  s.allowedLengths = 0;
  for (int32_t kind : {kArpeggiatorOne, kArpeggiatorTwo, kPhraseArpeggiator}) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " seed " << seed);
      std::vector<GenNote> chords = Chord(1000, 2 * kQuarter);
      for (const GenNote& n : Chord(1000 + 4 * kQuarter, 4 * kQuarter)) chords.push_back(n);
      Give(chords);
      Select(1, 20 * kQuarter);
      gRandomState = RandomState{seed * 7919u, 362436069u, 521288629u, 88675123u + seed, 7654321u};
      ArpeggiateChords(kind);
      for (const GenNote& n : Notes()) {
        const bool first = n.time < 1000 + 4 * kQuarter;
        const int32_t start = first ? 1000 : 1000 + 4 * kQuarter;
        const int32_t end = start + (first ? 2 : 4) * kQuarter;
        EXPECT_GE(n.time, start) << n;
        EXPECT_LT(n.time, end) << n;
        // Its tones, or an octave from them when an extra note doubles
        // the main one.
        const int32_t pc = n.pitch % 12;
        EXPECT_TRUE(pc == 0 || pc == 4 || pc == 7) << n;
        EXPECT_GE(n.velocity, 40) << n;
        EXPECT_LE(n.velocity, 110) << n;
        EXPECT_GT(n.duration, 0) << n;
      }
    }
  }
}

TEST_F(Arpeggiators, AGenerationRecordsThePlainShapeAndReplaysItsArpeggiosByteForByte) {
  std::vector<GenNote> chords;
  for (int32_t bar = 0; bar < 4; ++bar) {
    const int32_t t = 1 + bar * 4 * kQuarter;
    for (int32_t p : {60, 64, 67}) chords.push_back({t, p, kVelocity, 2 * kQuarter});
  }
  Give(chords);
  Select(1, 16 * kQuarter);
  gGeneratorSettings.enabledAlgorithms = 1u << 0;
  gGeneratorSettings.slotsPerPart = 1;
  ASSERT_TRUE(GenerateCurrentTrack(kGenerateNew, false));
  const auto* state = static_cast<const GeneratorState*>(TbHandleDeref(gCurrentTrack->generatorState));
  std::vector<std::vector<uint8_t>> first;
  for (int32_t p = 0; p < kGeneratorParts; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(state->slots[p][0].algorithm, 0);
    EXPECT_EQ((state->slots[p][0].flags & kArpShapeBits) >> kArpShapeShift, 1) << "shape 0, recorded plus one";
    const std::vector<GenNote> notes = NotesOf(state->parts[p]);
    EXPECT_EQ(notes.size(), 4u * 8u) << "eight sixteenths in each half-note chord";
    first.push_back(Bytes(state->parts[p]));
  }
  RandomBelow(1000);
  ASSERT_TRUE(GenerateCurrentTrack(kRegenerate, false));
  state = static_cast<const GeneratorState*>(TbHandleDeref(gCurrentTrack->generatorState));
  for (int32_t p = 0; p < kGeneratorParts; ++p) EXPECT_EQ(Bytes(state->parts[p]), first[p]) << p;
}

TEST(LinkedTracks, TheLinkFlagIsReadFromTheBytesTheFileCarried) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool linked;
  };
  std::vector<uint8_t> pastItsEnd = CarriedSettings(kFullRecord, 1, 1);
  WriteBE32(pastItsEnd.data(), uint32_t(kFullRecord + 1));
  std::vector<uint8_t> withNested = CarriedSettings(kFullRecord, 1, 0);
  for (uint8_t b : {0, 0, 0, 2, 9, 9}) withNested.push_back(b);
  const Case cases[] = {
      {"flag set", CarriedSettings(kFullRecord, 1, 0), true},
      {"flag clear", CarriedSettings(kFullRecord, 0, 0), false},
      {"flag clear, the strum byte four before it set", CarriedSettings(kFullRecord, 0, 1), false},
      {"flag set with a nested block after the record", withNested, true},
      {"a record too short to hold the flag", CarriedSettings(kLinkFlag, 1, 1), false},
      {"a count running past the handle", pastItsEnd, false},
      {"only a count", {0, 0, 0, 0}, false},
  };
  Track track{};
  gGeneratorFollowsCurrentTrack = false;
  for (const Case& c : cases) {
    track.generatorSettings = HandleOf(c.bytes);
    EXPECT_EQ(IsGeneratorLinkedTrack(&track), c.linked) << c.what;
    TbHandleDispose(track.generatorSettings);
  }
  track.generatorSettings = 0;
  EXPECT_FALSE(IsGeneratorLinkedTrack(&track)) << "no settings";
  gGeneratorFollowsCurrentTrack = true;
  track.generatorSettings = HandleOf(CarriedSettings(kFullRecord, 1, 0));
  EXPECT_FALSE(IsGeneratorLinkedTrack(&track)) << "the generator follows the current track";
  TbHandleDispose(track.generatorSettings);
}
