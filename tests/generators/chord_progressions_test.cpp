// Chord progressions written as chord-symbol markers: the random rule set
// replayed from a fixed seed with the generator's formula worked here, and
// the stored-entry writer with its repeats and refusals.
#include "generators/chord_progressions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "core/engine_lock.h"
#include "core/key_signatures.h"
#include "core/note_names.h"
#include "core/random.h"
#include "core/stored_records.h"
#include "generators/chord_symbols.h"
#include "generators/chord_voicing.h"
#include "generators/generator_engine.h"
#include "generators/generator_preparation.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/resolution.h"
#include "model/current_state.h"
#include "model/lane_kinds.h"
#include "model/markers.h"
#include "model/markers_list.h"
#include "model/selection_range.h"
#include "model/undo_exchange.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "model/event_list.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "tests/model/section_fixture.h"
#include "tests/support/preferences_part.h"

namespace {

// The multiply-with-carry generator, its bit buffer and ranged draws, as
// their rules state them.
struct Reference {
  // The newest word is x[0] and the oldest x[3].
  uint32_t x[4];
  uint32_t c;
  // Holds the bits of the last word drawn for Bit that are still unused. A new Reference starts
  // without any, so it matches the generator only when the global bit count is zero too.
  uint32_t bits = 0;
  int count = 0;
  // Copies the state, so replaying draws here leaves the global generator where the code under
  // test will start.
  explicit Reference(const RandomState& s) : x{s.x0, s.x1, s.x2, s.x3}, c(s.c) {}
  // The low half of the 64-bit sum is the new word and the high half the next carry. The
  // multipliers add up to less than 2^31, so the sum cannot overflow. The words must shift from
  // the oldest end, or one would be overwritten before it is copied.
  uint32_t Next() {
    const uint64_t sum = 5115ull * x[0] + 1776ull * x[1] + 1492ull * x[2] + 2111111111ull * x[3] + c;
    x[3] = x[2];
    x[2] = x[1];
    x[1] = x[0];
    x[0] = uint32_t(sum);
    c = uint32_t(sum >> 32);
    return x[0];
  }
  // A range below 2 takes no draw at all. Otherwise the low 16 bits are sign-extended before the
  // unsigned remainder, which changes results: a low half of 0xFFFF gives 3 for n = 7, where plain
  // 65535 would give 1.
  int32_t Below(int32_t n) { return n < 2 ? 0 : int32_t(uint32_t(int32_t(int16_t(Next()))) % uint32_t(n)); }
  // One word serves 32 calls, lowest bit first. Ranged draws in between take whole words and leave
  // the buffer alone, so the order of both kinds of call has to match the generator's.
  int Bit() {
    if (count == 0) {
      bits = Next();
      count = 32;
    }
    --count;
    const int b = int(bits & 1);
    bits >>= 1;
    return b;
  }
  // Takes all three bits before combining them; calling Bit inside the && chain would stop at the
  // first zero and leave later draws out of step.
  bool OneIn8() {
    const int a = Bit();
    const int b = Bit();
    const int d = Bit();
    return a && b && d;
  }
};

// The position in this list is the drawn number, 0 to 22, so reordering or adding names changes
// what a seed yields.
const char* const kChordNames[] = {"", "7", "Sus7", "6", "m7", "maj7", "Dim7", "m", "69", "m7b5", "13th", "9",
                                   "7-9", "+", "+9", "m9", "add9", "mSus", "5", "Sus4", "m6", "7+5+9", "mMaj7"};
// Both spellings are indexed by pitch class, 0 to 11.
const char* const kSharpNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
const char* const kFlatNames[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

// The root is counted in semitones above the song's tonic, 0 to 11; it becomes a note name only
// when the test adds the tonic.
struct Chord {
  int32_t root;
  std::string type;
  int32_t beats;
};

// The progression's rules for a 4/4 song of `bars` bars.
std::vector<Chord> ExpectedProgression(Reference& g, int32_t bars, int32_t beatsPerBar) {
  // Repeated entries weight the draw: one beat comes up in 5 of 12 cases, three beats in only 1.
  const int32_t table[] = {1, 2, 3, 4, 1, 1, 1, 1, 2, 2, 4, 4};
  int32_t n = 1 + g.Below(8);
  // The bit is drawn only when there is more than one length, and the halving rounds down, so 7
  // becomes 3.
  if (n > 1 && g.Bit()) n /= 2;
  std::vector<int32_t> lengths;
  int32_t at = 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t beats = table[g.Below(12)];
    // Fills up to the bar line: after 6 beats in 4/4 that is 2 beats, and from a bar line a whole
    // bar. The last length is always fitted and takes no one-in-eight draw; a single length stays
    // as drawn.
    if (n > 1 && (i == n - 1 || g.OneIn8())) beats = beatsPerBar - at % beatsPerBar;
    at += beats;
    lengths.push_back(beats);
  }
  const int32_t degrees[] = {0, 2, 4, 5, 7, 9, 11};
  const char* diatonic[] = {"maj7", "m7", "m7", "maj7", "7", "m7", "m7b5"};
  const char* four[] = {"7", "9", "m", "m7"};
  // The initialisers run from left to right, so the rule family m is drawn before the direction d.
  // An s of -1 means no step has been drawn yet.
  int32_t m = g.Below(7), d = g.Bit() ? 1 : -1, s = -1, degree = 0, root = 0, total = 0;
  // Draws only when called, so a branch that keeps its own type uses up no random word.
  auto randomType = [&] { return std::string(kChordNames[g.Below(23)]); };
  std::vector<Chord> chords;
  // Runs until the chords cover the requested beats; the last one may reach beyond them. The
  // lengths repeat in a cycle when there are more chords than lengths.
  for (size_t k = 0; total < bars * beatsPerBar; ++k) {
    if (g.OneIn8()) d = -d;
    // A single draw decides several things for this chord: a jump, a random type and, at the end,
    // a change of rule family.
    const int32_t r = g.Below(100);
    std::string type;
    if (m <= 1) {
      if (r > 92) {
        int32_t x = g.Below(7);
        while (x == degree) x = g.Below(7);
        degree = x;
      } else if (k > 0) {
        // A step from 0 to 6 is kept for the following chords, while 7 to 20 serves this chord and
        // is drawn anew for the next.
        if (s < 0 || s >= 7) s = g.Below(21);
        // The added 7 brings a negative remainder back into range: degree 1 going down by 10 gives
        // -9, then -2, then 5.
        degree = (((degree + d * s) % 7) + 7) % 7;
      } else {
        degree = 0;
      }
      root = degrees[degree];
      type = diatonic[degree];
    } else if (m == 2) {
      int32_t step = g.Below(36);
      // Draws from 12 to 35 all count as one semitone, so 25 of the 36 values move the root
      // chromatically by one.
      if (step >= 12) step = 1;
      root = ((root + d * step) % 12 + 12) % 12;
      int32_t found = -1;
      // Finds the major-scale degree on this root, or leaves -1 when the root lies outside the
      // scale.
      for (int32_t i = 0; i < 7; ++i) found = degrees[i] == root ? i : found;
      if (found < 0) {
        // A root outside the scale takes its type from the direction of travel and ignores r.
        type = d < 0 ? "Dim7" : "7";
      } else {
        type = diatonic[found];
        if (r < 20) type = randomType();
      }
    } else if (m <= 4) {
      // The new root must differ from the last chord's, even when another rule family chose that
      // one, so the number of draws varies.
      const int32_t roots[] = {0, 5, 7, 3, 10};
      int32_t x = roots[g.Below(5)];
      while (x == root) x = roots[g.Below(5)];
      root = x;
      if (r > 90) type = randomType();
      else if (m == 4 && (root == 0 || root == 5)) type = "m";
      else if (m == 4 && root == 7) type = four[g.Below(4)];
    } else {
      // Here the same root may come twice running, since the draw is not repeated.
      const int32_t roots[] = {0, 5, 7};
      root = roots[g.Below(3)];
      if (r >= 91) type = randomType();
      else if (m == 5) type = four[g.Below(4)];
      else type = g.Bit() ? "9" : "7";
    }
    const int32_t beats = lengths[k % lengths.size()];
    chords.push_back({root, type, beats});
    total += beats;
    // Values 97 to 99 choose a new rule family from the next chord on. Clearing s forces a fresh
    // step, while the current root and degree carry over.
    if (r > 96) {
      m = g.Below(7);
      s = -1;
    }
  }
  return chords;
}

// Prepares one section in 4/4 with 384 clocks a beat, so a bar is 1536 ticks and the first starts
// at tick 1. The derived fixtures build on this setup and change the track count or add a
// preferences file.
class ChordProgressions : public SectionFixture {
 protected:
  void SetUp() override {
    MakeSection(tracks_);
    gCurrentSection->sectionLength = 1000000;
    gCurrentSection->defaultClocksPerBeat = 384;
    gCurrentSection->defaultBeatsPerBar = 4;
    gCurrentSection->defaultTempo = kDefaultTempo;
    // The list's first meter is the one in force: the header's 4/4.
    InitMeterFromSection(gCurrentSection, &gConductorState);
    ASSERT_EQ(CreateConductorList(), noErr);
    gCurrentSection->markerList = NewMarkerList();
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    // Kept because the tests seed the global generator themselves.
    saved_ = gRandomState;
  }
  // Undo records go before the base fixture takes the section down. Clearing the bit buffer keeps
  // bits left from one test out of the next.
  void TearDown() override {
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    gRandomState = saved_;
    gRandomBitCount = 0;
    gRandomBitBuffer = 0;
    gSelectionStartTick = gSelectionEndTick = 1;
    SectionFixture::TearDown();
  }
  struct Written {
    int32_t time;
    std::string name;
    uint16_t chord;
    bool operator==(const Written& o) const { return time == o.time && name == o.name && chord == o.chord; }
  };
  // Marker names are counted strings: the first byte is the length and the text follows it, so the
  // length is passed on instead of looking for a terminator.
  static std::vector<Written> Markers() {
    std::vector<Written> out;
    for (int32_t i = 0; i < GetMarkerCount(); ++i) {
      const Marker* m = GetMarker(i);
      const uint8_t* name = MarkerName(m);
      out.push_back({m->time, std::string(reinterpret_cast<const char*>(name + 1), name[0]), m->chord});
    }
    return out;
  }
  static uint16_t ChordWordOfName(const std::string& name) {
    ChordSymbol symbol;
    ParseChordSymbol(name, &symbol);
    return symbol.chordWord;
  }
  RandomState saved_{};
  // Read by SetUp, so a derived fixture has to change it in its constructor.
  int32_t tracks_ = 1;
};

TEST_F(ChordProgressions, AnEmptySongGetsATempoAKeyAndARandomProgressionAsOneUndoStep) {
  for (uint32_t seed : {1u, 7u, 4242u, 99991u, 123456789u, 31337u, 2u, 3u, 5u, 11u, 13u, 17u, 19u, 23u}) {
    SCOPED_TRACE(seed);
    gRandomState = RandomState{seed, seed * 3 + 1, seed * 5 + 2, seed * 7 + 3, seed % 1000};
    // Without this, bits left from the previous seed would be used up before a fresh word, and the
    // replay would part from the generator at the first Bit.
    gRandomBitCount = 0;
    gRandomBitBuffer = 0;
    Reference g(gRandomState);
    const int32_t bar = 4 * 384;
    const int32_t bars = 6;
    gSelectionStartTick = 1;
    gSelectionEndTick = 1 + bars * bar;
    // One track with no notes: a tempo and a major key are drawn first;
    // with no stored progressions either bit value leads to the rules.
    const int32_t tempo = 600 + g.Below(1200);
    const int32_t tonic = g.Below(12);
    // The value does not matter here, but the call must stay: it draws the word whose other 31
    // bits the progression goes on to use.
    g.Bit();
    // The whole progression is worked out before the code under test runs, and from the same
    // state.
    const std::vector<Chord> chords = ExpectedProgression(g, bars, 4);
    ASSERT_TRUE(GenerateChordMarkers(float(bars)));
    EXPECT_EQ(gCurrentSection->defaultTempo, tempo);
    ConductorState state{};
    EXPECT_EQ(GetKeyAt(2, &state), KeySignatureFromPitchClass(tonic));
    GetCurrentConductorStateAt(2);
    EXPECT_EQ(gConductorState.tempo, tempo);
    const uint8_t key = KeySignatureFromPitchClass(tonic);
    const char* const* names = (key & kKeyFlatSide) ? kFlatNames : kSharpNames;
    std::vector<Written> expected;
    int32_t time = 1;
    // Six bars are 24 beats and the chords cover at least that many, so the end is reached by the
    // last chord at the latest.
    for (size_t i = 0; time < gSelectionEndTick; i = (i + 1) % chords.size()) {
      const std::string name = std::string(names[(tonic + chords[i].root) % 12]) + chords[i].type;
      // The chord word stays 0 here because the loop below compares time and name singly and
      // checks the word against the parsed name.
      expected.push_back({time, name, 0});
      time += chords[i].beats * 384;
    }
    std::vector<Written> got = Markers();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].time, expected[i].time) << i;
      EXPECT_EQ(got[i].name, expected[i].name) << i;
      // The key byte is kept across the parse, so this check leaves the key state as it found it.
      const uint8_t keyBefore = gKeyByte;
      EXPECT_EQ(got[i].chord, ChordWordOfName(got[i].name)) << i;
      gKeyByte = keyBefore;
    }
    EXPECT_EQ(gSelectionStartTick, 1);
    EXPECT_EQ(gSelectionEndTick, 1 + bars * bar);
    // One undo must take back the markers, the tempo and the key together.
    ASSERT_TRUE(CanUndo());
    UndoLastStep();
    EXPECT_EQ(GetMarkerCount(), 0);
    EXPECT_EQ(gCurrentSection->defaultTempo, kDefaultTempo);
    EXPECT_EQ(GetKeyAt(2, &state), 0);
  }
}

