// The generator's rhythm patterns: a part's notes pulled onto a new groove,
// or, on a drum track, played by drum voices. Table entries; each says
// whether it changed something. User-interface thread.
#pragma once
#include <cstdint>

// Track types as the generator reads them (the track's generator kind).
constexpr uint8_t kTrackTypeKeyboard = 1;
constexpr uint8_t kTrackTypeBass = 2;
constexpr uint8_t kTrackTypeGuitar = 3;
constexpr uint8_t kTrackTypeDrums = 4;

// What a drum beat added, in the flags of its part's slot entry.
constexpr uint8_t kBeatGhostNotes = 0x01, kBeatExtraHits = 0x02, kBeatRides = 0x04;

// Whether the current track holds a note starting in a..b (b excluded);
// in the selection.
bool HasNoteInRange(int32_t a, int32_t b);
bool HasNoteInSelection();

bool PatternEighths();
bool PatternSixteenths();
bool PatternTriplets();
bool PatternSwing();
bool PatternVelocityOnly();
bool PatternUser();

// A rhythm of steps of two alternating lengths (first, second; third sets
// how firmly notes go onto it) laid over the part: on a drum track by its
// drum voices, else the part's notes pulled onto it.
bool BuildPatternPart(int32_t first, int32_t second, int32_t third, bool velocityOnly);
// Steps of twice the unit split by the current arpeggiator page's swing.
bool PatternWithUnit(int32_t unit);

// A cyclic list of velocities the pattern builders read accents from.
constexpr int32_t kAccentPatternMost = 127;
struct AccentPattern {
  int32_t length = 0;
  int32_t position = 0;
  uint8_t velocities[kAccentPatternMost] = {};
};
extern AccentPattern gAccentPattern;
// A new accent pattern between low and high: a contour, or a random walk,
// sometimes partly sorted; read from its start.
void BuildAccentPattern(AccentPattern* pattern, int32_t low, int32_t high);
int32_t NextAccentVelocity(AccentPattern* pattern);

// What chord thinning remembers per position in the bar: the target note
// count and the indexes (into the sorted pitches) taken out the first time.
constexpr int32_t kChordPositions = 32;
struct ChordPositionEntry {
  int32_t position;
  int32_t choices;
  int32_t target;
  uint8_t chosen[16];
};
struct ChordPositionTable {
  ChordPositionEntry entries[kChordPositions];
  int32_t count;
};
extern ChordPositionTable gChordPositions;

// Chords of the selection thinned towards a target count of notes per
// position in the bar (the notes taken out are marked); on a bass track to
// one note.
void ReworkChordGroups(int32_t window, bool guitar, bool bass);
// The drum track's pattern: over its drum rows or, with nothing to follow,
// a beat of kick, snare and cymbals. True when it wrote notes.
bool DrumPatternPart(int32_t first, int32_t second, int32_t third, bool velocityOnly, int32_t humanize);
