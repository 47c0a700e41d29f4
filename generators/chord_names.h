// Chord recognition: the name of the chord a set of held notes forms
// ("C", "Am", "G7"), from the chord types' pitch-class masks. User-interface
// thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "generators/chord_scale_tables.h"

// One chord type as recognition tries it.
struct ChordNameEntry {
  uint16_t mask;
  const NamedIntervalTable* type;
};

// The built-in chord types in the order recognition tries them: the major
// triad, the dominant seventh and the dominant ninth first, then fewer
// tones before more; among types of three or more tones, those built on a
// major triad (a major third, then a minor third) first.
std::vector<ChordNameEntry> BuildChordNameTable();

struct RecognisedChord {
  std::string text;  // the root spelled by the current key, then the type
  int32_t rootClass = 0;
  uint16_t mask = 0;  // the chord type's mask (just the root for one note)
};

// Names the chord of the notes given as semitones above the lowest note
// `lowest`. One note names itself; two notes a whole tone apart are read
// as a dominant seventh on the upper one. Otherwise every root is tried
// against every chord type that holds all the notes, fewest tones added
// wins, the earlier root and type at a tie; a minor triad a major sixth
// above the lowest note, or a sixth chord a minor third above it, made of
// exactly the notes, wins at once. The name "Triad" is not written ("C").
// Notes no type holds name just the lowest note.
RecognisedChord NameChord(int32_t lowest, const std::vector<int32_t>& intervals);