TEST_F(ChordProgressions, StoredEntriesRepeatToTheEndAndEntriesThatDoNotMoveOnAreLeftOut) {
  std::vector<ProgressionEntry> entries(3);
  entries[0].root = 0;
  entries[0].bars = 1;
  entries[1].root = 9;
  std::strcpy(entries[1].name, "m7");
  entries[1].bars = 0;  // would not move the time on
  entries[2].root = 7;
  std::strcpy(entries[2].name, "7");
  entries[2].bars = 0.5f;
  // Entry roots count from the key's tonic, so root 7 in F major becomes C.
  const uint8_t f = KeySignatureFromPitchClass(5);
  ASSERT_EQ(WriteProgressionMarkers(entries, f, 1, 1 + 4 * 1536), noErr);
  std::vector<std::string> names;
  std::vector<int32_t> times;
  for (const Written& w : Markers()) {
    names.push_back(w.name);
    times.push_back(w.time);
  }
  // F major: F for a bar, C7 for half a bar, again until 6145.
  EXPECT_EQ(names, (std::vector<std::string>{"F", "C7", "F", "C7", "F"}));
  // A bar adds 1536 and half a bar 768. The fifth marker's bar ends at 6145, which is the end
  // given, so nothing more is written.
  EXPECT_EQ(times, (std::vector<int32_t>{1, 1537, 2305, 3841, 4609}));
  // Nothing but entries that never move on: refused, nothing written.
  entries.assign(1, ProgressionEntry{});
  // Every ordered comparison with NaN is false, so a test for lengths of zero or less would not
  // catch this entry by itself.
  entries[0].bars = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(WriteProgressionMarkers(entries, f, 10000, 20000), kErrParam);
  // The five markers are those of the first call.
  EXPECT_EQ(GetMarkerCount(), 5);
}

TEST_F(ChordProgressions, AGenerationWithNothingToFollowWritesAProgressionAndRendersIt) {
  struct Case {
    uint8_t trackType;
    uint32_t algorithms;
    bool markers, rendered;
  };
  // A drum track gets neither; the lead generator alone gets markers only.
  for (const Case& c : {Case{1, 1u << 4, true, true}, Case{4, 1u << 4, false, false}, Case{1, 0x100000, true, false}}) {
    SCOPED_TRACE(int(c.trackType));
    gRandomState = RandomState{77, 78, 79, 80, 81};
    gCurrentTrack->generatorKind = c.trackType;
    gGeneratorSettings = GeneratorSettings{};
    gGeneratorSettings.insertLow = 48;
    gGeneratorSettings.insertHigh = 84;
    gGeneratorSettings.enabledAlgorithms = c.algorithms;
    gSelectionStartTick = 1;
    gSelectionEndTick = 1 + 2 * 1536;
    PrepareGeneration(0);
    const std::vector<Written> markers = Markers();
    EXPECT_EQ(!markers.empty(), c.markers);
    if (c.markers) EXPECT_EQ(markers.front().time, 1);
    int32_t notes = 0;
    if (gCurrentTrack->eventList != 0) {
      const auto* at = static_cast<const uint8_t*>(TbHandleDeref(gCurrentTrack->eventList));
      const uint8_t* end = at + TbHandleSize(gCurrentTrack->eventList);
      // Walks the list in steps of one note event and stops at a zero time or at the end of the
      // handle's bytes, whichever comes first.
      for (; at + sizeof(NoteEvent) <= end; at += sizeof(NoteEvent)) {
        const auto* n = reinterpret_cast<const NoteEvent*>(at);
        if (n->time == 0) break;
        ++notes;
        // Each note is a tone of the chord marker at its time.
        const Written* chord = nullptr;
        // Only an exact match of times counts, so a note that starts between two markers fails the
        // check below.
        for (const Written& w : markers) chord = w.time == n->time ? &w : chord;
        ASSERT_NE(chord, nullptr) << n->time;
        ChordSymbol symbol;
        ASSERT_NE(ParseChordSymbol(chord->name, &symbol), ChordSymbolResult::kNotAChordSymbol);
        // The low byte of the chord word selects the type's table, whose mask counts from the
        // root; the pitch is therefore reduced to an interval above the root.
        const uint16_t mask = ScaleMask(FindChordTable(symbol.chordWord & 0xFF)->table);
        const int32_t interval = ((n->pitch - symbol.rootClass) % 12 + 12) % 12;
        EXPECT_TRUE(mask & (1u << interval)) << chord->name << " " << int(n->pitch);
        EXPECT_GE(n->pitch, 48);
        EXPECT_LE(n->pitch, 84);
      }
    }
    EXPECT_EQ(notes > 0, c.rendered);
    // Notes and markers are cleared after each case, or the next one would find a harmony already
    // there.
    if (gCurrentTrack->eventList != 0) DisposeList(gCurrentTrack->eventList);
    while (GetMarkerCount() > 0) DeleteMarker(GetMarker(0));
  }
}

// Another track's notes in the selection are a harmony to follow, so no
// progression is written, unless that track is shown in a drum lane (its
// remembered lane kind, whatever it showed before) or its notes lie outside
// the selection.
class ProgressionsBesideATrack : public ChordProgressions {
 protected:
  // The constructor runs before SetUp, which makes the section with this many tracks.
  ProgressionsBesideATrack() { tracks_ = 2; }
};

TEST_F(ProgressionsBesideATrack, NotesOfAnotherTrackInTheSelectionAreFollowedUnlessItShowsDrums) {
  // The first three rows give the two lane kinds opposite meanings, so a decision based on the
  // previous kind would fail.
  struct Case {
    const char* what;
    uint8_t laneKind, previousLaneKind;
    int32_t noteTime;
    bool written;
  };
  constexpr int32_t kEnd = 1 + 2 * 1536;
  const Case cases[] = {
      {"a piano-roll track's notes", kLaneNotes, kLaneDrumStrikes, 400, false},
      {"a drum track's notes", kLaneDrumStrikes, kLaneNotes, 400, true},
      {"a drum track by bars", kLaneDrumBars, kLaneNotes, 400, true},
      {"notes after the selection", kLaneNotes, kLaneNotes, kEnd, true},
      {"notes before the selection", kLaneNotes, kLaneNotes, 1, true},
  };
  for (const Case& c : cases) {
    Track* other = GetTrackByIndex(1);
    other->laneKind = c.laneKind;
    other->previousLaneKind = c.previousLaneKind;
    // The list is attached to the current track, so the second track is selected for that and the
    // first again before generating.
    SetCurrentTrackIndex(1);
    const Handle list = AttachList({Note(c.noteTime, 60, 100)});
    SetCurrentTrackIndex(0);
    gRandomState = RandomState{77, 78, 79, 80, 81};
    gCurrentTrack->generatorKind = 1;
    gGeneratorSettings = GeneratorSettings{};
    gGeneratorSettings.insertLow = 48;
    gGeneratorSettings.insertHigh = 84;
    gGeneratorSettings.enabledAlgorithms = 1u << 4;
    // With the note at tick 1 the selection starts at 2, which puts the note just before it. The
    // note at the selection's end tick counts as outside as well.
    gSelectionStartTick = c.noteTime == 1 ? 2 : 1;
    gSelectionEndTick = kEnd;
    PrepareGeneration(0);
    EXPECT_EQ(GetMarkerCount() > 0, c.written) << c.what;
    while (GetMarkerCount() > 0) DeleteMarker(GetMarker(0));
    if (gCurrentTrack->eventList != 0) DisposeList(gCurrentTrack->eventList);
    SetCurrentTrackIndex(1);
    DisposeList(list);
    SetCurrentTrackIndex(0);
  }
}

TEST_F(ChordProgressions, AProgressionWrittenWhileTheSongPlaysHasTheClockTakeUpItsTempoAndSeekItsConductorAgain) {
  // The clock plays this section in its first bar at 120 beats a minute:
  // every conductor event up to its tick is behind it.
  const uint8_t playing = gPlaying;
  const Handle playSection = gPlaySectionHandle;
  const uint16_t tempoWord = gTempoWord.load();
  gPlaying = 1;
  gPlaySectionHandle = gCurrentSectionHandle;
  gPlayChainStart.store(gCurrentSection);
  gConductorTick.store(1000);
  gTempoWord.store(kDefaultTempo);
  // Places the clock past every conductor event up to tick 1000, so a tempo written at the start
  // of the selection lies behind it.
  SetChainConductorPosition(gCurrentSection, FindConductorEventAtOrAfter(gCurrentSection, 1001));
  gRandomState = RandomState{5, 6, 7, 8, 9};
  Reference g(gRandomState);
  const int32_t tempo = 600 + g.Below(1200);
  // If the draw happened to equal the default, the tempo check below would pass without any
  // change.
  ASSERT_NE(tempo, kDefaultTempo);
  gSelectionStartTick = 1;
  gSelectionEndTick = 1 + 2 * 1536;
  ASSERT_TRUE(GenerateChordMarkers(2.0f));
  EXPECT_EQ(gTempoWord.load(), tempo) << "the clock runs at the new tempo at once";
  EXPECT_TRUE(gCurrentSection->sectionFlags & kChainSectionReseekConductor);
  EXPECT_EQ(gConductorReseekTick.load(), 1);
  // A cleared position goes with the flag and the reseek tick of 1, the start of the written
  // range.
  EXPECT_EQ(ChainConductorPosition(gCurrentSection), nullptr);
  // A result of 0 means the lock was taken, which shows that the generation gave it back; the test
  // then releases its own hold.
  EXPECT_EQ(AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, 1), 0) << "the engine lock is free again";
  ReleaseSpinLock(&gEngineLock);
  // The chain start points into this fixture's section, so it is cleared before TearDown.
  gPlayChainStart.store(nullptr);
  gPlaySectionHandle = playSection;
  gPlaying = playing;
  gTempoWord.store(tempoWord);
  gCurrentSection->sectionFlags &= uint8_t(~kChainSectionReseekConductor);
}

// The progressions stored in the preferences file, drawn by a generation
// with nothing to follow.
class StoredProgressions : public ChordProgressions {
 protected:
  static void SetUpTestSuite() { UsePrivatePreferencesLocks(); }
  void SetUp() override {
    ChordProgressions::SetUp();
    StartFromEmptyPreferences();
  }
  // Closes the preferences before the base teardown, the reverse of the setup order.
  void TearDown() override {
    ClosePreferencesResources();
    ChordProgressions::TearDown();
  }
  // One record: big-endian root, the chord type as a counted name, the
  // length in bars as a big-endian float.
  static void Store(const std::vector<std::tuple<int32_t, std::string, float>>& entries) {
    std::vector<uint8_t> bytes;
    for (const auto& [root, name, bars] : entries) {
      uint8_t e[kProgressionEntryBytes] = {};
      // Shifts of 24, 16, 8 and 0 put the highest byte first on any host.
      for (int32_t i = 0; i < 4; ++i) e[i] = uint8_t(uint32_t(root) >> (24 - 8 * i));
      e[kProgressionNameOffset] = uint8_t(name.size());
      std::memcpy(e + kProgressionNameOffset + 1, name.data(), name.size());
      uint32_t bits = 0;
      // Copies the float's bit pattern, so 1.0 is stored as 3F 80 00 00.
      std::memcpy(&bits, &bars, sizeof bits);
      for (int32_t i = 0; i < 4; ++i) e[kProgressionBarsOffset + i] = uint8_t(bits >> (24 - 8 * i));
      bytes.insert(bytes.end(), e, e + sizeof e);
    }
    Handle h = 0;
    ASSERT_EQ(TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size())), noErr);
    TbResourceAdd(h, kProgressionResourceType, 128, nullptr);
    ASSERT_EQ(TbResourceLastError(), noErr);
    // Writes the added resource out to the preferences file.
    TbResourceFileUpdate(gPrefsResFile);
  }
};

TEST_F(StoredProgressions, AGenerationWithNothingToFollowPlaysAStoredProgressionInTheDrawnKeyAndRendersIt) {
  // I for a bar, vi minor for a bar, IV and V7 for half a bar each.
  Store({{0, "", 1.0f}, {9, "m", 1.0f}, {5, "", 0.5f}, {7, "7", 0.5f}});
  gCurrentTrack->generatorKind = 1;
  gGeneratorSettings = GeneratorSettings{};
  gGeneratorSettings.insertLow = 48;
  gGeneratorSettings.insertHigh = 84;
  gGeneratorSettings.enabledAlgorithms = 1u << 4;
  int32_t storedRuns = 0;
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE(seed);
    gRandomState = RandomState{seed * 2654435761u, seed * 40503u + 17, seed * 69069u + 1, 88675123u ^ seed, 7654321u};
    gRandomBitCount = 0;
    gRandomBitBuffer = 0;
    // The generation's own draws before the progression: the voicing
    // options, then the song's tempo and key and the bit that chooses
    // the stored progressions (one record: no draw picks it).
    Reference g(gRandomState);
    // These draws are thrown away but must match the generation's in number and order, or the
    // tonic and the bit below would be wrong.
    g.Below(6);
    g.Below(100);
    g.Below(1200);
    const int32_t tonic = g.Below(12);
    // A zero bit leads to the random rules, which other tests cover; the next seed sets the whole
    // state again.
    if (g.Bit() == 0) continue;
    ++storedRuns;
    gSelectionStartTick = 1;
    // Five bars over a three-bar progression show the repeat: its first two chords return for bars
    // four and five.
    gSelectionEndTick = 1 + 5 * 1536;
    PrepareGeneration(0);
    const uint8_t key = KeySignatureFromPitchClass(tonic);
    const char* const* names = (key & kKeyFlatSide) ? kFlatNames : kSharpNames;
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {1, names[tonic]},
        {1 + 1536, std::string(names[(tonic + 9) % 12]) + "m"},
        {1 + 2 * 1536, names[(tonic + 5) % 12]},
        {1 + 2 * 1536 + 768, std::string(names[(tonic + 7) % 12]) + "7"},
        {1 + 3 * 1536, names[tonic]},
        {1 + 4 * 1536, std::string(names[(tonic + 9) % 12]) + "m"}};
    std::vector<std::pair<int32_t, std::string>> got;
    for (const Written& w : Markers()) got.emplace_back(w.time, w.name);
    EXPECT_EQ(got, expected) << "repeated to the selection's end";
    // Rendered: every note starts at a marker and is a tone of its chord.
    int32_t notes = 0;
    const std::vector<Written> markers = Markers();
    ASSERT_NE(gCurrentTrack->eventList, 0);
    const auto* at = static_cast<const uint8_t*>(TbHandleDeref(gCurrentTrack->eventList));
    const uint8_t* end = at + TbHandleSize(gCurrentTrack->eventList);
    for (; at + sizeof(NoteEvent) <= end; at += sizeof(NoteEvent)) {
      const auto* n = reinterpret_cast<const NoteEvent*>(at);
      if (n->time == 0) break;
      ++notes;
      const Written* chord = nullptr;
      for (const Written& w : markers) chord = w.time == n->time ? &w : chord;
      ASSERT_NE(chord, nullptr) << n->time;
      ChordSymbol symbol;
      ASSERT_NE(ParseChordSymbol(chord->name, &symbol), ChordSymbolResult::kNotAChordSymbol);
      const uint16_t mask = ScaleMask(FindChordTable(symbol.chordWord & 0xFF)->table);
      EXPECT_TRUE(mask & (1u << (((n->pitch - symbol.rootClass) % 12 + 12) % 12))) << chord->name << " " << int(n->pitch);
    }
    EXPECT_GT(notes, 0);
    if (gCurrentTrack->eventList != 0) DisposeList(gCurrentTrack->eventList);
    while (GetMarkerCount() > 0) DeleteMarker(GetMarker(0));
  }
  // Guards against a loop that skips nearly every seed and so checks next to nothing.
  EXPECT_GT(storedRuns, 2) << "enough seeds choose the stored progressions";
}

TEST(ProgressionRecords, ABigEndianRecordIsReadAndANameTooLongIsDamage) {
  // Each record takes 18 bytes: the root in four, the name's length and text up to byte 11, the
  // bars from byte 12 and two spare bytes. 3F 80 00 00 reads as 1.0 and 40 00 00 00 as 2.0.
  const uint8_t record[] = {0, 0, 0, 7, 1, '7', 0, 0, 0, 0, 0, 0, 0x3F, 0x80, 0, 0, 0, 0,
                            0, 0, 0, 2, 2, 'm', '7', 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0};
  std::vector<ProgressionEntry> entries;
  ASSERT_TRUE(ReadProgressionRecord(record, sizeof record, &entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].root, 7);
  EXPECT_STREQ(entries[0].name, "7");
  EXPECT_EQ(entries[0].bars, 1.0f);
  EXPECT_EQ(entries[1].root, 2);
  EXPECT_STREQ(entries[1].name, "m7");
  EXPECT_EQ(entries[1].bars, 2.0f);
  // The name has room for 7 bytes, so a length of 9 would run on into the bars.
  uint8_t damaged[18] = {0, 0, 0, 0, 9};
  EXPECT_FALSE(ReadProgressionRecord(damaged, sizeof damaged, &entries));
}

}  // namespace
